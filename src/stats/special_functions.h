// Building blocks of the exact theory of the correlation test: double-double
// square roots and powers with an exponent of their own, the continued
// fraction of the incomplete beta function, the integral of sech^nu, and a
// double-exponential quadrature rule on (0, infinity).
//
// Everything here is made of +, -, *, /, square roots (each correctly
// rounded by IEEE rules) and the software logarithm and exponential of
// stats/soft_math.h, so every processor and every C library gives the same
// bits. Nothing calls the C library's log, exp, pow or their relatives.
#pragma once

#include <vector>

#include "stats/soft_math.h"

namespace rhox::special {

using soft::DD;

inline DD Dd(double x) { return DD{x, 0.0}; }
inline DD Sub(DD a, DD b) { return soft::AddDD(a, soft::Negate(b)); }

// sqrt(a) for a >= 0, to about 2^-104 relative.
DD SqrtDD(DD a);

// A positive number m 2^e, for values beyond the range of double: m is 0 or
// |m.hi| in [1/2, 1).
struct Wide {
    DD m;
    int e = 0;
};
Wide Normalized(DD m, int e = 0);
Wide MulWide(const Wide& a, const Wide& b);
Wide MulWide(const Wide& a, DD b);
Wide Reciprocal(const Wide& a);
// The nearest double (0 or a subnormal below the range, inf above).
double ToDouble(const Wide& a);

// base^(k / 2) for base > 0 and an integer k >= 0: repeated squaring, and a
// square root for odd k; about 2^-100 relative for every k used here.
Wide PowHalf(DD base, int k);

// The continued fraction of the regularised incomplete beta function:
// I_x(a, b) = x^a (1 - x)^b / (a B(a, b)) * BetaFraction(a, b, x).
// Converges quickly for x <= (a + 1) / (a + b + 2) and, with a and b at most
// one apart, up to x = 1/2; evaluated to the last bits of a double.
double BetaFraction(double a, double b, double x);

// The integral of sech(u)^nu over the real line, nu >= 1: pi, 2, pi/2, 4/3,
// ... (C_nu = C_{nu-2} (nu - 2) / (nu - 1)). 2^(nu-1) B(nu/2, nu/2).
DD SechPowerIntegral(int nu);

// pi in double-double.
inline constexpr DD kPi{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};

// Trapezoidal sums of the double-exponential map v = exp(pi/2 sinh(tau)) of
// (0, infinity): the nodes of level 0 are tau = j/2, |tau| <= kReach; each
// further level adds the midpoints, halving the step. The nodes are made
// once, from the software exponential.
class ExpSinhRule {
public:
    static constexpr int kLevels = 10;  // steps 1/2 ... 1/1024
    static constexpr double kReach = 5.0;
    struct Node {
        double v;       // exp(pi/2 sinh(tau))
        double weight;  // dv/dtau = pi/2 cosh(tau) v
    };
    static const ExpSinhRule& Get();
    // The nodes a level adds (level 0: all of its nodes).
    const std::vector<Node>& level(int l) const { return levels_[l]; }
    static double step(int l) { return 0.5 / static_cast<double>(1 << l); }

private:
    ExpSinhRule();
    std::vector<Node> levels_[kLevels];
};

}  // namespace rhox::special

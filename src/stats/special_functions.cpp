#include "stats/special_functions.h"

#include <cmath>
#include <limits>

namespace rhox::special {

using soft::AddDD;
using soft::DivDD;
using soft::MulDD;

DD SqrtDD(DD a) {
    // Zero would divide by 2s = 0 below; negative and NaN input also ends here and gives 0.
    if (!(a.hi > 0.0)) return Dd(0.0);
    // One Newton step from the double root: s + (a - s^2) / (2 s).
    const double s = std::sqrt(a.hi);
    const DD r = Sub(a, soft::TwoProduct(s, s));
    return soft::FastTwoSum(s, (r.hi + r.lo) / (2.0 * s));
}

namespace {
DD Scale(DD a, int e) { return DD{std::ldexp(a.hi, e), std::ldexp(a.lo, e)}; }
}  // namespace

Wide Normalized(DD m, int e) {
    if (m.hi == 0.0 || !std::isfinite(m.hi)) return Wide{m, e};
    int k = 0;
    std::frexp(m.hi, &k);
    // For example 12 with e = 0 becomes 0.75 with e = 4.
    return Wide{Scale(m, -k), e + k};
}

Wide MulWide(const Wide& a, const Wide& b) { return Normalized(MulDD(a.m, b.m), a.e + b.e); }
Wide MulWide(const Wide& a, DD b) { return Normalized(MulDD(a.m, b), a.e); }

Wide Reciprocal(const Wide& a) { return Normalized(DivDD(Dd(1.0), a.m), -a.e); }

double ToDouble(const Wide& a) {
    if (a.m.hi == 0.0) return 0.0;
    if (a.e > 1100) return std::copysign(std::numeric_limits<double>::infinity(), a.m.hi);
    if (a.e < -1200) return std::copysign(0.0, a.m.hi);
    return std::ldexp(soft::ToDouble(a.m), a.e);
}

Wide PowHalf(DD base, int k) {
    Wide result = Normalized(Dd(1.0));
    if (k <= 0) return result;
    Wide b = Normalized(base);
    if (k % 2 == 1) {
        // sqrt(m 2^e) with e made even.
        DD m = b.m;
        int e = b.e;
        // Halving e must be exact: 0.75 * 2^5 becomes 1.5 * 2^4, whose root is sqrt(1.5) * 2^2.
        // Subtracting one also works for negative e, as -3 goes to -4.
        if (e % 2 != 0) m = Scale(m, 1), e -= 1;
        result = Normalized(SqrtDD(m), e / 2);
    }
    // For k = 5 the result starts as sqrt(b); p = 2 only squares b, and p = 1 multiplies by b^2,
    // giving b^2.5.
    for (int p = k / 2; p > 0; p >>= 1) {
        if (p & 1) result = MulWide(result, b);
        if (p > 1) b = MulWide(b, b);
    }
    return result;
}

double BetaFraction(double a, double b, double x) {
    // Modified Lentz evaluation of
    // 1 / (1 + d1 / (1 + d2 / (1 + ...))),
    // d(2m+1) = -(a + m)(a + b + m) x / ((a + 2m)(a + 2m + 1)),
    // d(2m)   = m (b - m) x / ((a + 2m - 1)(a + 2m)).
    constexpr double kTiny = 1e-300;
    constexpr double kTolerance = 2e-16;
    constexpr int kMaxTerms = 5000;
    auto guard = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };
    double c = 1.0;
    double d = 1.0 / guard(1.0 - (a + b) * x / (a + 1.0));
    double h = d;
    for (int m = 1; m <= kMaxTerms; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((a - 1.0 + m2) * (a + m2));
        d = 1.0 / guard(1.0 + aa * d);
        c = guard(1.0 + aa / c);
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + 1.0 + m2));
        d = 1.0 / guard(1.0 + aa * d);
        c = guard(1.0 + aa / c);
        const double delta = d * c;
        h *= delta;
        // Tested after the odd term only, so each pass applies both terms of its pair.
        if (std::fabs(delta - 1.0) < kTolerance) break;
    }
    return h;
}

DD SechPowerIntegral(int nu) {
    DD c = nu % 2 == 1 ? kPi : Dd(2.0);
    // For nu = 5: pi * 1/2 * 3/4 = 3 pi / 8.
    for (int j = nu % 2 == 1 ? 3 : 4; j <= nu; j += 2) c = DivDD(MulDD(c, static_cast<double>(j - 2)), j - 1.0);
    return c;
}

const ExpSinhRule& ExpSinhRule::Get() {
    static const ExpSinhRule rule;
    return rule;
}

ExpSinhRule::ExpSinhRule() {
    constexpr double kHalfPi = 1.5707963267948966;
    auto node = [&](double tau) {
        const double e = soft::Exp(tau), inv = 1.0 / e;
        const double sinh = 0.5 * (e - inv), cosh = 0.5 * (e + inv);
        const double v = soft::Exp(kHalfPi * sinh);
        return Node{v, kHalfPi * cosh * v};
    };
    const int half = static_cast<int>(kReach / step(0));
    for (int j = -half; j <= half; ++j) levels_[0].push_back(node(j * step(0)));
    for (int l = 1; l < kLevels; ++l) {
        const double h = step(l);
        const int count = static_cast<int>(kReach / h);
        // Even multiples of h already belong to coarser levels, so only odd j are added. At level
        // 1, h = 1/4 and count = 20, so j runs from -19 to 19; count is even at each level, which
        // makes the starting j odd.
        for (int j = -count + 1; j < count; j += 2) levels_[l].push_back(node(j * h));
    }
}

}  // namespace rhox::special

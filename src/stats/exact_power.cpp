#include "stats/exact_power.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "state/pair_index.h"
#include "stats/special_functions.h"

namespace rhox {

namespace {

using soft::AddDD;
using soft::DivDD;
using soft::MulDD;
using soft::Negate;
using soft::TwoSum;
using special::DD;
using special::Dd;
using special::Sub;
using special::Wide;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

DD Half(DD a) { return DD{0.5 * a.hi, 0.5 * a.lo}; }

// A boundary c of r with 1 - c and 1 + c carried beside it, so that a c close
// to -1 or 1 keeps every digit of its distance to the end.
struct Bound {
    DD c, omc, opc;  // c, 1 - c, 1 + c
};

Bound BoundOf(double c) { return {Dd(c), TwoSum(1.0, -c), TwoSum(1.0, c)}; }
Bound Mirror(const Bound& b) { return {Negate(b.c), b.opc, b.omc}; }

// ---------------------------------------------------------------------------
// The null distribution. With rho = 0, (1 + r) / 2 has the Beta(nu/2, nu/2)
// distribution, nu = n - 2, so P(r > c) = I_x(nu/2, nu/2) with x = (1 - c)/2.
// With C = the integral of sech^nu (special::SechPowerIntegral) and
// sigma = 4 x (1 - x) = 1 - c^2, the continued fraction gives, for x <= 1/2,
//   C I_x(nu/2, nu/2) = sigma^(nu/2) h / nu,   h = BetaFraction(nu/2, nu/2, x).
// ---------------------------------------------------------------------------

// sigma^(nu/2) h / nu for x = (1 - c)/2 <= 1/2: C times the upper tail.
Wide NullUpperScaled(const Bound& b, int nu) {
    const double x = soft::ToDouble(Half(b.omc));
    const double h = special::BetaFraction(0.5 * nu, 0.5 * nu, x);
    return special::MulWide(special::PowHalf(MulDD(b.omc, b.opc), nu), Dd(h / nu));
}

// P(r > c | rho = 0).
double NullUpper(const Bound& b, int n) {
    if (b.omc.hi <= 0.0) return 0.0;
    if (b.opc.hi <= 0.0) return 1.0;
    const int nu = n - 2;
    const DD c = special::SechPowerIntegral(nu);
    if (b.omc.hi <= 1.0) {
        const Wide u = NullUpperScaled(b, nu);
        return special::ToDouble(special::Normalized(DivDD(u.m, c), u.e));
    }
    const DD lower = Dd(special::ToDouble(NullUpperScaled(Mirror(b), nu)));
    return soft::ToDouble(DivDD(Sub(c, lower), c.hi + c.lo));
}

// The boundary c with P(r > c | rho = 0) = q for q < 1/4: Newton's method
// for x = (1 - c)/2 in ln x on ln(C I_x),
//   f = nu/2 ln sigma + ln h - ln(nu C q),   df / d ln x = nu / (2 (1 - x) h),
// nearly linear for small x, kept within a shrinking bracket; the last step
// is added in double-double.
Bound NullTailQuantile(int n, double q) {
    const int nu = n - 2;
    const double a = 0.5 * nu;
    const DD log_target = soft::LogDD(MulDD(MulDD(special::SechPowerIntegral(nu), nu), q));
    auto f = [&](double x, double& h) {
        const DD sigma = MulDD(Dd(4.0 * x), TwoSum(1.0, -x));
        h = special::BetaFraction(a, a, x);
        return AddDD(MulDD(soft::LogDD(sigma), a), Sub(Dd(soft::Log(h)), log_target));
    };
    // Start from h = 1: x = (nu C q)^(2/nu) / 4.
    double x = std::min(0.25 * soft::Exp(soft::ToDouble(log_target) / a), 0.4);
    double lo = 0.0, hi = 0.5;
    double h = 1.0;
    for (int iter = 0; iter < 200; ++iter) {
        const double v = soft::ToDouble(f(x, h));
        if (v == 0.0) break;
        (v > 0.0 ? hi : lo) = x;
        double next = x * soft::Exp(-v * 2.0 * (1.0 - x) * h / nu);
        if (std::fabs(next - x) <= 0x1p-50 * x) break;
        if (!(next > lo && next < hi)) next = lo > 0.0 ? std::sqrt(lo * hi) : 0.0625 * hi;
        x = next;
    }
    // x (1 + dy) for the last, tiny step dy.
    const double dy = -soft::ToDouble(f(x, h)) * 2.0 * (1.0 - x) * h / nu;
    const DD two_x = TwoSum(2.0 * x, 2.0 * x * dy);
    return Bound{Sub(Dd(1.0), two_x), two_x, Sub(Dd(2.0), two_x)};
}

// The boundary c >= 0 with P(|r| < c | rho = 0) = d for d <= 1/2, so that a
// small c keeps its relative accuracy: P(|r| < c) = I_y(1/2, nu/2), y = c^2,
//   = c (1 - c^2)^(nu/2) h nu C' / pi,   h = BetaFraction(1/2, nu/2, c^2),
// C' the integral of sech^(nu+1) (1 / B(1/2, nu/2) = nu C' / (2 pi)).
// Newton's method in ln c on
//   f = ln c + nu/2 ln(1 - c^2) + ln h + ln(nu C' / (pi d)),  df / d ln c = 1 / ((1 - c^2) h).
Bound NullCentralQuantile(int n, double d) {
    const int nu = n - 2;
    const DD log_target = soft::LogDD(DivDD(MulDD(special::kPi, d), MulDD(special::SechPowerIntegral(nu + 1), nu)));
    auto f = [&](double c, double& h) {
        const DD omc2 = MulDD(TwoSum(1.0, -c), TwoSum(1.0, c));
        h = special::BetaFraction(0.5, 0.5 * nu, c * c);
        const DD v = AddDD(AddDD(soft::LogDD(Dd(c)), MulDD(soft::LogDD(omc2), 0.5 * nu)), Dd(soft::Log(h)));
        return Sub(v, log_target);
    };
    double c = std::min(soft::Exp(soft::ToDouble(log_target)), 0.5);
    double lo = 0.0, hi = 1.0;
    double h = 1.0;
    for (int iter = 0; iter < 200; ++iter) {
        const double v = soft::ToDouble(f(c, h));
        if (v == 0.0) break;
        (v > 0.0 ? hi : lo) = c;
        const double omc2 = (1.0 - c) * (1.0 + c);
        double next = c * soft::Exp(-v * omc2 * h);
        if (std::fabs(next - c) <= 0x1p-50 * c) break;
        if (!(next > lo && next < hi)) next = lo > 0.0 ? 0.5 * (lo + hi) : 0.0625 * hi;
        c = next;
    }
    const double dy = -soft::ToDouble(f(c, h)) * (1.0 - c) * (1.0 + c) * h;
    const DD cc = TwoSum(c, c * dy);
    return Bound{cc, Sub(Dd(1.0), cc), AddDD(Dd(1.0), cc)};
}

// The boundary c with P(r > c | rho = 0) = q, 0 < q < 1.
Bound NullQuantile(int n, double q) {
    if (q > 0.5) return Mirror(NullQuantile(n, 1.0 - q));  // 1 - q is exact
    if (q == 0.5) return BoundOf(0.0);
    if (q < 0.25) return NullTailQuantile(n, q);
    return NullCentralQuantile(n, 1.0 - 2.0 * q);  // exact for q >= 1/4
}

// ---------------------------------------------------------------------------
// The distribution of r for rho > 0. Fisher's form of the density,
//   f(r) = (n-2)/pi (1-rho^2)^((n-1)/2) (1-r^2)^((n-4)/2)
//          * integral over w > 0 of (cosh w - rho r)^-(n-1),
// becomes in z = atanh r, zeta = atanh rho, with cosh w cosh zeta cosh z -
// sinh zeta sinh z = K cosh(z - phi), an integrand whose integral over z is
// the null distribution's at a shifted point. With v = sinh(w) cosh(zeta),
// t = tanh phi = rho / sqrt(1 + (1 - rho^2) v^2) and, for a boundary c,
//   sigma = (1 - c^2)(1 - t^2) / (1 - c t)^2,  s = (1 + c)(1 - t) / (2 (1 - c t)),
// the two tails are
//   P(r > c) = (n-2)/pi * integral over v > 0 of (1 + v^2)^(-n/2) U(v),
//   P(r < c) = (n-2)/pi * integral over v > 0 of (1 + v^2)^(-n/2) L(v),
//   U = C I_{1-s}(nu/2, nu/2) + t sigma^(nu/2) / nu,
//   L = C I_s(nu/2 + 1, nu/2) + (1 - t) sigma^(nu/2) / nu,   U + L = C.
// Both are sums of positive terms (no cancellation, so far tails keep their
// relative accuracy); whichever of U and L has its beta argument below 1/2 is
// computed from the continued fraction and the other as C minus it (then at
// least about C/5). Every quantity is formed in double-double from 1 - c,
// 1 + c and 1 - rho^2, so that neither c nor rho close to 1 loses digits.
// ---------------------------------------------------------------------------

struct TailTerm {
    Bound b;
    bool upper;  // P(r > c), else P(r < c)
};

// Sum of positive values m 2^e.
class WideSum {
public:
    void add(const Wide& w) {
        if (w.m.hi == 0.0) return;
        if (sum_.hi == 0.0) {
            sum_ = w.m;
            e_ = w.e;
            return;
        }
        if (w.e > e_) {
            sum_ = Scale(sum_, e_ - w.e);
            e_ = w.e;
        }
        sum_ = AddDD(sum_, Scale(w.m, w.e - e_));
    }
    Wide value() const { return special::Normalized(sum_, e_); }

private:
    static DD Scale(DD a, int e) {
        if (e < -1100) return Dd(0.0);
        return DD{std::ldexp(a.hi, e), std::ldexp(a.lo, e)};
    }
    DD sum_{0.0, 0.0};
    int e_ = 0;
};

// (a - b) / a for a > 0, b >= 0 given as m 2^e.
double RelativeDifference(const Wide& a, const Wide& b) {
    if (a.m.hi == 0.0) return b.m.hi == 0.0 ? 0.0 : 1.0;
    const double bb = b.e - a.e < -1100 ? 0.0 : std::ldexp(soft::ToDouble(b.m), b.e - a.e);
    return (soft::ToDouble(a.m) - bb) / soft::ToDouble(a.m);
}

// The integral of f over v in (0, infinity) by the double-exponential rule,
// v = scale exp(pi/2 sinh tau), halving the step until two successive sums
// agree to kTolerance (relative). f(v, w, floor) returns w times the
// integrand at v, or 0 when it can tell that this lies below 2^floor.
template <class F>
Wide Integrate(const F& f, double scale) {
    constexpr double kTolerance = 1e-12;
    constexpr int kFirstCheck = 3;   // step 1/16 at least
    constexpr int kNegligible = 80;  // nodes below 2^-80 of the sum are left out
    const special::ExpSinhRule& rule = special::ExpSinhRule::Get();
    WideSum sum;
    Wide previous{};
    int floor = INT_MIN;
    for (int l = 0; l < special::ExpSinhRule::kLevels; ++l) {
        for (const special::ExpSinhRule::Node& node : rule.level(l)) sum.add(f(scale * node.v, scale * node.weight, floor));
        Wide estimate = sum.value();
        estimate.m = DD{estimate.m.hi * special::ExpSinhRule::step(l), estimate.m.lo * special::ExpSinhRule::step(l)};
        if (l >= kFirstCheck && std::fabs(RelativeDifference(estimate, previous)) <= kTolerance) return estimate;
        previous = estimate;
        if (estimate.m.hi != 0.0) floor = estimate.e - kNegligible;
    }
    return previous;
}

// The quantities of one node v that do not depend on the boundary.
struct Node {
    DD t, one_minus_t, one_plus_t, one_minus_t2;
    Wide weight;  // (1 + v^2)^(-n/2)
};

Node MakeNode(double v, DD one_minus_rho2, double rho, int n) {
    Node d;
    const DD v2 = soft::TwoProduct(v, v);
    const DD r2 = AddDD(Dd(1.0), v2);
    const DD den = AddDD(Dd(1.0), MulDD(one_minus_rho2, v2));
    d.t = DivDD(Dd(rho), special::SqrtDD(den));
    d.one_minus_t2 = DivDD(MulDD(one_minus_rho2, r2), den);
    d.one_plus_t = AddDD(Dd(1.0), d.t);
    d.one_minus_t = DivDD(d.one_minus_t2, d.one_plus_t);
    d.weight = special::Reciprocal(special::PowHalf(r2, n));
    return d;
}

// U (upper) or L of a node, as m 2^e; `c_nu` = C.
Wide TailIntegrand(const Node& d, const TailTerm& term, int nu, DD c_nu) {
    const Bound& b = term.b;
    // 1 - c t without cancellation: 1 + |c| t for c <= 0, (1 - c) + c (1 - t).
    const DD omct = b.c.hi <= 0.0 ? AddDD(Dd(1.0), MulDD(Negate(b.c), d.t)) : AddDD(b.omc, MulDD(b.c, d.one_minus_t));
    const DD twice = DD{2.0 * omct.hi, 2.0 * omct.lo};
    const DD s = DivDD(MulDD(b.opc, d.one_minus_t), twice);
    const DD oms = DivDD(MulDD(b.omc, d.one_plus_t), twice);
    const DD sigma = DivDD(MulDD(MulDD(b.omc, b.opc), d.one_minus_t2), MulDD(omct, omct));
    const Wide power = special::PowHalf(sigma, nu);
    const double a = 0.5 * nu;
    Wide direct;
    bool direct_is_upper;
    if (oms.hi <= 0.5) {
        // U = sigma^(nu/2) (h + t) / nu, h for I_{1-s}(nu/2, nu/2).
        const double h = special::BetaFraction(a, a, soft::ToDouble(oms));
        direct = special::MulWide(power, DivDD(AddDD(Dd(h), d.t), nu));
        direct_is_upper = true;
    } else {
        // L = sigma^(nu/2) (2 s h / (nu + 2) + (1 - t) / nu), h for I_s(nu/2 + 1, nu/2).
        const double h = special::BetaFraction(a + 1.0, a, soft::ToDouble(s));
        const DD inner = AddDD(DivDD(MulDD(s, 2.0 * h), nu + 2.0), DivDD(d.one_minus_t, nu));
        direct = special::MulWide(power, inner);
        direct_is_upper = false;
    }
    if (direct_is_upper == term.upper) return direct;
    const DD rest = Sub(c_nu, Dd(special::ToDouble(direct)));
    return special::Normalized(rest.hi > 0.0 ? rest : Dd(0.0));
}

// A power of two near 1/sqrt(n): the spread of the weight (1 + v^2)^(-n/2).
double NodeScale(int n) {
    double scale = 1.0;
    while (scale * scale * n > 2.0) scale *= 0.5;
    return scale;
}

// The sum of the tails P(r > c) or P(r < c) of the terms, for 0 <= rho < 1.
double TailSum(const TailTerm* terms, int count, double rho, int n) {
    const int nu = n - 2;
    if (rho == 0.0) {
        double sum = 0.0;
        for (int i = 0; i < count; ++i) sum += NullUpper(terms[i].upper ? terms[i].b : Mirror(terms[i].b), n);
        return std::min(sum, 1.0);
    }
    const DD c_nu = special::SechPowerIntegral(nu);
    const DD one_minus_rho2 = MulDD(TwoSum(1.0, -rho), TwoSum(1.0, rho));
    const double bound_factor = (c_nu.hi + c_nu.lo) * count * 1.01;
    auto f = [&](double v, double w, int floor) -> Wide {
        const Node d = MakeNode(v, one_minus_rho2, rho, n);
        // U and L never exceed C.
        const Wide weight = special::MulWide(d.weight, Dd(w));
        const Wide bound = special::MulWide(weight, Dd(bound_factor));
        if (bound.m.hi == 0.0 || bound.e < floor) return Wide{};
        WideSum sum;
        for (int i = 0; i < count; ++i) sum.add(TailIntegrand(d, terms[i], nu, c_nu));
        return special::MulWide(sum.value(), weight);
    };
    const Wide integral = Integrate(f, NodeScale(n));
    const DD factor = DivDD(Dd(static_cast<double>(n - 2)), special::kPi);
    return std::min(special::ToDouble(special::MulWide(integral, factor)), 1.0);
}

// P(r > c | rho) for any rho in (-1, 1): the distribution under -rho is that
// under rho mirrored.
double UpperTail(const Bound& b, double rho, int n) {
    const TailTerm term = rho >= 0.0 ? TailTerm{b, true} : TailTerm{Mirror(b), false};
    return TailSum(&term, 1, std::fabs(rho), n);
}

double LowerTail(const Bound& b, double rho, int n) { return UpperTail(Mirror(b), -rho, n); }

}  // namespace

double CorrelationDensity(double r, double rho, int n) {
    if (n < 3 || !(r > -1.0 && r < 1.0) || !(std::fabs(rho) < 1.0)) return 0.0;
    if (rho < 0.0) r = -r, rho = -rho;
    const DD factor = DivDD(Dd(static_cast<double>(n - 2)), special::kPi);
    const Bound b = BoundOf(r);
    const DD one_minus_r2 = MulDD(b.omc, b.opc);
    if (rho == 0.0) {
        // (n-2)/pi C_(n-1)/2 (1 - r^2)^((n-4)/2).
        const Wide p = special::MulWide(special::Reciprocal(special::PowHalf(one_minus_r2, 4)),
                                        special::PowHalf(one_minus_r2, n));
        return special::ToDouble(special::MulWide(p, Half(MulDD(factor, special::SechPowerIntegral(n - 1)))));
    }
    // In z: f(r) = (n-2)/pi (1 - r^2)^(-3/2) sqrt(1 - rho^2)
    //   * integral over v > 0 of (1 + v^2)^(-(n-1)/2) (1 + (1 - rho^2) v^2)^(-1/2) sigma^((n-1)/2).
    const DD one_minus_rho2 = MulDD(TwoSum(1.0, -rho), TwoSum(1.0, rho));
    auto f = [&](double v, double w, int floor) -> Wide {
        const Node d = MakeNode(v, one_minus_rho2, rho, n);
        const Wide weight = special::MulWide(special::MulWide(d.weight, special::SqrtDD(AddDD(Dd(1.0), soft::TwoProduct(v, v)))),
                                             Dd(w));
        if (weight.m.hi == 0.0 || weight.e < floor) return Wide{};
        const DD omct = r <= 0.0 ? AddDD(Dd(1.0), MulDD(Dd(-r), d.t)) : AddDD(b.omc, MulDD(b.c, d.one_minus_t));
        const DD sigma = DivDD(MulDD(one_minus_r2, d.one_minus_t2), MulDD(omct, omct));
        // (1 + (1 - rho^2) v^2)^(-1/2) = t / rho.
        const Wide g = special::MulWide(special::PowHalf(sigma, n - 1), DivDD(d.t, rho));
        return special::MulWide(g, weight);
    };
    const Wide integral = Integrate(f, NodeScale(n));
    const Wide front = special::MulWide(special::Reciprocal(special::PowHalf(one_minus_r2, 3)),
                                        MulDD(factor, special::SqrtDD(one_minus_rho2)));
    return special::ToDouble(special::MulWide(integral, front.m.hi == 0.0 ? Wide{} : front));
}

double CorrelationProbability(double lo, double hi, double rho, int n) {
    if (n < 3 || !(std::fabs(rho) < 1.0)) return kNaN;
    lo = std::max(lo, -1.0);
    hi = std::min(hi, 1.0);
    if (!(hi > lo)) return 0.0;
    if (lo <= -1.0 && hi >= 1.0) return 1.0;
    if (lo <= -1.0) return LowerTail(BoundOf(hi), rho, n);
    if (hi >= 1.0) return UpperTail(BoundOf(lo), rho, n);
    // The difference of the smaller tails, so that nothing close to 1 is
    // subtracted.
    const double above = UpperTail(BoundOf(hi), rho, n);
    if (above >= 0.5) return std::max(LowerTail(BoundOf(hi), rho, n) - LowerTail(BoundOf(lo), rho, n), 0.0);
    const double below = LowerTail(BoundOf(lo), rho, n);
    if (below >= 0.5) return std::max(UpperTail(BoundOf(lo), rho, n) - above, 0.0);
    return std::clamp(1.0 - below - above, 0.0, 1.0);
}

double CriticalR(int n, double alpha, Tail tail) {
    if (n < 3 || std::isnan(alpha)) return kNaN;
    if (alpha >= 1.0) return tail == Tail::TwoSided ? 0.0 : tail == Tail::Greater ? -1.0 : 1.0;
    if (!(alpha > 0.0)) return tail == Tail::Less ? -1.0 : 1.0;
    const Bound b = NullQuantile(n, tail == Tail::TwoSided ? 0.5 * alpha : alpha);
    const double c = soft::ToDouble(b.c);
    return tail == Tail::Less ? -c : c;
}

double RejectionProbability(double rho, int n, double alpha, Tail tail) {
    if (n < 3 || std::isnan(alpha) || std::isnan(rho)) return kNaN;
    if (alpha >= 1.0) return 1.0;
    if (!(alpha > 0.0)) return 0.0;
    // p is uniform under the null, whichever the tail.
    if (rho == 0.0) return alpha;
    if (!(std::fabs(rho) < 1.0)) {
        // r = rho in every sample: p = 0, or 1 in the direction away from the test's.
        if (tail == Tail::TwoSided) return 1.0;
        return (rho > 0.0) == (tail == Tail::Greater) ? 1.0 : 0.0;
    }
    if (tail == Tail::TwoSided) {
        const Bound b = NullQuantile(n, 0.5 * alpha);
        const TailTerm terms[2] = {{b, true}, {Mirror(b), false}};
        return std::min(TailSum(terms, 2, std::fabs(rho), n), 1.0);
    }
    // Less at rho is Greater at -rho (r mirrored).
    const Bound b = NullQuantile(n, alpha);
    return UpperTail(b, tail == Tail::Greater ? rho : -rho, n);
}

double IndependentAnyRate(double p, int k) {
    // p (1 + q + ... + q^(k-1)), q = 1 - p: positive terms only.
    if (k <= 0) return 0.0;
    const DD q = TwoSum(1.0, -p);
    DD sum = Dd(1.0);
    for (int j = 1; j < k; ++j) sum = AddDD(Dd(1.0), MulDD(sum, q));
    return std::clamp(soft::ToDouble(MulDD(sum, p)), 0.0, 1.0);
}

namespace {
DD PowerDD(DD x, int k) {
    DD r = Dd(1.0);
    for (int j = 0; j < k; ++j) r = MulDD(r, x);
    return r;
}
}  // namespace

double IndependentExactlyOneRate(double p, int k) {
    if (k <= 0) return 0.0;
    return soft::ToDouble(MulDD(PowerDD(TwoSum(1.0, -p), k - 1), static_cast<double>(k) * p));
}

double IndependentAllRate(double p, int k) { return soft::ToDouble(PowerDD(Dd(p), k)); }

PairExact ExactForPair(const SimulationState& s, int pair_index) {
    const double rho = s.pop_r[pair_index];
    const Tail tail = TailOf(s);
    return {RejectionProbability(rho, s.sample_size, s.alpha, tail),
            RejectionProbability(rho, s.sample_size, s.bonf_alpha, tail)};
}

bool AllTestedRhoZero(const SimulationState& s, const std::vector<int>& pairs) {
    return std::all_of(pairs.begin(), pairs.end(), [&](int k) { return s.pop_r[k] == 0.0; });
}

bool PairsFormForest(const std::vector<int>& pairs) {
    // Union-find over the seven variables: an edge joining two variables
    // already connected closes a cycle.
    int parent[kMaxVars + 1];
    for (int v = 0; v <= kMaxVars; ++v) parent[v] = v;
    auto root = [&](int v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (int k : pairs) {
        const int a = root(kPairs[k].lo), b = root(kPairs[k].hi);
        if (a == b) return false;
        parent[a] = b;
    }
    return true;
}

bool IndependentNullTests(const SimulationState& s, const std::vector<int>& pairs) {
    if (pairs.empty() || !PairsFormForest(pairs)) return false;
    bool involved[kMaxVars + 1] = {};
    for (int k : pairs) involved[kPairs[k].lo] = involved[kPairs[k].hi] = true;
    for (int k = 0; k < kNumPairs; ++k)
        if (involved[kPairs[k].lo] && involved[kPairs[k].hi] && s.pop_r[k] != 0.0) return false;
    return true;
}

FamilyExact ExactForFamily(const SimulationState& s, const std::vector<int>& pairs) {
    FamilyExact f;
    if (pairs.empty()) return f;
    if (pairs.size() == 1) {
        const PairExact e = ExactForPair(s, pairs.front());
        f.any = f.one = f.all = e.at_alpha;
        f.bonf_any = f.bonf_one = f.bonf_all = e.at_bonf;
        return f;
    }
    if (!AllTestedRhoZero(s, pairs)) return f;
    const int k = static_cast<int>(pairs.size());
    const Tail tail = TailOf(s);
    const double a = RejectionProbability(0.0, s.sample_size, s.alpha, tail);
    const double b = RejectionProbability(0.0, s.sample_size, s.bonf_alpha, tail);
    f.any = IndependentAnyRate(a, k);
    f.bonf_any = IndependentAnyRate(b, k);
    if (!IndependentNullTests(s, pairs)) {
        f.approximation = true;
        return f;
    }
    f.one = IndependentExactlyOneRate(a, k);
    f.bonf_one = IndependentExactlyOneRate(b, k);
    f.all = IndependentAllRate(a, k);
    f.bonf_all = IndependentAllRate(b, k);
    return f;
}

// prob[c]: probability that exactly c values lie below the level reached so
// far and every earlier condition held; given that, the other k - c are
// uniform above the previous level. In double-double, so that a small rate
// keeps its relative accuracy.
double StepRejectionProbability(const double* below, int k) {
    DD prob[kNumPairs + 1] = {};
    DD next[kNumPairs + 1];
    prob[0] = Dd(1.0);
    double prev = 0.0;
    for (int j = 1; j <= k; ++j) {
        const double b = std::clamp(below[j - 1], prev, 1.0);
        // q = (b - prev) / (1 - prev): the chance that a value above prev
        // lies below b.
        const DD q = prev < 1.0 ? DivDD(TwoSum(b, -prev), TwoSum(1.0, -prev)) : Dd(1.0);
        const DD omq = Sub(Dd(1.0), q);
        DD qp[kNumPairs + 1], op[kNumPairs + 1];
        qp[0] = op[0] = Dd(1.0);
        for (int i = 1; i <= k; ++i) qp[i] = MulDD(qp[i - 1], q), op[i] = MulDD(op[i - 1], omq);
        std::fill(next, next + k + 1, Dd(0.0));
        for (int c = 0; c <= k; ++c) {
            if (prob[c].hi == 0.0) continue;
            const int rest = k - c;
            double binom = 1.0;  // rest choose more, exact
            for (int more = 0; more <= rest; ++more) {
                if (more > 0) binom = binom * (rest - more + 1) / more;
                next[c + more] = AddDD(next[c + more], MulDD(MulDD(prob[c], MulDD(qp[more], op[rest - more])), binom));
            }
        }
        for (int c = 0; c <= k; ++c) prob[c] = c < j ? next[c] : Dd(0.0);
        prev = b;
    }
    DD none = Dd(0.0);
    for (int c = 0; c <= k; ++c) none = AddDD(none, prob[c]);
    return std::clamp(soft::ToDouble(Sub(Dd(1.0), none)), 0.0, 1.0);
}

std::array<ProcedureExact, kNumProcedures> ExactForProcedures(const SimulationState& s,
                                                              const std::vector<int>& pairs) {
    std::array<ProcedureExact, kNumProcedures> out{};
    const int k = static_cast<int>(pairs.size());
    const int n = s.sample_size;
    const Tail tail = TailOf(s);
    if (k == 1 && s.pop_r[pairs.front()] != 0.0) {
        const double power = RejectionProbability(s.pop_r[pairs.front()], n, s.alpha, tail);
        for (ProcedureExact& e : out) e = {0.0, 0.0, power, power};
        return out;
    }
    if (!IndependentNullTests(s, pairs)) return out;
    // Probability that one test's p falls below a level c (uniform p).
    auto below = [&](double c) { return RejectionProbability(0.0, n, c, tail); };
    const ProcedureLevels L = MakeProcedureLevels(s.alpha, k);
    double step[kNumPairs], bh[kNumPairs];
    for (int j = 0; j < k; ++j) {
        step[j] = below(L.step[j]);
        bh[j] = below(L.bh[j]);
    }
    const double fwer[kNumProcedures] = {
        IndependentAnyRate(below(L.alpha), k), IndependentAnyRate(below(L.bonf), k),
        IndependentAnyRate(below(L.sidak), k), IndependentAnyRate(below(L.bonf), k),
        StepRejectionProbability(step, k),     StepRejectionProbability(bh, k)};
    for (int i = 0; i < kNumProcedures; ++i) out[i].fwer = out[i].fdr = fwer[i];
    return out;
}

}  // namespace rhox

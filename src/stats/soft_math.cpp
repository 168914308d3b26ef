#include "stats/soft_math.h"

#include <limits>

namespace rhox::soft {

namespace {

// ln 2 in three parts.
constexpr double kLn2[3] = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56, 0x1.7b57a079a1934p-111};

// 1 / (2j + 1) in double-double, j = 0 .. kTerms: the coefficients of
// atanh z / z = sum z^2j / (2j + 1).
constexpr int kTerms = 22;
struct OddReciprocals {
    DD c[kTerms + 1];
    OddReciprocals() {
        for (int j = 0; j <= kTerms; ++j) c[j] = DivDD(DD{1.0, 0.0}, 2.0 * j + 1.0);
    }
};

const OddReciprocals& Reciprocals() {
    static const OddReciprocals table;
    return table;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// e^x overflows above this and is zero below the other (also as a
// subnormal, rounded to nearest).
constexpr double kExpMax = 709.782712893384;
constexpr double kExpMin = -745.2;

}  // namespace

DD MulLn2(double k) {
    DD r = TwoProduct(k, kLn2[0]);
    r = AddDD(r, TwoProduct(k, kLn2[1]));
    return AddDD(r, DD{k * kLn2[2], 0.0});
}

// ln(1 + t) = 2 atanh(z) with z = t / (2 + t), |z| <= 0.18 here: the series
// in z^2 to the 22nd term leaves less than 2^-110 of the sum out.
DD Log1pDD(DD t) {
    if (t.hi == 0.0) return t;
    const DD z = DivDD(t, AddDD(DD{2.0, 0.0}, t));
    const DD z2 = MulDD(z, z);
    const OddReciprocals& r = Reciprocals();
    DD s = r.c[kTerms];
    for (int j = kTerms - 1; j >= 1; --j) s = AddDD(r.c[j], MulDD(s, z2));
    const DD atanh = AddDD(z, MulDD(MulDD(z, z2), s));
    return DD{2.0 * atanh.hi, 2.0 * atanh.lo};
}

DD LogDD(DD x) {
    // x = f 2^e with f in [sqrt(1/2), sqrt(2)); f - 1 is exact.
    int e = 0;
    const double m = std::frexp(x.hi, &e);  // in [1/2, 1)
    if (m < 0.70710678118654752) --e;
    const DD f{std::ldexp(x.hi, -e), std::ldexp(x.lo, -e)};
    const DD y = Log1pDD(TwoSum(f.hi - 1.0, f.lo));
    return e == 0 ? y : AddDD(MulLn2(static_cast<double>(e)), y);
}

// e^x - 1 for |x| <= 0.36: Taylor series of x / 256 to the 14th power, then
// the argument doubled back eight times with e(2y) = e(y) (2 + e(y)).
DD ExpMinusOneSmallDD(DD x) {
    constexpr int kHalvings = 8;
    const DD y{x.hi * 0x1p-8, x.lo * 0x1p-8};  // 2^-kHalvings
    DD e{1.0, 0.0};
    for (int n = 14; n >= 2; --n) e = AddDD(DD{1.0, 0.0}, DivDD(MulDD(e, y), n));
    e = MulDD(e, y);
    for (int i = 0; i < kHalvings; ++i) e = MulDD(e, AddDD(DD{2.0, 0.0}, e));
    return e;
}

// x = k ln 2 + r with |r| <= 0.35: e^x = (1 + (e^r - 1)) 2^k.
ScaledDD ExpScaledDD(DD x) {
    const double k = std::nearbyint(x.hi / kLn2[0]);
    const DD r = AddDD(x, MulLn2(-k));
    return ScaledDD{AddDD(DD{1.0, 0.0}, ExpMinusOneSmallDD(r)), static_cast<int>(k)};
}

DD ExpDD(DD x) {
    if (x.hi > kExpMax) return DD{kInf, 0.0};
    if (x.hi < -708.0) return DD{Exp(x.hi + x.lo), 0.0};  // subnormal or zero
    const ScaledDD s = ExpScaledDD(x);
    return DD{std::ldexp(s.m.hi, s.k), std::ldexp(s.m.lo, s.k)};
}

DD Expm1DD(DD x) {
    if (std::fabs(x.hi) <= 0.35) return ExpMinusOneSmallDD(x);
    if (x.hi < -40.0) return AddDD(DD{-1.0, 0.0}, ExpDD(x));
    return AddDD(ExpDD(x), DD{-1.0, 0.0});
}

double Log(double x) {
    if (std::isnan(x) || x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (std::isinf(x)) return kInf;
    if (x == 1.0) return 0.0;
    if (x < 0x1p-1022) return ToDouble(AddDD(LogDD(DD{x * 0x1p54, 0.0}), MulLn2(-54.0)));  // subnormal
    return ToDouble(LogDD(DD{x, 0.0}));
}

double Log1p(double x) {
    if (std::isnan(x) || x < -1.0) return kNaN;
    if (x == -1.0) return -kInf;
    if (std::isinf(x)) return kInf;
    if (x == 0.0) return x;  // keeps -0
    if (x >= -0.3 && x <= 0.42) return ToDouble(Log1pDD(DD{x, 0.0}));
    return ToDouble(LogDD(TwoSum(1.0, x)));  // 1 + x exactly
}

double Exp(double x) {
    if (std::isnan(x)) return x;
    if (x > kExpMax) return kInf;
    if (x < kExpMin) return 0.0;
    const ScaledDD s = ExpScaledDD(DD{x, 0.0});
    // Exact scaling, except for a subnormal result (rounded twice then).
    return std::ldexp(ToDouble(s.m), s.k);
}

double Expm1(double x) {
    if (std::isnan(x)) return x;
    if (x > kExpMax) return kInf;
    if (x < -40.0) return -1.0;  // e^x is below half a unit of 1
    if (std::fabs(x) < 0x1p-54) return x;  // e^x - 1 = x (1 + x/2 + ...) rounds to x
    return ToDouble(Expm1DD(DD{x, 0.0}));
}

double Pow(double x, double y) {
    if (y == 0.0) return 1.0;
    if (std::isnan(x) || std::isnan(y) || x < 0.0) return kNaN;
    if (x == 1.0) return 1.0;
    if (x == 0.0) return y > 0.0 ? 0.0 : kInf;
    if (std::isinf(x)) return y > 0.0 ? kInf : 0.0;
    if (std::isinf(y)) return (x > 1.0) == (y > 0.0) ? kInf : 0.0;
    DD l;
    if (x < 0x1p-1022) {
        l = AddDD(LogDD(DD{x * 0x1p54, 0.0}), MulLn2(-54.0));
    } else {
        l = LogDD(DD{x, 0.0});
    }
    const DD p = MulDD(l, y);
    if (p.hi > kExpMax + 1.0) return kInf;
    if (p.hi < kExpMin - 1.0) return 0.0;
    const ScaledDD s = ExpScaledDD(p);
    return std::ldexp(ToDouble(s.m), s.k);
}

}  // namespace rhox::soft

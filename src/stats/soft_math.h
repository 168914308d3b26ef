// Logarithm and exponential defined in software: double-double arithmetic
// built from +, -, *, / alone (each correctly rounded by IEEE rules), so that
// every processor and every C library gives the same bits. Nothing here calls
// the C library's log, exp or their relatives, nor a processor's
// transcendental instructions.
//
// The double-double functions are within about 2^-100 of the exact value
// (relative). The double functions round that value once to double, so they
// return the correctly rounded result except for arguments whose exact value
// lies within about 2^-100 (relative) of a midpoint between two doubles.
#pragma once

#include <cmath>
#include <cstdint>

namespace rhox::soft {

// hi + lo with |lo| <= ulp(hi) / 2.
struct DD {
    double hi = 0.0, lo = 0.0;
};

// a b - p exactly, for a product p = a * b that neither overflows nor
// underflows.
inline double ProductError(double a, double b, double p) {
#if defined(__FMA__) || defined(__ARM_FEATURE_FMA) || defined(FP_FAST_FMA)
    return std::fma(a, b, -p);
#else
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    const double ga = kSplit * a, gb = kSplit * b;
    const double ah = ga - (ga - a), al = a - ah;
    const double bh = gb - (gb - b), bl = b - bh;
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
#endif
}

// a + b - s exactly, for s = a + b.
inline double SumError(double a, double b, double s) {
    const double bb = s - a;
    return (a - (s - bb)) + (b - bb);
}

inline DD TwoSum(double a, double b) {
    const double s = a + b;
    return DD{s, SumError(a, b, s)};
}
// For |a| >= |b| (or a = 0).
inline DD FastTwoSum(double a, double b) {
    const double s = a + b;
    return DD{s, b - (s - a)};
}
inline DD TwoProduct(double a, double b) {
    const double p = a * b;
    return DD{p, ProductError(a, b, p)};
}
inline DD AddDD(DD a, DD b) {
    DD s = TwoSum(a.hi, b.hi);
    const DD t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = FastTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return FastTwoSum(s.hi, s.lo);
}
inline DD Negate(DD a) { return DD{-a.hi, -a.lo}; }
inline DD MulDD(DD a, DD b) {
    DD p = TwoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return FastTwoSum(p.hi, p.lo);
}
inline DD MulDD(DD a, double b) {
    DD p = TwoProduct(a.hi, b);
    p.lo += a.lo * b;
    return FastTwoSum(p.hi, p.lo);
}
inline DD DivDD(DD a, double b) {
    const double q = a.hi / b;
    const DD p = TwoProduct(q, b);
    const double r = ((a.hi - p.hi) - p.lo + a.lo) / b;
    return FastTwoSum(q, r);
}
inline DD DivDD(DD a, DD b) {
    const double q = a.hi / b.hi;
    const DD r = AddDD(a, Negate(MulDD(b, q)));
    return FastTwoSum(q, (r.hi + r.lo) / b.hi);
}
// The double nearest to hi + lo.
inline double ToDouble(DD a) { return a.hi + a.lo; }

// ln(1 + t) for 1 + t in [0.7, 1.42].
DD Log1pDD(DD t);
// ln x for finite x > 0 (x.hi normal).
DD LogDD(DD x);
// e^x - 1 for |x| <= 0.36.
DD ExpMinusOneSmallDD(DD x);
// e^x as m 2^k: m in [0.7, 1.42] and k an integer, for |x| < 2^20.
struct ScaledDD {
    DD m;
    int k = 0;
};
ScaledDD ExpScaledDD(DD x);
// e^x and e^x - 1 where the result is a normal double (else 0, infinity).
DD ExpDD(DD x);
DD Expm1DD(DD x);
// k ln 2 for an integer k, |k| < 2^20.
DD MulLn2(double k);

// The double functions, with the usual special values (log of 0 is -inf, of
// a negative number NaN; exp overflows to inf and underflows to 0 or to a
// subnormal).
double Log(double x);
double Log1p(double x);
double Exp(double x);
double Expm1(double x);
// x^y for x >= 0: e^(y ln x) with the logarithm in double-double; x^0 = 1.
double Pow(double x, double y);

}  // namespace rhox::soft

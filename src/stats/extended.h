// The kernel's extended arithmetic: every intermediate carries a 64-bit
// significand (the x87 extended format) and is rounded to double where a
// value is stored. Two layers give the same roundings:
//
// - x87: long double where it is that format (x86-64 Linux, macOS on Intel).
// - emulated: a 64-bit significand in integer arithmetic, with fast routes in
//   double arithmetic for the operations the runs repeat most (a double-double
//   result rounded to 64 bits, then to 53), everywhere else, or everywhere when
//   built with RHOX_PORTABLE_ARITHMETIC.
//
// +, -, *, / and square root round exactly as x87 does, the same on every
// x87 by IEEE rules. The logarithm and the exponential are one software
// definition, used by both layers (x87's own instructions differ from one
// processor to another in the last bit): Exp(a) is e^a correctly rounded to
// 64 bits; Log(a) is log2(a) times ln 2 rounded to 64 bits (the form of the
// x87 instructions), correctly rounded to 64 bits. Both are evaluated to
// about 2^-100 and rounded once (soft_math.h), so "correctly rounded" holds
// except for arguments closer than that to a rounding midpoint. So the
// generator, the samples, r and p agree to the bit across layers and
// processors.
//
// Kernel code names `Extended` and the Rounded* functions below; both layers
// stay compiled where x87 exists, so tests can set one against the other.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "stats/soft_math.h"

#if LDBL_MANT_DIG == 64 && FLT_EVAL_METHOD == 0 && !defined(_WIN32)
#define RHOX_HAVE_X87 1
#else
#define RHOX_HAVE_X87 0
#endif

#if RHOX_HAVE_X87 && !defined(RHOX_PORTABLE_ARITHMETIC)
#define RHOX_X87_LAYER 1
#else
#define RHOX_X87_LAYER 0
#endif

// GCC and Clang vector extensions (and their attributes), used by the fast
// routes that work several values at once; without them (other compilers,
// or built with RHOX_NO_VECTOR_EXTENSIONS to check that path) the same
// operations run one value at a time.
#if defined(__GNUC__) && !defined(RHOX_NO_VECTOR_EXTENSIONS)
#define RHOX_VECTOR_EXTENSIONS 1
#else
#define RHOX_VECTOR_EXTENSIONS 0
#endif

// Double arithmetic must be plain IEEE double: no wider evaluation.
static_assert(FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == -1, "double expressions must be evaluated in double");

namespace rhox {

// 64 x 64 -> 128-bit products and 128 / 64 quotients, without compiler
// extensions where those are missing.
struct U128 {
    uint64_t hi = 0, lo = 0;
};
U128 MulWidePortable(uint64_t a, uint64_t b);
// (hi:lo) / d for hi < d: the 64-bit quotient, and the remainder in rem.
uint64_t DivWidePortable(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& rem);

inline U128 MulWide(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return U128{static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
    return MulWidePortable(a, b);
#endif
}

inline uint64_t DivWide(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& rem) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 n = (static_cast<unsigned __int128>(hi) << 64) | lo;
    rem = static_cast<uint64_t>(n % d);
    return static_cast<uint64_t>(n / d);
#else
    return DivWidePortable(hi, lo, d, rem);
#endif
}

namespace emulated {

// An extended value: (-1)^neg m 2^e with bit 63 of m set, or zero, infinity
// or NaN. Each operation rounds the exact result to 64 significant bits,
// to nearest, ties to even; the exponent is not limited (the kernel stays far
// inside the x87 range).
class SoftExtended {
public:
    SoftExtended() = default;
    SoftExtended(double d);  // NOLINT: exact, as for long double
    SoftExtended(int i);     // NOLINT
    // hi + lo rounded to 64 bits (exact for a pair split from an extended value).
    static SoftExtended FromParts(double hi, double lo);
    double ToDouble() const;

    friend SoftExtended operator+(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator-(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator*(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator/(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator-(const SoftExtended& a);
    friend bool operator<(const SoftExtended& a, const SoftExtended& b);
    friend bool operator==(const SoftExtended& a, const SoftExtended& b);
    friend bool operator>(const SoftExtended& a, const SoftExtended& b) { return b < a; }
    friend bool operator<=(const SoftExtended& a, const SoftExtended& b) { return a < b || a == b; }
    friend bool operator>=(const SoftExtended& a, const SoftExtended& b) { return b <= a; }
    friend SoftExtended Sqrt(const SoftExtended& a);
    friend SoftExtended Log(const SoftExtended& a);
    friend SoftExtended LogSlow(const SoftExtended& a);
    friend SoftExtended Exp(const SoftExtended& a);
    friend SoftExtended ExpSlow(const SoftExtended& a);
    friend SoftExtended Abs(SoftExtended a) {
        a.neg_ = false;
        return a;
    }
    SoftExtended& operator+=(const SoftExtended& b) { return *this = *this + b; }
    SoftExtended& operator-=(const SoftExtended& b) { return *this = *this - b; }

    // The parts, for tests and the logarithm: significand, exponent, sign.
    enum Kind : uint8_t { kZero, kFinite, kInf, kNaN };
    uint64_t significand() const { return m_; }
    int32_t exponent() const { return e_; }
    bool negative() const { return neg_; }
    Kind kind() const { return kind_; }
    static SoftExtended Make(bool neg, uint64_t m, int32_t e);  // m with bit 63 set

private:
    uint64_t m_ = 0;
    int32_t e_ = 0;
    bool neg_ = false;
    Kind kind_ = kZero;
};

inline double ToDouble(const SoftExtended& x) { return x.ToDouble(); }

// The slow routes of the fused operations below: each operand converted, the
// operations done one by one.
double ProductSlow(double a, double b);
double SumSlow(double a, double b);
double QuotientSlow(double a, double b);
double MulAddSlow(double c, double a, double b);
double SquareSumSlow(double a, double b);
double CorrelationSlow(double sxy, double sxx, double syy);
double RootOfQuotientSlow(const SoftExtended& x, double s);
// The logarithm the step-by-step way (double-double to about 2^-100, rounded
// once to 64 bits): Log's fallback, and its reference in the tests.
SoftExtended LogSlow(const SoftExtended& a);
// The exponential the step-by-step way (double-double to about 2^-100,
// rounded once to 64 bits): Exp's fallback, and its reference in the tests.
SoftExtended ExpSlow(const SoftExtended& a);

namespace detail {

constexpr uint64_t kExpMask = 0x7FF0000000000000ull;
constexpr uint64_t kMantMask = 0x000FFFFFFFFFFFFFull;

inline uint64_t Bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
inline double FromBits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// |x| within [2^-480, 2^480]: products of two such lie well inside the
// normal range, with their rounding errors.
inline bool Moderate(double x) {
    const uint64_t e = (Bits(x) & kExpMask) >> 52;
    return e - 543u <= 960u;
}
// |x| within [2^-960, 2^990]: room for the roundings below.
inline bool InRange(double x) {
    const uint64_t e = (Bits(x) & kExpMask) >> 52;
    return e - 63u <= 1950u;
}

// The exact errors of a product and of a sum.
using soft::ProductError;
using soft::SumError;

// The exact value h + e (h = the double nearest to it, h moderate and not
// zero) rounded to 64 significant bits, then to double. e is rounded to a
// multiple of the extended unit of h + e: 2^-63 of its binade, one binade
// lower when h is a power of two and e pulls below it. Adding 1.5 2^52 units
// and taking them off again rounds to a multiple of the unit, ties to even;
// h is an even multiple of it, so the tie goes as it would for h + e.
inline double RoundExact(double h, double e) {
    const uint64_t hb = Bits(h);
    const uint64_t below = ((hb & kMantMask) == 0) & (e != 0.0) & ((Bits(e) ^ hb) >> 63);
    const double c = FromBits(((hb & kExpMask) - (11ull << 52) - (below << 52)) | 0x0008000000000000ull);
    return h + ((e + c) - c);
}

// Whether x = h + l (l an estimate of x - h, off by far less than 2^-40
// units of h) rounds to h through 64 bits: h not a power of two, and l
// clearly inside (-1/2, 1/2) unit of h, away from the band of half an
// extended unit around each midpoint.
inline bool SettledAt(double h, double l) {
    const uint64_t hb = Bits(h);
    const double limit = FromBits((((hb & kExpMask) - (54ull << 52))) | 0x000FF80000000000ull);  // (1 - 2^-10) ulp / 2
    return (hb & kMantMask) != 0 && std::fabs(l) < limit && ((hb & kExpMask) >> 52) - 63u <= 1950u;
}

}  // namespace detail

// (double)(a * b) with the product rounded to 64 bits first.
inline double Product(double a, double b) {
    using namespace detail;
    if (!(Moderate(a) && Moderate(b))) return ProductSlow(a, b);
    const double p = a * b;
    return RoundExact(p, ProductError(a, b, p));
}

// (double)(a + b) with the sum rounded to 64 bits first.
inline double Sum(double a, double b) {
    using namespace detail;
    const double s = a + b;
    if (a == 0.0 || b == 0.0) return s;  // exact; infinities and NaN too
    if (!(Moderate(a) && Moderate(b))) return SumSlow(a, b);
    const double e = SumError(a, b, s);
    if (e == 0.0) return s;  // exact, also an exact cancellation
    return RoundExact(s, e);
}

inline double Difference(double a, double b) { return Sum(a, -b); }

// (double)(a / b) with the quotient rounded to 64 bits first.
inline double Quotient(double a, double b) {
    using namespace detail;
    if (!(Moderate(a) && Moderate(b))) {
        if (a == 0.0 && b != 0.0 && std::isfinite(b)) return a / b;  // +-0, exact
        return QuotientSlow(a, b);
    }
    const double q = a / b;
    const double p = q * b;
    const double r = (a - p) - ProductError(q, b, p);  // a - q b, exact
    if (r == 0.0) return q;
    const double l = r / b;
    if (SettledAt(q, l)) return q;
    return QuotientSlow(a, b);
}

// (double)(c + (a * b rounded to 64 bits)), the sum rounded to 64 bits first.
inline double MulAdd(double c, double a, double b) {
    using namespace detail;
    if (!(Moderate(a) && Moderate(b))) {
        if ((a == 0.0 || b == 0.0) && std::isfinite(a) && std::isfinite(b)) return c + a * b;  // c + (+-0)
        return MulAddSlow(c, a, b);
    }
    const double p = a * b;
    const double pe = ProductError(a, b, p);
    if (c != 0.0 && Moderate(c)) {
        // Mostly settled at once: rounding the product to 64 bits moves it
        // by at most 2^-64 |p|, so x = c + a b rounded lies within
        // |l| + 2^-62 |p| of h.
        const double h = c + p;
        const double l = SumError(c, p, h) + pe;
        if (SettledAt(h, std::fabs(l) + 0x1p-62 * std::fabs(p))) return h;
    }
    const uint64_t pb = Bits(p);
    const uint64_t below = ((pb & kMantMask) == 0) & (pe != 0.0) & ((Bits(pe) ^ pb) >> 63);
    const double k = FromBits(((pb & kExpMask) - (11ull << 52) - (below << 52)) | 0x0008000000000000ull);
    const double pl = (pe + k) - k;  // p + pl: the product rounded to 64 bits
    if (c == 0.0) return p + pl;
    if (!Moderate(c)) return MulAddSlow(c, a, b);
    const double s = c + p;
    const double t = SumError(c, p, s) + pl;
    const double h = s + t;
    if (h == 0.0) return h;  // c = -(p + pl) exactly
    if (SettledAt(h, SumError(s, t, h))) return h;
    return MulAddSlow(c, a, b);
}

// (double)(a * a + b * b), each square rounded to 64 bits, the sum too.
inline double SquareSum(double a, double b) {
    using namespace detail;
    if (!(Moderate(a) && Moderate(b))) return SquareSumSlow(a, b);
    const double p = a * a, q = b * b;
    const double pe = ProductError(a, a, p), qe = ProductError(b, b, q);
    const uint64_t pb = Bits(p), qb = Bits(q);
    const uint64_t pbelow = ((pb & kMantMask) == 0) & (pe != 0.0) & ((Bits(pe) ^ pb) >> 63);
    const uint64_t qbelow = ((qb & kMantMask) == 0) & (qe != 0.0) & ((Bits(qe) ^ qb) >> 63);
    const double kp = FromBits(((pb & kExpMask) - (11ull << 52) - (pbelow << 52)) | 0x0008000000000000ull);
    const double kq = FromBits(((qb & kExpMask) - (11ull << 52) - (qbelow << 52)) | 0x0008000000000000ull);
    const double pl = (pe + kp) - kp, ql = (qe + kq) - kq;
    const double s = p + q;
    const double t = SumError(p, q, s) + (pl + ql);
    const double h = s + t;
    if (SettledAt(h, SumError(s, t, h))) return h;
    return SquareSumSlow(a, b);
}

// (double)(sxy / sqrt(sxx * syy)), the product, root and quotient each
// rounded to 64 bits.
inline double Correlation(double sxy, double sxx, double syy) {
    using namespace detail;
    if (!(sxx > 0.0 && syy > 0.0 && Moderate(sxx) && Moderate(syy) && Moderate(sxy)))
        return CorrelationSlow(sxy, sxx, syy);
    // sqrt(sxx syy) = g + gl and the exact ratio = q + ql, each within about
    // 2^-100 of its value. The three roundings to 64 bits move the ratio by at
    // most (1/2 + 1 + 1) 2^-64 of it (the root halves the product's), so the
    // extended result lies within |l| + 2^-62 |h| of h.
    // One division: q need not be the double nearest to sxy / g, only near
    // enough that sxy - q g is exact.
    const double p = sxx * syy;
    const double pe = ProductError(sxx, syy, p);
    const double g = std::sqrt(p);
    const double rg = 1.0 / g;
    const double gg = g * g;
    const double gl = (((p - gg) - ProductError(g, g, gg)) + pe) * (0.5 * rg);
    const double q = sxy * rg;
    const double u = q * g;
    const double ql = (((sxy - u) - ProductError(q, g, u)) - q * gl) * rg;
    const double h = q + ql;
    const double l = ql - (h - q);
    if (SettledAt(h, std::fabs(l) + 0x1p-62 * std::fabs(h))) return h;
    return CorrelationSlow(sxy, sxx, syy);
}

// (double)sqrt(x / s), the quotient and the root each rounded to 64 bits.
inline double RootOfQuotient(const SoftExtended& x, double s) {
    using namespace detail;
    const int32_t e = x.exponent();
    if (!(x.kind() == SoftExtended::kFinite && !x.negative() && e >= -400 && e <= 300 && s > 0.0 && Moderate(s)))
        return RootOfQuotientSlow(x, s);
    // x = xh + xl exactly: the top 53 bits of the significand and the rest.
    const double scale = FromBits(static_cast<uint64_t>(e + 1023) << 52);
    const uint64_t m = x.significand();
    const double xh = static_cast<double>(m & ~uint64_t{0x7FF}) * scale;
    const double xl = static_cast<double>(m & 0x7FF) * scale;
    // x / s = q + ql and its root g + gl, within about 2^-100; the two
    // roundings to 64 bits move the root by at most (1/2 + 1) 2^-64 of it.
    const double q = xh / s;
    const double u = q * s;
    const double ql = (((xh - u) - ProductError(q, s, u)) + xl) / s;
    const double g = std::sqrt(q);
    const double gg = g * g;
    const double gl = (((q - gg) - ProductError(g, g, gg)) + ql) / (g + g);
    const double h = g + gl;
    const double l = gl - (h - g);
    if (SettledAt(h, std::fabs(l) + 0x1p-62 * h)) return h;
    return RootOfQuotientSlow(x, s);
}

}  // namespace emulated

#if RHOX_HAVE_X87
namespace x87 {

// long double in the x87 format: every operation rounds to 64 bits.
class X87Extended {
public:
    X87Extended() = default;
    constexpr X87Extended(double d) : v_(d) {}  // NOLINT
    constexpr X87Extended(int i) : v_(i) {}     // NOLINT
    static constexpr X87Extended FromParts(double hi, double lo) { return Raw(static_cast<long double>(hi) + lo); }
    double ToDouble() const { return static_cast<double>(v_); }
    long double value() const { return v_; }
    static constexpr X87Extended Raw(long double v) {
        X87Extended x;
        x.v_ = v;
        return x;
    }

    friend X87Extended operator+(X87Extended a, X87Extended b) { return Raw(a.v_ + b.v_); }
    friend X87Extended operator-(X87Extended a, X87Extended b) { return Raw(a.v_ - b.v_); }
    friend X87Extended operator*(X87Extended a, X87Extended b) { return Raw(a.v_ * b.v_); }
    friend X87Extended operator/(X87Extended a, X87Extended b) { return Raw(a.v_ / b.v_); }
    friend X87Extended operator-(X87Extended a) { return Raw(-a.v_); }
    friend bool operator<(X87Extended a, X87Extended b) { return a.v_ < b.v_; }
    friend bool operator>(X87Extended a, X87Extended b) { return a.v_ > b.v_; }
    friend bool operator<=(X87Extended a, X87Extended b) { return a.v_ <= b.v_; }
    friend bool operator>=(X87Extended a, X87Extended b) { return a.v_ >= b.v_; }
    friend bool operator==(X87Extended a, X87Extended b) { return a.v_ == b.v_; }
    friend X87Extended Sqrt(X87Extended a) { return Raw(std::sqrt(a.v_)); }
    // The logarithm and the exponential are the emulated layer's, exactly:
    // the processor's own instructions differ from one x87 to another.
    // Measurement builds (RHOX_X87_INSTRUCTIONS, never the default) use those
    // instructions, to count what the software definitions change.
#if defined(RHOX_X87_INSTRUCTIONS)
    friend X87Extended Log(X87Extended a) { return Raw(std::log(a.v_)); }
    friend X87Extended Exp(X87Extended a) { return Raw(std::exp(a.v_)); }
#else
    friend X87Extended Log(X87Extended a);
    friend X87Extended Exp(X87Extended a);
#endif
    friend X87Extended Abs(X87Extended a) { return Raw(std::fabs(a.v_)); }
    X87Extended& operator+=(X87Extended b) { return *this = *this + b; }
    X87Extended& operator-=(X87Extended b) { return *this = *this - b; }

private:
    long double v_ = 0;
};

inline double ToDouble(X87Extended x) { return x.ToDouble(); }
// Exact conversions between the two forms of an extended value.
emulated::SoftExtended ToSoft(X87Extended x);
X87Extended FromSoft(const emulated::SoftExtended& x);
inline double Product(double a, double b) { return static_cast<double>(static_cast<long double>(a) * b); }
inline double Sum(double a, double b) { return static_cast<double>(static_cast<long double>(a) + b); }
inline double Difference(double a, double b) { return static_cast<double>(static_cast<long double>(a) - b); }
inline double Quotient(double a, double b) { return static_cast<double>(static_cast<long double>(a) / b); }
inline double MulAdd(double c, double a, double b) {
    return static_cast<double>(c + static_cast<long double>(a) * b);
}
inline double SquareSum(double a, double b) {
    return static_cast<double>(static_cast<long double>(a) * a + static_cast<long double>(b) * b);
}
inline double Correlation(double sxy, double sxx, double syy) {
    return static_cast<double>(sxy / std::sqrt(static_cast<long double>(sxx) * syy));
}
inline double RootOfQuotient(X87Extended x, double s) { return static_cast<double>(std::sqrt(x.value() / s)); }

}  // namespace x87
#endif

#if RHOX_X87_LAYER
namespace layer = x87;
using Extended = x87::X87Extended;
#else
namespace layer = emulated;
using Extended = emulated::SoftExtended;
#endif

// The fused steps of the kernel, each rounded to 64 bits per operation and to
// double at the end: (double)(a * b), (double)(a + b), (double)(a - b),
// (double)(a / b), (double)(c + a * b), (double)(a * a + b * b).
inline double RoundedProduct(double a, double b) { return layer::Product(a, b); }
inline double RoundedSum(double a, double b) { return layer::Sum(a, b); }
inline double RoundedDifference(double a, double b) { return layer::Difference(a, b); }
inline double RoundedQuotient(double a, double b) { return layer::Quotient(a, b); }
inline double RoundedMulAdd(double c, double a, double b) { return layer::MulAdd(c, a, b); }
inline double RoundedSquareSum(double a, double b) { return layer::SquareSum(a, b); }
// (double)(sxy / sqrt(sxx * syy)) and (double)sqrt(x / s), each operation
// rounded to 64 bits.
inline double RoundedCorrelation(double sxy, double sxx, double syy) { return layer::Correlation(sxy, sxx, syy); }
inline double RoundedRootOfQuotient(const Extended& x, double s) { return layer::RootOfQuotient(x, s); }

// Whether the processor has AVX2 and fused multiply-add (x86 only; false
// elsewhere), for code that chooses a faster copy of itself at run time.
bool ProcessorHasAvx2Fma();

// Whether this build uses the emulated layer.
constexpr bool kEmulatedArithmetic = !RHOX_X87_LAYER;

}  // namespace rhox

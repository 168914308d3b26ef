#include "stats/random.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#define RHOX_X86 1
#include <immintrin.h>
#else
#define RHOX_X86 0
#endif

// Four lanes with AVX2 and FMA where the processor has them (x86 only).
#if RHOX_X86 && RHOX_VECTOR_EXTENSIONS
#define RHOX_AVX2_DISPATCH 1
#else
#define RHOX_AVX2_DISPATCH 0
#endif

// The emulated arithmetic's fast routes in vector lanes (GCC and Clang).
#if !RHOX_X87_LAYER && RHOX_VECTOR_EXTENSIONS
#define RHOX_RANDOM_LANES 1
#else
#define RHOX_RANDOM_LANES 0
#endif

#if defined(__GNUC__)
#define RHOX_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define RHOX_UNLIKELY(x) (x)
#endif

namespace rhox {

namespace {

constexpr int32_t kIm1 = 2147483563, kIa1 = 40014, kIq1 = 53668, kIr1 = 12211;
constexpr int32_t kIm2 = 2147483399, kIa2 = 40692, kIq2 = 52774, kIr2 = 3791;
constexpr int32_t kImm1 = kIm1 - 1;
static_assert(int64_t{kIa1} * kIq1 + kIr1 == kIm1 && int64_t{kIa2} * kIq2 + kIr2 == kIm2);

// Schrage's method: a * state mod m without leaving the 32-bit range.
inline void Advance1(int32_t& state) {
    const int32_t k = state / kIq1;
    state = kIa1 * (state - k * kIq1) - k * kIr1;
    if (state < 0) state += kIm1;
}

inline void Advance2(int32_t& state) {
    const int32_t k = state / kIq2;
    state = kIa2 * (state - k * kIq2) - k * kIr2;
    if (state < 0) state += kIm2;
}

}  // namespace

namespace {

// Restarts the stream from a state <= 0: warm-up and table fill.
void Initialise(GeneratorState& g, int32_t& state) {
    state = (state == 0 || state == INT32_MIN) ? 1 : -state;
    g.uniform_aux_state = state;
    for (int j = kShuffleTableSize + 8; j >= 1; --j) {
        Advance1(state);
        if (j <= kShuffleTableSize) g.uniform_table[j - 1] = state;
    }
    g.uniform_last = g.uniform_table[0];
}

}  // namespace

double UniformDeviate(GeneratorState& g, int32_t& state) {
    if (state <= 0) Initialise(g, state);
    Advance1(state);
    Advance2(g.uniform_aux_state);
    const int j = ShuffleSlot(g.uniform_last);
    g.uniform_last = g.uniform_table[j - 1] - g.uniform_aux_state;
    g.uniform_table[j - 1] = state;
    if (g.uniform_last < 1) g.uniform_last += kImm1;
    return UniformFromOutput(g.uniform_last);
}

double PolarFactorReference(double s) {
    return RoundedRootOfQuotient(Extended(-2.0) * Log(Extended(s)), s);
}

namespace {

// ln(s) without the slow logarithm: s = m 2^e with m in [sqrt(1/2),
// sqrt(2)); m c = 1 + r for a short table value c near 1/m; ln(m) =
// ln(1 + r) - ln(c) with a series in r.
struct LogTable {
    static constexpr int kLo = 181, kHi = 363;  // 256 m rounded, m in [0.7071, 1.4143)
    double c[kHi - kLo + 1];
    Extended minus_log_c[kHi - kLo + 1];
    LogTable() {
        for (int j = kLo; j <= kHi; ++j) {
            // 1/(j/256) kept to 11 significant bits, so that m c splits into
            // two exact double products. 262144 / j is never within 2^-30
            // of a half, so the double quotient rounds as the exact one.
            c[j - kLo] = std::nearbyint(262144.0 / j) / 1024.0;
            minus_log_c[j - kLo] = -Log(Extended(c[j - kLo]));
        }
    }
};

const LogTable kTable;

// ln 2 split so that e * kLn2Hi is exact in double for |e| < 2^13 (here
// e >= -64).
constexpr double kLn2Hi = 0x1.62e42fefa2p-1;  // 40 bits
constexpr double kLn2Lo = 0x1.9ef35793c7673p-41;

// The polar factor in double-double arithmetic, two lanes at a time in SSE2
// registers, with no extended-precision step. Products are made exact by
// splitting (Dekker), sums by TwoSum, so t = -2 ln s carries about 2^-63
// relative, the table's -ln c (within a unit of its extended value) being
// the largest error. With g = sqrt(th / s) in double, the Newton correction
// delta = (t - g^2 s) / (2 g s) is formed from an exact g^2 s, and g + delta
// lies within about 2 units of the last extended place of the exact factor.
// The reference's extended value, whose logarithm is within a unit or two,
// lies within about 3. Checked against a quadruple-precision evaluation over
// millions of values, including the generator's own: at most 1.2 and 1.3
// units. The double nearest to the estimate is g + k ulp(g) with k the
// integer nearest to delta / ulp(g); where the fraction left lies more than
// 16 extended units (2^-7 ulp) from one half, the exact factor and the
// reference's value round to that same double. Nearer than that, or with g
// at the edge of its binade, the factor is redone by the reference.
#if RHOX_VECTOR_EXTENSIONS
typedef double V2 __attribute__((vector_size(16)));
typedef unsigned long long V2i __attribute__((vector_size(16)));
inline V2 Bits(V2i x) { return reinterpret_cast<V2>(x); }
inline V2i Ints(V2 x) { return reinterpret_cast<V2i>(x); }
#else
// The same operations lane by lane on plain pairs.
struct V2 {
    double v[2];
    double operator[](int i) const { return v[i]; }
};
struct V2i {
    unsigned long long v[2];
};
inline V2 operator+(V2 a, V2 b) { return V2{{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
inline V2 operator-(V2 a, V2 b) { return V2{{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
inline V2 operator*(V2 a, V2 b) { return V2{{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
inline V2 operator/(V2 a, V2 b) { return V2{{a.v[0] / b.v[0], a.v[1] / b.v[1]}}; }
inline V2i operator&(V2i a, V2i b) { return V2i{{a.v[0] & b.v[0], a.v[1] & b.v[1]}}; }
inline V2i operator-(V2i a, V2i b) { return V2i{{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
// (memcpy rather than std::bit_cast, which not every standard library offers)
template <class To, class From>
inline To BitCopy(const From& x) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &x, sizeof to);
    return to;
}
inline V2 Bits(V2i x) { return BitCopy<V2>(x); }
inline V2i Ints(V2 x) { return BitCopy<V2i>(x); }
#endif

struct SplitTable {
    // c, and -ln c as hi + lo, per table index.
    double c[LogTable::kHi - LogTable::kLo + 1];
    double mlc_hi[LogTable::kHi - LogTable::kLo + 1];
    double mlc_lo[LogTable::kHi - LogTable::kLo + 1];
    SplitTable() {
        for (int j = 0; j <= LogTable::kHi - LogTable::kLo; ++j) {
            c[j] = kTable.c[j];
            mlc_hi[j] = ToDouble(kTable.minus_log_c[j]);
            mlc_lo[j] = ToDouble(kTable.minus_log_c[j] - Extended(mlc_hi[j]));
        }
    }
};

const SplitTable kSplit;

inline V2 Splat(double x) { return V2{x, x}; }

// a + b = s + e exactly.
inline void TwoSum(V2 a, V2 b, V2& s, V2& e) {
    s = a + b;
    const V2 bb = s - a;
    e = (a - (s - bb)) + (b - bb);
}

// a = hi + lo, each with at most 26 significant bits.
inline void Split(V2 a, V2& hi, V2& lo) {
    const V2 g = Splat(134217729.0) * a;  // 2^27 + 1
    hi = g - (g - a);
    lo = a - hi;
}

// a b = p + e exactly (no overflow or underflow here).
inline void TwoProduct(V2 a, V2 b, V2& p, V2& e) {
    V2 ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    p = a * b;
    e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// Lane by lane square root, correctly rounded either way.
inline V2 SquareRoot(V2 x) {
#if RHOX_X86 && RHOX_VECTOR_EXTENSIONS
    return reinterpret_cast<V2>(_mm_sqrt_pd(reinterpret_cast<__m128d>(x)));
#else
    return V2{std::sqrt(x[0]), std::sqrt(x[1])};
#endif
}

// s = f 2^e with f in [sqrt(1/2), sqrt(2)) as in FastLog, and the table
// index of f.
inline void Reduce(double s, double& f, double& e, int& idx) {
    constexpr uint64_t kHalfSqrt2Bits = 0x3FE6A09E667F3BCDull;
    uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    const int ei = static_cast<int>(static_cast<int64_t>(bits - kHalfSqrt2Bits) >> 52);
    bits -= static_cast<uint64_t>(static_cast<int64_t>(ei)) << 52;
    std::memcpy(&f, &bits, sizeof bits);
    e = ei;
    idx = static_cast<int>(f * 256.0 + 0.5) - LogTable::kLo;
}

// Two factors: the double nearest to the estimate, and the distance of the
// estimate's fraction of a unit from one half (small: redo).
inline void FactorLanes(V2 s, V2 f, V2 e, const int* idx, V2& result, V2& margin, V2& g) {
    const V2 c = {kSplit.c[idx[0]], kSplit.c[idx[1]]};
    const V2 mlch = {kSplit.mlc_hi[idx[0]], kSplit.mlc_hi[idx[1]]};
    const V2 mlcl = {kSplit.mlc_lo[idx[0]], kSplit.mlc_lo[idx[1]]};
    // r = f c - 1 exactly: c has 11 significant bits, so with f cut after 26
    // bits both partial products are exact, and fh c - 1 is exact (fh c is
    // within 2^-8 of 1).
    const V2 fh = Bits(Ints(f) & V2i{~((1ull << 27) - 1), ~((1ull << 27) - 1)});
    const V2 fl = f - fh;
    V2 rh, rl;
    TwoSum(fh * c - Splat(1.0), fl * c, rh, rl);
    // ln(1 + r) = r - r^2/2 + r^3 (1/3 - r/4 + ...): everything after rh is
    // below 2^-16 |r| and is formed in double.
    const V2 r2 = rh * rh;
    const V2 r4 = r2 * r2;
    const V2 lo = (Splat(1.0 / 3) - rh * Splat(1.0 / 4)) + r2 * (Splat(1.0 / 5) - rh * Splat(1.0 / 6));
    const V2 hi = (Splat(1.0 / 7) - rh * Splat(1.0 / 8)) + r2 * (Splat(1.0 / 9) - rh * Splat(1.0 / 10));
    const V2 tail = (r2 * rh) * (lo + r4 * hi);
    const V2 small = ((rl - (Splat(0.5) * r2 + rh * rl)) + tail);
    // ln s = e ln2hi + (-ln c) + rh + (small terms), summed exactly at the top.
    V2 s1, e1, s2, e2;
    TwoSum(e * Splat(static_cast<double>(kLn2Hi)), mlch, s1, e1);
    TwoSum(s1, rh, s2, e2);
    const V2 rest = (e1 + e2) + ((mlcl + e * Splat(static_cast<double>(kLn2Lo))) + small);
    const V2 lh = s2 + rest;
    const V2 ll = rest - (lh - s2);
    const V2 th = Splat(-2.0) * lh, tl = Splat(-2.0) * ll;  // t = -2 ln s
    g = SquareRoot(th / s);
    V2 p, pe, q, qe;
    TwoProduct(g, g, p, pe);
    TwoProduct(p, s, q, qe);  // g^2 s = q + qe + pe s
    const V2 resid = ((th - q) - qe) + (tl - pe * s);
    const V2 delta = resid / ((Splat(2.0) * g) * s);
    // ulp(g) = 2^(E - 52) and its inverse 2^(52 - E) from the exponent field;
    // k the nearest integer to delta / ulp.
    const V2i exp_field = Ints(g) & V2i{0x7FF0000000000000ull, 0x7FF0000000000000ull};
    const V2 ulp = Bits(exp_field - V2i{52ull << 52, 52ull << 52});
    const V2 inv_ulp = Bits(V2i{2098ull << 52, 2098ull << 52} - exp_field);
    const V2 d = delta * inv_ulp;
    const V2 k = (d + Splat(0x1.8p52)) - Splat(0x1.8p52);
    result = g + k * ulp;
    const V2 frac = d - k;
    margin = Splat(0.5) - Bits(Ints(frac) & V2i{0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull});
}

}  // namespace

double PolarFactor(double s) {
    double f, e;
    int ix[2];
    Reduce(s, f, e, ix[0]);
    // The other lane repeats this one. (With a constant there, Clang 14 does
    // not finish compiling this for WebAssembly's vectors.)
    ix[1] = ix[0];
    V2 r, margin, g;
    FactorLanes(Splat(s), Splat(f), Splat(e), ix, r, margin, g);
    uint64_t gb;
    const double g0 = g[0];
    std::memcpy(&gb, &g0, sizeof gb);
    const uint64_t mant = (gb & 0x000FFFFFFFFFFFFFull) + 8;
    if (margin[0] <= 0x1p-7 || mant < 16 || mant > 0x000FFFFFFFFFFFFFull) return PolarFactorReference(s);
    return r[0];
}

namespace {

// The factors of a block's lanes k < m2 (m2 even), two at a time.
void FactorBlockSse2(const double* sv, const double* fv, const double* ev, const int* idx, size_t m2, double* res,
                     double* margin, double* gv) {
    for (size_t k = 0; k < m2; k += 2) {
        V2 r, mg, g;
        FactorLanes(V2{sv[k], sv[k + 1]}, V2{fv[k], fv[k + 1]}, V2{ev[k], ev[k + 1]}, idx + k, r, mg, g);
        std::memcpy(res + k, &r, sizeof r);
        std::memcpy(margin + k, &mg, sizeof mg);
        std::memcpy(gv + k, &g, sizeof g);
    }
}

// The same steps four lanes at a time, for processors with AVX2 and FMA
// (chosen at run time). Every operation is the same IEEE double operation as
// in FactorLanes, lane by lane; the one difference is the error of a
// product, a b - p, which FMA forms in one step: it is representable, so the
// fused form and Dekker's splitting give it exactly and identically. The
// results are therefore the same doubles as on the two-lane route.
#if RHOX_AVX2_DISPATCH
#define RHOX_AVX2 __attribute__((target("avx2,fma")))

typedef double V4 __attribute__((vector_size(32)));
typedef unsigned long long V4i __attribute__((vector_size(32)));

RHOX_AVX2 inline V4 Splat4(double x) { return V4{x, x, x, x}; }
RHOX_AVX2 inline V4 Bits4(V4i x) { return reinterpret_cast<V4>(x); }
RHOX_AVX2 inline V4i Ints4(V4 x) { return reinterpret_cast<V4i>(x); }

RHOX_AVX2 inline void TwoSum4(V4 a, V4 b, V4& s, V4& e) {
    s = a + b;
    const V4 bb = s - a;
    e = (a - (s - bb)) + (b - bb);
}

RHOX_AVX2 inline void TwoProduct4(V4 a, V4 b, V4& p, V4& e) {
    p = a * b;
    e = reinterpret_cast<V4>(
        _mm256_fmsub_pd(reinterpret_cast<__m256d>(a), reinterpret_cast<__m256d>(b), reinterpret_cast<__m256d>(p)));
}

RHOX_AVX2 inline V4i Splat4i(unsigned long long x) { return V4i{x, x, x, x}; }

RHOX_AVX2 inline void FactorLanes4(V4 s, V4 f, V4 e, const int* idx, V4& result, V4& margin, V4& g) {
    const V4 c = {kSplit.c[idx[0]], kSplit.c[idx[1]], kSplit.c[idx[2]], kSplit.c[idx[3]]};
    const V4 mlch = {kSplit.mlc_hi[idx[0]], kSplit.mlc_hi[idx[1]], kSplit.mlc_hi[idx[2]], kSplit.mlc_hi[idx[3]]};
    const V4 mlcl = {kSplit.mlc_lo[idx[0]], kSplit.mlc_lo[idx[1]], kSplit.mlc_lo[idx[2]], kSplit.mlc_lo[idx[3]]};
    const V4 fh = Bits4(Ints4(f) & Splat4i(~((1ull << 27) - 1)));
    const V4 fl = f - fh;
    V4 rh, rl;
    TwoSum4(fh * c - Splat4(1.0), fl * c, rh, rl);
    const V4 r2 = rh * rh;
    const V4 r4 = r2 * r2;
    const V4 lo = (Splat4(1.0 / 3) - rh * Splat4(1.0 / 4)) + r2 * (Splat4(1.0 / 5) - rh * Splat4(1.0 / 6));
    const V4 hi = (Splat4(1.0 / 7) - rh * Splat4(1.0 / 8)) + r2 * (Splat4(1.0 / 9) - rh * Splat4(1.0 / 10));
    const V4 tail = (r2 * rh) * (lo + r4 * hi);
    const V4 small = ((rl - (Splat4(0.5) * r2 + rh * rl)) + tail);
    V4 s1, e1, s2, e2;
    TwoSum4(e * Splat4(static_cast<double>(kLn2Hi)), mlch, s1, e1);
    TwoSum4(s1, rh, s2, e2);
    const V4 rest = (e1 + e2) + ((mlcl + e * Splat4(static_cast<double>(kLn2Lo))) + small);
    const V4 lh = s2 + rest;
    const V4 ll = rest - (lh - s2);
    const V4 th = Splat4(-2.0) * lh, tl = Splat4(-2.0) * ll;
    g = reinterpret_cast<V4>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(th / s)));
    V4 p, pe, q, qe;
    TwoProduct4(g, g, p, pe);
    TwoProduct4(p, s, q, qe);
    const V4 resid = ((th - q) - qe) + (tl - pe * s);
    const V4 delta = resid / ((Splat4(2.0) * g) * s);
    const V4i exp_field = Ints4(g) & Splat4i(0x7FF0000000000000ull);
    const V4 ulp = Bits4(exp_field - Splat4i(52ull << 52));
    const V4 inv_ulp = Bits4(Splat4i(2098ull << 52) - exp_field);
    const V4 d = delta * inv_ulp;
    const V4 k = (d + Splat4(0x1.8p52)) - Splat4(0x1.8p52);
    result = g + k * ulp;
    const V4 frac = d - k;
    margin = Splat4(0.5) - Bits4(Ints4(frac) & Splat4i(0x7FFFFFFFFFFFFFFFull));
}

// Lanes k < m4 (m4 a multiple of 4).
RHOX_AVX2 void FactorBlockAvx2(const double* sv, const double* fv, const double* ev, const int* idx, size_t m4, double* res,
                     double* margin, double* gv) {
    for (size_t k = 0; k < m4; k += 4) {
        V4 sl, fl, el;
        std::memcpy(&sl, sv + k, sizeof sl);
        std::memcpy(&fl, fv + k, sizeof fl);
        std::memcpy(&el, ev + k, sizeof el);
        V4 r, mg, g;
        FactorLanes4(sl, fl, el, idx + k, r, mg, g);
        std::memcpy(res + k, &r, sizeof r);
        std::memcpy(margin + k, &mg, sizeof mg);
        std::memcpy(gv + k, &g, sizeof g);
    }
}

#endif

void PolarFactorsBy(const PolarPair* pairs, size_t count, double* out, bool wide) {
    // In passes over a block: reduction of s, the factors two or four at a
    // time, then the list of those to redo. Every intermediate has its own
    // place, so successive factors overlap freely.
    constexpr size_t kBlock = 256;
    alignas(32) double sv[kBlock], fv[kBlock], ev[kBlock], res[kBlock], margin[kBlock], gv[kBlock];
    int idx[kBlock];
    uint16_t redo[kBlock];
    const size_t lanes = wide ? 4 : 2;
    for (size_t base = 0; base < count; base += kBlock) {
        const size_t m = std::min(kBlock, count - base);
        const size_t mw = (m + lanes - 1) & ~(lanes - 1);
        for (size_t k = 0; k < m; ++k) sv[k] = pairs[base + k].s;
        for (size_t k = m; k < mw; ++k) sv[k] = 0.5;  // harmless partners for the last lanes
        for (size_t k = 0; k < mw; ++k) Reduce(sv[k], fv[k], ev[k], idx[k]);
#if RHOX_AVX2_DISPATCH
        if (wide)
            FactorBlockAvx2(sv, fv, ev, idx, mw, res, margin, gv);
        else
#endif
            FactorBlockSse2(sv, fv, ev, idx, mw, res, margin, gv);
        size_t nr = 0;
        for (size_t k = 0; k < m; ++k) {
            // Redo within 2^-7 ulp of a midpoint, or with g at the edge of its
            // binade (where k ulp(g) could step into the next one).
            uint64_t gb;
            std::memcpy(&gb, &gv[k], sizeof gb);
            const uint64_t mant = (gb & 0x000FFFFFFFFFFFFFull) + 8;
            out[base + k] = res[k];
            redo[nr] = static_cast<uint16_t>(k);
            nr += (margin[k] <= 0x1p-7) | (mant < 16) | (mant > 0x000FFFFFFFFFFFFFull);
        }
        for (size_t k = 0; k < nr; ++k) out[base + redo[k]] = PolarFactorReference(sv[redo[k]]);
    }
}

}  // namespace

void PolarFactors(const PolarPair* pairs, size_t count, double* out) {
    PolarFactorsBy(pairs, count, out, RHOX_AVX2_DISPATCH && ProcessorHasAvx2Fma());
}

void PolarFactorsPortable(const PolarPair* pairs, size_t count, double* out) {
    PolarFactorsBy(pairs, count, out, false);
}

PolarPair DrawPolarPair(GeneratorState& g, int32_t& state) {
    PolarPair p;
    do {
        p.v1 = RoundedDifference(2.0 * UniformDeviate(g, state), 1.0);
        p.v2 = RoundedDifference(2.0 * UniformDeviate(g, state), 1.0);
        p.s = RoundedSquareSum(p.v1, p.v2);
    } while (p.s >= 1.0 || p.s <= 0.0);
    return p;
}

namespace {

// With d = 2 a - m for an output value a (m = 2147483563), d / m is 2 a / m -
// 1, the exact value of the coordinate before any rounding, so a try's exact
// square sum is (d1^2 + d2^2) / m^2, compared with 1 in 64-bit integers. The
// rounded coordinates and their rounded square sum differ from the exact
// ones by far less than 2^-19 (a few units of 2^-52, or at most 2^-21 where
// the uniform deviate is capped at 0.99999988), so outside a band of 2^-19
// around 1 the rounded s lies on the same side of 1; inside it the try is
// decided by the rounded values themselves. The rounded s is never 0: a
// coordinate would have to be 0, that is u = 1/2 exactly, and the output
// values nearest to m / 2 give u more than 2^-33 away from it.
constexpr int64_t kM = kIm1;
constexpr uint64_t kM2 = static_cast<uint64_t>(kM * kM);
constexpr uint64_t kBand = kM2 >> 19;
static_assert(kM2 < (uint64_t{1} << 62));  // d1^2 + d2^2 < 2 m^2 stays below 2^63

inline bool ExactAccept(int32_t a, int32_t b) {
    const PolarPair p = PolarPairFromRaw(RawPair{a, b});
    return p.s < 1.0 && p.s > 0.0;
}

inline bool RawAccept(int32_t a, int32_t b) {
    const int64_t d1 = 2 * int64_t{a} - kM, d2 = 2 * int64_t{b} - kM;
    const uint64_t sum = static_cast<uint64_t>(d1 * d1) + static_cast<uint64_t>(d2 * d2);
    if (RHOX_UNLIKELY(sum - kM2 + kBand < 2 * kBand)) return ExactAccept(a, b);
    return sum < kM2;
}

}  // namespace

bool PolarRawAccepted(int32_t a, int32_t b) { return RawAccept(a, b); }

void DrawRawPairs(GeneratorState& g, int32_t& state, RawPair* out, size_t count) {
    if (count == 0) return;
    if (state <= 0) Initialise(g, state);
    // The stream is a chain of integer steps; nothing but integer work hangs
    // off it here (the conversion to coordinates is left to whoever uses the
    // pairs), and a rejected try is overwritten by the next without a branch.
    // A block never has more tries than pairs still wanted, so the stream
    // stops exactly after the last accepted pair. Schrage's a (x - k q) - k r
    // with k = x div q equals a x - k m (a q + r = m), a shorter chain from x
    // to the next x; the states are positive, so the divisions are unsigned.
    constexpr size_t kBlock = 512;
    int32_t table[kShuffleTableSize];
    std::memcpy(table, g.uniform_table, sizeof table);
    int32_t s1 = state, s2 = g.uniform_aux_state, last = g.uniform_last;
    auto step = [&]() {
        const int64_t k1 = static_cast<uint32_t>(s1) / static_cast<uint32_t>(kIq1);
        const int64_t n1 = int64_t{kIa1} * s1 - k1 * kIm1;
        s1 = static_cast<int32_t>(n1 < 0 ? n1 + kIm1 : n1);
        const int64_t k2 = static_cast<uint32_t>(s2) / static_cast<uint32_t>(kIq2);
        const int64_t n2 = int64_t{kIa2} * s2 - k2 * kIm2;
        s2 = static_cast<int32_t>(n2 < 0 ? n2 + kIm2 : n2);
        const uint32_t j = ShuffleIndex(static_cast<uint32_t>(last));
        last = table[j] - s2;
        table[j] = s1;
        last += last < 1 ? kImm1 : 0;
        return last;
    };
    size_t done = 0;
    while (done < count) {
        const size_t tries = std::min(count - done, kBlock);
        for (size_t t = 0; t < tries; ++t) {
            const int32_t a = step();
            const int32_t b = step();
            out[done] = RawPair{a, b};  // done < count here: at most one pair per try
            done += RawAccept(a, b);
        }
    }
    std::memcpy(g.uniform_table, table, sizeof table);
    state = s1;
    g.uniform_aux_state = s2;
    g.uniform_last = last;
}

namespace {

[[maybe_unused]] void PolarPairsFromRawScalar(const RawPair* raw, size_t count, PolarPair* out) {
    // The deviate of an output value is capped exactly for the values above
    // kUncappedMax (an integer test in place of the extended comparison);
    // 2u - 1 is formed in double where that is exact (u >= 2^-11), the rare
    // rest the extended way.
    const double cap = detail::kCapHi;
    for (size_t t = 0; t < count; ++t) {
        const int32_t a = raw[t].a, b = raw[t].b;
        const double ua = ScaledOutput(a);
        const double ub = ScaledOutput(b);
        const double u1 = a > kUncappedMax ? cap : ua;
        const double u2 = b > kUncappedMax ? cap : ub;
        double v1 = 2.0 * u1 - 1.0, v2 = 2.0 * u2 - 1.0;
        if (RHOX_UNLIKELY((u1 < 0x1p-11) | (u2 < 0x1p-11))) {
            v1 = CoordinateFromUniform(u1);
            v2 = CoordinateFromUniform(u2);
        }
#if !RHOX_X87_LAYER
        // The square sum as the vector lanes form it (polar_lanes.inc), one
        // pair at a time: the exact v1^2 + v2^2 is h + l, up to far below
        // 2^-100 of it; rounding the squares to 64 bits first moves it by at
        // most 2^-64 of each. Where that cannot carry it out of h's rounding
        // interval (Settles in extended_lanes.h), the sum is h.
        if (emulated::detail::Moderate(v1) && emulated::detail::Moderate(v2)) {
            using emulated::detail::ProductError;
            using emulated::detail::SumError;
            const double p = v1 * v1, q = v2 * v2;
            const double sum = p + q;
            const double e = SumError(p, q, sum) + (ProductError(v1, v1, p) + ProductError(v2, v2, q));
            const double h = sum + e;
            const double toward_zero =
                std::copysign((std::fabs(SumError(sum, e, h)) + 0x1p-62 * sum) * (1.0 + 0x1p-9), h);
            if ((h - toward_zero) == h && h != 0.0) {
                out[t] = PolarPair{v1, v2, h};
                continue;
            }
        }
#endif
        // Stored first and read back by the extended square sum: the
        // extended unit loads each from where it already lies.
        PolarPair& o = out[t];
        o.v1 = v1;
        o.v2 = v2;
        std::atomic_signal_fence(std::memory_order_seq_cst);  // keeps the two stores apart from the loads below
        o.s = RoundedSquareSum(o.v1, o.v2);
    }
}

[[maybe_unused]] void PolarDeviatesScalar(const PolarPair* pairs, const double* factors, size_t count, double* z) {
    for (size_t t = 0; t < count; ++t) {
        z[2 * t] = PolarFirst(pairs[t], factors[t]);
        z[2 * t + 1] = PolarSecond(pairs[t], factors[t]);
    }
}

}  // namespace

// The emulated arithmetic in vector lanes: two with the baseline vector
// unit, four with AVX2 and FMA where the processor has them.
#if RHOX_RANDOM_LANES
namespace polar_lanes_portable {
#define RHOX_LANES_ATTR
#define RHOX_LANES_AVX2 0
#include "stats/polar_lanes.inc"
#undef RHOX_LANES_ATTR
#undef RHOX_LANES_AVX2
}  // namespace polar_lanes_portable
#if RHOX_AVX2_DISPATCH
namespace polar_lanes_avx2 {
#define RHOX_LANES_ATTR __attribute__((target("avx2,fma")))
#define RHOX_LANES_AVX2 1
#include "stats/polar_lanes.inc"
#undef RHOX_LANES_ATTR
#undef RHOX_LANES_AVX2
}  // namespace polar_lanes_avx2
#endif
#endif

void PolarPairsFromRaw(const RawPair* raw, size_t count, PolarPair* out) {
#if RHOX_RANDOM_LANES
#if RHOX_AVX2_DISPATCH
    if (ProcessorHasAvx2Fma()) return polar_lanes_avx2::PolarPairsFromRaw(raw, count, out);
#endif
    polar_lanes_portable::PolarPairsFromRaw(raw, count, out);
#else
    PolarPairsFromRawScalar(raw, count, out);
#endif
}

void PolarPairsFromRawPortable(const RawPair* raw, size_t count, PolarPair* out) {
#if RHOX_RANDOM_LANES
    polar_lanes_portable::PolarPairsFromRaw(raw, count, out);
#else
    PolarPairsFromRawScalar(raw, count, out);
#endif
}

void PolarDeviates(const PolarPair* pairs, const double* factors, size_t count, double* z) {
#if RHOX_RANDOM_LANES
#if RHOX_AVX2_DISPATCH
    if (ProcessorHasAvx2Fma()) return polar_lanes_avx2::PolarDeviates(pairs, factors, count, z);
#endif
    polar_lanes_portable::PolarDeviates(pairs, factors, count, z);
#else
    PolarDeviatesScalar(pairs, factors, count, z);
#endif
}

void PolarDeviatesPortable(const PolarPair* pairs, const double* factors, size_t count, double* z) {
#if RHOX_RANDOM_LANES
    polar_lanes_portable::PolarDeviates(pairs, factors, count, z);
#else
    PolarDeviatesScalar(pairs, factors, count, z);
#endif
}

void DrawPolarPairs(GeneratorState& g, int32_t& state, PolarPair* out, size_t count) {
    constexpr size_t kBlock = 512;
    RawPair raw[kBlock];
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(count - done, kBlock);
        DrawRawPairs(g, state, raw, n);
        PolarPairsFromRaw(raw, n, out + done);
        done += n;
    }
}

namespace {

template <double (*Factor)(double)>
double PolarNormal(GeneratorState& g, int32_t& state) {
    if (g.normal_cached == 1) {
        g.normal_cached = 0;
        return g.normal_spare;
    }
    const PolarPair p = DrawPolarPair(g, state);
    const double fac = Factor(p.s);
    g.normal_spare = PolarSecond(p, fac);
    g.normal_cached = 1;
    return PolarFirst(p, fac);
}

}  // namespace

double NormalDeviate(GeneratorState& g, int32_t& state) { return PolarNormal<PolarFactor>(g, state); }

double NormalDeviateReference(GeneratorState& g, int32_t& state) {
    return PolarNormal<PolarFactorReference>(g, state);
}

}  // namespace rhox

#include "run/sample_sums.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "stats/extended.h"

// Emulated steps side by side in vector registers where the compiler has
// vector extensions; the x87 layer keeps one chain per register.
#if !RHOX_X87_LAYER && RHOX_VECTOR_EXTENSIONS
#define RHOX_SAMPLE_LANES 1
#else
#define RHOX_SAMPLE_LANES 0
#endif

// A second copy with AVX2 and fused multiply-add, chosen at run time (x86
// only). The fused product error is exact, as the split one is, so both
// copies give the same doubles.
#if RHOX_SAMPLE_LANES && (defined(__x86_64__) || defined(__i386__))
#define RHOX_SAMPLE_AVX2 1
#else
#define RHOX_SAMPLE_AVX2 0
#endif
#if RHOX_SAMPLE_LANES && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

// Without vector lanes and without a fused multiply-add (WebAssembly
// without its vector instructions, for one), the exact error of each product is formed by splitting both factors
// into halves of 26 bits. Every deviate, factor and centred value takes part
// in several products, so the scalar steps split each of them once per
// sample instead of once per product.
#if !RHOX_X87_LAYER && !RHOX_SAMPLE_LANES && \
    !(defined(__FMA__) || defined(__ARM_FEATURE_FMA) || defined(FP_FAST_FMA))
#define RHOX_SAMPLE_PRESPLIT 1
#include <cstddef>
#include <vector>
#else
#define RHOX_SAMPLE_PRESPLIT 0
#endif

namespace rhox {

SumsPlan::SumsPlan(const Study& s, const double (&factor)[kMaxVars][kMaxVars], const std::vector<int>& tested)
    : n(s.sample_size), p(s.num_vars) {
    for (int k = 0; k < p; ++k) {
        // The sum starts at +0, and a term with a zero factor adds a zero
        // product to it, which leaves it as it is (a sum of this kind is
        // never -0): only the nonzero terms are kept.
        for (int m = 0; m <= k; ++m) {
            if (factor[k][m] == 0.0) continue;
            term_col[k][terms[k]] = m;
            term_f[k][terms[k]] = factor[k][m];
            ++terms[k];
        }
        sd[k] = s.pop_sd[k];
        mean[k] = s.pop_mean[k];
        standard[k] = sd[k] == 1.0 && mean[k] == 0.0 && !std::signbit(mean[k]);
    }
    for (int k : tested) used[kPairs[k].lo - 1] = used[kPairs[k].hi - 1] = true;
    for (int c = 0; c < p; ++c) {
        if (!used[c]) continue;
        square_chain[c] = chains;
        chain_a[chains] = chain_b[chains] = c;
        ++chains;
    }
    first_pair_chain = chains;
    for (int k : tested) {
        chain_a[chains] = kPairs[k].lo - 1;
        chain_b[chains] = kPairs[k].hi - 1;
        ++chains;
    }
}

namespace {

// Rows i0 .. i0 + R - 1 of the transform, one chain per row.
template <int R>
inline void ScalarTransformRows(const SumsPlan& plan, const double* z, double* x, int i0) {
    const int n = plan.n;
    for (int k = 0; k < plan.p; ++k) {
        double acc[R];
        for (int r = 0; r < R; ++r) acc[r] = 0.0;
        int t = 0;
        if (plan.terms[k] > 0 && plan.term_f[k][0] == 1.0) {
            // 0 + z 1 = z + 0, exactly.
            const double* zm = z + plan.term_col[k][0] * n + i0;
            for (int r = 0; r < R; ++r) acc[r] = zm[r] + 0.0;
            t = 1;
        }
        for (; t < plan.terms[k]; ++t) {
            const double f = plan.term_f[k][t];
            const double* zm = z + plan.term_col[k][t] * n + i0;
            for (int r = 0; r < R; ++r) acc[r] = RoundedMulAdd(acc[r], zm[r], f);
        }
        double* xk = x + k * n + i0;
        if (plan.standard[k]) {
            for (int r = 0; r < R; ++r) xk[r] = acc[r] + 0.0;  // w 1 + 0
        } else {
            for (int r = 0; r < R; ++r) xk[r] = RoundedMulAdd(plan.mean[k], acc[r], plan.sd[k]);
        }
    }
}

// Rows i0 .. n - 1 of the transform.
void ScalarTransform(const SumsPlan& plan, const double* z, double* x, int i) {
    const int n = plan.n;
    for (; i + 16 <= n; i += 16) ScalarTransformRows<16>(plan, z, x, i);
    for (; i + 8 <= n; i += 8) ScalarTransformRows<8>(plan, z, x, i);
    for (; i + 4 <= n; i += 4) ScalarTransformRows<4>(plan, z, x, i);
    for (; i < n; ++i) ScalarTransformRows<1>(plan, z, x, i);
}

// Each used column's mean and centred values.
[[maybe_unused]] void ScalarCentre(const SumsPlan& plan, const double* x, double* centred) {
    const int n = plan.n, p = plan.p;
    double sum[kMaxVars] = {};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < p; ++c) sum[c] = RoundedSum(sum[c], x[c * n + i]);
    for (int c = 0; c < p; ++c) {
        if (!plan.used[c]) continue;
        const double mean = RoundedQuotient(sum[c], n);
        const double* col = x + c * n;
        double* d = centred + c * n;
        for (int i = 0; i < n; ++i) d[i] = RoundedDifference(col[i], mean);
    }
}

// Chains q0 .. q0 + G - 1, side by side.
template <int G>
inline void ScalarSumProductsOf(const SumsPlan& plan, const double* centred, int q0, double* sums) {
    const int n = plan.n;
    const double* a[G];
    const double* b[G];
    double acc[G];
    for (int q = 0; q < G; ++q) {
        a[q] = centred + plan.chain_a[q0 + q] * n;
        b[q] = centred + plan.chain_b[q0 + q] * n;
        acc[q] = 0.0;
    }
    for (int i = 0; i < n; ++i)
        for (int q = 0; q < G; ++q) acc[q] = RoundedMulAdd(acc[q], a[q][i], b[q][i]);
    for (int q = 0; q < G; ++q) sums[q0 + q] = acc[q];
}

template <int G>
void ScalarSumProductsRest(const SumsPlan& plan, const double* centred, int q0, int count, double* sums) {
    if constexpr (G > 0) {
        if (count == G) return ScalarSumProductsOf<G>(plan, centred, q0, sums);
        ScalarSumProductsRest<G - 1>(plan, centred, q0, count, sums);
    }
}

// Chains q0 .. q0 + count - 1.
void ScalarSumProducts(const SumsPlan& plan, const double* centred, int q0, int count, double* sums) {
    // Chains of this many side by side cover the latency of a step (a load,
    // an extended multiply and add, a store to double and its reload).
    constexpr int kG = 10;
    for (; count >= kG; count -= kG, q0 += kG) ScalarSumProductsOf<kG>(plan, centred, q0, sums);
    ScalarSumProductsRest<kG - 1>(plan, centred, q0, count, sums);
}

#if RHOX_SAMPLE_PRESPLIT
// x = hi + lo exactly, each with at most 26 significant bits (x moderate).
inline void SplitHalves(double x, double& hi, double& lo) {
    const double g = 134217729.0 * x;  // 2^27 + 1
    hi = g - (g - x);
    lo = x - hi;
}

#if defined(__GNUC__)
#define RHOX_INLINE_STEP __attribute__((always_inline)) inline
#define RHOX_APART_STEP __attribute__((noinline))
#else
#define RHOX_INLINE_STEP inline
#define RHOX_APART_STEP
#endif

// The emulation's multiply-add, out of the way of the fast route.
RHOX_APART_STEP double MulAddApart(double c, double a, double b) { return emulated::MulAdd(c, a, b); }

// c + a b exactly as RoundedMulAdd gives it, for a = ah + al and b = bh +
// bl moderate and split as SplitHalves splits them (the product error
// formed from the halves as ProductError forms it): the route of the vector
// lanes' MulAdd (sample_sums_steps.inc), one value at a time. The exact
// c + a b is h + l, up to about 2^-105 (|c| + |p|); rounding the product to
// 64 bits first moves it by at most 2^-64 |p|. Where h, moved toward zero
// by |l| + 2^-62 |p| widened by 2^-9, still rounds to h, the result is h
// (see Settles in extended_lanes.h); the rest goes the emulation's way.
RHOX_INLINE_STEP double MulAddSplit(double c, double a, double ah, double al, double b, double bh, double bl) {
    using emulated::detail::SumError;
    const double p = a * b;
    const double s = c + p;
    const double pe = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    const double t = SumError(c, p, s) + pe;
    const double h = s + t;
    const double l = SumError(s, t, h);
    const double toward_zero = std::copysign((std::fabs(l) + 0x1p-62 * std::fabs(p)) * (1.0 + 0x1p-9), h);
    if ((h - toward_zero) == h && h != 0.0) return h;
    return MulAddApart(c, a, b);
}

bool AllModerateValues(const double* v, int count) {
    bool all = true;
    for (int i = 0; i < count; ++i) all &= emulated::detail::Moderate(v[i]);
    return all;
}

// The halves of the values a sample splits (one set per thread).
struct SplitScratch {
    std::vector<double> hi, lo;
    void split(const double* v, int count) {
        if (hi.size() < static_cast<size_t>(count)) {
            hi.resize(static_cast<size_t>(count));
            lo.resize(static_cast<size_t>(count));
        }
        for (int i = 0; i < count; ++i) SplitHalves(v[i], hi[static_cast<size_t>(i)], lo[static_cast<size_t>(i)]);
    }
};
thread_local SplitScratch split_scratch;

// The transform as ScalarTransform forms it, for moderate deviates and
// factors.
template <int R>
inline void SplitTransformRows(const SumsPlan& plan, const double* z, const double* zh, const double* zl, double* x,
                               int i0) {
    const int n = plan.n;
    for (int k = 0; k < plan.p; ++k) {
        double acc[R];
        for (int r = 0; r < R; ++r) acc[r] = 0.0;
        int t = 0;
        if (plan.terms[k] > 0 && plan.term_f[k][0] == 1.0) {
            const double* zm = z + plan.term_col[k][0] * n + i0;
            for (int r = 0; r < R; ++r) acc[r] = zm[r] + 0.0;
            t = 1;
        }
        for (; t < plan.terms[k]; ++t) {
            const double f = plan.term_f[k][t];
            double fh, fl;
            SplitHalves(f, fh, fl);
            const int at = plan.term_col[k][t] * n + i0;
            for (int r = 0; r < R; ++r) acc[r] = MulAddSplit(acc[r], z[at + r], zh[at + r], zl[at + r], f, fh, fl);
        }
        double* xk = x + k * n + i0;
        if (plan.standard[k]) {
            for (int r = 0; r < R; ++r) xk[r] = acc[r] + 0.0;  // w 1 + 0
        } else {
            for (int r = 0; r < R; ++r) xk[r] = RoundedMulAdd(plan.mean[k], acc[r], plan.sd[k]);
        }
    }
}


// The transform; false (nothing done) unless every deviate and factor is
// moderate.
bool SplitTransform(const SumsPlan& plan, const double* z, double* x) {
    const int n = plan.n;
    bool moderate = AllModerateValues(z, n * plan.p);
    for (int k = 0; k < plan.p; ++k) moderate &= AllModerateValues(plan.term_f[k], plan.terms[k]);
    if (!moderate) return false;
    SplitScratch& w = split_scratch;
    w.split(z, n * plan.p);
    const double* zh = w.hi.data();
    const double* zl = w.lo.data();
    int i = 0;
    for (; i + 8 <= n; i += 8) SplitTransformRows<8>(plan, z, zh, zl, x, i);
    for (; i + 4 <= n; i += 4) SplitTransformRows<4>(plan, z, zh, zl, x, i);
    for (; i < n; ++i) SplitTransformRows<1>(plan, z, zh, zl, x, i);
    return true;
}

// Chains q0 .. q0 + G - 1 as ScalarSumProductsOf forms them.
template <int G>
inline void SplitSumProductsOf(const SumsPlan& plan, const double* centred, const double* ch, const double* cl,
                               int q0, double* sums) {
    const int n = plan.n;
    int a[G], b[G];
    double acc[G];
    for (int q = 0; q < G; ++q) {
        a[q] = plan.chain_a[q0 + q] * n;
        b[q] = plan.chain_b[q0 + q] * n;
        acc[q] = 0.0;
    }
    for (int i = 0; i < n; ++i)
        for (int q = 0; q < G; ++q) {
            const int ai = a[q] + i, bi = b[q] + i;
            acc[q] = MulAddSplit(acc[q], centred[ai], ch[ai], cl[ai], centred[bi], ch[bi], cl[bi]);
        }
    for (int q = 0; q < G; ++q) sums[q0 + q] = acc[q];
}


template <int G>
void SplitSumProductsRest(const SumsPlan& plan, const double* centred, const double* ch, const double* cl, int q0,
                          int count, double* sums) {
    if constexpr (G > 0) {
        if (count == G) return SplitSumProductsOf<G>(plan, centred, ch, cl, q0, sums);
        SplitSumProductsRest<G - 1>(plan, centred, ch, cl, q0, count, sums);
    }
}

// Every chain; false (nothing done) unless every used centred value is
// moderate.
bool SplitSumProducts(const SumsPlan& plan, const double* centred, double* sums) {
    const int n = plan.n;
    for (int c = 0; c < plan.p; ++c)
        if (plan.used[c] && !AllModerateValues(centred + c * n, n)) return false;
    SplitScratch& w = split_scratch;
    w.split(centred, n * plan.p);  // (unused columns too: harmless)
    const double* ch = w.hi.data();
    const double* cl = w.lo.data();
    constexpr int kG = 4;
    int q0 = 0, count = plan.chains;
    for (; count >= kG; count -= kG, q0 += kG) SplitSumProductsOf<kG>(plan, centred, ch, cl, q0, sums);
    SplitSumProductsRest<kG - 1>(plan, centred, ch, cl, q0, count, sums);
    return true;
}
#endif

}  // namespace

#define RHOX_STEPS_NS portable_steps
#define RHOX_LANES_ATTR
#define RHOX_LANES_AVX2 0
#include "run/sample_sums_steps.inc"
#undef RHOX_STEPS_NS
#undef RHOX_LANES_ATTR
#undef RHOX_LANES_AVX2

#if RHOX_SAMPLE_AVX2
#define RHOX_STEPS_NS avx2_steps
#define RHOX_LANES_ATTR __attribute__((target("avx2,fma")))
#define RHOX_LANES_AVX2 1
#include "run/sample_sums_steps.inc"
#undef RHOX_STEPS_NS
#undef RHOX_LANES_ATTR
#undef RHOX_LANES_AVX2
#endif

void SampleSums(const SumsPlan& plan, const double* z, double* x, double* centred, double* sums) {
#if RHOX_SAMPLE_AVX2
    if (ProcessorHasAvx2Fma()) return avx2_steps::Sums(plan, z, x, centred, sums);
#endif
    portable_steps::Sums(plan, z, x, centred, sums);
}

void LaneMulAdds(const double* c, const double* a, const double* b, int count, double* out, bool portable) {
#if RHOX_SAMPLE_AVX2
    if (!portable && ProcessorHasAvx2Fma()) return avx2_steps::MulAdds(c, a, b, count, out);
#endif
    (void)portable;
    portable_steps::MulAdds(c, a, b, count, out);
}

void LaneSums(const double* a, const double* b, int count, double* out, bool portable) {
#if RHOX_SAMPLE_AVX2
    if (!portable && ProcessorHasAvx2Fma()) return avx2_steps::Sums(a, b, count, out);
#endif
    (void)portable;
    portable_steps::Sums(a, b, count, out);
}

void SampleSumsPortable(const SumsPlan& plan, const double* z, double* x, double* centred, double* sums) {
    portable_steps::Sums(plan, z, x, centred, sums);
}

}  // namespace rhox


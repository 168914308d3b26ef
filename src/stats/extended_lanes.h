// Vector lanes of the emulated extended arithmetic's fast routes (GCC and
// Clang vector extensions). Meant to be included inside a namespace, once
// per instruction set, with
//   RHOX_LANES_ATTR  the attributes of the functions (e.g. a target),
//   RHOX_LANES_AVX2  1 for four lanes with x86's AVX2 and fused multiply-add,
//                    0 for two lanes of the baseline vector unit.
// Every operation is the same IEEE double operation lane by lane, so each
// lane gives the doubles the scalar routes give (emulated::detail).
// Needs <cmath>, <cstring>, stats/extended.h, and <immintrin.h> on x86.

#if RHOX_LANES_AVX2
typedef double V __attribute__((vector_size(32)));
typedef unsigned long long U __attribute__((vector_size(32)));
typedef long long M __attribute__((vector_size(32)));
#else
typedef double V __attribute__((vector_size(16)));
typedef unsigned long long U __attribute__((vector_size(16)));
typedef long long M __attribute__((vector_size(16)));
#endif
constexpr int W = static_cast<int>(sizeof(V) / sizeof(double));  // lanes

RHOX_LANES_ATTR inline V Load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
RHOX_LANES_ATTR inline void Store(double* p, V v) { std::memcpy(p, &v, sizeof v); }
RHOX_LANES_ATTR inline V Splat(double x) {
    V v;
    for (int i = 0; i < W; ++i) v[i] = x;
    return v;
}
RHOX_LANES_ATTR inline U SplatU(unsigned long long x) {
    U v;
    for (int i = 0; i < W; ++i) v[i] = x;
    return v;
}
// Element i of W columns.
RHOX_LANES_ATTR inline V Gather(const double* const* cols, int i) {
    V v;
    for (int l = 0; l < W; ++l) v[l] = cols[l][i];
    return v;
}
RHOX_LANES_ATTR inline U AsU(V v) { return reinterpret_cast<U>(v); }
RHOX_LANES_ATTR inline V AsV(U u) { return reinterpret_cast<V>(u); }
RHOX_LANES_ATTR inline V Abs(V x) { return AsV(AsU(x) & SplatU(0x7FFFFFFFFFFFFFFFull)); }
RHOX_LANES_ATTR inline V Select(M m, V yes, V no) {
    const U mu = reinterpret_cast<U>(m);
    return AsV((AsU(yes) & mu) | (AsU(no) & ~mu));
}
RHOX_LANES_ATTR inline bool AllSet(M m) {
#if RHOX_LANES_AVX2
    return _mm256_movemask_pd(reinterpret_cast<__m256d>(m)) == 0xF;
#elif defined(__SSE2__)
    return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) == 0x3;
#else
    long long all = m[0];
    for (int i = 1; i < W; ++i) all &= m[i];
    return all != 0;
#endif
}

// The exact error of a product, a b - p (see emulated::detail::ProductError).
RHOX_LANES_ATTR inline V ProductError(V a, V b, V p) {
#if RHOX_LANES_AVX2
    return reinterpret_cast<V>(
        _mm256_fmsub_pd(reinterpret_cast<__m256d>(a), reinterpret_cast<__m256d>(b), reinterpret_cast<__m256d>(p)));
#elif defined(__FMA__) || defined(__ARM_FEATURE_FMA) || defined(FP_FAST_FMA)
    V e;
    for (int i = 0; i < W; ++i) e[i] = std::fma(a[i], b[i], -p[i]);
    return e;
#else
    const V split = Splat(134217729.0);  // 2^27 + 1
    const V ga = split * a, gb = split * b;
    const V ah = ga - (ga - a), al = a - ah;
    const V bh = gb - (gb - b), bl = b - bh;
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
#endif
}

// The exact error of a sum, a + b - s.
RHOX_LANES_ATTR inline V SumError(V a, V b, V s) {
    const V bb = s - a;
    return (a - (s - bb)) + (b - bb);
}

// Lane by lane as emulated::detail::Moderate and SettledAt.
RHOX_LANES_ATTR inline M Moderate(V x) {
    const U e = (AsU(x) & SplatU(emulated::detail::kExpMask)) >> 52;
    return e - SplatU(543) <= SplatU(960);
}
RHOX_LANES_ATTR inline M SettledAt(V h, V l) {
    using namespace emulated::detail;
    const U hb = AsU(h);
    const U ex = hb & SplatU(kExpMask);
    const V limit = AsV((ex - SplatU(54ull << 52)) | SplatU(0x000FF80000000000ull));
    return ((hb & SplatU(kMantMask)) != SplatU(0)) & (Abs(l) < limit) & ((ex >> 52) - SplatU(63) <= SplatU(1950));
}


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
// The vector of f(0), f(1), ... for each lane, written as one vector
// literal: built lane by lane in a loop, a vector stays in memory with some
// compilers (Clang for WebAssembly, several times slower).
template <class T, class F>
RHOX_LANES_ATTR inline T LanesOf(F f) {
#if RHOX_LANES_AVX2
    return T{f(0), f(1), f(2), f(3)};
#else
    return T{f(0), f(1)};
#endif
}
RHOX_LANES_ATTR inline V Splat(double x) {
    return LanesOf<V>([x](int) { return x; });
}
RHOX_LANES_ATTR inline U SplatU(unsigned long long x) {
    return LanesOf<U>([x](int) { return x; });
}
// Element i of W columns.
RHOX_LANES_ATTR inline V Gather(const double* const* cols, int i) {
    return LanesOf<V>([cols, i](int l) { return cols[l][i]; });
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

// Lane by lane as emulated::detail::Moderate: a biased exponent of 543 to
// 1503 is |x| in [2^-480, 2^481), NaN not. (Compared as doubles: vectors
// of 64-bit integers have no unsigned comparison in some instruction sets,
// WebAssembly's among them.)
RHOX_LANES_ATTR inline M Moderate(V x) {
    const V a = Abs(x);
    return (a >= Splat(0x1p-480)) & (a < Splat(0x1p481));
}

// Whether every x within b of h + l, rounded to 64 bits and then to
// double, gives h, with room to spare (h the double nearest to h + l).
// h's rounding interval is no narrower toward zero than away from it, so
// it is enough that h moved toward zero by (|l| + b), widened by 2^-9,
// still rounds back to h: the room left, at least 2^-10 of the interval's
// half width, exceeds half an extended unit, so the rounding to 64 bits
// cannot carry x across the edge. A zero h is left to the scalar steps
// (the sign of a zero sum); an infinite h comes with a NaN l here, and
// fails.
RHOX_LANES_ATTR inline M Settles(V h, V l, V b) {
    const U sign = AsU(h) & SplatU(0x8000000000000000ull);
    const V toward_zero = AsV(AsU((Abs(l) + b) * Splat(1.0 + 0x1p-9)) | sign);
    return ((h - toward_zero) == h) & (h != Splat(0.0));
}

// Whether h + l (l exact) lies exactly on an edge of h's rounding interval:
// a tie of 54 bits, exact in 64, which rounds to even as h did.
RHOX_LANES_ATTR inline M Tie(V h, V l) {
    const V twice = l + l;
    return ((h + twice) - h) == twice;
}

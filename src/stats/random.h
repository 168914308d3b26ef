// Uniform and standard normal deviates.
//
// The uniform generator combines two multiplicative congruential generators
// (moduli 2147483563 and 2147483399) and passes the result through a 32-entry
// Bays-Durham shuffle table. Normal deviates come from the polar method: two
// per accepted pair of uniforms, the second handed out on the next call.
// The caller passes the first generator's state (for samples, the
// GeneratorState's own sample_rng_state); everything else (second generator,
// shuffle table, last output, normal cache) lives in the GeneratorState and
// is shared by all callers. A state <= 0 restarts the stream from its
// magnitude.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state/run_values.h"
#include "stats/extended.h"

namespace rhox {

double UniformDeviate(GeneratorState& g, int32_t& state);
double NormalDeviate(GeneratorState& g, int32_t& state);

// The polar method's factor sqrt(-2 ln(s) / s), 0 < s < 1, formed in extended
// precision and rounded to double. PolarFactorReference evaluates it with the
// extended logarithm of the C library; PolarFactor gives the same double by a
// faster route and falls back to the reference where the result lies too close
// to a rounding boundary to be sure.
double PolarFactor(double s);
double PolarFactorReference(double s);

// One accepted pair of the polar method: NormalDeviate hands out v2 f first
// and v1 f next, with f = PolarFactor(s).
struct PolarPair {
    double v1, v2, s;
};

// Draws the next accepted pair exactly as NormalDeviate does when its cache
// is empty (the same uniforms, in the same order).
PolarPair DrawPolarPair(GeneratorState& g, int32_t& state);

// out[t] = PolarFactor(pairs[t].s) for t < count, for many pairs at once.
// Where the processor offers AVX2 and FMA, four at a time; the same doubles
// either way. PolarFactorsPortable always takes the two-lane SSE2 route.
void PolarFactors(const PolarPair* pairs, size_t count, double* out);
void PolarFactorsPortable(const PolarPair* pairs, size_t count, double* out);

// Draws `count` accepted pairs in a row into `out`: the same pairs, and the
// same generator state afterwards, as `count` calls of DrawPolarPair.
void DrawPolarPairs(GeneratorState& g, int32_t& state, PolarPair* out, size_t count);

// An accepted pair as the two output values of the stream (uniform_last
// after each of its two steps); PolarPairFromRaw turns it into v1, v2 and s.
struct RawPair {
    int32_t a, b;
};

// Draws `count` accepted pairs in a row as output values: the same tries,
// and the same generator state afterwards, as DrawPolarPairs. A try is
// accepted when PolarRawAccepted says so.
void DrawRawPairs(GeneratorState& g, int32_t& state, RawPair* out, size_t count);

// Whether the try made of the output values a, b is accepted (0 < s < 1),
// decided as DrawPolarPair decides it.
bool PolarRawAccepted(int32_t a, int32_t b);

// last * (1 / 2147483563), both factors and the product in extended
// precision, rounded to double.
namespace detail {
// 1 / 2147483563 and 1 - 1.2e-7, each rounded to 64 bits, as hi + lo.
constexpr double kScaleHi = 0x1.000000aa00007p-31, kScaleLo = 0x1.c8p-88;
constexpr double kCapHi = 0x1.fffffbf935359p-1, kCapLo = 0x1.b98p-55;

// The product last K 2^-94 (K the 64-bit significand of the scale, 2^63 +
// 85 2^32 + 14450) rounded to 64 bits, then to 53, in double arithmetic:
// last 2^-31 + last 85 2^-62 + last 14450 2^-94, each term exact, summed
// exactly as h + l (h the nearest double), then rounded by RoundExact.
inline double ScaledOutputEmulated(int32_t last) {
    using namespace emulated::detail;
    const double v = last;
    const double a = v * 0x1p-31;
    const double b = (v * 85.0) * 0x1p-62;     // 38 bits
    const double c = (v * 14450.0) * 0x1p-94;  // 45 bits
    const double s = a + b;
    // a + b - s is a multiple of 2^-62 below 2^-53, c a multiple of 2^-94
    // below 2^-49: their sum is exact.
    const double e = SumError(a, b, s) + c;
    const double h = s + e;
    return RoundExact(h, e - (h - s));
}
}  // namespace detail

inline double ScaledOutput(int32_t last) {
#if RHOX_X87_LAYER
    constexpr Extended kScale = Extended::FromParts(detail::kScaleHi, detail::kScaleLo);
    return ToDouble(Extended(last) * kScale);
#else
    return detail::ScaledOutputEmulated(last);
#endif
}

// The uniform deviate of an output value, as UniformDeviate returns it:
// last / 2147483563 formed in extended precision, capped at 0.99999988. The
// extended product reaches the cap exactly for the values above
// kUncappedMax, so an integer test takes the place of the comparison.
constexpr int32_t kUncappedMax = 2147483305;
inline double UniformFromOutput(int32_t last) {
    return last > kUncappedMax ? detail::kCapHi : ScaledOutput(last);
}

// 2u - 1 formed in extended precision and rounded to double. For u >= 2^-11
// the exact value needs at most 64 significant bits, so the extended result
// is exact and a single rounding in double gives the same value.
inline double CoordinateFromUniform(double u) {
    if (u >= 0x1p-11) return 2.0 * u - 1.0;
    return RoundedDifference(2.0 * u, 1.0);
}

inline PolarPair PolarPairFromRaw(RawPair r) {
    const double v1 = CoordinateFromUniform(UniformFromOutput(r.a));
    const double v2 = CoordinateFromUniform(UniformFromOutput(r.b));
    return PolarPair{v1, v2, RoundedSquareSum(v1, v2)};
}

// out[t] = PolarPairFromRaw(raw[t]) for t < count, for many pairs at once.
void PolarPairsFromRaw(const RawPair* raw, size_t count, PolarPair* out);
// The same without processor-specific instructions chosen at run time.
void PolarPairsFromRawPortable(const RawPair* raw, size_t count, PolarPair* out);

// The two deviates of a pair, in the order NormalDeviate hands them out.
inline double PolarFirst(const PolarPair& p, double factor) { return RoundedProduct(p.v2, factor); }
inline double PolarSecond(const PolarPair& p, double factor) { return RoundedProduct(p.v1, factor); }

// z[2t] = PolarFirst(pairs[t], factors[t]) and z[2t + 1] =
// PolarSecond(pairs[t], factors[t]) for t < count; and the same without
// processor-specific instructions chosen at run time.
void PolarDeviates(const PolarPair* pairs, const double* factors, size_t count, double* z);
void PolarDeviatesPortable(const PolarPair* pairs, const double* factors, size_t count, double* z);

// NormalDeviate with PolarFactorReference: the straightforward evaluation.
double NormalDeviateReference(GeneratorState& g, int32_t& state);

// Table slot (1..32) picked by a last output value: 1 + floor(last / 67108862.3125),
// evaluated exactly in integer arithmetic.
inline int ShuffleSlot(int32_t last) {
    return 1 + static_cast<int>((16LL * last) / 1073741797LL);
}

// The same slot less one (0..31) by a single multiplication: the high half
// of last (2^68 / 1073741797 rounded up). The multiplier exceeds 2^68 / d
// by less than 1, so the product exceeds 16 last / d by less than 2^31 /
// 2^64, less than the 1 / d by which a fraction below the next integer must
// fall short; equal for every last in 0..2147483562, as an exhaustive check
// also shows.
// The multiplier has 39 bits: the 71-bit product is formed from two 64-bit
// ones (its low 32 bits and the rest), without a 128-bit multiplication,
// which some targets (WebAssembly) only have as a library call.
inline uint32_t ShuffleIndex(uint32_t last) {
    constexpr uint64_t kSlotMultiplier = 274877913857ull;  // ceil(2^68 / 1073741797)
    constexpr uint64_t kHigh = kSlotMultiplier >> 32, kLow = kSlotMultiplier & 0xFFFFFFFFull;
    const uint64_t low = uint64_t{last} * kLow;  // below 2^64
    return static_cast<uint32_t>((uint64_t{last} * kHigh + (low >> 32)) >> 32);
}

}  // namespace rhox

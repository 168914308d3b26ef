#include "stats/random.h"

#include <cmath>
#include <cstring>

namespace rhox {

namespace {

constexpr int32_t kIm1 = 2147483563, kIa1 = 40014, kIq1 = 53668, kIr1 = 12211;
constexpr int32_t kIm2 = 2147483399, kIa2 = 40692, kIq2 = 52774, kIr2 = 3791;
constexpr int32_t kImm1 = kIm1 - 1;
constexpr long double kScale = 1.0L / 2147483563.0L;
constexpr long double kCap = 1.0L - 1.2e-7L;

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

double UniformDeviate(SimulationState& s, int32_t& state) {
    if (state <= 0) {
        state = (state == 0 || state == INT32_MIN) ? 1 : -state;
        s.uniform_aux_state = state;
        for (int j = kShuffleTableSize + 8; j >= 1; --j) {
            Advance1(state);
            if (j <= kShuffleTableSize) s.uniform_table[j - 1] = state;
        }
        s.uniform_last = s.uniform_table[0];
    }
    Advance1(state);
    Advance2(s.uniform_aux_state);
    const int j = ShuffleSlot(s.uniform_last);
    s.uniform_last = s.uniform_table[j - 1] - s.uniform_aux_state;
    s.uniform_table[j - 1] = state;
    if (s.uniform_last < 1) s.uniform_last += kImm1;
    const long double u = static_cast<long double>(s.uniform_last) * kScale;
    if (u >= kCap) return static_cast<double>(kCap);
    return static_cast<double>(u);
}

double PolarFactorReference(double s) {
    return static_cast<double>(std::sqrt(-2.0L * std::log(static_cast<long double>(s)) / s));
}

namespace {

// ln(s) in extended precision without the slow logarithm instruction:
// s = m 2^e with m in [sqrt(1/2), sqrt(2)); m c = 1 + r exactly for a short
// table value c near 1/m; ln(m) = ln(1 + r) - ln(c) with a series in r.
struct LogTable {
    static constexpr int kLo = 181, kHi = 363;  // 256 m rounded, m in [0.7071, 1.4143)
    long double c[kHi - kLo + 1];
    long double minus_log_c[kHi - kLo + 1];
    LogTable() {
        for (int j = kLo; j <= kHi; ++j) {
            // 1/(j/256) kept to 11 significant bits, so that m c (53 + 11 bits)
            // is exact in the 64-bit extended mantissa.
            const long double inv = 256.0L / j;
            const long double scaled = std::nearbyint(inv * 1024.0L);
            c[j - kLo] = scaled / 1024.0L;
            minus_log_c[j - kLo] = -std::log(c[j - kLo]);
        }
    }
};

const LogTable kTable;

// ln 2 split so that e * kLn2Hi is exact for |e| < 2^24.
constexpr long double kLn2Hi = 0.6931471805592082091607153415679931640625L;  // 40 bits
constexpr long double kLn2Lo = 7.37100256516779890183404013000134360255254e-13L;

inline long double FastLog(double s) {
    // s = f 2^e with f in [1, 2), read from the bits (s is normal: s >= 2^-64).
    uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    int e = static_cast<int>(bits >> 52) - 1023;
    bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    double f;
    std::memcpy(&f, &bits, sizeof f);
    if (f >= 1.41421356237309504880) {  // bring f into [sqrt(1/2), sqrt(2))
        f *= 0.5;
        ++e;
    }
    const LogTable& t = kTable;
    const int j = static_cast<int>(f * 256.0 + 0.5);
    const long double r = static_cast<long double>(f) * t.c[j - LogTable::kLo] - 1.0L;
    // ln(1 + r) = r - r^2/2 + r^3 (1/3 - r/4 + ...), |r| < 2^-8. The cubic
    // tail is below 2^-24 |r|, so double precision serves for it.
    const double rd = static_cast<double>(r);
    const double tail = rd * rd * rd *
                        (1.0 / 3 + rd * (-1.0 / 4 + rd * (1.0 / 5 + rd * (-1.0 / 6 + rd * (1.0 / 7 + rd * (-1.0 / 8 + rd * (1.0 / 9 + rd * (-1.0 / 10))))))));
    const long double poly = (r - 0.5L * (r * r)) + tail;
    return e * kLn2Hi + ((e * kLn2Lo + t.minus_log_c[j - LogTable::kLo]) + poly);
}

}  // namespace

double PolarFactor(double s) {
    const long double f = std::sqrt(-2.0L * FastLog(s) / s);
    // Rounding the 64-bit mantissa to 53 bits keeps or drops its low 11 bits;
    // the boundary is at 0x400. The fast value and the reference agree to
    // well within 2^6 units of the last extended place, so outside that
    // distance from the boundary both round to the same double.
    uint64_t mantissa;
    std::memcpy(&mantissa, &f, sizeof mantissa);
    const int low = static_cast<int>(mantissa & 0x7FF);
    if (low > 0x400 - 64 && low < 0x400 + 64) return PolarFactorReference(s);
    return static_cast<double>(f);
}

PolarPair DrawPolarPair(SimulationState& s, int32_t& state) {
    PolarPair p;
    do {
        p.v1 = static_cast<double>(2.0L * UniformDeviate(s, state) - 1.0L);
        p.v2 = static_cast<double>(2.0L * UniformDeviate(s, state) - 1.0L);
        p.s = static_cast<double>(static_cast<long double>(p.v1) * p.v1 + static_cast<long double>(p.v2) * p.v2);
    } while (p.s >= 1.0 || p.s <= 0.0);
    return p;
}

namespace {

template <double (*Factor)(double)>
double PolarNormal(SimulationState& s, int32_t& state) {
    if (s.normal_cached == 1) {
        s.normal_cached = 0;
        return s.normal_spare;
    }
    const PolarPair p = DrawPolarPair(s, state);
    const double fac = Factor(p.s);
    s.normal_spare = PolarSecond(p, fac);
    s.normal_cached = 1;
    return PolarFirst(p, fac);
}

}  // namespace

double NormalDeviate(SimulationState& s, int32_t& state) { return PolarNormal<PolarFactor>(s, state); }

double NormalDeviateReference(SimulationState& s, int32_t& state) {
    return PolarNormal<PolarFactorReference>(s, state);
}

}  // namespace rhox

#include "stats/random.h"

#include <algorithm>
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

namespace {

// Restarts the stream from a state <= 0: warm-up and table fill.
void Initialise(SimulationState& s, int32_t& state) {
    state = (state == 0 || state == INT32_MIN) ? 1 : -state;
    s.uniform_aux_state = state;
    for (int j = kShuffleTableSize + 8; j >= 1; --j) {
        Advance1(state);
        if (j <= kShuffleTableSize) s.uniform_table[j - 1] = state;
    }
    s.uniform_last = s.uniform_table[0];
}

}  // namespace

double UniformDeviate(SimulationState& s, int32_t& state) {
    if (state <= 0) Initialise(s, state);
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
    // t = -2 ln s in extended precision. g = sqrt(t / s) in double is within
    // a few units of its last place; one Newton step in extended precision,
    // f = g + (t - g^2 s) / (2 g s), brings it within about 2^-62 relative
    // without the slow extended division and square root: t - g^2 s is
    // formed with two extended roundings (an absolute error below 2^-63 t;
    // the subtraction itself is exact, both terms agreeing to 50 bits), and
    // the correction, about 2^-52 g, needs only a dozen correct bits.
    const long double t = -2.0L * FastLog(s);
    const double td = static_cast<double>(t);
    const double g = std::sqrt(td / s);
    const long double e = t - (static_cast<long double>(g) * g) * s;
    const double delta = static_cast<double>(e) / (2.0 * g * s);
    const long double f = static_cast<long double>(g) + delta;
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

// The deviate 2u - 1 of a uniform output value, as UniformDeviate and the
// polar method form it.
inline double PolarCoordinate(int32_t last) {
    const long double u = static_cast<long double>(last) * kScale;
    const double ud = u >= kCap ? static_cast<double>(kCap) : static_cast<double>(u);
    return static_cast<double>(2.0L * ud - 1.0L);
}

}  // namespace

void DrawPolarPairs(SimulationState& s, int32_t& state, PolarPair* out, size_t count) {
    if (count == 0) return;
    if (state <= 0) Initialise(s, state);
    // The integer stream does not depend on which tries are accepted, so it
    // is produced a block at a time in a tight integer loop, and the tries
    // are then converted and filtered without branches. A block never has
    // more tries than pairs still wanted, so the stream stops exactly after
    // the last accepted pair.
    constexpr size_t kBlock = 512;
    int32_t raw[2 * kBlock];
    int32_t table[kShuffleTableSize];
    std::memcpy(table, s.uniform_table, sizeof table);
    int32_t s1 = state, s2 = s.uniform_aux_state, last = s.uniform_last;
    size_t done = 0;
    while (done < count) {
        const size_t tries = std::min(count - done, kBlock);
        for (size_t t = 0; t < 2 * tries; ++t) {
            Advance1(s1);
            Advance2(s2);
            const int j = ShuffleSlot(last) - 1;
            last = table[j] - s2;
            table[j] = s1;
            last += last < 1 ? kImm1 : 0;
            raw[t] = last;
        }
        for (size_t t = 0; t < tries; ++t) {
            PolarPair p;
            p.v1 = PolarCoordinate(raw[2 * t]);
            p.v2 = PolarCoordinate(raw[2 * t + 1]);
            p.s = static_cast<double>(static_cast<long double>(p.v1) * p.v1 + static_cast<long double>(p.v2) * p.v2);
            out[done] = p;  // done < count here: at most one pair per try
            done += (p.s < 1.0) & (p.s > 0.0);
        }
    }
    std::memcpy(s.uniform_table, table, sizeof table);
    state = s1;
    s.uniform_aux_state = s2;
    s.uniform_last = last;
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

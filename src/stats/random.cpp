#include "stats/random.h"

#include <cmath>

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

double NormalDeviate(SimulationState& s, int32_t& state) {
    if (s.normal_cached == 1) {
        s.normal_cached = 0;
        return s.normal_spare;
    }
    double v1, v2, rsq;
    do {
        v1 = static_cast<double>(2.0L * UniformDeviate(s, state) - 1.0L);
        v2 = static_cast<double>(2.0L * UniformDeviate(s, state) - 1.0L);
        rsq = static_cast<double>(static_cast<long double>(v1) * v1 + static_cast<long double>(v2) * v2);
    } while (rsq >= 1.0 || rsq <= 0.0);
    const double fac = static_cast<double>(std::sqrt(-2.0L * std::log(static_cast<long double>(rsq)) / rsq));
    s.normal_spare = static_cast<double>(static_cast<long double>(v1) * fac);
    s.normal_cached = 1;
    return static_cast<double>(static_cast<long double>(v2) * fac);
}

}  // namespace rhox

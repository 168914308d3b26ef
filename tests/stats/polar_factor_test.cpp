#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "stats/random.h"

using namespace rhox;

namespace {

// The fast factor must give the reference's double for every s; these are
// the regions where the fast logarithm is most delicate, plus the values the
// generator itself produces.
TEST(PolarFactor, AgreesWithTheReferenceToTheBit) {
    std::vector<double> values;
    for (double s = 1e-18; s < 1.0; s *= 1.37) values.push_back(s);
    for (int k = 1; k < 2000; ++k) {
        values.push_back(1.0 - k * 1e-12);
        values.push_back(1.0 - k * 1.1e-6);
        values.push_back(0.5 + (k - 1000) * 1.3e-7);
        values.push_back(0.70710678118654752 + (k - 1000) * 3.1e-9);
        values.push_back((181.5 + k % 182) / 256.0 * std::ldexp(1.0, -(k % 9)));
        values.push_back(std::nextafter((180.5 + k % 183) / 256.0, 0.0));
    }
    values.push_back(std::nextafter(1.0, 0.0));
    values.push_back(std::ldexp(1.0, -62));
    for (double s : values) {
        if (!(s > 0.0 && s < 1.0)) continue;
        ASSERT_EQ(PolarFactor(s), PolarFactorReference(s)) << std::hexfloat << s;
    }
}

TEST(PolarFactor, AgreesOnTheGeneratorsOwnStream) {
    auto st = std::make_unique<SimulationState>();
    int32_t state = -314159;
    for (int i = 0; i < 3000000; ++i) {
        const double v1 = static_cast<double>(2.0L * UniformDeviate(*st, state) - 1.0L);
        const double v2 = static_cast<double>(2.0L * UniformDeviate(*st, state) - 1.0L);
        const double s = static_cast<double>(static_cast<long double>(v1) * v1 + static_cast<long double>(v2) * v2);
        if (s >= 1.0 || s <= 0.0) continue;
        ASSERT_EQ(PolarFactor(s), PolarFactorReference(s)) << std::hexfloat << s;
    }
}

TEST(NormalDeviate, FastAndReferenceStreamsAreIdentical) {
    auto a = std::make_unique<SimulationState>();
    auto b = std::make_unique<SimulationState>();
    int32_t sa = -77, sb = -77;
    for (int i = 0; i < 200000; ++i) ASSERT_EQ(NormalDeviate(*a, sa), NormalDeviateReference(*b, sb));
}

}  // namespace

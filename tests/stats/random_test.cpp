#include "stats/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace rhox;

namespace {

std::unique_ptr<GeneratorState> Fresh() { return std::make_unique<GeneratorState>(); }

struct UniformCase {
    int32_t start;
    std::vector<double> expected;
};

class UniformStream : public ::testing::TestWithParam<UniformCase> {};

TEST_P(UniformStream, FirstDeviatesMatchKnownValues) {
    auto s = Fresh();
    int32_t state = GetParam().start;
    for (double want : GetParam().expected) EXPECT_NEAR(UniformDeviate(*s, state), want, 5e-11);
}

INSTANTIATE_TEST_SUITE_P(
    KnownStreams, UniformStream,
    ::testing::Values(
        UniformCase{-1, {0.2853808991, 0.2533581893, 0.0934685310, 0.6084968907, 0.9034202601}},
        UniformCase{0, {0.2853808991, 0.2533581893, 0.0934685310, 0.6084968907, 0.9034202601}},
        UniformCase{INT32_MIN, {0.2853808991, 0.2533581893, 0.0934685310, 0.6084968907, 0.9034202601}},
        UniformCase{-12345, {0.0271993239, 0.0589527763, 0.2391678683}}));

TEST(UniformDeviate, StateAfterFiveDrawsFromMinusOne) {
    auto s = Fresh();
    int32_t state = -1;
    for (int i = 0; i < 5; ++i) UniformDeviate(*s, state);
    EXPECT_EQ(state, 1776642162);
}

TEST(UniformDeviate, StatesZeroMinusOneAndMinimumGiveIdenticalStreams) {
    auto a = Fresh(), b = Fresh(), c = Fresh();
    int32_t sa = 0, sb = -1, sc = INT32_MIN;
    for (int i = 0; i < 1000; ++i) {
        const double u = UniformDeviate(*a, sa);
        ASSERT_EQ(u, UniformDeviate(*b, sb));
        ASSERT_EQ(u, UniformDeviate(*c, sc));
    }
}

TEST(UniformDeviate, NeverLeavesTheOpenInterval) {
    auto s = Fresh();
    int32_t state = -987654;
    for (int i = 0; i < 200000; ++i) {
        const double u = UniformDeviate(*s, state);
        ASSERT_GT(u, 0.0);
        ASSERT_LE(u, 0.99999988);
        ASSERT_GE(state, 1);
        ASSERT_LE(state, 2147483562);
    }
}

TEST(ShuffleSlot, UsesTheRealDivisorBoundaries) {
    struct { int32_t last; int slot; } cases[] = {
        {1, 1}, {67108862, 1}, {67108863, 2}, {1073741797, 17}, {1073741796, 16}, {2147483562, 32},
    };
    for (auto c : cases) EXPECT_EQ(ShuffleSlot(c.last), c.slot) << c.last;
    // The integer form agrees with the real-valued divisor everywhere we look.
    for (int64_t last = 1; last <= 2147483562; last += 9973) {
        const int real_slot = 1 + static_cast<int>(static_cast<long double>(last) / 67108862.3125L);
        ASSERT_EQ(ShuffleSlot(static_cast<int32_t>(last)), real_slot) << last;
    }
}

// The output of a given last value, found by planting it in a running
// generator: the next call uses slot ShuffleSlot(last); we set that slot so
// the result is the value we want to see scaled.
double OutputFor(int32_t wanted_last) {
    auto s = Fresh();
    int32_t state = -1;
    UniformDeviate(*s, state);
    // Predict the second generator's next value.
    int32_t aux = s->uniform_aux_state;
    const int32_t k = aux / 52774;
    aux = 40692 * (aux - k * 52774) - k * 3791;
    if (aux < 0) aux += 2147483399;
    const int slot = ShuffleSlot(s->uniform_last);
    int64_t v = static_cast<int64_t>(wanted_last) + aux;
    if (v > 2147483562) v -= 2147483562;
    s->uniform_table[slot - 1] = static_cast<int32_t>(v);
    return UniformDeviate(*s, state);
}

TEST(UniformDeviate, OutputCapAndFloor) {
    EXPECT_EQ(OutputFor(2147483306), 0.99999988);
    EXPECT_EQ(OutputFor(2147483562), 0.99999988);
    EXPECT_LT(OutputFor(2147483000), 0.99999988);
    EXPECT_DOUBLE_EQ(OutputFor(1), 1.0 / 2147483563.0);
}

// The emulated layer's scaling of an output value, in double arithmetic,
// against the extended product of the emulation (and of x87 where it
// exists): every value near 1, powers of two and the top, a stride over the
// rest (among them a few thousand whose 64-bit product sits next to a double
// midpoint).
TEST(ScaledOutput, EmulatedRouteMatchesTheExtendedProduct) {
    const emulated::SoftExtended scale = emulated::SoftExtended::FromParts(detail::kScaleHi, detail::kScaleLo);
    std::vector<int32_t> lasts;
    for (int32_t last = 1; last <= 20000; ++last) lasts.push_back(last);
    for (int k = 14; k <= 31; ++k)
        for (int64_t d = -300; d <= 300; ++d) {
            const int64_t last = (int64_t{1} << k) + d;
            if (last >= 1 && last <= 2147483562) lasts.push_back(static_cast<int32_t>(last));
        }
    for (int64_t last = 2147483562; last > 2147483562 - 20000; --last) lasts.push_back(static_cast<int32_t>(last));
    for (int64_t last = 20001; last <= 2147483562; last += 1013) lasts.push_back(static_cast<int32_t>(last));
    int failures = 0;
    for (int32_t last : lasts) {
        const double fast = detail::ScaledOutputEmulated(last);
        const double slow = (emulated::SoftExtended(last) * scale).ToDouble();
        bool ok = fast == slow;
#if RHOX_HAVE_X87
        ok = ok && fast == static_cast<double>(static_cast<long double>(last) *
                                                (static_cast<long double>(detail::kScaleHi) + detail::kScaleLo));
#endif
        if (!ok && ++failures <= 10) ADD_FAILURE() << last;
    }
    EXPECT_EQ(failures, 0);
}

TEST(NormalDeviate, FirstTwoFromStateMinusOne) {
    auto s = Fresh();
    int32_t state = -1;
    EXPECT_NEAR(NormalDeviate(*s, state), -0.9833774631, 5e-11);
    EXPECT_EQ(s->normal_cached, 1);
    EXPECT_NEAR(NormalDeviate(*s, state), -0.8557007685, 5e-11);
    EXPECT_EQ(s->normal_cached, 0);
}

TEST(NormalDeviate, EmptyingTheCacheDiscardsTheSpare) {
    auto a = Fresh(), b = Fresh();
    int32_t sa = -42, sb = -42;
    NormalDeviate(*a, sa);  // leaves a spare
    a->normal_cached = 0;   // emptied: next call draws two new uniforms
    const double next = NormalDeviate(*a, sa);
    // b draws the first pair's two deviates, then the second pair's first.
    NormalDeviate(*b, sb);
    NormalDeviate(*b, sb);
    EXPECT_EQ(next, NormalDeviate(*b, sb));
}

TEST(NormalDeviate, MomentsOfALongStream) {
    auto s = Fresh();
    int32_t state = -2024;
    const int n = 400000;
    long double sum = 0, sq = 0;
    for (int i = 0; i < n; ++i) {
        const double z = NormalDeviate(*s, state);
        sum += z;
        sq += static_cast<long double>(z) * z;
    }
    const double mean = static_cast<double>(sum / n);
    const double var = static_cast<double>(sq / n - (sum / n) * (sum / n));
    EXPECT_NEAR(mean, 0.0, 4.0 / std::sqrt(n));
    EXPECT_NEAR(var, 1.0, 4.0 * std::sqrt(2.0 / n));
}

}  // namespace

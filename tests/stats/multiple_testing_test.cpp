// The multiple-testing procedures on small hand-checked samples of p values,
// the inclusions that hold in every sample, and the exact probability that a
// step procedure rejects nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "stats/exact_power.h"
#include "stats/multiple_testing.h"

using namespace rhox;

namespace {

constexpr int kNone = static_cast<int>(Procedure::None);
constexpr int kBonf = static_cast<int>(Procedure::Bonferroni);
constexpr int kSidak = static_cast<int>(Procedure::Sidak);
constexpr int kHolm = static_cast<int>(Procedure::Holm);
constexpr int kHoch = static_cast<int>(Procedure::Hochberg);
constexpr int kBh = static_cast<int>(Procedure::BenjaminiHochberg);

TEST(ProcedureLevels, FourTestsAtFivePercent) {
    const ProcedureLevels L = MakeProcedureLevels(0.05, 4);
    EXPECT_EQ(L.bonf, 0.05 / 4);
    EXPECT_EQ(L.step[0], L.bonf);
    EXPECT_EQ(L.bh[0], L.bonf);
    EXPECT_EQ(L.step[3], 0.05);
    EXPECT_EQ(L.bh[3], 0.05);
    EXPECT_DOUBLE_EQ(L.step[1], 0.05 / 3);
    EXPECT_DOUBLE_EQ(L.step[2], 0.025);
    EXPECT_DOUBLE_EQ(L.bh[1], 0.025);
    EXPECT_DOUBLE_EQ(L.bh[2], 0.0375);
    EXPECT_NEAR(L.sidak, 1.0 - std::pow(0.95, 0.25), 1e-16);  // 0.012741...
    EXPECT_EQ(MakeProcedureLevels(0.05, 1).sidak, 0.05);
}

// Masks written as the list positions rejected.
uint32_t Bits(std::initializer_list<int> positions) {
    uint32_t m = 0;
    for (int p : positions) m |= 1u << p;
    return m;
}

struct Case {
    const char* what;
    std::vector<double> p;
    uint32_t expect[kNumProcedures];  // none, bonferroni, sidak, holm, hochberg, bh
};

// alpha = 0.05, k = 4: Bonferroni 0.0125, Sidak 0.012741, Holm and Hochberg
// 0.0125, 0.016667, 0.025, 0.05 for the 1st..4th smallest p,
// Benjamini-Hochberg 0.0125, 0.025, 0.0375, 0.05.
TEST(DecideFromP, HandCheckedSamplesOfFourTests) {
    const ProcedureLevels L = MakeProcedureLevels(0.05, 4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"Hochberg steps up where Holm stops at the second",
         {0.010, 0.020, 0.030, 0.040},
         {Bits({0, 1, 2, 3}), Bits({0}), Bits({0}), Bits({0}), Bits({0, 1, 2, 3}), Bits({0, 1, 2, 3})}},
        {"Sidak's level lies above Bonferroni's; Holm steps down three",
         {0.012, 0.0126, 0.016, 0.9},
         {Bits({0, 1, 2}), Bits({0}), Bits({0, 1}), Bits({0, 1, 2}), Bits({0, 1, 2}), Bits({0, 1, 2})}},
        {"order of the list does not matter",
         {0.03, 0.001, 0.04, 0.045},
         {Bits({0, 1, 2, 3}), Bits({1}), Bits({1}), Bits({1}), Bits({0, 1, 2, 3}), Bits({0, 1, 2, 3})}},
        {"Benjamini-Hochberg alone of the adjusted ones",
         {0.02, 0.024, 0.2, 0.7},
         {Bits({0, 1}), 0, 0, 0, 0, Bits({0, 1})}},
        {"Benjamini-Hochberg's second level takes the two smallest",
         {0.5, 0.013, 0.022, 0.9},
         {Bits({1, 2}), 0, 0, 0, 0, Bits({1, 2})}},
        {"Hochberg's third level",
         {0.024, 0.6, 0.021, 0.0124},
         {Bits({0, 2, 3}), Bits({3}), Bits({3}), Bits({3}), Bits({0, 2, 3}), Bits({0, 2, 3})}},
        {"ties are rejected together",
         {0.01, 0.01, 0.01, 0.01},
         {Bits({0, 1, 2, 3}), Bits({0, 1, 2, 3}), Bits({0, 1, 2, 3}), Bits({0, 1, 2, 3}), Bits({0, 1, 2, 3}),
          Bits({0, 1, 2, 3})}},
        {"p equal to a level is not below it (Sidak's level is higher)",
         {L.bonf, 0.05, 0.05, 0.05},
         {Bits({0}), 0, Bits({0}), 0, 0, 0}},
        {"a NaN p is never rejected and sorts last",
         {nan, 0.001, 0.002, 0.003},
         {Bits({1, 2, 3}), Bits({1, 2, 3}), Bits({1, 2, 3}), Bits({1, 2, 3}), Bits({1, 2, 3}), Bits({1, 2, 3})}},
        {"nothing", {0.2, 0.3, 0.06, 0.051}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t masks[kNumProcedures];
        DecideFromP(c.p.data(), L, masks);
        for (int i = 0; i < kNumProcedures; ++i)
            EXPECT_EQ(masks[i], c.expect[i]) << ProcedureKey(static_cast<Procedure>(i));
    }
}

TEST(DecideFromP, OneTestIsTheTestItself) {
    const ProcedureLevels L = MakeProcedureLevels(0.05, 1);
    for (const double p : {0.0, 0.049, std::nextafter(0.05, 0.0), 0.05, 0.7}) {
        uint32_t masks[kNumProcedures];
        DecideFromP(&p, L, masks);
        for (int i = 0; i < kNumProcedures; ++i) EXPECT_EQ(masks[i], p < 0.05 ? 1u : 0u) << p << " " << i;
    }
}

// Three tests at alpha 0.06: levels 0.02, 0.03, 0.06 (Holm, Hochberg) and
// 0.02, 0.04, 0.06 (Benjamini-Hochberg).
TEST(DecideFromP, HandCheckedSamplesOfThreeTests) {
    const ProcedureLevels L = MakeProcedureLevels(0.06, 3);
    const Case cases[] = {
        {"Holm stops at the first", {0.021, 0.025, 0.05}, {Bits({0, 1, 2}), 0, 0, 0, Bits({0, 1, 2}), Bits({0, 1, 2})}},
        {"second level only for Benjamini-Hochberg",
         {0.019, 0.035, 0.5},
         {Bits({0, 1}), Bits({0}), Bits({0}), Bits({0}), Bits({0}), Bits({0, 1})}},
        {"Holm takes two", {0.5, 0.029, 0.019}, {Bits({1, 2}), Bits({2}), Bits({2}), Bits({1, 2}), Bits({1, 2}), Bits({1, 2})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t masks[kNumProcedures];
        DecideFromP(c.p.data(), L, masks);
        for (int i = 0; i < kNumProcedures; ++i)
            EXPECT_EQ(masks[i], c.expect[i]) << ProcedureKey(static_cast<Procedure>(i));
    }
}

// In every sample: Holm rejects all Bonferroni rejects, Hochberg all Holm
// rejects, Benjamini-Hochberg all Hochberg rejects; Sidak all Bonferroni
// rejects; none all of any. Each step procedure rejects the smallest p.
TEST(DecideFromP, InclusionsHoldInEverySample) {
    std::mt19937_64 gen(20261215);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int trial = 0; trial < 200000; ++trial) {
        const int k = 1 + static_cast<int>(gen() % kNumPairs);
        const double alpha = trial % 3 == 0 ? 0.05 : u(gen);
        const ProcedureLevels L = MakeProcedureLevels(alpha, k);
        double p[kNumPairs];
        for (int i = 0; i < k; ++i) {
            // Values at the levels themselves, ties and small p mixed in.
            switch (gen() % 5) {
                case 0: p[i] = L.step[gen() % k]; break;
                case 1: p[i] = L.bh[gen() % k]; break;
                case 2: p[i] = i > 0 ? p[gen() % i] : u(gen); break;
                case 3: p[i] = u(gen) * alpha; break;
                default: p[i] = u(gen);
            }
        }
        uint32_t m[kNumProcedures];
        DecideFromP(p, L, m);
        auto within = [](uint32_t a, uint32_t b) { return (a & ~b) == 0; };
        ASSERT_TRUE(within(m[kBonf], m[kHolm])) << trial;
        ASSERT_TRUE(within(m[kHolm], m[kHoch])) << trial;
        ASSERT_TRUE(within(m[kHoch], m[kBh])) << trial;
        ASSERT_TRUE(within(m[kBonf], m[kSidak])) << trial;
        for (int i = 1; i < kNumProcedures; ++i) ASSERT_TRUE(within(m[i], m[kNone])) << trial << " " << i;
        for (int i : {kHolm, kHoch, kBh}) {
            // No p outside the rejected set is below one inside it.
            for (int a = 0; a < k; ++a) {
                for (int b = 0; b < k; ++b) {
                    if ((m[i] >> a & 1u) && !(m[i] >> b & 1u)) {
                        ASSERT_LT(p[a], p[b]) << trial << " " << i;
                    }
                }
            }
        }
    }
}

// 1 - P(the j-th smallest of k uniforms is at or above b_j for every j).
TEST(StepRejectionProbability, KnownValues) {
    const auto NoStepRejectionProbability = [](const double* b, int k) { return 1.0 - StepRejectionProbability(b, k); };
    // One level: none of k below b.
    const double one[] = {0.01, 1.0, 1.0};
    EXPECT_NEAR(NoStepRejectionProbability(one, 1), 0.99, 1e-15);
    const double bonf[] = {0.05 / 3, 2.0, 2.0};  // levels at or above 1 for the later ones
    EXPECT_EQ(NoStepRejectionProbability(bonf, 3), 0.0);
    // Simes: levels j a / k leave nothing rejected with probability 1 - a.
    for (int k : {1, 2, 3, 7, 21}) {
        double b[kNumPairs];
        for (int j = 1; j <= k; ++j) b[j - 1] = 0.05 * j / k;
        EXPECT_NEAR(NoStepRejectionProbability(b, k), 0.95, 1e-13) << k;
    }
    // Two tests: Hochberg's levels a/2, a are Simes' levels.
    const double two[] = {0.025, 0.05};
    EXPECT_NEAR(NoStepRejectionProbability(two, 2), 0.95, 1e-15);
    // Three tests, levels a/3, a/2, a; checked by hand and against draws of
    // uniforms.
    const double three[] = {0.05 / 3, 0.025, 0.05};
    const double exact = NoStepRejectionProbability(three, 3);
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int draws = 2000000;
    int kept = 0;
    for (int d = 0; d < draws; ++d) {
        double x[3] = {u(gen), u(gen), u(gen)};
        std::sort(x, x + 3);
        kept += x[0] >= three[0] && x[1] >= three[1] && x[2] >= three[2];
    }
    const double observed = static_cast<double>(kept) / draws;
    EXPECT_NEAR(observed, exact, 4.0 * std::sqrt(exact * (1 - exact) / draws));
    // By hand: all three at or above a; one of them in [a/3, a), the others
    // at or above a; two in [a/2, a), one at or above a; one in [a/3, a/2),
    // one in [a/2, a), one at or above a.
    const double a = 0.05;
    const double by_hand = std::pow(1 - a, 3) + 3 * (a - a / 3) * std::pow(1 - a, 2) +
                           3 * (a / 2) * (a / 2) * (1 - a) + 6 * (a / 2 - a / 3) * (a / 2) * (1 - a);
    EXPECT_NEAR(exact, by_hand, 1e-15);
}

}  // namespace

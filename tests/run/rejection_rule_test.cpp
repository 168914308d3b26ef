// The rule that decides "p < level" from the tail statistic (|r|, or r
// itself one-tailed) must agree with the full p value wherever it decides,
// across levels, sample sizes and tails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "run/run.h"
#include "stats/significance.h"

using namespace rhox;

namespace {

struct RuleCase {
    double level;
    int n;
    Tail tail;
};

class Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rule, AgreesWithThePValueWhereverItDecides) {
    const auto c = GetParam();
    const RejectionRule rule(c.level, c.n, c.tail);
    int decided = 0;
    auto check = [&](double r) {
        const int d = rule.decide(TailStatistic(r, c.tail));
        if (d == 0) return;
        ++decided;
        const bool rejected = PValueFromR(r, c.n, c.tail) < c.level;
        ASSERT_EQ(d > 0, rejected) << "r = " << r;
    };
    // A coarse sweep of the whole range and a fine one across the band, on
    // each side of 0 that the statistic maps it to.
    for (int i = -2000; i <= 2000; ++i) check(i / 2000.0);
    if (rule.lo() >= -1.0 && rule.hi() <= 1.0) {
        const double mid = 0.5 * (rule.lo() + rule.hi()), width = rule.hi() - rule.lo() + 1e-12;
        for (int i = -3000; i <= 3000; ++i) {
            const double x = std::clamp(mid + i * width / 1000.0, -1.0, 1.0);
            if (c.tail != Tail::Less) check(x);
            if (c.tail != Tail::Greater) check(-x);
        }
    }
    EXPECT_GT(decided, 3000);
    // The band is narrow: nearly every r is decided without a p value.
    EXPECT_LT(rule.hi() - rule.lo(), 1e-3);
}

// One-tailed, a level above 0.5 rejects some r against the alternative: the
// crossing lies at a negative statistic.
TEST(Rule, OneTailedLevelsAboveOneHalfCrossBelowZero) {
    for (Tail tail : {Tail::Greater, Tail::Less}) {
        const RejectionRule rule(0.6, 28, tail);
        EXPECT_LT(rule.hi(), 0.0) << TailName(tail);
        EXPECT_GT(rule.lo(), -1.0) << TailName(tail);
        const double against = tail == Tail::Greater ? -0.01 : 0.01;
        EXPECT_EQ(rule.decide(TailStatistic(against, tail)), 1);
        EXPECT_LT(PValueFromR(against, 28, tail), 0.6);
        const RejectionRule half(0.05, 28, tail);
        EXPECT_GT(half.lo(), 0.0) << TailName(tail);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Rule,
    ::testing::Values(RuleCase{0.05, 28, Tail::TwoSided}, RuleCase{0.05, 28, Tail::Greater},
                      RuleCase{0.05, 28, Tail::Less}, RuleCase{0.05 / 21, 28, Tail::TwoSided},
                      RuleCase{0.0001 / 21, 3, Tail::TwoSided}, RuleCase{0.0001 / 21, 3, Tail::Less},
                      RuleCase{0.9999, 3, Tail::TwoSided}, RuleCase{0.9999, 3, Tail::Greater},
                      RuleCase{0.9999, 2000, Tail::Less}, RuleCase{0.01, 2000, Tail::TwoSided},
                      RuleCase{0.5, 4, Tail::Greater}, RuleCase{0.5, 4, Tail::Less}, RuleCase{0.6, 28, Tail::Greater},
                      RuleCase{0.75, 10, Tail::Less}, RuleCase{0.0001, 2000, Tail::Greater},
                      RuleCase{0.5, 4, Tail::TwoSided}));

}  // namespace

// A rule made again on the same thread (its band remembered) has the band
// that a thread making it for the first time finds, and rules that differ
// only in level, sample size or tail keep bands of their own.
TEST(RuleBands, RememberedBandsAreTheFoundOnes) {
    std::vector<RuleCase> cases;
    for (double level : {0.05, 0.05 / 21, 0.0500000000000001, 0.9999})
        for (int n : {5, 28, 29})
            for (Tail tail : {Tail::TwoSided, Tail::Greater, Tail::Less}) cases.push_back({level, n, tail});
    auto bands = [&] {
        std::vector<std::pair<double, double>> out;
        for (const auto& c : cases) {
            const RejectionRule rule(c.level, c.n, c.tail);
            out.emplace_back(rule.lo(), rule.hi());
        }
        return out;
    };
    std::vector<std::pair<double, double>> fresh;
    std::thread([&] { fresh = bands(); }).join();  // a thread with nothing remembered
    const auto first = bands();
    const auto again = bands();
    ASSERT_EQ(fresh.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(first[i], fresh[i]) << i;
        EXPECT_EQ(again[i], fresh[i]) << i;
    }
    // Neighbouring levels, sizes and tails do give different bands.
    EXPECT_NE(fresh[0], fresh[3 * 3]);  // 0.05 and 0.05 / 21
    EXPECT_NE(fresh[0], fresh[3]);      // n 5 and 28
    EXPECT_NE(fresh[0], fresh[1]);      // two-sided and greater
}

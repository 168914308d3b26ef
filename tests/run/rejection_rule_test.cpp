// The rule that decides "p < level" from |r| must agree with the full p value
// wherever it decides, across levels, sample sizes and tails.
#include <gtest/gtest.h>

#include <cmath>

#include "run/run.h"
#include "stats/significance.h"

using namespace rhox;

namespace {

struct RuleCase {
    double level;
    int n;
    bool two_tailed;
};

class Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rule, AgreesWithThePValueWhereverItDecides) {
    const auto c = GetParam();
    const RejectionRule rule(c.level, c.n, c.two_tailed);
    int decided = 0;
    auto check = [&](double r) {
        const int d = rule.decide(std::fabs(r));
        if (d == 0) return;
        ++decided;
        const bool rejected = PValueFromR(r, c.n, c.two_tailed) < c.level;
        ASSERT_EQ(d > 0, rejected) << "r = " << r;
    };
    // A coarse sweep of the whole range and a fine one across the band.
    for (int i = -2000; i <= 2000; ++i) check(i / 2000.0);
    if (rule.lo() >= 0.0 && rule.hi() <= 1.0) {
        const double mid = 0.5 * (rule.lo() + rule.hi()), width = rule.hi() - rule.lo() + 1e-12;
        for (int i = -3000; i <= 3000; ++i) check(mid + i * width / 1000.0);
    }
    EXPECT_GT(decided, 3000);
    // The band is narrow: nearly every r is decided without a p value.
    EXPECT_LT(rule.hi() - rule.lo(), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Levels, Rule,
                         ::testing::Values(RuleCase{0.05, 28, true}, RuleCase{0.05, 28, false},
                                           RuleCase{0.05 / 21, 28, true}, RuleCase{0.0001 / 21, 3, true},
                                           RuleCase{0.9999, 3, true}, RuleCase{0.9999, 3, false},
                                           RuleCase{0.01, 2000, true}, RuleCase{0.5, 4, false},
                                           RuleCase{0.0001, 2000, false}));

}  // namespace

// Directional tests in runs: a one-tailed test of a null pair rejects in
// alpha of the samples whichever its direction (also at alpha >= 0.5), and
// its rejection rate under an effect is the exact directional power.
#include <gtest/gtest.h>

#include <cmath>

#include "common/study.h"
#include "run/run.h"
#include "stats/exact_power.h"
#include "stats/proportion_interval.h"

using namespace rhox;

namespace {

// Wilson intervals at z = 4: a fixed seed's rate falls outside with
// probability 6e-5 when the value is right, while the faults these tests
// look for (a one-tailed test working at 2 alpha, or rejecting every sample)
// are dozens of standard errors away at these numbers of simulations.
constexpr double kZ = 4.0;

bool Covers(long long count, long long trials, double value, double& lo, double& hi) {
    WilsonInterval(count, trials, kZ, lo, hi);
    return lo <= value && value <= hi;
}

struct NullCase {
    const char* alpha;
    Tail tail;
    const char* seed;
};

class NullRates : public ::testing::TestWithParam<NullCase> {};

// Three independent tests (the pairs with variable 1, every rho 0): each
// pair rejects in alpha of the samples, at the Bonferroni level in alpha / 3,
// at least one in 1 - (1 - alpha)^3, and each multiple-testing procedure
// keeps its exact family-wise rate.
TEST_P(NullRates, EveryTailRejectsAtAlpha) {
    const auto c = GetParam();
    auto s = rhox::test::Validated(
        {.vars = 4, .scope = Scope::One, .alpha = c.alpha, .sims = "100000", .seed = c.seed, .tail = c.tail});
    ASSERT_TRUE(s);
    const auto pairs = TestedPairs(Scope::One, 4);
    ProcedureTallies procedures;
    RunSimulations(*s, pairs, {}, nullptr, &procedures);
    ASSERT_EQ(s->sims_done, 100000);
    double lo, hi;
    for (int k : pairs) {
        EXPECT_TRUE(Covers(s->rejects[k], s->sims_done, s->alpha, lo, hi))
            << "pair " << k << ": " << s->rejects[k] << " [" << lo << ", " << hi << "] " << TailName(c.tail);
        EXPECT_TRUE(Covers(s->bonf_rejects[k], s->sims_done, s->bonf_alpha, lo, hi))
            << "pair " << k << ": " << s->bonf_rejects[k] << " [" << lo << ", " << hi << "] " << TailName(c.tail);
    }
    const FamilyExact f = ExactForFamily(*s, pairs);
    ASSERT_TRUE(f.any && f.bonf_any);
    EXPECT_NEAR(*f.any, 1 - std::pow(1 - s->alpha, 3), 1e-12);
    EXPECT_TRUE(Covers(s->fw_any, s->sims_done, *f.any, lo, hi)) << s->fw_any << " [" << lo << ", " << hi << "]";
    EXPECT_TRUE(Covers(s->bonf_fw_any, s->sims_done, *f.bonf_any, lo, hi));
    const auto exact = ExactForProcedures(*s, pairs);
    for (int i = 0; i < kNumProcedures; ++i) {
        ASSERT_TRUE(exact[i].fwer) << i;
        EXPECT_TRUE(Covers(procedures.counts[i].false_any, procedures.sims, *exact[i].fwer, lo, hi))
            << ProcedureKey(static_cast<Procedure>(i)) << ": " << procedures.counts[i].false_any << " [" << lo
            << ", " << hi << "] vs " << *exact[i].fwer;
    }
}

INSTANTIATE_TEST_SUITE_P(Tails, NullRates,
                         ::testing::Values(NullCase{"0.05", Tail::TwoSided, "101"},
                                           NullCase{"0.05", Tail::Greater, "102"},
                                           NullCase{"0.05", Tail::Less, "103"},
                                           NullCase{"0.6", Tail::Greater, "104"},
                                           NullCase{"0.6", Tail::Less, "105"},
                                           NullCase{"0.01", Tail::Less, "106"}));

struct PowerCase {
    const char* rho;
    const char* alpha;
    Tail tail;
    const char* seed;
};

class DirectionalRates : public ::testing::TestWithParam<PowerCase> {};

// One test of an effect, with and against the direction: the simulated rate
// agrees with the exact power, which is the same for Less at rho as for
// Greater at -rho.
TEST_P(DirectionalRates, MatchTheExactPower) {
    const auto c = GetParam();
    auto s = rhox::test::Validated({.vars = 2,
                                    .scope = Scope::All,
                                    .alpha = c.alpha,
                                    .sims = "100000",
                                    .rho = c.rho,
                                    .seed = c.seed,
                                    .tail = c.tail});
    ASSERT_TRUE(s);
    RunSimulations(*s, TestedPairs(Scope::All, 2));
    const PairExact e = ExactForPair(*s, 0);
    const Tail mirror = c.tail == Tail::Greater ? Tail::Less : Tail::Greater;
    EXPECT_NEAR(RejectionProbability(-s->pop_r[0], s->sample_size, s->alpha, mirror), e.at_alpha, 1e-12);
    double lo, hi;
    EXPECT_TRUE(Covers(s->rejects[0], s->sims_done, e.at_alpha, lo, hi))
        << s->rejects[0] << " [" << lo << ", " << hi << "] vs " << e.at_alpha;
}

INSTANTIATE_TEST_SUITE_P(Effects, DirectionalRates,
                         ::testing::Values(PowerCase{"0.3", "0.05", Tail::Greater, "201"},
                                           PowerCase{"0.3", "0.05", Tail::Less, "202"},
                                           PowerCase{"-0.3", "0.05", Tail::Less, "203"},
                                           PowerCase{"-0.3", "0.05", Tail::Greater, "204"},
                                           PowerCase{"0.2", "0.6", Tail::Less, "205"},
                                           PowerCase{"-0.2", "0.6", Tail::Less, "206"},
                                           PowerCase{"0.5", "0.001", Tail::Greater, "207"}));

}  // namespace

/*
 * Runs whole simulations through RunSimulations and checks the tallies each run leaves in its
 * SimulationState. A test gets a validated state, may adjust the tail, alpha or stop flag in
 * place, lists the pairs with TestedPairs, and then hands both to the run. Tallies are indexed by
 * pair index, not by position in the list of tested pairs. A run moves its state's generator on,
 * so tests that need the same samples again build a fresh state with the same seed.
 */
#include "run/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "state/pair_index.h"
#include "common/study.h"
#include "state/validation.h"

using namespace rhox;

namespace {

using rhox::test::Study;

// A validated study of `vars` variables under `scope`.
std::unique_ptr<SimulationState> Validated(int vars, Scope scope, const char* sims, const char* rho = "0.00",
                                           const char* seed = "12345") {
    auto s = rhox::test::Validated({.vars = vars, .scope = scope, .sims = sims, .rho = rho, .seed = seed});
    EXPECT_TRUE(s);
    return s;
}


TEST(TestedPairs, ListsByScope) {
    auto labels = [](Scope sc, int p) {
        std::string out;
        for (int k : TestedPairs(sc, p)) out += std::string(kPairs[k].label) + " ";
        return out;
    };
    // Pairs are ordered by their higher variable, then by the lower one, so the list for p
    // variables begins the list for p + 1.
    EXPECT_EQ(labels(Scope::All, 4), "1-2 1-3 2-3 1-4 2-4 3-4 ");
    EXPECT_EQ(labels(Scope::One, 4), "1-2 1-3 1-4 ");
    EXPECT_EQ(labels(Scope::All, 2), "1-2 ");
    EXPECT_EQ(labels(Scope::One, 2), "1-2 ");
    // Scope::None still yields pair 1-2, even with seven variables.
    EXPECT_EQ(labels(Scope::None, 7), "1-2 ");
    const auto twenty = TestedPairs(Scope::Twenty, 7);
    EXPECT_EQ(twenty.size(), 20u);
    // Seven variables form 7 * 6 / 2 = 21 pairs; this scope leaves out just 6-7, which gives the
    // 20.
    EXPECT_EQ(std::count(twenty.begin(), twenty.end(), PairIndex(6, 7)), 0);
    for (int p = 2; p <= 7; ++p) {
        EXPECT_EQ(NumTests(Scope::All, p), p * (p - 1) / 2);
        EXPECT_EQ(NumTests(Scope::One, p), p - 1);
    }
    EXPECT_EQ(NumTests(Scope::Twenty, 7), 20);
}

struct InvariantCase {
    int vars;
    Scope scope;
    const char* rho;
    Tail tail;
};

class RunInvariants : public ::testing::TestWithParam<InvariantCase> {};

TEST_P(RunInvariants, Hold) {
    const auto c = GetParam();
    auto s = Validated(c.vars, c.scope, "400", c.rho);
    SetTail(*s, c.tail);
    const auto pairs = TestedPairs(c.scope, c.vars);
    RunSimulations(*s, pairs);
    EXPECT_EQ(s->sims_done, 400);
    EXPECT_DOUBLE_EQ(s->bonf_alpha, s->alpha / s->num_tests);
    // The loop covers untested pairs too: their counts must stay 0, and so must their proportions.
    for (int k = 0; k < kNumPairs; ++k) {
        const bool tested = std::find(pairs.begin(), pairs.end(), k) != pairs.end();
        // The Bonferroni level is alpha divided by the number of tests, so a p value below it is
        // below alpha as well.
        EXPECT_LE(s->bonf_rejects[k], s->rejects[k]);
        EXPECT_LE(s->rejects[k], s->sims_done);
        if (!tested) {
            EXPECT_EQ(s->rejects[k], 0) << k;
        }
        EXPECT_EQ(s->reject_prop[k], static_cast<double>(s->rejects[k]) / s->sims_done);
    }
    EXPECT_LE(s->fw_one, s->fw_any);
    EXPECT_LE(s->fw_all, s->fw_any);
    EXPECT_LE(s->fw_any, s->sims_done);
    EXPECT_LE(s->bonf_fw_one, s->bonf_fw_any);
    EXPECT_LE(s->bonf_fw_all, s->bonf_fw_any);
    EXPECT_LE(s->bonf_fw_any, s->fw_any);
    // With one tested pair a sample either rejects it or rejects nothing, so the three family-wise
    // counts equal that pair's own. Only the two-variable case gets here.
    if (pairs.size() == 1) {
        EXPECT_EQ(s->fw_any, s->rejects[0]);
        EXPECT_EQ(s->fw_one, s->rejects[0]);
        EXPECT_EQ(s->fw_all, s->rejects[0]);
    }
}

// The cases test 1, 2, 6, 20 and 6 pairs in turn, with zero and non-zero correlations and all
// three tails.
INSTANTIATE_TEST_SUITE_P(Scopes, RunInvariants,
                         ::testing::Values(InvariantCase{2, Scope::All, "0.5", Tail::TwoSided},
                                           InvariantCase{3, Scope::One, "0.00", Tail::TwoSided},
                                           InvariantCase{4, Scope::All, "0.2", Tail::Greater},
                                           InvariantCase{7, Scope::Twenty, "0.5", Tail::TwoSided},
                                           InvariantCase{7, Scope::One, "0.2", Tail::Less}));

TEST(Run, SameSeedSameTallies) {
    // Two states, because a second run on the same one would go on from where the first left the
    // generator.
    auto a = Validated(5, Scope::All, "300", "0.2", "99");
    auto b = Validated(5, Scope::All, "300", "0.2", "99");
    const auto pairs = TestedPairs(Scope::All, 5);
    RunSimulations(*a, pairs);
    RunSimulations(*b, pairs);
    for (int k = 0; k < kNumPairs; ++k) {
        EXPECT_EQ(a->rejects[k], b->rejects[k]);
        EXPECT_EQ(a->sample_r[k], b->sample_r[k]);
        EXPECT_EQ(a->sample_p[k], b->sample_p[k]);
    }
    EXPECT_EQ(a->fw_any, b->fw_any);
}

TEST(Run, StopIsHonouredBeforeTheNextSimulation) {
    auto s = Validated(3, Scope::One, "10000");
    const auto pairs = TestedPairs(Scope::One, 3);
    int calls = 0;
    // A stop requested while the events before simulation 1 are processed
    // lets simulation 1 complete; the run ends with sims_done = 1.
    RunSimulations(*s, pairs, [&](int sim) {
        ++calls;
        // The callback comes once before each simulation, and the simulations are numbered from 1.
        EXPECT_EQ(sim, calls);
        if (sim == 1) s->stop_requested = true;
    });
    EXPECT_EQ(s->sims_done, 1);
    EXPECT_EQ(calls, 1);

    // Pressed during simulation 1 (seen at the events before simulation 2):
    // simulation 2 completes too.
    calls = 0;
    // This run reuses a state whose earlier run was stopped after one simulation. It has to count
    // from zero again and ignore that earlier request.
    RunSimulations(*s, pairs, [&](int sim) {
        ++calls;
        if (sim == 2) s->stop_requested = true;
    });
    EXPECT_EQ(s->sims_done, 2);
    // Proportions are relative to what was done.
    EXPECT_EQ(s->reject_prop[0], s->rejects[0] / 2.0);
}

TEST(Run, StopRequestFromAnEarlierRunDoesNotCarryOver) {
    auto s = Validated(3, Scope::One, "50");
    s->stop_requested = true;
    RunSimulations(*s, TestedPairs(Scope::One, 3));
    EXPECT_EQ(s->sims_done, 50);
}

TEST(Run, PValueEqualToAlphaIsNotARejection) {
    // With alpha set to the first sample's exact p value, that sample does
    // not count as a rejection.
    auto s = Validated(2, Scope::All, "1");
    RunSimulations(*s, TestedPairs(Scope::All, 2));
    // With a single simulation, the last sample's p value is the only one the run compared with
    // alpha.
    const double p = s->sample_p[0];
    auto t = Validated(2, Scope::All, "1");
    // Alpha is set after validation, directly in the state, so it can be p to the last bit.
    t->alpha = p;
    RunSimulations(*t, TestedPairs(Scope::All, 2));
    EXPECT_EQ(t->sample_p[0], p);
    EXPECT_EQ(t->rejects[0], 0);
    t = Validated(2, Scope::All, "1");
    // The next double above p is the smallest alpha for which p < alpha holds, so the two runs
    // together pin the comparison as strict.
    t->alpha = std::nextafter(p, 1.0);
    RunSimulations(*t, TestedPairs(Scope::All, 2));
    EXPECT_EQ(t->rejects[0], 1);
}

TEST(Run, TypeOneErrorRateMatchesAlpha) {
    // All population correlations 0: every rejection is a Type I error, so the
    // rejection rate over 20000 samples lies within 4 standard errors of alpha.
    auto s = Validated(2, Scope::All, "20000", "0.00", "20261215");
    RunSimulations(*s, TestedPairs(Scope::All, 2));
    // The standard error is about 0.00154, so the rate must lie between roughly 0.0438 and 0.0562.
    // The seed is fixed, so the outcome does not vary from one execution to the next.
    const double se = std::sqrt(0.05 * 0.95 / 20000);
    EXPECT_NEAR(s->reject_prop[0], 0.05, 4 * se);
    // One-tailed tests reject at alpha too, and the same samples split: those
    // the two-tailed test rejects at 2 alpha are Greater's (r > 0) and Less's
    // (r < 0).
    auto twice = Validated(2, Scope::All, "20000", "0.00", "20261215");
    twice->alpha = 0.1;
    RunSimulations(*twice, TestedPairs(Scope::All, 2));
    int one_tailed = 0;
    for (Tail tail : {Tail::Greater, Tail::Less}) {
        auto one = Validated(2, Scope::All, "20000", "0.00", "20261215");
        SetTail(*one, tail);
        RunSimulations(*one, TestedPairs(Scope::All, 2));
        EXPECT_NEAR(one->reject_prop[0], 0.05, 4 * se) << TailName(tail);
        one_tailed += one->rejects[0];
    }
    // Equality is exact because all three runs draw the same samples, and a two-tailed p value
    // below 0.1 means a one-tailed p value below 0.05 on the side of r's sign.
    EXPECT_EQ(one_tailed, twice->rejects[0]);
}

TEST(RecordRunSeed, SingleSampleChainBookkeeping) {
    SimulationState s{};
    ResetToStartup(s);
    s.num_sims = 1;
    s.seed = 10;
    RecordRunSeed(s);  // first of a chain: previous is this run's own seed
    EXPECT_EQ(s.prev_run_seed, 10);
    EXPECT_EQ(s.run_seed, 10);
    s.single_runs = 1;
    s.seed = 20;
    RecordRunSeed(s);
    // With single_runs at 1 the chain goes on, so the previous seed stays at the chain's first,
    // 10, while run_seed moves to 20.
    EXPECT_EQ(s.prev_run_seed, 10);
    EXPECT_EQ(s.run_seed, 20);
    s.num_sims = 100;
    s.single_runs = 0;
    s.seed = 30;
    RecordRunSeed(s);
    // Outside a chain the previous seed is whatever run_seed held before the call, here 20.
    EXPECT_EQ(s.prev_run_seed, 20);
}

}  // namespace

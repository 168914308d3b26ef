// The run's fast evaluation against the literal one: identical tallies and
// identical last sample, to the bit, across settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>


#include "common/study.h"
#include "run/run.h"
#include "state/number_text.h"
#include "state/validation.h"

using namespace rhox;

namespace {

struct Setting {
    int vars;
    Scope scope;
    const char* n;
    const char* sims;
    const char* rho;
    const char* alpha;
    Tail tail;
    const char* seed;
};

// Means and SDs other than 0 and 1 for two of the variables.
std::unique_ptr<SimulationState> Prepared(const Setting& c) {
    auto s = rhox::test::Validated({.vars = c.vars, .scope = c.scope, .n = c.n, .alpha = c.alpha, .sims = c.sims,
                                    .rho = c.rho, .seed = c.seed, .tail = c.tail},
                                   [](FieldTexts& t) {
                                       t.mean[1] = "50";
                                       t.sd[2] = "15";
                                   });
    EXPECT_TRUE(s);
    return s;
}

// Every count of every procedure.
void ExpectSameProcedures(const ProcedureTallies& a, const ProcedureTallies& b) {
    EXPECT_EQ(a.sims, b.sims);
    EXPECT_EQ(a.null_mask, b.null_mask);
    for (int i = 0; i < kNumProcedures; ++i) {
        SCOPED_TRACE(ProcedureKey(static_cast<Procedure>(i)));
        const ProcedureCounts &x = a.counts[i], &y = b.counts[i];
        for (int pos = 0; pos < kNumPairs; ++pos) EXPECT_EQ(x.rejects[pos], y.rejects[pos]) << pos;
        EXPECT_EQ(x.fw_any, y.fw_any);
        EXPECT_EQ(x.fw_one, y.fw_one);
        EXPECT_EQ(x.fw_all, y.fw_all);
        EXPECT_EQ(x.false_any, y.false_any);
        EXPECT_EQ(x.all_effects, y.all_effects);
        EXPECT_EQ(x.true_rejects, y.true_rejects);
        EXPECT_EQ(x.true_rejects_sq, y.true_rejects_sq);
        for (int r = 0; r <= kNumPairs; ++r)
            for (int v = 0; v <= kNumPairs; ++v) EXPECT_EQ(x.fdp[r][v], y.fdp[r][v]) << r << " " << v;
    }
}

// The unadjusted and Bonferroni entries are the run's own tallies.
void ExpectProceduresMatchRun(const ProcedureTallies& t, const SimulationState& s, const std::vector<int>& pairs) {
    const ProcedureCounts& none = t.of(Procedure::None);
    const ProcedureCounts& bonf = t.of(Procedure::Bonferroni);
    EXPECT_EQ(t.sims, s.sims_done);
    for (size_t pos = 0; pos < pairs.size(); ++pos) {
        EXPECT_EQ(none.rejects[pos], s.rejects[pairs[pos]]);
        EXPECT_EQ(bonf.rejects[pos], s.bonf_rejects[pairs[pos]]);
    }
    EXPECT_EQ(none.fw_any, s.fw_any);
    EXPECT_EQ(none.fw_one, s.fw_one);
    EXPECT_EQ(none.fw_all, s.fw_all);
    EXPECT_EQ(bonf.fw_any, s.bonf_fw_any);
    EXPECT_EQ(bonf.fw_one, s.bonf_fw_one);
    EXPECT_EQ(bonf.fw_all, s.bonf_fw_all);
}

class Equivalence : public ::testing::TestWithParam<Setting> {};

// Counting the procedures changes nothing else; the fast decisions from |r|
// equal the literal ones from the sorted p values, sample by sample summed.
TEST_P(Equivalence, ProceduresMatchTheLiteralEvaluation) {
    const auto c = GetParam();
    auto plain = Prepared(c);
    auto fast = Prepared(c);
    auto ref = Prepared(c);
    const auto pairs = TestedPairs(c.scope, c.vars);
    ProcedureTallies fast_t, ref_t;
    RunSimulations(*plain, pairs);
    RunSimulations(*fast, pairs, {}, nullptr, &fast_t);
    RunSimulationsReference(*ref, pairs, {}, nullptr, &ref_t);
    ExpectSameProcedures(fast_t, ref_t);
    ExpectProceduresMatchRun(fast_t, *fast, pairs);
    for (int k = 0; k < kNumPairs; ++k) {
        EXPECT_EQ(fast->rejects[k], plain->rejects[k]);
        EXPECT_EQ(fast->sample_r[k], plain->sample_r[k]);
    }
    EXPECT_EQ(fast->bonf_fw_any, plain->bonf_fw_any);
    EXPECT_EQ(fast->sample_rng_state, plain->sample_rng_state);
}

// With RHOX_RESULTS_DUMP set to a file name, each setting's results are
// appended to it as one line: tallies, the last sample's r and p to the bit
// and as the window shows them, and where the generator stands. Builds for
// other processors or with the other arithmetic layer must write the same
// lines (the CI compares them).
void DumpResults(const std::string& name, const SimulationState& s) {
    const char* path = std::getenv("RHOX_RESULTS_DUMP");
    if (!path || !*path) return;
    std::string line = name;
    line += " sims ";
    line += std::to_string(s.sims_done);
    char buf[64];
    for (int k = 0; k < kNumPairs; ++k) {
        std::snprintf(buf, sizeof buf, " %d/%d", s.rejects[k], s.bonf_rejects[k]);
        line += buf;
    }
    std::snprintf(buf, sizeof buf, " fw %d %d %d %d %d %d", s.fw_any, s.fw_one, s.fw_all, s.bonf_fw_any,
                  s.bonf_fw_one, s.bonf_fw_all);
    line += buf;
    for (int k = 0; k < kNumPairs; ++k) {
        std::snprintf(buf, sizeof buf, " r%a p%a", s.sample_r[k], s.sample_p[k]);
        line += buf;
        line += ' ';
        line += FixedText(s.sample_r[k], 2);
        line += ' ';
        line += FixedText(s.sample_p[k], 3);
    }
    std::snprintf(buf, sizeof buf, " prop%a state %d spare %a", s.reject_prop[0], s.sample_rng_state, s.normal_spare);
    line += buf;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

TEST_P(Equivalence, FastRunMatchesTheLiteralEvaluation) {
    const auto c = GetParam();
    auto fast = Prepared(c);
    auto ref = Prepared(c);
    const auto pairs = TestedPairs(c.scope, c.vars);
    RunSimulations(*fast, pairs);
    RunSimulationsReference(*ref, pairs);
    EXPECT_EQ(fast->sims_done, ref->sims_done);
    for (int k = 0; k < kNumPairs; ++k) {
        EXPECT_EQ(fast->rejects[k], ref->rejects[k]) << k;
        EXPECT_EQ(fast->bonf_rejects[k], ref->bonf_rejects[k]) << k;
        EXPECT_EQ(fast->reject_prop[k], ref->reject_prop[k]) << k;
        EXPECT_EQ(fast->sample_r[k], ref->sample_r[k]) << k;
        EXPECT_EQ(fast->sample_p[k], ref->sample_p[k]) << k;
    }
    EXPECT_EQ(fast->test_p, ref->test_p);
    EXPECT_EQ(fast->fw_any, ref->fw_any);
    EXPECT_EQ(fast->fw_one, ref->fw_one);
    EXPECT_EQ(fast->fw_all, ref->fw_all);
    EXPECT_EQ(fast->bonf_fw_any, ref->bonf_fw_any);
    EXPECT_EQ(fast->bonf_fw_one, ref->bonf_fw_one);
    EXPECT_EQ(fast->bonf_fw_all, ref->bonf_fw_all);
    // The generator carries on from the same place.
    EXPECT_EQ(fast->sample_rng_state, ref->sample_rng_state);
    EXPECT_EQ(fast->normal_cached, ref->normal_cached);
    EXPECT_EQ(fast->normal_spare, ref->normal_spare);
    DumpResults(::testing::UnitTest::GetInstance()->current_test_info()->name(), *fast);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Equivalence,
    ::testing::Values(Setting{2, Scope::All, "3", "3000", "0.00", "0.05", Tail::TwoSided, "1"},
                      Setting{2, Scope::One, "28", "3000", "0.5", "0.05", Tail::Greater, "77"},
                      Setting{7, Scope::All, "28", "1500", "0.2", "0.05", Tail::TwoSided, "12345"},
                      Setting{3, Scope::All, "4", "3000", "0.5", "0.10", Tail::Greater, "9"},
                      Setting{7, Scope::Twenty, "28", "1000", "0.5", "0.01", Tail::TwoSided, "-42"},
                      Setting{7, Scope::All, "2000", "12", "0.5", "0.05", Tail::TwoSided, "3"},
                      Setting{2, Scope::All, "2000", "40", "0.2", "0.0001", Tail::Greater, "5"},
                      Setting{3, Scope::One, "10", "4000", "0.00", "0.9999", Tail::Greater, "6"},
                      Setting{4, Scope::All, "8", "2000", "0.5", "0.5", Tail::TwoSided, "2026"},
                      // Every scope with 7 variables at their smallest n (8), one- and
                      // two-tailed; 2 variables at n = 3 one-tailed.
                      Setting{7, Scope::None, "8", "3000", "0.2", "0.05", Tail::TwoSided, "11"},
                      Setting{7, Scope::One, "8", "3000", "0.5", "0.05", Tail::Greater, "12"},
                      Setting{7, Scope::Twenty, "8", "2000", "0.2", "0.10", Tail::Greater, "13"},
                      Setting{7, Scope::All, "8", "2000", "0.00", "0.05", Tail::Greater, "14"},
                      Setting{2, Scope::One, "3", "4000", "0.5", "0.05", Tail::Greater, "10"},
                      // The largest n, every scope, one-tailed too.
                      Setting{7, Scope::One, "2000", "9", "0.2", "0.05", Tail::Greater, "15"},
                      Setting{7, Scope::Twenty, "2000", "9", "0.5", "0.01", Tail::Greater, "16"},
                      Setting{7, Scope::None, "2000", "9", "0.5", "0.05", Tail::TwoSided, "17"},
                      Setting{2, Scope::One, "2000", "30", "0.5", "0.05", Tail::TwoSided, "18"},
                      // An odd number of deviates per sample (the cached partner is
                      // dropped), strong and negative correlations.
                      Setting{5, Scope::All, "29", "2000", "0.9", "0.05", Tail::TwoSided, "19"},
                      Setting{3, Scope::All, "31", "2000", "-0.45", "0.05", Tail::Greater, "20"},
                      Setting{4, Scope::All, "12", "2000", "-0.3", "0.05", Tail::TwoSided, "21"},
                      // A single simulation, and runs just around a chunk's size.
                      Setting{7, Scope::All, "28", "1", "0.2", "0.05", Tail::TwoSided, "22"},
                      Setting{7, Scope::All, "2000", "1", "0.5", "0.05", Tail::Greater, "23"},
                      Setting{7, Scope::All, "28", "167", "0.2", "0.05", Tail::TwoSided, "24"},
                      Setting{7, Scope::All, "28", "168", "0.2", "0.05", Tail::TwoSided, "25"},
                      Setting{2, Scope::All, "2000", "17", "0.2", "0.05", Tail::TwoSided, "26"},
                      // More seeds on the two benchmark shapes.
                      Setting{7, Scope::All, "28", "3000", "0.2", "0.05", Tail::TwoSided, "1"},
                      Setting{7, Scope::All, "28", "3000", "0.2", "0.05", Tail::TwoSided, "987654"},
                      Setting{7, Scope::All, "2000", "10", "0.5", "0.05", Tail::TwoSided, "1"},
                      Setting{7, Scope::All, "2000", "10", "0.5", "0.05", Tail::TwoSided, "4242"},
                      // Directional tests both ways, with and against the sign of rho,
                      // and one-tailed levels of 0.5 and more, where r against the
                      // alternative is rejected too (the decision is read from r's sign).
                      Setting{7, Scope::All, "28", "2000", "0.2", "0.05", Tail::Less, "31"},
                      Setting{7, Scope::All, "28", "2000", "-0.15", "0.05", Tail::Less, "32"},
                      Setting{4, Scope::All, "12", "3000", "-0.3", "0.05", Tail::Greater, "33"},
                      Setting{2, Scope::All, "3", "4000", "0.5", "0.05", Tail::Less, "34"},
                      Setting{7, Scope::One, "8", "3000", "0.00", "0.5", Tail::Greater, "35"},
                      Setting{7, Scope::One, "8", "3000", "0.00", "0.5", Tail::Less, "36"},
                      Setting{3, Scope::All, "10", "3000", "0.00", "0.6", Tail::Greater, "37"},
                      Setting{3, Scope::All, "10", "3000", "0.2", "0.6", Tail::Less, "38"},
                      Setting{3, Scope::All, "29", "2000", "-0.45", "0.75", Tail::Greater, "39"},
                      Setting{2, Scope::All, "3", "4000", "0.00", "0.9999", Tail::Greater, "40"},
                      Setting{2, Scope::All, "3", "4000", "0.5", "0.9999", Tail::Less, "41"},
                      Setting{7, Scope::Twenty, "2000", "9", "0.2", "0.6", Tail::Less, "42"},
                      Setting{7, Scope::All, "2000", "10", "-0.15", "0.0001", Tail::Less, "43"}));

}  // namespace

namespace {

// A run stopped at `stop_at` agrees with the literal loop stopped there: the
// running counts seen before each simulation, the tallies, the sample on
// show and where the generator stands.
void ExpectSameStoppedRun(const Setting& c, int stop_at) {
    SCOPED_TRACE(testing::Message() << "stop at " << stop_at);
    auto fast = Prepared(c);
    auto ref = Prepared(c);
    const auto pairs = TestedPairs(c.scope, c.vars);
    std::vector<int> seen_fast, seen_ref;
    ProcedureTallies fast_t, ref_t;
    RunSimulations(
        *fast, pairs,
        [&](int sim) {
            seen_fast.push_back(fast->fw_any * 1000 + fast->rejects[1]);
            if (sim == stop_at) fast->stop_requested = true;
        },
        nullptr, &fast_t);
    RunSimulationsReference(
        *ref, pairs,
        [&](int sim) {
            seen_ref.push_back(ref->fw_any * 1000 + ref->rejects[1]);
            if (sim == stop_at) ref->stop_requested = true;
        },
        nullptr, &ref_t);
    EXPECT_EQ(fast_t.sims, stop_at);
    ExpectSameProcedures(fast_t, ref_t);
    EXPECT_EQ(fast->sims_done, stop_at);
    EXPECT_EQ(ref->sims_done, stop_at);
    EXPECT_EQ(seen_fast, seen_ref);
    for (int k = 0; k < kNumPairs; ++k) {
        EXPECT_EQ(fast->rejects[k], ref->rejects[k]);
        EXPECT_EQ(fast->bonf_rejects[k], ref->bonf_rejects[k]);
        EXPECT_EQ(fast->sample_r[k], ref->sample_r[k]);
        EXPECT_EQ(fast->sample_p[k], ref->sample_p[k]);
    }
    EXPECT_EQ(fast->fw_any, ref->fw_any);
    EXPECT_EQ(fast->fw_all, ref->fw_all);
    EXPECT_EQ(fast->bonf_fw_one, ref->bonf_fw_one);
    EXPECT_EQ(fast->bonf_fw_all, ref->bonf_fw_all);
    EXPECT_EQ(fast->sample_rng_state, ref->sample_rng_state);
    EXPECT_EQ(fast->uniform_aux_state, ref->uniform_aux_state);
    EXPECT_EQ(fast->uniform_last, ref->uniform_last);
    for (int j = 0; j < kShuffleTableSize; ++j) EXPECT_EQ(fast->uniform_table[j], ref->uniform_table[j]);
    EXPECT_EQ(fast->normal_cached, ref->normal_cached);
    EXPECT_EQ(fast->normal_spare, ref->normal_spare);
}

// Null and non-null pairs mixed, so that false discoveries and power both
// occur; small n puts many |r| near the levels.
TEST(Equivalence, ProceduresWithMixedCorrelations) {
    struct Mixed {
        int vars;
        Scope scope;
        const char* n;
        const char* alpha;
        Tail tail;
        const char* seed;
        bool negative = false;  // the correlations among variables 1 to 3 below 0
    };
    const Mixed cases[] = {
        {7, Scope::All, "28", "0.05", Tail::TwoSided, "3"},  {7, Scope::All, "10", "0.2", Tail::Greater, "4"},
        {5, Scope::One, "20", "0.05", Tail::TwoSided, "5"},  {7, Scope::Twenty, "40", "0.1", Tail::TwoSided, "6"},
        {3, Scope::All, "8", "0.5", Tail::TwoSided, "7"},    {7, Scope::All, "28", "0.05", Tail::Less, "8", true},
        {7, Scope::All, "10", "0.6", Tail::Greater, "9"},    {4, Scope::All, "12", "0.6", Tail::Less, "10"},
        {5, Scope::All, "16", "0.1", Tail::Less, "11", true},
    };
    for (const Mixed& m : cases) {
        SCOPED_TRACE(m.seed);
        auto edit = [&m](FieldTexts& t) {
            // Variables 1 to 3 correlated, the rest independent of them and
            // of each other.
            t.corr[0] = m.negative ? "-0.4" : "0.4";
            t.corr[1] = m.negative ? "-0.3" : "0.3";
            t.corr[2] = m.negative ? "-0.35" : "0.35";
        };
        const rhox::test::Study study{.vars = m.vars, .scope = m.scope, .n = m.n, .alpha = m.alpha, .sims = "3000",
                                      .rho = "0.0", .seed = m.seed, .tail = m.tail};
        auto fast = rhox::test::Validated(study, edit);
        auto ref = rhox::test::Validated(study, edit);
        ASSERT_TRUE(fast && ref);
        const auto pairs = TestedPairs(m.scope, m.vars);
        ProcedureTallies fast_t, ref_t;
        RunSimulations(*fast, pairs, {}, nullptr, &fast_t);
        RunSimulationsReference(*ref, pairs, {}, nullptr, &ref_t);
        ExpectSameProcedures(fast_t, ref_t);
        ExpectProceduresMatchRun(fast_t, *fast, pairs);
        EXPECT_GT(fast_t.num_null, 0);
        EXPECT_GT(fast_t.numNonNull(), 0);
        // Between the most and the least that reject, the procedures differ.
        EXPECT_GT(fast_t.of(Procedure::BenjaminiHochberg).true_rejects, fast_t.of(Procedure::Bonferroni).true_rejects);
    }
}

// Stops at and around chunk boundaries, of large and of small samples.
TEST(Equivalence, StoppedRunsAgree) {
    for (int stop_at : {1, 3, 4, 5, 9})
        ExpectSameStoppedRun({7, Scope::All, "2000", "12", "0.5", "0.05", Tail::Greater, "31"}, stop_at);
    for (int stop_at : {1, 2, 255, 256, 257, 1000, 2999})
        ExpectSameStoppedRun({7, Scope::All, "28", "3000", "0.2", "0.05", Tail::TwoSided, "8"}, stop_at);
    for (int stop_at : {1, 700})  // an odd number of deviates per sample
        ExpectSameStoppedRun({5, Scope::All, "29", "2000", "0.5", "0.05", Tail::TwoSided, "19"}, stop_at);
    for (int stop_at : {1, 257})
        ExpectSameStoppedRun({7, Scope::All, "28", "3000", "0.2", "0.6", Tail::Less, "44"}, stop_at);
}

}  // namespace

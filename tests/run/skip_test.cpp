/*
 * Checks that SkipSimulations moves the generator exactly as running the same simulations would.
 * The main test compares three fresh states from one seed: a whole run of K + M, a head run of K,
 * and a tail that skips K and then runs M. Head and tail counts must add up to the whole's, while
 * the last sample, the r values and the final generator state must match bit for bit. The head and
 * tail runs are confined to the calling thread and the whole run is not, so the comparison also
 * spans the two ways of running.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/study.h"
#include "run/procedure_tallies.h"
#include "run/r_record.h"
#include "run/run.h"
#include "state/pair_index.h"

using namespace rhox;

namespace {

// One layout to split: skip simulations are passed over and run simulations follow. A null corr12
// leaves every pair at rho.
struct SkipCase {
    const char* name;
    int vars;
    Scope scope;
    const char* n;
    const char* rho;
    Tail tail;
    const char* corr12;  // pair 1-2's correlation, when it differs from rho
    int skip, run;
};

// Lets the test framework print a case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const SkipCase& c) { return os << c.name; }

class Skip : public ::testing::TestWithParam<SkipCase> {
protected:
    // Each call builds an identical state from the same seed, which is what makes the runs
    // comparable. The ten simulations given here only serve validation; the test sets num_sims
    // before each run.
    std::unique_ptr<SimulationState> Start() const {
        const SkipCase& c = GetParam();
        auto s = rhox::test::Validated(
            {.vars = c.vars, .scope = c.scope, .n = c.n, .sims = "10", .rho = c.rho, .seed = "-2026", .tail = c.tail},
            [&](FieldTexts& t) {
                if (c.corr12) t.corr[PairIndex(1, 2)] = c.corr12;
            });
        EXPECT_TRUE(s);
        return s;
    }
};

// The generator's whole state, as the next draw sees it.
void ExpectSameGenerator(const SimulationState& a, const SimulationState& b) {
    EXPECT_EQ(a.sample_rng_state, b.sample_rng_state);
    EXPECT_EQ(a.uniform_aux_state, b.uniform_aux_state);
    EXPECT_EQ(a.uniform_last, b.uniform_last);
    EXPECT_EQ(0, std::memcmp(a.uniform_table, b.uniform_table, sizeof a.uniform_table));
    EXPECT_EQ(a.normal_cached, b.normal_cached);
    // Comparing bytes tells 0.0 from -0.0, which == would not.
    EXPECT_EQ(0, std::memcmp(&a.normal_spare, &b.normal_spare, sizeof a.normal_spare));
}

// Skipping K simulations and running M gives exactly the last M of a run
// of K + M: tallies (those of the first K added), procedures, r values,
// the last sample and the generator's state after it.
TEST_P(Skip, ThenRunIsTheTailOfOneRun) {
    const SkipCase& c = GetParam();
    // Checks once that the case validates, before the states below are dereferenced.
    ASSERT_TRUE(Start());
    const auto pairs = TestedPairs(c.scope, c.vars);

    auto whole = Start();
    whole->num_sims = c.skip + c.run;
    RRecord whole_r;
    ProcedureTallies whole_proc;
    RunSimulations(*whole, pairs, {}, &whole_r, &whole_proc);
    ASSERT_EQ(whole->sims_done, c.skip + c.run);

    auto head = Start();
    head->num_sims = c.skip;
    ProcedureTallies head_proc;
    // The head keeps no r values: it serves for its counts and for where it leaves the generator.
    RunSimulations(*head, pairs, {}, nullptr, &head_proc, RunThreads::CallingOnly);

    auto tail = Start();
    SkipSimulations(*tail, c.skip);
    // The skip leaves the generator where the head run left it.
    ExpectSameGenerator(*tail, *head);
    // The skip takes its length as an argument, so num_sims covers only the simulations still to
    // run.
    tail->num_sims = c.run;
    RRecord tail_r;
    ProcedureTallies tail_proc;
    RunSimulations(*tail, pairs, {}, &tail_r, &tail_proc, RunThreads::CallingOnly);
    ASSERT_EQ(tail->sims_done, c.run);

    for (int k = 0; k < kNumPairs; ++k) {
        EXPECT_EQ(head->rejects[k] + tail->rejects[k], whole->rejects[k]) << kPairs[k].label;
        EXPECT_EQ(head->bonf_rejects[k] + tail->bonf_rejects[k], whole->bonf_rejects[k]) << kPairs[k].label;
        // The last sample is not additive: the tail run ends on the same simulation as the whole
        // run, so its values must equal the whole's.
        EXPECT_EQ(0, std::memcmp(&tail->sample_r[k], &whole->sample_r[k], sizeof(double))) << kPairs[k].label;
        EXPECT_EQ(0, std::memcmp(&tail->sample_p[k], &whole->sample_p[k], sizeof(double))) << kPairs[k].label;
    }
    EXPECT_EQ(head->fw_any + tail->fw_any, whole->fw_any);
    EXPECT_EQ(head->fw_one + tail->fw_one, whole->fw_one);
    EXPECT_EQ(head->fw_all + tail->fw_all, whole->fw_all);
    EXPECT_EQ(head->bonf_fw_any + tail->bonf_fw_any, whole->bonf_fw_any);
    EXPECT_EQ(head->effect_any + tail->effect_any, whole->effect_any);
    EXPECT_EQ(head->effect_all + tail->effect_all, whole->effect_all);
    for (int p = 0; p < kNumProcedures; ++p) {
        const ProcedureCounts &h = head_proc.counts[p], &t = tail_proc.counts[p], &w = whole_proc.counts[p];
        // Procedure counts are stored by position in the list of tested pairs, unlike rejects
        // above, which goes by pair index.
        for (size_t pos = 0; pos < pairs.size(); ++pos) EXPECT_EQ(h.rejects[pos] + t.rejects[pos], w.rejects[pos]);
        EXPECT_EQ(h.fw_any + t.fw_any, w.fw_any);
        EXPECT_EQ(h.false_any + t.false_any, w.false_any);
        EXPECT_EQ(h.true_rejects + t.true_rejects, w.true_rejects);
    }
    for (size_t pos = 0; pos < pairs.size(); ++pos) {
        const auto& all = whole_r.values(static_cast<int>(pos));
        const auto& last = tail_r.values(static_cast<int>(pos));
        ASSERT_EQ(last.size(), static_cast<size_t>(c.run));
        // The whole run's r values start with the skipped simulations. For two_vars it holds 557
        // per pair, and the tail's 257 must equal those from offset 300 on.
        EXPECT_EQ(0, std::memcmp(last.data(), all.data() + c.skip, last.size() * sizeof(double))) << pos;
    }
    ExpectSameGenerator(*tail, *whole);
}

// In odd_deviates a sample takes 27 * 7 = 189 deviates, and the 97 skipped samples take 18333.
// Both are odd, so a spare normal can be pending where skip and run meet. The names become parts
// of test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Skip,
    ::testing::Values(
        SkipCase{"two_vars", 2, Scope::All, "28", "0.20", Tail::TwoSided, nullptr, 300, 257},
        SkipCase{"all_pairs_of_seven", 7, Scope::All, "28", "0.20", Tail::TwoSided, nullptr, 211, 300},
        SkipCase{"odd_deviates", 7, Scope::One, "27", "0.00", Tail::TwoSided, nullptr, 97, 130},
        SkipCase{"twenty", 7, Scope::Twenty, "15", "0.50", Tail::TwoSided, nullptr, 64, 101},
        SkipCase{"one_tailed", 4, Scope::All, "9", "0.30", Tail::Greater, nullptr, 500, 77},
        SkipCase{"extreme", 3, Scope::All, "5", "0.00", Tail::Less, "-0.999", 1000, 333}),
    [](const ::testing::TestParamInfo<SkipCase>& i) { return std::string(i.param.name); });

// Skipping nothing changes nothing.
TEST(SkipSimulations, ZeroLeavesTheStateAlone) {
    auto s = rhox::test::Validated({.vars = 5, .scope = Scope::All, .sims = "20"});
    ASSERT_TRUE(s);
    // Running first puts the generator in mid-stream and fills the tallies, so a skip of 0 that
    // reset or advanced anything would show.
    RunSimulations(*s, TestedPairs(Scope::All, 5));
    const auto before = std::make_unique<SimulationState>(*s);
    SkipSimulations(*s, 0);
    ExpectSameGenerator(*s, *before);
    EXPECT_EQ(s->fw_any, before->fw_any);
    EXPECT_EQ(0, std::memcmp(s->sample_r, before->sample_r, sizeof s->sample_r));
}

}  // namespace

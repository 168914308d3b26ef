// A run on a thread of its own leaves exactly what the same run on the
// calling thread leaves, stops promptly when asked, and shows counts that
// only grow on the way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "common/study.h"
#include "run/background_run.h"
#include "run/r_record.h"

using namespace rhox;

namespace {

// Everything a run leaves in the state, byte for byte: tallies,
// proportions, the last sample and the generator.
void ExpectSameState(const SimulationState& a, const SimulationState& b) {
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
    EXPECT_EQ(a.sims_done, b.sims_done);
    EXPECT_EQ(a.fw_any, b.fw_any);
    EXPECT_EQ(a.sample_rng_state, b.sample_rng_state);
}

TEST(BackgroundRun, LeavesWhatTheRunOnTheCallingThreadLeaves) {
    const rhox::test::Study studies[] = {
        {.vars = 7, .scope = Scope::All, .sims = "3000", .rho = "0.2", .seed = "11"},
        {.vars = 3, .scope = Scope::One, .n = "17", .sims = "1", .rho = "0.5", .seed = "-4"},
        {.vars = 4, .scope = Scope::All, .n = "40", .sims = "2500", .rho = "0", .seed = "2026", .tail = Tail::Less},
    };
    for (const auto& study : studies) {
        const auto start = rhox::test::Validated(study);
        ASSERT_TRUE(start);
        const std::vector<int> pairs = TestedPairs(study.scope, study.vars);

        auto here = std::make_unique<SimulationState>(*start);
        RRecord here_record;
        ProcedureTallies here_procedures;
        RunSimulations(*here, pairs, {}, &here_record, &here_procedures);

        BackgroundRun run;
        RRecord record;
        ProcedureTallies procedures;
        run.start(*start, pairs, &record, &procedures);
        EXPECT_TRUE(run.active());
        auto there = std::make_unique<SimulationState>(run.take());
        EXPECT_TRUE(run.finished());
        EXPECT_FALSE(run.active());
        ExpectSameState(*here, *there);
        EXPECT_EQ(0, std::memcmp(&here_procedures, &procedures, sizeof procedures));
        for (size_t pos = 0; pos < pairs.size(); ++pos)
            EXPECT_EQ(here_record.histogram(static_cast<int>(pos), 40).counts,
                      record.histogram(static_cast<int>(pos), 40).counts);
        // The last counts published are the run's.
        const BackgroundRun::Progress p = run.progress();
        EXPECT_EQ(p.done, there->sims_done);
        EXPECT_EQ(p.asked, there->num_sims);
        EXPECT_EQ(0, std::memcmp(p.rejects, there->rejects, sizeof p.rejects));
        EXPECT_EQ(p.bonf_fw_any, there->bonf_fw_any);
    }
}

// Stopped, the run leaves what a run of the simulations it completed
// leaves; the counts on the way never fall.
TEST(BackgroundRun, StopsAndLeavesARunOfWhatItCompleted) {
    const rhox::test::Study study{.vars = 7, .scope = Scope::All, .n = "2000", .sims = "1000000", .rho = "0.1",
                                  .seed = "5"};
    const auto start = rhox::test::Validated(study);
    ASSERT_TRUE(start);
    const std::vector<int> pairs = TestedPairs(study.scope, study.vars);
    BackgroundRun run;
    run.start(*start, pairs);
    int last_done = 0;
    int last_any = 0;
    for (int i = 0; i < 40; ++i) {
        const BackgroundRun::Progress p = run.progress();
        EXPECT_GE(p.done, last_done);
        EXPECT_GE(p.fw_any, last_any);
        EXPECT_LE(p.fw_any, p.done);
        last_done = p.done;
        last_any = p.fw_any;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.requestStop();
    auto stopped = std::make_unique<SimulationState>(run.take());
    const int k = stopped->sims_done;
    ASSERT_GE(k, 1);
    ASSERT_LT(k, 1000000);
    EXPECT_TRUE(stopped->stop_requested);

    auto whole = std::make_unique<SimulationState>(*start);
    whole->num_sims = k;
    RunSimulations(*whole, pairs);
    EXPECT_EQ(0, std::memcmp(whole->rejects, stopped->rejects, sizeof whole->rejects));
    EXPECT_EQ(whole->fw_any, stopped->fw_any);
    EXPECT_EQ(whole->bonf_fw_all, stopped->bonf_fw_all);
    EXPECT_EQ(whole->sample_rng_state, stopped->sample_rng_state);
    EXPECT_EQ(0, std::memcmp(whole->uniform_table, stopped->uniform_table, sizeof whole->uniform_table));
    EXPECT_EQ(0, std::memcmp(whole->sample_r, stopped->sample_r, sizeof whole->sample_r));
}

// Destroyed during a run (a window closed), it stops the run and waits for
// its thread instead of leaving it running.
TEST(BackgroundRun, EndsWithItsOwner) {
    const rhox::test::Study study{.vars = 7, .scope = Scope::All, .n = "2000", .sims = "1000000", .seed = "3"};
    const auto start = rhox::test::Validated(study);
    ASSERT_TRUE(start);
    auto run = std::make_unique<BackgroundRun>();
    run->start(*start, TestedPairs(study.scope, study.vars));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(run->finished());
    run.reset();  // returns once the thread has ended
}

// wait() ends with the run, whose observer may then go.
TEST(BackgroundRun, WaitEndsWithTheRun) {
    const rhox::test::Study study{.vars = 3, .scope = Scope::All, .sims = "2000", .seed = "9"};
    const auto start = rhox::test::Validated(study);
    ASSERT_TRUE(start);
    auto record = std::make_unique<RRecord>();
    BackgroundRun run;
    run.start(*start, TestedPairs(study.scope, study.vars), record.get());
    run.wait();
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(record->count(0), 2000);
    record.reset();
    EXPECT_EQ(run.take().sims_done, 2000);
}

}  // namespace

// A run in parts: the values handed between engines and the run in chunks
// they make up, against one run of every simulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/study.h"
#include "run/procedure_tallies.h"
#include "run/r_record.h"
#include "run/run.h"
#include "run/run_parts.h"
#include "state/pair_index.h"
#include "stats/sample.h"

using namespace rhox;

namespace {

template <typename T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every field of two states, bit for bit (padding aside).
void ExpectSameState(const SimulationState& a, const SimulationState& b) {
#define RHOX_SAME(f) EXPECT_TRUE(SameBytes(a.f, b.f)) << #f
    RHOX_SAME(num_vars);
    RHOX_SAME(sample_size);
    RHOX_SAME(num_sims);
    RHOX_SAME(alpha);
    RHOX_SAME(bonf_alpha);
    RHOX_SAME(num_tests);
    RHOX_SAME(two_tailed);
    RHOX_SAME(direction);
    RHOX_SAME(pop_mean);
    RHOX_SAME(pop_sd);
    RHOX_SAME(pop_corr);
    RHOX_SAME(pop_r);
    RHOX_SAME(seed);
    RHOX_SAME(run_seed);
    RHOX_SAME(prev_run_seed);
    RHOX_SAME(auto_seed);
    RHOX_SAME(single_runs);
    RHOX_SAME(sample_rng_state);
    RHOX_SAME(autoseed_rng_state);
    RHOX_SAME(run_ok);
    RHOX_SAME(input_error);
    RHOX_SAME(stop_requested);
    RHOX_SAME(rejects);
    RHOX_SAME(bonf_rejects);
    RHOX_SAME(fw_any);
    RHOX_SAME(fw_one);
    RHOX_SAME(fw_all);
    RHOX_SAME(bonf_fw_any);
    RHOX_SAME(bonf_fw_one);
    RHOX_SAME(bonf_fw_all);
    RHOX_SAME(sample_rejects);
    RHOX_SAME(sample_bonf_rejects);
    RHOX_SAME(num_effects);
    RHOX_SAME(effect_any);
    RHOX_SAME(effect_all);
    RHOX_SAME(bonf_effect_any);
    RHOX_SAME(bonf_effect_all);
    RHOX_SAME(sample_effect_rejects);
    RHOX_SAME(sample_bonf_effect_rejects);
    RHOX_SAME(sims_done);
    RHOX_SAME(reject_prop);
    RHOX_SAME(bonf_reject_prop);
    RHOX_SAME(sample_r);
    RHOX_SAME(sample_p);
    RHOX_SAME(test_p);
    RHOX_SAME(uniform_aux_state);
    RHOX_SAME(uniform_last);
    RHOX_SAME(uniform_table);
    RHOX_SAME(normal_cached);
    RHOX_SAME(normal_spare);
#undef RHOX_SAME
}

std::unique_ptr<SimulationState> Copy(const SimulationState& s) { return std::make_unique<SimulationState>(s); }

// --- Conversions ------------------------------------------------------------

struct StudyCase {
    const char* name;
    int vars;
    Scope scope;
    const char* n;
    const char* rho;
    Tail tail;
    const char* sims;  // the run before the conversions (the generator mid-stream)
};

std::ostream& operator<<(std::ostream& os, const StudyCase& c) { return os << c.name; }

class Conversions : public ::testing::TestWithParam<StudyCase> {
protected:
    // A state after a run of the case's study, its last sample and its
    // generator part of the way along the stream.
    std::unique_ptr<SimulationState> AfterRun() const {
        const StudyCase& c = GetParam();
        auto s = rhox::test::Validated(
            {.vars = c.vars, .scope = c.scope, .n = c.n, .sims = c.sims, .rho = c.rho, .seed = "-77", .tail = c.tail},
            [](FieldTexts& t) {
                // Means and spreads of their own, so that a mix-up shows.
                t.mean[1] = "2.5";
                t.sd[2] = "0.25";
            });
        EXPECT_TRUE(s);
        if (s) RunSimulations(*s, TestedPairs(c.scope, c.vars));
        return s;
    }
};

TEST_P(Conversions, StudyRoundTrips) {
    const auto from = AfterRun();
    ASSERT_TRUE(from);
    const Study study = StudyOf(*from);
    auto into = std::make_unique<SimulationState>();
    ResetToStartup(*into);
    SetStudy(*into, study);
    EXPECT_TRUE(SameBytes(StudyOf(*into), study));
    EXPECT_EQ(into->num_vars, from->num_vars);
    EXPECT_EQ(into->sample_size, from->sample_size);
    EXPECT_EQ(into->num_sims, from->num_sims);
    EXPECT_EQ(into->num_tests, from->num_tests);
    EXPECT_EQ(into->two_tailed, from->two_tailed);
    EXPECT_EQ(into->direction, from->direction);
    EXPECT_EQ(TailOf(*into), GetParam().tail);
    EXPECT_TRUE(SameBytes(into->alpha, from->alpha));
    EXPECT_TRUE(SameBytes(into->pop_mean, from->pop_mean));
    EXPECT_TRUE(SameBytes(into->pop_sd, from->pop_sd));
    EXPECT_TRUE(SameBytes(into->pop_corr, from->pop_corr));
    EXPECT_TRUE(SameBytes(into->pop_r, from->pop_r));
    // Nothing else is written.
    EXPECT_EQ(into->fw_any, 0);
    EXPECT_EQ(into->sample_rng_state, 0);
}

TEST_P(Conversions, GeneratorRoundTrips) {
    const auto from = AfterRun();
    ASSERT_TRUE(from);
    const GeneratorState g = GeneratorOf(*from);
    auto into = std::make_unique<SimulationState>();
    SetGenerator(*into, g);
    EXPECT_TRUE(SameBytes(GeneratorOf(*into), g));
    EXPECT_EQ(into->sample_rng_state, from->sample_rng_state);
    EXPECT_EQ(into->uniform_aux_state, from->uniform_aux_state);
    EXPECT_EQ(into->uniform_last, from->uniform_last);
    EXPECT_TRUE(SameBytes(into->uniform_table, from->uniform_table));
    EXPECT_EQ(into->normal_cached, from->normal_cached);
    EXPECT_TRUE(SameBytes(into->normal_spare, from->normal_spare));
    EXPECT_EQ(into->num_vars, 0);
}

TEST_P(Conversions, RunStartCarriesStudyAndGenerator) {
    const auto from = AfterRun();
    ASSERT_TRUE(from);
    const RunStart start = RunStartOf(*from);
    EXPECT_TRUE(SameBytes(start.study, StudyOf(*from)));
    EXPECT_TRUE(SameBytes(start.generator, GeneratorOf(*from)));
    auto into = std::make_unique<SimulationState>();
    SetRunStart(*into, start);
    EXPECT_TRUE(SameBytes(RunStartOf(*into), start));
}

TEST_P(Conversions, TalliesRoundTrip) {
    const auto from = AfterRun();
    ASSERT_TRUE(from);
    const RunTallies t = TalliesOf(*from);
    EXPECT_EQ(t.sims_done, from->sims_done);
    EXPECT_EQ(t.num_effects, from->num_effects);
    auto into = std::make_unique<SimulationState>();
    SetTallies(*into, t);
    EXPECT_EQ(TalliesOf(*into), t);
    // The proportions as the run leaves them.
    EXPECT_TRUE(SameBytes(into->reject_prop, from->reject_prop));
    EXPECT_TRUE(SameBytes(into->bonf_reject_prop, from->bonf_reject_prop));
}

TEST_P(Conversions, LastSampleRoundTrips) {
    const StudyCase& c = GetParam();
    const auto from = AfterRun();
    ASSERT_TRUE(from);
    const auto pairs = TestedPairs(c.scope, c.vars);
    const LastSample last = LastSampleOf(*from, pairs);
    for (size_t pos = pairs.size(); pos < kNumPairs; ++pos) EXPECT_EQ(last.r[pos], 0.0) << pos;
    auto into = std::make_unique<SimulationState>();
    for (double& r : into->sample_r) r = 9.0;
    SetLastSample(*into, pairs, last);
    EXPECT_TRUE(SameBytes(LastSampleOf(*into, pairs), last));
    for (int k = 0; k < kNumPairs; ++k) {
        const bool tested = std::find(pairs.begin(), pairs.end(), k) != pairs.end();
        if (tested) {
            EXPECT_TRUE(SameBytes(into->sample_r[k], from->sample_r[k])) << kPairs[k].label;
            EXPECT_TRUE(SameBytes(into->sample_p[k], from->sample_p[k])) << kPairs[k].label;
        } else {
            EXPECT_EQ(into->sample_r[k], 9.0) << kPairs[k].label;  // left alone
        }
    }
    EXPECT_TRUE(SameBytes(into->test_p, from->test_p));
    EXPECT_EQ(into->sample_rejects, from->sample_rejects);
    EXPECT_EQ(into->sample_bonf_rejects, from->sample_bonf_rejects);
    EXPECT_EQ(into->sample_effect_rejects, from->sample_effect_rejects);
    EXPECT_EQ(into->sample_bonf_effect_rejects, from->sample_bonf_effect_rejects);
}

INSTANTIATE_TEST_SUITE_P(
    Studies, Conversions,
    ::testing::Values(StudyCase{"two_vars", 2, Scope::All, "12", "0.30", Tail::TwoSided, "7"},
                      StudyCase{"seven_all", 7, Scope::All, "28", "0.20", Tail::TwoSided, "31"},
                      // (an odd number of deviates per sample: one stays cached)
                      StudyCase{"odd_cached", 3, Scope::One, "27", "0.00", Tail::Greater, "5"},
                      StudyCase{"twenty_less", 7, Scope::Twenty, "15", "0.50", Tail::Less, "3"}),
    [](const ::testing::TestParamInfo<StudyCase>& i) { return std::string(i.param.name); });

// --- Adding up ----------------------------------------------------------------

RunTallies Numbered(int from) {
    RunTallies t{};
    int v = from;
    for (int k = 0; k < kNumPairs; ++k) t.rejects[k] = v++, t.bonf_rejects[k] = v++;
    t.fw_any = v++, t.fw_one = v++, t.fw_all = v++;
    t.bonf_fw_any = v++, t.bonf_fw_one = v++, t.bonf_fw_all = v++;
    t.effect_any = v++, t.effect_all = v++, t.bonf_effect_any = v++, t.bonf_effect_all = v++;
    t.num_effects = v++;
    t.sims_done = v++;
    return t;
}

TEST(RunTallies, AddUpFieldByField) {
    const RunTallies a = Numbered(1), b = Numbered(1000);
    RunTallies sum = a;
    sum += b;
    for (int k = 0; k < kNumPairs; ++k) {
        EXPECT_EQ(sum.rejects[k], a.rejects[k] + b.rejects[k]) << k;
        EXPECT_EQ(sum.bonf_rejects[k], a.bonf_rejects[k] + b.bonf_rejects[k]) << k;
    }
    EXPECT_EQ(sum.fw_any, a.fw_any + b.fw_any);
    EXPECT_EQ(sum.fw_one, a.fw_one + b.fw_one);
    EXPECT_EQ(sum.fw_all, a.fw_all + b.fw_all);
    EXPECT_EQ(sum.bonf_fw_any, a.bonf_fw_any + b.bonf_fw_any);
    EXPECT_EQ(sum.bonf_fw_one, a.bonf_fw_one + b.bonf_fw_one);
    EXPECT_EQ(sum.bonf_fw_all, a.bonf_fw_all + b.bonf_fw_all);
    EXPECT_EQ(sum.effect_any, a.effect_any + b.effect_any);
    EXPECT_EQ(sum.effect_all, a.effect_all + b.effect_all);
    EXPECT_EQ(sum.bonf_effect_any, a.bonf_effect_any + b.bonf_effect_any);
    EXPECT_EQ(sum.bonf_effect_all, a.bonf_effect_all + b.bonf_effect_all);
    EXPECT_EQ(sum.sims_done, a.sims_done + b.sims_done);
    EXPECT_EQ(sum.num_effects, b.num_effects);  // the study's, not a count
    // Nothing added to nothing changes it.
    RunTallies zero{};
    zero += a;
    EXPECT_EQ(zero, a);
}

// --- A run in chunks ------------------------------------------------------------

// A chunk's size and who runs it: 'o' the owner on its own state, 'a' or 'b'
// one of two parts from the run's start.
struct Chunk {
    int count;
    char by;
};

struct ChunkCase {
    const char* name;
    int vars;
    Scope scope;
    const char* n;
    const char* rho;
    Tail tail;
    int asked;
    std::vector<Chunk> chunks;  // adding up to `asked`, or fewer for a stop
};

std::ostream& operator<<(std::ostream& os, const ChunkCase& c) { return os << c.name; }

// Keeps every sample's r, in order (a part's values on their way to the owner).
class Values : public RObserver {
public:
    void begin(const std::vector<int>&, int) override {}
    void add(int, double r) override { r_.push_back(r); }
    std::vector<double>& values() { return r_; }

private:
    std::vector<double> r_;
};

class Chunked : public ::testing::TestWithParam<ChunkCase> {
protected:
    std::unique_ptr<SimulationState> Start() const {
        const ChunkCase& c = GetParam();
        auto s = rhox::test::Validated({.vars = c.vars,
                                        .scope = c.scope,
                                        .n = c.n,
                                        .sims = std::to_string(c.asked).c_str(),
                                        .rho = c.rho,
                                        .seed = "-4242",
                                        .tail = c.tail},
                                       [](FieldTexts& t) {
                                           t.corr[PairIndex(1, 2)] = "0.45";
                                           t.mean[0] = "-1.5";
                                           t.sd[1] = "3";
                                       });
        EXPECT_TRUE(s);
        return s;
    }
};

// A part's state before a run's start reaches it: another study run on it.
void UsedBefore(RunPart& part) {
    auto other = rhox::test::Validated({.vars = 5, .scope = Scope::All, .n = "40", .sims = "50", .seed = "-9"});
    ASSERT_TRUE(other);
    ASSERT_TRUE(part.begin(StudyOf(*other), TestedPairs(Scope::All, 5)));
    ChunkHandOut hand_out;
    ASSERT_TRUE(hand_out.start(RunStartOf(*other), 3));
    ChunkStart chunk;
    ASSERT_TRUE(hand_out.next(20, chunk));
    ChunkResult ignored;
    ProcedureTallies procedures;
    ASSERT_TRUE(part.run(chunk, nullptr, &procedures, ignored));
}

// The chunks handed out in order and added up in order, whoever ran them
// and in whatever order the parts ran them, are to the bit the one run of
// their simulations (stopped after them when they fall short of the run):
// the whole state, the procedures, every r.
TEST_P(Chunked, AddsUpToOneRun) {
    const ChunkCase& c = GetParam();
    const auto pairs = TestedPairs(c.scope, c.vars);
    const auto start = Start();
    ASSERT_TRUE(start);
    int total = 0;
    for (const Chunk& ch : c.chunks) total += ch.count;
    ASSERT_LE(total, c.asked);

    // One run; a stop after the chunks' simulations when they are fewer.
    auto whole = Copy(*start);
    RRecord whole_r;
    auto whole_proc = std::make_unique<ProcedureTallies>();
    SimulationState* w = whole.get();
    const BeforeSimulation stop_at = [&](int sim) {
        if (sim == total) w->stop_requested = true;
    };
    RunSimulations(*whole, pairs, total < c.asked ? stop_at : BeforeSimulation{}, &whole_r, whole_proc.get());
    ASSERT_EQ(whole->sims_done, total);

    // The same in chunks. The parts know the run only by its study and
    // each chunk's start, handed out in order (the generator walked over
    // every other chunk by pass(), the rest by the next hand-out).
    auto owner = Copy(*start);
    const RunStart run_start = RunStartOf(*owner);
    ChunkHandOut hand_out;
    ASSERT_TRUE(hand_out.start(run_start));
    std::vector<ChunkStart> handed(c.chunks.size());
    for (size_t i = 0; i < c.chunks.size(); ++i) {
        ASSERT_TRUE(hand_out.next(c.chunks[i].count, handed[i]));
        EXPECT_EQ(handed[i].count, c.chunks[i].count);
        if (i % 2 == 0) hand_out.pass();
    }
    EXPECT_EQ(hand_out.handedOut(), total);
    RunPart part_a, part_b;
    UsedBefore(part_a);
    ASSERT_TRUE(part_a.begin(run_start.study, pairs));
    ASSERT_TRUE(part_b.begin(run_start.study, pairs));
    // The parts' chunks, run last first.
    struct Outcome {
        Values r;
        std::unique_ptr<ProcedureTallies> procedures = std::make_unique<ProcedureTallies>();
        ChunkResult result;
    };
    std::vector<Outcome> outcomes(c.chunks.size());
    for (size_t i = c.chunks.size(); i-- > 0;) {
        if (c.chunks[i].by == 'o') continue;
        RunPart& part = c.chunks[i].by == 'a' ? part_a : part_b;
        Outcome& o = outcomes[i];
        ASSERT_TRUE(part.run(handed[i], &o.r, o.procedures.get(), o.result));
        ASSERT_EQ(o.result.tallies.sims_done, c.chunks[i].count);
        ASSERT_EQ(o.r.values().size(), static_cast<size_t>(c.chunks[i].count) * pairs.size());
    }
    ChunkedRun run;
    run.start(*owner, pairs);
    EXPECT_TRUE(run.running());
    EXPECT_EQ(run.asked(), c.asked);
    int first = 0;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
        EXPECT_EQ(handed[i].first, first);
        if (c.chunks[i].by == 'o') {
            // (the generator the owner's own chunk starts from is the one handed out)
            EXPECT_TRUE(SameBytes(GeneratorOf(*owner), handed[i].generator));
            run.runChunk(*owner, c.chunks[i].count);
        } else {
            Outcome& o = outcomes[i];
            ASSERT_TRUE(run.addChunk(*owner, o.result, *o.procedures, o.r.values().data()));
            // The owner's state is as a run of the chunk on it would leave it.
            EXPECT_TRUE(SameBytes(ChunkResultOf(*owner, pairs), o.result));
        }
        first += c.chunks[i].count;
        EXPECT_EQ(run.done(), first);
        EXPECT_EQ(run.tallies().sims_done, first);
    }
    EXPECT_EQ(run.complete(), total == c.asked);
    run.finish(*owner);
    EXPECT_FALSE(run.running());

    ExpectSameState(*owner, *whole);
    EXPECT_EQ(owner->stop_requested, total < c.asked);
    EXPECT_EQ(run.tallies(), TalliesOf(*whole));
    EXPECT_TRUE(SameBytes(run.procedures(), *whole_proc));
    ASSERT_TRUE(run.record());
    for (size_t pos = 0; pos < pairs.size(); ++pos) {
        const auto& mine = run.record()->values(static_cast<int>(pos));
        const auto& all = whole_r.values(static_cast<int>(pos));
        ASSERT_EQ(mine.size(), all.size()) << pos;
        EXPECT_EQ(0, std::memcmp(mine.data(), all.data(), all.size() * sizeof(double))) << pos;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Chunked,
    ::testing::Values(
        ChunkCase{"owner_alone", 3, Scope::All, "20", "0.20", Tail::TwoSided, 300, {{100, 'o'}, {77, 'o'}, {123, 'o'}}},
        ChunkCase{"parts_alone", 7, Scope::All, "28", "0.20", Tail::TwoSided, 400,
                  {{16, 'a'}, {16, 'b'}, {150, 'a'}, {90, 'b'}, {100, 'a'}, {28, 'b'}}},
        // (a part fails: the owner goes on from what it has merged)
        ChunkCase{"owner_takes_over", 4, Scope::All, "9", "0.30", Tail::Greater, 250,
                  {{40, 'a'}, {60, 'b'}, {150, 'o'}}},
        ChunkCase{"owner_then_parts", 2, Scope::All, "12", "0.00", Tail::Less, 200,
                  {{1, 'o'}, {99, 'b'}, {100, 'a'}}},
        // (an odd number of deviates per sample: one stays cached at each chunk's end)
        ChunkCase{"odd_deviates", 7, Scope::One, "27", "0.00", Tail::TwoSided, 301,
                  {{1, 'a'}, {1, 'b'}, {200, 'b'}, {99, 'a'}}},
        ChunkCase{"twenty", 7, Scope::Twenty, "15", "0.50", Tail::TwoSided, 240,
                  {{60, 'b'}, {60, 'a'}, {60, 'o'}, {60, 'b'}}},
        ChunkCase{"stopped", 5, Scope::All, "30", "0.10", Tail::TwoSided, 500,
                  {{64, 'a'}, {64, 'b'}, {37, 'a'}}},
        ChunkCase{"stopped_after_one", 3, Scope::One, "10", "0.20", Tail::TwoSided, 100, {{1, 'b'}}}),
    [](const ::testing::TestParamInfo<ChunkCase>& i) { return std::string(i.param.name); });

// A run stopped before its first chunk: nothing done, the generator where
// it stood.
TEST(ChunkedRun, StoppedBeforeAnyChunk) {
    auto s = rhox::test::Validated({.vars = 3, .scope = Scope::All, .sims = "100"});
    ASSERT_TRUE(s);
    const auto before = Copy(*s);
    ChunkedRun run;
    run.start(*s, TestedPairs(Scope::All, 3));
    EXPECT_FALSE(run.complete());
    run.finish(*s);
    EXPECT_EQ(run.done(), 0);
    EXPECT_EQ(s->sims_done, 0);
    EXPECT_EQ(s->num_sims, 100);
    EXPECT_TRUE(s->stop_requested);
    EXPECT_EQ(TalliesOf(*s).fw_any, 0);
    EXPECT_TRUE(SameBytes(GeneratorOf(*s), GeneratorOf(*before)));
}

// A chunk the run cannot take leaves it as it was.
TEST(ChunkedRun, RefusesChunksThatDoNotFit) {
    auto s = rhox::test::Validated({.vars = 3, .scope = Scope::All, .sims = "100"});
    ASSERT_TRUE(s);
    const auto pairs = TestedPairs(Scope::All, 3);
    RunPart part;
    ASSERT_TRUE(part.begin(StudyOf(*s), pairs));
    ChunkStart chunk{GeneratorOf(*s), 0, 60};
    ChunkResult result;
    Values r;
    auto procedures = std::make_unique<ProcedureTallies>();
    ASSERT_TRUE(part.run(chunk, &r, procedures.get(), result));

    ChunkedRun run;
    EXPECT_FALSE(run.addChunk(*s, result, *procedures, r.values().data()));  // not started
    run.start(*s, pairs);
    ASSERT_TRUE(run.addChunk(*s, result, *procedures, r.values().data()));
    const auto before = Copy(*s);
    // 60 more would go beyond the 100 asked for; none is no chunk.
    EXPECT_FALSE(run.addChunk(*s, result, *procedures, r.values().data()));
    ChunkResult empty = result;
    empty.tallies.sims_done = 0;
    EXPECT_FALSE(run.addChunk(*s, empty, *procedures, r.values().data()));
    EXPECT_EQ(run.done(), 60);
    ExpectSameState(*s, *before);
    run.finish(*s);
    EXPECT_FALSE(run.addChunk(*s, result, *procedures, r.values().data()));  // finished
}

// A part runs any chunk within the run, in any order; a chunk out of the
// run's simulations, empty, or whose generator's cache flag is no flag
// is refused and runs nothing.
struct ChunkCheck {
    int first, count;
    int32_t normal_cached;
    bool runs;
};

TEST(RunPart, RunsChunksWithinTheRun) {
    auto s = rhox::test::Validated({.vars = 3, .scope = Scope::All, .sims = "100"});
    ASSERT_TRUE(s);
    RunPart part;
    ASSERT_TRUE(part.begin(StudyOf(*s), TestedPairs(Scope::All, 3)));
    const ChunkCheck checks[] = {
        {0, 0, 0, false},  {0, -5, 0, false}, {-1, 10, 0, false}, {0, 101, 0, false}, {90, 11, 0, false},
        {0, 10, 2, false}, {0, 10, -1, false}, {30, 70, 0, true},  {10, 20, 1, true},   {0, 100, 0, true},
        {99, 1, 0, true},
    };
    for (const ChunkCheck& c : checks) {
        ChunkStart chunk{GeneratorOf(*s), c.first, c.count};
        chunk.generator.normal_cached = c.normal_cached;
        ChunkResult result{};
        result.tallies.sims_done = -7;
        EXPECT_EQ(part.run(chunk, nullptr, nullptr, result), c.runs) << c.first << " " << c.count;
        EXPECT_EQ(result.tallies.sims_done, c.runs ? c.count : -7) << c.first << " " << c.count;
    }
}

// The hand-out gives consecutive chunks, the last one cut to the run, and
// then none; a start it cannot take hands out nothing.
TEST(ChunkHandOut, HandsOutTheRunOnceInOrder) {
    auto s = rhox::test::Validated({.vars = 4, .scope = Scope::All, .sims = "100"});
    ASSERT_TRUE(s);
    const RunStart start = RunStartOf(*s);
    ChunkHandOut hand_out;
    ChunkStart chunk{};
    EXPECT_FALSE(hand_out.next(10, chunk));  // not started
    ASSERT_TRUE(hand_out.start(start, 30));
    EXPECT_EQ(hand_out.asked(), 100);
    EXPECT_FALSE(hand_out.next(0, chunk));
    ASSERT_TRUE(hand_out.next(50, chunk));
    EXPECT_EQ(chunk.first, 30);
    EXPECT_EQ(chunk.count, 50);
    EXPECT_TRUE(SameBytes(chunk.generator, start.generator));
    ASSERT_TRUE(hand_out.next(50, chunk));
    EXPECT_EQ(chunk.first, 80);
    EXPECT_EQ(chunk.count, 20);
    // (the generator walked over the 50 simulations before it, as a run of them leaves it)
    auto walked = Copy(*s);
    walked->num_sims = 50;
    RunSimulations(*walked, TestedPairs(Scope::All, 4));
    EXPECT_TRUE(SameBytes(chunk.generator, GeneratorOf(*walked)));
    EXPECT_FALSE(hand_out.next(1, chunk));
    EXPECT_EQ(hand_out.handedOut(), 100);

    const struct {
        const char* name;
        void (*spoil)(RunStart&);
        int first;
    } bad[] = {
        {"first_negative", [](RunStart&) {}, -1},
        {"first_beyond", [](RunStart&) {}, 101},
        {"no_sims", [](RunStart& r) { r.study.num_sims = 0; }, 0},
        {"sample_too_small", [](RunStart& r) { r.study.sample_size = 4; }, 0},
        {"normal_cache_flag", [](RunStart& r) { r.generator.normal_cached = 2; }, 0},
    };
    for (const auto& b : bad) {
        RunStart spoilt = start;
        b.spoil(spoilt);
        ASSERT_TRUE(hand_out.start(start));
        EXPECT_FALSE(hand_out.start(spoilt, b.first)) << b.name;
        EXPECT_FALSE(hand_out.next(10, chunk)) << b.name;
    }
    ASSERT_TRUE(hand_out.start(start, 100));  // at the end: nothing left
    EXPECT_FALSE(hand_out.next(1, chunk));
}

// Starts that describe no validated run are refused, and then no chunk runs.
struct BadStart {
    const char* name;
    void (*spoil)(RunStart&, std::vector<int>&);
};

std::ostream& operator<<(std::ostream& os, const BadStart& c) { return os << c.name; }

class RunPartStart : public ::testing::TestWithParam<BadStart> {};

TEST_P(RunPartStart, IsRefused) {
    auto s = rhox::test::Validated({.vars = 4, .scope = Scope::All, .sims = "100"});
    ASSERT_TRUE(s);
    RunStart start = RunStartOf(*s);
    std::vector<int> pairs = TestedPairs(Scope::All, 4);
    RunPart part;
    ASSERT_TRUE(part.begin(start.study, pairs));  // as it is: a run
    GetParam().spoil(start, pairs);
    EXPECT_FALSE(part.begin(start.study, pairs));
    ChunkResult result;
    EXPECT_FALSE(part.run(ChunkStart{start.generator, 0, 1}, nullptr, nullptr, result));
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, RunPartStart,
    ::testing::Values(
        BadStart{"one_var", [](RunStart& s, std::vector<int>&) { s.study.num_vars = 1; }},
        BadStart{"eight_vars", [](RunStart& s, std::vector<int>&) { s.study.num_vars = kMaxVars + 1; }},
        BadStart{"sample_too_small", [](RunStart& s, std::vector<int>&) { s.study.sample_size = 4; }},
        BadStart{"sample_too_large", [](RunStart& s, std::vector<int>&) { s.study.sample_size = kMaxSampleSize + 1; }},
        BadStart{"no_sims", [](RunStart& s, std::vector<int>&) { s.study.num_sims = 0; }},
        BadStart{"too_many_sims", [](RunStart& s, std::vector<int>&) { s.study.num_sims = kMaxSims + 1; }},
        BadStart{"tail_flag", [](RunStart& s, std::vector<int>&) { s.study.two_tailed = 2; }},
        BadStart{"direction", [](RunStart& s, std::vector<int>&) { s.study.direction = 3; }},
        BadStart{"tests_miscounted", [](RunStart& s, std::vector<int>&) { ++s.study.num_tests; }},
        BadStart{"pair_out_of_range", [](RunStart&, std::vector<int>& p) { p.back() = kNumPairs; }},
        BadStart{"pair_negative", [](RunStart&, std::vector<int>& p) { p.back() = -1; }},
        BadStart{"pair_of_unused_var", [](RunStart&, std::vector<int>& p) { p.back() = PairIndex(4, 5); }},
        BadStart{"pair_twice", [](RunStart&, std::vector<int>& p) { p.back() = p.front(); }},
        BadStart{"no_pairs", [](RunStart& s, std::vector<int>& p) { p.clear(), s.study.num_tests = 0; }}),
    [](const ::testing::TestParamInfo<BadStart>& i) { return std::string(i.param.name); });

// What the engines hand each other instead of a SimulationState: a start
// and a chunk's outcome each smaller than it. The samples' working storage
// is in neither, nor in the state: it stays with whoever draws.
TEST(RunParts, ExchangedValuesAreSmall) {
    EXPECT_LT(sizeof(Study) + kNumPairs * sizeof(int), sizeof(SimulationState));
    EXPECT_LT(sizeof(ChunkStart), sizeof(SimulationState) / 10);
    EXPECT_LT(sizeof(ChunkResult), sizeof(SimulationState) / 2);
    EXPECT_LT(sizeof(SimulationState), sizeof(SampleScratch) / 10);
}

}  // namespace

// A run in parts: the small plain values of state/run_values.h (the
// kernel's own inputs and outputs) that a front end can hand from one
// engine to another instead of a SimulationState, their conversions to and
// from one, and the bookkeeping of a run done in chunks.
//
// A run is cut into consecutive chunks. The owner of the run keeps its
// state and adds up the chunks' tallies (ChunkedRun); a chunk is run either
// on the owner's state itself or by a part (RunPart) that received only the
// study and the generator as they stand before the run's first simulation
// (RunStart). A part reaches its chunk's first simulation by skipping the
// generator (SkipSimulations) and returns the chunk's outcome (ChunkResult,
// with the procedures' tallies and the r values beside it). Added up in
// order, the chunks give to the bit what one run of all the simulations
// gives: tallies, procedures, r values, the last sample and the generator's
// state after it.
//
// Every value here is trivially copyable and has no padding, so that its
// bytes are fully defined and can be passed on as they are. Their sizes:
//   RunStudy        704 bytes
//   GeneratorState  152 bytes
//   RunStart        856 bytes (study and generator)
//   RunTallies      216 bytes
//   LastSample      352 bytes
//   ChunkResult     720 bytes (generator, tallies and last sample)
// against 1816 bytes for a SimulationState (which holds none of the
// kernel's working storage); a chunk's ProcedureTallies add 12352 bytes and
// its r values 8 bytes per tested pair and simulation.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "run/procedure_tallies.h"
#include "run/r_record.h"
#include "run/run.h"
#include "state/simulation_state.h"

namespace rhox {

// What a part needs to run any stretch of a run: the study, and the
// generator as it stands before the run's first simulation.
struct RunStart {
    RunStudy study;
    GeneratorState generator;
};

// How a chunk left its state: the generator after its last simulation,
// its tallies and its last sample.
struct ChunkResult {
    GeneratorState generator;
    RunTallies tallies;
    LastSample last;
};

static_assert(std::is_trivially_copyable_v<RunStudy> && std::is_trivially_copyable_v<GeneratorState> &&
              std::is_trivially_copyable_v<RunStart> && std::is_trivially_copyable_v<RunTallies> &&
              std::is_trivially_copyable_v<LastSample> && std::is_trivially_copyable_v<ChunkResult> &&
              std::is_trivially_copyable_v<ProcedureTallies>);
// (no padding: each size is the sum of its members')
static_assert(sizeof(RunStudy) == (1 + 2 * kMaxVars + kMaxVars * kMaxVars + kNumPairs) * 8 + 6 * 4);
static_assert(sizeof(GeneratorState) == (4 + kShuffleTableSize) * 4 + 8);
static_assert(sizeof(RunStart) == sizeof(RunStudy) + sizeof(GeneratorState));
static_assert(sizeof(RunTallies) == (2 * kNumPairs + 12) * 4);
static_assert(sizeof(LastSample) == 2 * kNumPairs * 8 + 4 * 4);
static_assert(sizeof(ChunkResult) == sizeof(GeneratorState) + sizeof(RunTallies) + sizeof(LastSample));

// Each value taken from a state, and written into one (only its own fields).
RunStudy StudyOf(const SimulationState& s);
void SetStudy(SimulationState& s, const RunStudy& study);

GeneratorState GeneratorOf(const SimulationState& s);
void SetGenerator(SimulationState& s, const GeneratorState& g);

RunStart RunStartOf(const SimulationState& s);
void SetRunStart(SimulationState& s, const RunStart& start);

// SetTallies also sets the proportions (reject_prop, bonf_reject_prop) the
// counts give.
RunTallies TalliesOf(const SimulationState& s);
void SetTallies(SimulationState& s, const RunTallies& t);

// Over the tested pairs `pairs` (pair indexes, list order); SetLastSample
// also sets test_p, the last test's p.
LastSample LastSampleOf(const SimulationState& s, const std::vector<int>& pairs);
void SetLastSample(SimulationState& s, const std::vector<int>& pairs, const LastSample& last);

// The outcome of a chunk of at least one simulation run on `s` over `pairs`.
ChunkResult ChunkResultOf(const SimulationState& s, const std::vector<int>& pairs);
// Leaves `s`, holding the chunk's study, as the chunk's run would have left
// it: generator, tallies and proportions, last sample, and what a run
// derives from its study (the Bonferroni level).
void ApplyChunkResult(SimulationState& s, const std::vector<int>& pairs, const ChunkResult& result);

// A run in chunks on its owner's side: the tallies, procedures and r values
// of the chunks added up, in order, to those of one run of every
// simulation. Each chunk either runs on the owner's state (runChunk) or
// comes from a part (addChunk). Procedures are always decided.
class ChunkedRun {
public:
    // Starts a run of s.num_sims simulations of the validated state `s`
    // over `pairs`.
    void start(const SimulationState& s, const std::vector<int>& pairs);
    // Runs the next min(count, left) simulations on `s` (the state the run
    // was started from, as the previous chunk left it) and adds them.
    void runChunk(SimulationState& s, int count, RunThreads threads = RunThreads::CallingOnly);
    // Adds the next chunk, run elsewhere from this run's RunStart: applies
    // its result to `s` (ApplyChunkResult) and takes its procedures and r
    // values (result.tallies.sims_done samples of pairs().size() values,
    // sample by sample). False, with nothing changed, when the run is not
    // in progress or the chunk is empty or goes beyond the simulations
    // asked for.
    bool addChunk(SimulationState& s, const ChunkResult& result, const ProcedureTallies& procedures,
                  const double* r);
    // Ends the run after the simulations done so far: writes the added-up
    // tallies into `s` as one run of them leaves them (num_sims the
    // simulations asked for, stop_requested when fewer were done).
    void finish(SimulationState& s);

    bool running() const { return running_; }
    // Every simulation asked for is done (the run can be finished).
    bool complete() const { return done_ >= asked_; }
    int asked() const { return asked_; }
    int done() const { return done_; }
    const std::vector<int>& pairs() const { return pairs_; }
    // The chunks' tallies added up (num_effects: the state's at the start
    // until a chunk is added).
    const RunTallies& tallies() const { return total_; }
    const ProcedureTallies& procedures() const { return procedures_; }
    // Every sample's r so far (null before the first run).
    const RRecord* record() const { return record_.get(); }

private:
    void add(const RunTallies& t, const ProcedureTallies& procedures);

    std::vector<int> pairs_;
    int asked_ = 0;
    int done_ = 0;
    bool running_ = false;
    RunTallies total_{};
    ProcedureTallies procedures_;
    std::unique_ptr<RRecord> record_;
};

// A part of a run in an engine of its own: runs any stretch of the run
// from its RunStart, with a generator of its own.
class RunPart {
public:
    RunPart();
    // Takes the run's start and tested pairs (study.num_tests of them).
    // False when they describe no run the validation could have let
    // through (bytes that are no run's start): then no chunk runs until the
    // next start.
    bool begin(const RunStart& start, const std::vector<int>& pairs);
    // Simulations first .. first + count - 1 (numbered from 0) of the run,
    // first at or beyond those already passed: the generator skips to the
    // first, then they run as one chunk. Returns false (and runs nothing)
    // when first lies behind, count < 1 or the stretch goes beyond the
    // run's simulations.
    bool run(int first, int count, RObserver* observer, ProcedureTallies* procedures, ChunkResult& result,
             RunThreads threads = RunThreads::CallingOnly);
    const std::vector<int>& pairs() const { return pairs_; }

private:
    RunStudy study_{};
    GeneratorState generator_{};
    std::vector<int> pairs_;
    int asked_ = 0;
    int at_ = 0;  // simulations of the run the generator has passed
};

}  // namespace rhox

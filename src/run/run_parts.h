// A run in parts: the small plain values of state/run_values.h (the
// kernel's own inputs and outputs) that a front end can hand from one
// engine to another instead of a SimulationState, their conversions to and
// from one, and the bookkeeping of a run done in chunks.
//
// A run is cut into consecutive chunks. The owner of the run keeps its
// state and adds up the chunks' tallies (ChunkedRun); a chunk is run either
// on the owner's state itself or by a part (RunPart) that received only the
// study (Study) and tested pairs and, for each chunk, where it starts
// (ChunkStart: its first simulation, its size and the generator as it
// stands before it). The owner hands the chunks out in order from a cursor
// (ChunkHandOut): the generator as it stands before the next chunk, walked
// over each chunk handed out, once, with the generator's integer stream
// only (SkipSimulations), so that no part walks the generator over
// simulations another part runs. A part returns its chunk's outcome
// (ChunkResult, with the procedures' tallies and the r values beside it).
// Added up in order, the chunks give to the bit what one run of all the
// simulations gives: tallies, procedures, r values, the last sample and
// the generator's state after it.
//
// Every value here is trivially copyable and has no padding, so that its
// bytes are fully defined and can be passed on as they are. Their sizes:
//   Study           704 bytes
//   GeneratorState  152 bytes
//   RunStart        856 bytes (study and generator)
//   ChunkStart      160 bytes (generator, first simulation and size)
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

// A run as its owner hands it out: the study, and the generator as it
// stands before the run's first simulation.
struct RunStart {
    Study study;
    GeneratorState generator;
};

// Where a chunk of a run starts: simulations first .. first + count - 1
// (numbered from 0), the generator as it stands before the first.
struct ChunkStart {
    GeneratorState generator;
    int32_t first;
    int32_t count;
};

// How a chunk left its state: the generator after its last simulation,
// its tallies and its last sample.
struct ChunkResult {
    GeneratorState generator;
    RunTallies tallies;
    LastSample last;
};

static_assert(std::is_trivially_copyable_v<Study> && std::is_trivially_copyable_v<GeneratorState> &&
              std::is_trivially_copyable_v<RunStart> && std::is_trivially_copyable_v<ChunkStart> &&
              std::is_trivially_copyable_v<RunTallies> &&
              std::is_trivially_copyable_v<LastSample> && std::is_trivially_copyable_v<ChunkResult> &&
              std::is_trivially_copyable_v<ProcedureTallies>);
// (no padding: each size is the sum of its members')
static_assert(sizeof(Study) == (1 + 2 * kMaxVars + kMaxVars * kMaxVars + kNumPairs) * 8 + 6 * 4);
static_assert(sizeof(GeneratorState) == (4 + kShuffleTableSize) * 4 + 8);
static_assert(sizeof(RunStart) == sizeof(Study) + sizeof(GeneratorState));
static_assert(sizeof(ChunkStart) == sizeof(GeneratorState) + 2 * 4);
static_assert(sizeof(RunTallies) == (2 * kNumPairs + 12) * 4);
static_assert(sizeof(LastSample) == 2 * kNumPairs * 8 + 4 * 4);
static_assert(sizeof(ChunkResult) == sizeof(GeneratorState) + sizeof(RunTallies) + sizeof(LastSample));

// Each value taken from a state, and written into one (only its own fields).
Study StudyOf(const SimulationState& s);
void SetStudy(SimulationState& s, const Study& study);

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
    // Adds the next chunk, run elsewhere from its ChunkStart: applies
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

// The owner's side of a run handed out in chunks: the generator as it
// stands before the next chunk to hand out. Each chunk handed out is walked
// over once (SkipSimulations: the generator's integer stream only, no
// sample formed), by pass(), which a front end calls while the parts
// compute, or else by the next hand-out.
class ChunkHandOut {
public:
    // Starts handing out the run of `start` at its simulation `first` (the
    // generator in `start` standing before it). False, handing out nothing
    // until the next start, when the study is none the validation could
    // have let through or `first` lies outside the run.
    bool start(const RunStart& start, int first = 0);
    // The next chunk, of min(count, left) simulations, into `chunk`; walks
    // over the chunk handed out before first when pass() has not. False
    // (nothing handed out) when count < 1 or no simulation is left.
    bool next(int count, ChunkStart& chunk);
    // Walks the generator over the chunk handed out last, unless done.
    void pass();
    // The first simulation not yet handed out.
    int handedOut() const { return next_; }
    int asked() const { return asked_; }

private:
    Study study_{};
    GeneratorState generator_{};  // as it stands before the next chunk
    int asked_ = 0;
    int next_ = 0;
    int unpassed_ = 0;  // simulations handed out that the generator has not walked over
};

// A part of a run in an engine of its own: runs any chunk of the run, in
// any order, from the ChunkStart the owner hands it.
class RunPart {
public:
    RunPart();
    // Takes the run's study and tested pairs (study.num_tests of them).
    // False when they describe no run the validation could have let
    // through (bytes that are no run's study): then no chunk runs until the
    // next begin.
    bool begin(const Study& study, const std::vector<int>& pairs);
    // Runs the chunk from its start. Returns false (and runs nothing) when
    // count < 1, the chunk lies outside the run's simulations or its
    // generator's cache flag is neither 0 nor 1.
    bool run(const ChunkStart& chunk, RObserver* observer, ProcedureTallies* procedures, ChunkResult& result,
             RunThreads threads = RunThreads::CallingOnly);
    const std::vector<int>& pairs() const { return pairs_; }

private:
    Study study_{};
    std::vector<int> pairs_;
    int asked_ = 0;
};

}  // namespace rhox

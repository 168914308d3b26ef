/*
 * Copies a run's inputs and results between a SimulationState and plain values, and lets a run be
 * done in chunks that add up to the whole. ChunkedRun gathers tallies, procedure counts and r
 * values: start, then runChunk or addChunk as often as needed, then finish. ChunkHandOut deals out
 * consecutive stretches, each with the generator it begins from, and RunPart computes such a
 * stretch into a ChunkResult, the form in which addChunk takes it in.
 */
#include "run/run_parts.h"

#include <algorithm>
#include <cstring>

#include "state/pair_index.h"

namespace rhox {

namespace {

// Passes every sample's r of the chunks on to the whole run's record (begun
// once, for every simulation asked for).
class WholeRunObserver : public RObserver {
public:
    explicit WholeRunObserver(RRecord& record) : record_(record) {}
    // Empty on purpose: a run calls begin for its own chunk, and passing that on would make
    // RRecord drop the r values of the chunks before.
    void begin(const std::vector<int>&, int) override {}
    void add(int list_pos, double r) override { record_.add(list_pos, r); }
    void addSample(const double* r, int count) override { record_.addSample(r, count); }

private:
    RRecord& record_;
};

}  // namespace

Study StudyOf(const SimulationState& s) {
    Study st{};
    st.alpha = s.alpha;
    std::memcpy(st.pop_mean, s.pop_mean, sizeof st.pop_mean);
    std::memcpy(st.pop_sd, s.pop_sd, sizeof st.pop_sd);
    std::memcpy(st.pop_corr, s.pop_corr, sizeof st.pop_corr);
    std::memcpy(st.pop_r, s.pop_r, sizeof st.pop_r);
    st.num_vars = s.num_vars;
    st.sample_size = s.sample_size;
    st.num_sims = s.num_sims;
    st.num_tests = s.num_tests;
    // Stored as exactly 0 or 1, the two values PlausibleStudy accepts.
    st.two_tailed = s.two_tailed ? 1 : 0;
    st.direction = static_cast<int32_t>(s.direction);
    return st;
}

void SetStudy(SimulationState& s, const Study& st) {
    s.alpha = st.alpha;
    std::memcpy(s.pop_mean, st.pop_mean, sizeof st.pop_mean);
    std::memcpy(s.pop_sd, st.pop_sd, sizeof st.pop_sd);
    std::memcpy(s.pop_corr, st.pop_corr, sizeof st.pop_corr);
    std::memcpy(s.pop_r, st.pop_r, sizeof st.pop_r);
    s.num_vars = st.num_vars;
    s.sample_size = st.sample_size;
    s.num_sims = st.num_sims;
    s.num_tests = st.num_tests;
    s.two_tailed = st.two_tailed != 0;
    s.direction = static_cast<Tail>(st.direction);
}

// Copies the same six fields as SetGenerator; a field missing from either would be lost on the way
// through a run.
GeneratorState GeneratorOf(const SimulationState& s) {
    GeneratorState g{};
    g.sample_rng_state = s.sample_rng_state;
    g.uniform_aux_state = s.uniform_aux_state;
    g.uniform_last = s.uniform_last;
    std::memcpy(g.uniform_table, s.uniform_table, sizeof g.uniform_table);
    g.normal_cached = s.normal_cached;
    g.normal_spare = s.normal_spare;
    return g;
}

void SetGenerator(SimulationState& s, const GeneratorState& g) {
    s.sample_rng_state = g.sample_rng_state;
    s.uniform_aux_state = g.uniform_aux_state;
    s.uniform_last = g.uniform_last;
    std::memcpy(s.uniform_table, g.uniform_table, sizeof g.uniform_table);
    s.normal_cached = g.normal_cached;
    s.normal_spare = g.normal_spare;
}

RunStart RunStartOf(const SimulationState& s) { return {StudyOf(s), GeneratorOf(s)}; }

void SetRunStart(SimulationState& s, const RunStart& start) {
    SetStudy(s, start.study);
    SetGenerator(s, start.generator);
}

// Leaves out the proportions, since SetTallies works them out again from the counts.
RunTallies TalliesOf(const SimulationState& s) {
    RunTallies t{};
    std::memcpy(t.rejects, s.rejects, sizeof t.rejects);
    std::memcpy(t.bonf_rejects, s.bonf_rejects, sizeof t.bonf_rejects);
    t.fw_any = s.fw_any, t.fw_one = s.fw_one, t.fw_all = s.fw_all;
    t.bonf_fw_any = s.bonf_fw_any, t.bonf_fw_one = s.bonf_fw_one, t.bonf_fw_all = s.bonf_fw_all;
    t.effect_any = s.effect_any, t.effect_all = s.effect_all;
    t.bonf_effect_any = s.bonf_effect_any, t.bonf_effect_all = s.bonf_effect_all;
    t.num_effects = s.num_effects;
    t.sims_done = s.sims_done;
    return t;
}

void SetTallies(SimulationState& s, const RunTallies& t) {
    std::memcpy(s.rejects, t.rejects, sizeof t.rejects);
    std::memcpy(s.bonf_rejects, t.bonf_rejects, sizeof t.bonf_rejects);
    s.fw_any = t.fw_any, s.fw_one = t.fw_one, s.fw_all = t.fw_all;
    s.bonf_fw_any = t.bonf_fw_any, s.bonf_fw_one = t.bonf_fw_one, s.bonf_fw_all = t.bonf_fw_all;
    s.effect_any = t.effect_any, s.effect_all = t.effect_all;
    s.bonf_effect_any = t.bonf_effect_any, s.bonf_effect_all = t.bonf_effect_all;
    s.num_effects = t.num_effects;
    s.sims_done = t.sims_done;
    // Covers all pairs, tested or not, and divides by the sims_done just stored: 30 rejections in
    // 200 simulations give 0.15. After a chunk these are the chunk's proportions, until finish
    // replaces them with the whole run's.
    for (int k = 0; k < kNumPairs; ++k) {
        s.reject_prop[k] = RoundedQuotient(s.rejects[k], s.sims_done);
        s.bonf_reject_prop[k] = RoundedQuotient(s.bonf_rejects[k], s.sims_done);
    }
}

// The state keeps r and p by pair index, LastSample by position in the tested list, so `pairs`
// must be the list the sample was tested with.
LastSample LastSampleOf(const SimulationState& s, const std::vector<int>& pairs) {
    LastSample last{};
    for (size_t pos = 0; pos < pairs.size(); ++pos) {
        last.r[pos] = s.sample_r[pairs[pos]];
        last.p[pos] = s.sample_p[pairs[pos]];
    }
    last.rejects = s.sample_rejects;
    last.bonf_rejects = s.sample_bonf_rejects;
    last.effect_rejects = s.sample_effect_rejects;
    last.bonf_effect_rejects = s.sample_bonf_effect_rejects;
    return last;
}

void SetLastSample(SimulationState& s, const std::vector<int>& pairs, const LastSample& last) {
    for (size_t pos = 0; pos < pairs.size(); ++pos) {
        s.sample_r[pairs[pos]] = last.r[pos];
        s.sample_p[pairs[pos]] = last.p[pos];
    }
    // test_p ends as the p value of the last pair in the list; the check keeps size() - 1 from
    // wrapping round on an empty one.
    if (!pairs.empty()) s.test_p = last.p[pairs.size() - 1];
    s.sample_rejects = last.rejects;
    s.sample_bonf_rejects = last.bonf_rejects;
    s.sample_effect_rejects = last.effect_rejects;
    s.sample_bonf_effect_rejects = last.bonf_effect_rejects;
}

ChunkResult ChunkResultOf(const SimulationState& s, const std::vector<int>& pairs) {
    return {GeneratorOf(s), TalliesOf(s), LastSampleOf(s, pairs)};
}

// Leaves the state as if the chunk had been run on it. The last sample is written without a check,
// so the result must hold at least one simulation; addChunk makes sure of that first.
void ApplyChunkResult(SimulationState& s, const std::vector<int>& pairs, const ChunkResult& result) {
    // What the run derives from the study before its first simulation.
    s.bonf_alpha = BonferroniAlpha(s.alpha, s.num_tests);
    s.stop_requested = false;
    s.num_sims = result.tallies.sims_done;
    SetGenerator(s, result.generator);
    SetTallies(s, result.tallies);
    SetLastSample(s, pairs, result.last);
}

// --- ChunkedRun ------------------------------------------------------------

void ChunkedRun::start(const SimulationState& s, const std::vector<int>& pairs) {
    pairs_ = pairs;
    // Taken now because each chunk overwrites s.num_sims with its own length; finish puts it back.
    asked_ = s.num_sims;
    done_ = 0;
    total_ = RunTallies{};
    total_.num_effects = s.num_effects;
    procedures_.begin(pairs_, s.pop_r);
    record_ = std::make_unique<RRecord>();
    record_->begin(pairs_, asked_);
    running_ = true;
}

void ChunkedRun::add(const RunTallies& t, const ProcedureTallies& procedures) {
    total_ += t;
    procedures_ += procedures;
    done_ += t.sims_done;
}

void ChunkedRun::runChunk(SimulationState& s, int count, RunThreads threads) {
    if (!running_) return;
    // Cut to what is left: with 1000 asked and 900 done, a count of 250 runs 100.
    const int chunk = std::min(count, asked_ - done_);
    if (chunk <= 0) return;
    s.num_sims = chunk;
    ProcedureTallies procedures;
    WholeRunObserver observer(*record_);
    // Continues from the generator the previous chunk left in the state, which is what joins the
    // chunks into one stream. The state's tallies are set from scratch here, so the next line adds
    // this chunk alone.
    RunSimulations(s, pairs_, {}, &observer, &procedures, threads);
    add(TalliesOf(s), procedures);
}

bool ChunkedRun::addChunk(SimulationState& s, const ChunkResult& result, const ProcedureTallies& procedures,
                          const double* r) {
    const int sims = result.tallies.sims_done;
    // Checked before anything is written, so a refused chunk leaves the state, the record and the
    // totals as they were.
    if (!running_ || sims < 1 || sims > asked_ - done_) return false;
    // Overwrites the generator and last sample, so chunks have to be added in run order for the
    // state to end with those of the final one.
    ApplyChunkResult(s, pairs_, result);
    const int k = static_cast<int>(pairs_.size());
    // r holds one row of k values per sample: with 21 pairs the third sample starts at r + 42. The
    // cast makes the product a size_t, which an int could overflow in a long chunk.
    for (int i = 0; i < sims; ++i) record_->addSample(r + static_cast<size_t>(i) * k, k);
    add(result.tallies, procedures);
    return true;
}

// Replaces the last chunk's tallies in the state with the whole run's; generator and last sample
// already stand where that chunk ended. A run that fell short of the number asked for is marked as
// stopped.
void ChunkedRun::finish(SimulationState& s) {
    RunTallies t = total_;
    t.sims_done = done_;
    SetTallies(s, t);
    s.num_sims = asked_;
    s.stop_requested = done_ < asked_;
    running_ = false;
}

// --- ChunkHandOut and RunPart ----------------------------------------------

namespace {

// The bounds the validation keeps a study within.
bool PlausibleStudy(const Study& st) {
    if (st.num_vars < 2 || st.num_vars > kMaxVars) return false;
    if (st.sample_size < st.num_vars + 1 || st.sample_size > kMaxSampleSize) return false;
    if (st.num_sims < 1 || st.num_sims > kMaxSims) return false;
    if (st.two_tailed != 0 && st.two_tailed != 1) return false;
    // Compares the plain integer with the ends of the enum's range, so SetStudy can later cast it
    // to a Tail.
    return st.direction >= static_cast<int32_t>(Tail::TwoSided) && st.direction <= static_cast<int32_t>(Tail::Less);
}

// Tested pairs that are distinct pairs of the study's variables, as many
// as it tests.
bool PlausiblePairs(const Study& st, const std::vector<int>& pairs) {
    if (pairs.empty() || static_cast<int>(pairs.size()) != st.num_tests) return false;
    uint32_t seen = 0;
    for (int k : pairs) {
        // The range test comes first because the later ones use k as a pair index and a shift. For
        // the list 0, 3, 0, seen goes 1, 9, and the third entry finds bit 0 set and is refused.
        if (k < 0 || k >= kNumPairs || !PairInUse(k, st.num_vars) || (seen >> k & 1u)) return false;
        seen |= 1u << k;
    }
    return true;
}

bool PlausibleGenerator(const GeneratorState& g) { return g.normal_cached == 0 || g.normal_cached == 1; }

}  // namespace

// The generator in `start` must already stand before simulation `first`, as nothing is skipped
// here to reach it. A `first` equal to num_sims is accepted and leaves nothing to hand out.
bool ChunkHandOut::start(const RunStart& start, int first) {
    const Study& st = start.study;
    if (!PlausibleStudy(st) || !PlausibleGenerator(start.generator) || first < 0 || first > st.num_sims) {
        asked_ = next_ = unpassed_ = 0;  // (nothing handed out until the next start)
        return false;
    }
    study_ = st;
    generator_ = start.generator;
    asked_ = st.num_sims;
    next_ = first;
    unpassed_ = 0;
    return true;
}

bool ChunkHandOut::next(int count, ChunkStart& chunk) {
    if (count < 1 || next_ >= asked_) return false;
    // Moves the generator past the chunk handed out before, so it must precede the copy below.
    // Skipping is put off until another chunk is wanted. With 1000 simulations and a count of 400,
    // the chunks start at 0, 400 and 800, the last with 200.
    pass();
    chunk.generator = generator_;
    chunk.first = next_;
    chunk.count = std::min(count, asked_ - next_);
    next_ += chunk.count;
    unpassed_ = chunk.count;
    return true;
}

void ChunkHandOut::pass() {
    if (unpassed_ == 0) return;
    SkipSimulations(study_, generator_, unpassed_);
    // Makes a second call do nothing, so no stretch is skipped twice.
    unpassed_ = 0;
}

RunPart::RunPart() = default;

bool RunPart::begin(const Study& study, const std::vector<int>& pairs) {
    if (!PlausibleStudy(study) || !PlausiblePairs(study, pairs)) {
        asked_ = 0;  // (no chunk runs until the next begin)
        return false;
    }
    study_ = study;
    pairs_ = pairs;
    asked_ = study.num_sims;
    return true;
}

bool RunPart::run(const ChunkStart& chunk, RObserver* observer, ProcedureTallies* procedures, ChunkResult& result,
                  RunThreads threads) {
    // Subtracting the count avoids the overflow that first + count could give. With 1000 asked and
    // a count of 400, first may be at most 600; with asked_ at 0 no chunk passes.
    if (chunk.count < 1 || chunk.first < 0 || chunk.first > asked_ - chunk.count ||
        !PlausibleGenerator(chunk.generator))
        return false;
    // Works on a copy, so study_ keeps the full num_sims for the next chunk.
    Study stretch = study_;
    stretch.num_sims = chunk.count;
    result = ChunkResult{};
    // The run advances this copy in place, so the result ends with the generator after the chunk
    // while the chunk's own start is unchanged.
    result.generator = chunk.generator;
    RunSimulations(stretch, pairs_, result.generator, result.tallies, result.last, {}, observer, procedures, threads);
    return true;
}

}  // namespace rhox

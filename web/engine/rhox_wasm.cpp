// The engine's entry point for the web page: a study given as the batch
// tool's options, run in chunks so that the page's worker can report
// progress and stop between them, and the results as JSON for the page.
//
// One session per worker. The session keeps one simulation state across
// runs, as the window does, so that the automatic seed chain and Back Up
// work the same way.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run/procedure_tallies.h"
#include "run/r_record.h"
#include "report/run_json.h"
#include "report/run_results.h"
#include "report/verdict_note.h"
#include "report/sweep_report.h"
#include "report/time_left.h"
#include "run/run.h"
#include "run/run_parts.h"
#include "run/sweep.h"
#include "state/pair_index.h"
#include "state/simulation_state.h"
#include "state/sweep_sizes.h"
#include "state/validation.h"
#include "stats/exact_power.h"
#include "stats/extended.h"
#include "stats/multiple_testing.h"
#include "stats/significance.h"
#include "study/help_figures.h"
#include "study/options.h"

namespace rhox::web {
namespace {

// --- JSON for the page ---------------------------------------------------

class Json {
public:
    Json& raw(const std::string& t) {
        out_ += t;
        return *this;
    }
    Json& key(const char* k) {
        comma();
        out_ += '"';
        out_ += k;
        out_ += "\":";
        first_ = true;
        pending_value_ = true;
        return *this;
    }
    Json& num(double v) {
        comma();
        out_ += JsonNumber(v);  // null for NaN or an infinity
        first_ = false;
        return *this;
    }
    Json& integer(long long v) {
        comma();
        out_ += std::to_string(v);
        first_ = false;
        return *this;
    }
    Json& boolean(bool v) {
        comma();
        out_ += v ? "true" : "false";
        first_ = false;
        return *this;
    }
    Json& null() {
        comma();
        out_ += "null";
        first_ = false;
        return *this;
    }
    Json& opt(const std::optional<double>& v) { return v ? num(*v) : null(); }
    Json& str(const std::string& v) {
        comma();
        out_ += JsonString(v);
        first_ = false;
        return *this;
    }
    Json& open(char c) {
        comma();
        out_ += c;
        first_ = true;
        return *this;
    }
    Json& close(char c) {
        out_ += c;
        first_ = false;
        return *this;
    }
    // A figure of the results: {count, p} or {mean}, then se, lo, hi, the
    // expected value, its kind and the verdict (outside: null for none).
    Json& figure(const Figure& f) {
        open('{');
        if (f.mean) key("mean").num(f.value);
        else key("count").integer(f.count).key("p").num(f.value);
        key("se").num(f.se).key("lo").num(f.lo).key("hi").num(f.hi);
        key("expected").opt(f.expected).key("kind").str(f.kind()).key("outside");
        if (f.judged()) boolean(f.outside());
        else null();
        return close('}');
    }
    Json& figure(const std::optional<Figure>& f) { return f ? figure(*f) : null(); }
    const std::string& text() const { return out_; }

private:
    void comma() {
        if (pending_value_) {
            pending_value_ = false;
            return;
        }
        if (!first_) out_ += ',';
    }
    std::string out_;
    bool first_ = true;
    bool pending_value_ = false;
};

// --- The session ----------------------------------------------------------

constexpr int kHistogramBins = 40;

struct Session {
    SimulationState s;     // kept across runs: the seed chain
    SimulationState base;  // the validated state a sweep point starts from
    StudyOptions study;
    std::vector<int> pairs;
    // The run in progress, in chunks: its tallies add up over them.
    ChunkedRun run;
    // Its chunks handed out to part workers (rhox_run_start, rhox_hand_out).
    ChunkHandOut hand_out;
    // A sweep: the sizes asked for (empty for a single run) and the points
    // completed, each as its run left the state, in the order run.
    struct Point {
        std::unique_ptr<SimulationState> run;
        ProcedureTallies procedures;
    };
    std::vector<int> sweep_plan;  // a sweep's sample sizes, ascending, as checked
    std::vector<int> sweep_sizes;
    std::vector<Point> sweep_points;
    bool in_point = false;
    std::string text;  // the last JSON handed out (owned here)
    // Bytes to and from other workers' engines (see rhox_buffer).
    std::vector<unsigned char> in, out;
};

// This engine as a part of a run in a worker of its own.
RunPart& ThePart() {
    static auto* part = new RunPart;
    return *part;
}

// Keeps every sample's r of a part, in order.
class PartObserver : public RObserver {
public:
    explicit PartObserver(std::vector<double>& r) : r_(r) {}
    void begin(const std::vector<int>&, int) override {}
    void add(int, double r) override { r_.push_back(r); }
    void addSample(const double* r, int count) override { r_.insert(r_.end(), r, r + count); }

private:
    std::vector<double>& r_;
};

void Put(std::vector<unsigned char>& out, const void* p, size_t size) {
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + size);
}
bool Take(const std::vector<unsigned char>& in, size_t& at, void* p, size_t size) {
    if (at + size > in.size()) return false;
    std::memcpy(p, in.data() + at, size);
    at += size;
    return true;
}

Session& TheSession() {
    static auto* session = [] {
        auto* se = new Session;
        ResetToStartup(se->s);
        return se;
    }();
    return *session;
}

// Starts a run from a validated state.
void StartRun(Session& se) { se.run.start(se.s, se.pairs); }

// Ends the run once every simulation asked for is done.
void EndIfDone(Session& se) {
    if (!se.run.complete()) return;
    se.run.finish(se.s);
    if (se.in_point) {
        se.sweep_points.push_back({std::make_unique<SimulationState>(se.s), se.run.procedures()});
        se.in_point = false;
    }
}

// A study's check: the validation of its fields, then a sweep's sample
// sizes and target, checked as rhox-batch checks --sweep and --target.
struct StudyCheck {
    ValidationResult fields;
    std::string sweep_error;  // with the field it concerns
    const char* sweep_field = "";
    bool ok() const { return fields.ok && sweep_error.empty(); }
};

void WriteCheck(Json& j, const StudyCheck& check, const StudyOptions& st, const SimulationState& s,
                const std::vector<int>& sweep_sizes) {
    j.open('{').key("ok").boolean(check.ok()).key("messages").open('[');
    for (const auto& m : check.fields.messages) j.str(m);
    if (!check.sweep_error.empty()) j.str(check.sweep_error);
    // The field the message is about (a value out of range too).
    j.close(']').key("focus").str(check.sweep_error.empty() ? check.fields.field.objectName() : check.sweep_field);
    j.key("sizes").open('[');
    for (int n : sweep_sizes) j.integer(n);
    j.close(']');
    j.key("seed").str(st.texts.seed).key("num_tests").integer(NumTests(st.scope, st.vars));
    j.key("vars").integer(st.vars);
    if (check.ok()) j.key("bonf_alpha").num(BonferroniAlpha(s.alpha, NumTests(st.scope, st.vars)));
    j.close('}');
}

// Validates a study (the page's fields, as a query) into the session's
// state, as Run does in the window.
StudyCheck Validate(Session& se, const std::string& study_text) {
    StudyCheck check;
    se.sweep_plan.clear();
    const OptionsRead read = ReadQuery(study_text, OptionSource::Fields);
    if (!read.options) {
        se.study = StudyOptions{};
        if (read.field == "txt_sweep" || read.field == "txt_target") {
            check.sweep_error = read.error;
            check.sweep_field = read.field == "txt_sweep" ? "txt_sweep" : "txt_target";
        } else {
            check.fields.ok = false;
            check.fields.messages.push_back(read.error);
        }
        return check;
    }
    se.study = *read.options;
    StudyOptions& st = se.study;
    se.sweep_plan = st.sweep_sizes;
    check.fields = ValidateStudy(se.s, st);
    if (check.ok()) {
        se.pairs = TestedPairs(st.scope, st.vars);
        se.base = se.s;
    }
    return check;
}

void WriteResults(Json& j, Session& se, bool full) {
    const bool running = se.run.running();
    const RunTallies s = running ? se.run.tallies() : TalliesOf(se.s);
    const int done = se.run.done();
    j.open('{');
    j.key("asked").integer(se.run.asked()).key("done").integer(done).key("running").boolean(running);
    j.key("n").integer(se.s.sample_size).key("alpha").num(se.s.alpha).key("bonf_alpha").num(se.s.bonf_alpha);
    j.key("num_tests").integer(static_cast<long long>(se.pairs.size())).key("vars").integer(se.s.num_vars);
    j.key("seed").integer(se.s.seed).key("run_seed").integer(se.s.run_seed);
    j.key("prev_run_seed").integer(se.s.prev_run_seed).key("single_runs").integer(se.s.single_runs);
    j.key("alternative").str(TailName(TailOf(se.s)));
    j.key("fw").open('[').integer(s.fw_any).integer(s.fw_one).integer(s.fw_all).close(']');
    j.key("bonf_fw").open('[').integer(s.bonf_fw_any).integer(s.bonf_fw_one).integer(s.bonf_fw_all).close(']');
    j.key("num_effects").integer(s.num_effects);
    j.key("effects").open('[').integer(s.effect_any).integer(s.effect_all).integer(s.bonf_effect_any);
    j.integer(s.bonf_effect_all).close(']');
    const bool finished = !running && done > 0;
    // The figures of a finished run, with theory and verdicts when `full`
    // (a sweep's points need only the rates).
    const std::vector<PairExact> no_exact;
    const std::optional<RunResults> res =
        finished ? std::optional(BuildRunResults(se.s, se.pairs,
                                                 full && se.study.procedures ? &se.run.procedures() : nullptr,
                                                 full ? nullptr : &no_exact))
                 : std::nullopt;
    if (res && res->effect_any) {
        // Any and all effects found, at alpha and at the Bonferroni level.
        j.key("effect_est").open('[').figure(res->effect_any->alpha).figure(res->effect_all->alpha);
        j.figure(res->effect_any->bonferroni).figure(res->effect_all->bonferroni).close(']');
    }
    j.key("pairs").open('[');
    for (size_t pos = 0; pos < se.pairs.size(); ++pos) {
        const int k = se.pairs[pos];
        j.open('{').key("index").integer(k).key("label").str(kPairs[k].label).key("rho").num(se.s.pop_r[k]);
        j.key("rejects").integer(s.rejects[k]).key("bonf_rejects").integer(s.bonf_rejects[k]);
        if (res) {
            const PairResults& p = res->pairs[pos];
            j.key("prop").num(p.proportion).key("bonf_prop").num(p.bonf_proportion);
            j.key("r").num(p.r).key("p").num(p.p);
            if (full) {
                j.key("est").figure(p.alpha).key("bonf_est").figure(p.bonferroni);
                const RHistogram h = se.run.record()->histogram(static_cast<int>(pos), kHistogramBins);
                j.key("histogram").open('[');
                for (long long c : h.counts) j.integer(c);
                j.close(']');
            }
        }
        j.close('}');
    }
    j.close(']');
    if (res && full) {
        j.key("family").open('[');
        for (int i = 0; i < kFamilyRows; ++i) {
            j.open('{').key("key").str(FamilyKey(static_cast<FamilyRow>(i)));
            j.key("est").figure(res->family[i].alpha).key("bonf_est").figure(res->family[i].bonferroni).close('}');
        }
        j.close(']');
        const std::string note = VerdictNote(res->verdicts() + res->procedureVerdicts());
        j.key("verdict_note").str(note);
        if (res->family_approximation) {
            std::string approximation = kApproximationNote;
            std::replace(approximation.begin(), approximation.end(), '\n', ' ');
            j.key("family_note").str(approximation.substr(0, approximation.size() - 1));
        }
        // The rejection regions of the histogram: the critical r at both levels.
        const Tail tail = TailOf(se.s);
        j.key("critical").open('{').key("alpha").num(CriticalR(se.s.sample_size, se.s.alpha, tail));
        j.key("bonf").num(CriticalR(se.s.sample_size, se.s.bonf_alpha, tail)).close('}');
        if (res->procedures) {
            j.key("procedures").open('[');
            for (const ProcedureResults& p : res->procedures->list) {
                j.open('{').key("key").str(ProcedureKey(p.procedure)).key("name").str(ProcedureName(p.procedure));
                j.key("promise").integer(static_cast<int>(ProcedurePromise(p.procedure)));
                j.key("rejects").open('[');
                for (const Figure& f : p.pairs) j.integer(f.count);
                j.close(']');
                j.key("family_wise").figure(p.any).key("false_any").figure(p.false_any).key("fdr").figure(p.fdr);
                j.key("power").figure(p.power).key("all_effects").figure(p.all_effects);
                j.close('}');
            }
            j.close(']');
        }
    }
    j.close('}');
}

const char* Hand(Session& se, std::string text) {
    se.text = std::move(text);
    return se.text.c_str();
}

// The last sweep as its report sees it: every sample size of the plan, with
// the points the page ran recorded as completed (with the procedures' tallies
// or without them).
std::unique_ptr<Sweep> LastSweep(const Session& se, bool procedures) {
    auto sweep = std::make_unique<Sweep>(se.base, se.pairs, se.sweep_plan, procedures);
    for (const Session::Point& p : se.sweep_points) {
        const auto at = std::find(se.sweep_plan.begin(), se.sweep_plan.end(), p.run->sample_size);
        if (at != se.sweep_plan.end())
            sweep->recordPoint(static_cast<size_t>(at - se.sweep_plan.begin()), *p.run, &p.procedures);
    }
    return sweep;
}

SweepReportOptions SweepOptions(const Session& se) {
    SweepReportOptions o;
    o.details = true;
    o.scope = se.study.scope;
    o.target = se.study.target_value;
    return o;
}

}  // namespace
}  // namespace rhox::web

using namespace rhox;
using namespace rhox::web;

extern "C" {

// Reads a link's query (location.search) as rhox-batch reads its command
// line, with the page's own keys run and workers besides. Returns JSON:
// {ok, message, option, run, workers, study: {vars, scope, alternative,
// procedures, n, alpha, sims, seed, sweep, target, mean[7], sd[7], corr[21]}};
// `option` names the option a refusal is about, `study` is there when ok.
EMSCRIPTEN_KEEPALIVE const char* rhox_read_link(const char* query) {
    Session& se = TheSession();
    const OptionsRead read = ReadQuery(query, OptionSource::Link, {"run", "workers"});
    Json j;
    j.open('{').key("ok").boolean(read.options.has_value()).key("message").str(read.error);
    j.key("option").str(read.option);
    std::string run, workers;
    for (const auto& [key, value] : read.extra) (key == "run" ? run : workers) = value;
    j.key("run").boolean(run == "1").key("workers").str(workers);
    if (read.options) {
        const StudyOptions& o = *read.options;
        const FieldTexts& t = o.texts;
        j.key("study").open('{').key("vars").integer(o.vars).key("scope").str(ScopeName(o.scope));
        j.key("alternative").str(TailName(o.tail)).key("procedures").boolean(o.procedures);
        j.key("n").str(o.sweep.empty() ? t.n : std::string());
        j.key("alpha").str(t.alpha).key("sims").str(t.sims).key("seed").str(t.seed);
        j.key("sweep").str(o.sweep).key("target").str(o.target);
        const auto list = [&](const char* key, const std::string* texts, int count) {
            j.key(key).open('[');
            for (int k = 0; k < count; ++k) j.str(texts[k]);
            j.close(']');
        };
        list("mean", t.mean, kMaxVars);
        list("sd", t.sd, kMaxVars);
        list("corr", t.corr, kNumPairs);
        j.close('}');
    }
    j.close('}');
    return Hand(se, j.text());
}

// Checks the study (the page's fields as a query) and, when it is valid, prepares its
// run: seed bookkeeping as the window's Run. Returns the check as JSON:
// {ok, messages, focus, seed, ...}; `seed` is the seed the run uses.
EMSCRIPTEN_KEEPALIVE const char* rhox_begin(const char* study_text) {
    Session& se = TheSession();
    const StudyCheck check = Validate(se, study_text);
    se.sweep_sizes.clear();
    se.sweep_points.clear();
    se.in_point = false;
    if (check.ok()) StartRun(se);
    Json j;
    WriteCheck(j, check, se.study, se.s, se.sweep_plan);
    return Hand(se, j.text());
}

// A sweep point: the validated study of the last rhox_begin with sample size
// n, from the same seed (each point is the run a single Run makes with that
// n). `points` is the number of sample sizes of the sweep. Returns 0, or -1
// when no study is validated.
EMSCRIPTEN_KEEPALIVE int rhox_begin_point(int n, int points) {
    Session& se = TheSession();
    if (se.pairs.empty()) return -1;
    if (se.sweep_sizes.empty()) se.sweep_sizes.reserve(static_cast<size_t>(points));
    se.sweep_sizes.push_back(n);
    se.s = se.base;
    se.s.sample_size = n;
    StartRun(se);
    se.in_point = true;
    return 0;
}

// Runs up to `count` more simulations of the run in progress; returns the
// simulations done so far. The run ends by itself after the last one.
EMSCRIPTEN_KEEPALIVE int rhox_step(int count) {
    Session& se = TheSession();
    if (!se.run.running()) return se.run.done();
    // (The procedures are always decided: the JSON report has them whether
    // the page shows them or not.)
    se.run.runChunk(se.s, count, RunThreads::CallingOnly);
    EndIfDone(se);
    return se.run.done();
}

// A buffer of `size` bytes in this engine's memory, for the bytes handed
// over from another worker's engine (rhox_part_begin, rhox_merge).
EMSCRIPTEN_KEEPALIVE unsigned char* rhox_buffer(int size) {
    Session& se = TheSession();
    se.in.assign(static_cast<size_t>(std::max(size, 0)), 0);
    return se.in.data();
}

// The bytes a part of the run in progress begins with: its study (a
// Study), the number of tested pairs and the pairs. Returns their count;
// rhox_bytes points at them. Starts handing out the run's chunks
// (rhox_hand_out) at the simulation it stands at.
EMSCRIPTEN_KEEPALIVE int rhox_run_start() {
    Session& se = TheSession();
    se.out.clear();
    const RunStart start = RunStartOf(se.s);
    se.hand_out.start(start, se.run.done());
    Put(se.out, &start.study, sizeof start.study);
    const int k = static_cast<int>(se.pairs.size());
    Put(se.out, &k, sizeof k);
    Put(se.out, se.pairs.data(), se.pairs.size() * sizeof(int));
    return static_cast<int>(se.out.size());
}

// The next chunk of the run handed out since rhox_run_start, of up to
// `count` simulations: the bytes of its start (a ChunkStart: generator,
// first simulation and size) for rhox_part_run. Returns their count
// (rhox_bytes points at them), 0 when no simulation is left.
EMSCRIPTEN_KEEPALIVE int rhox_hand_out(int count) {
    Session& se = TheSession();
    ChunkStart chunk;
    if (!se.hand_out.next(count, chunk)) return 0;
    se.out.clear();
    Put(se.out, &chunk, sizeof chunk);
    return static_cast<int>(se.out.size());
}

// Walks the generator over the chunk handed out last (the integer stream
// only), which the next rhox_hand_out would otherwise do first: called
// while the parts compute.
EMSCRIPTEN_KEEPALIVE void rhox_hand_out_pass() { TheSession().hand_out.pass(); }

// The bytes made last (rhox_run_start, rhox_hand_out, rhox_part_run).
EMSCRIPTEN_KEEPALIVE const unsigned char* rhox_bytes() { return TheSession().out.data(); }

// This engine as a part: takes the run's study and pairs (rhox_run_start's
// bytes, put in rhox_buffer). Returns 0, or -1 when the bytes are not a
// run's.
EMSCRIPTEN_KEEPALIVE int rhox_part_begin() {
    const Session& se = TheSession();
    size_t at = 0;
    Study study;
    int k = 0;
    if (!Take(se.in, at, &study, sizeof study) || !Take(se.in, at, &k, sizeof k) || k < 1 || k > kNumPairs ||
        se.in.size() - at != static_cast<size_t>(k) * sizeof(int))
        return -1;
    std::vector<int> pairs(static_cast<size_t>(k));
    Take(se.in, at, pairs.data(), pairs.size() * sizeof(int));
    return ThePart().begin(study, pairs) ? 0 : -1;
}

// Runs the chunk whose start (rhox_hand_out's bytes) is in rhox_buffer, as
// rhox_step runs a chunk. Returns the size of the bytes rhox_merge takes
// (rhox_bytes points at them): how the chunk left its state (a
// ChunkResult: generator, tallies, last sample), its procedure tallies and
// every sample's r; -1 when the bytes are no chunk of the part's run.
EMSCRIPTEN_KEEPALIVE int rhox_part_run() {
    Session& se = TheSession();
    RunPart& part = ThePart();
    const size_t k = part.pairs().size();
    ChunkStart chunk;
    size_t at = 0;
    if (se.in.size() != sizeof chunk || !Take(se.in, at, &chunk, sizeof chunk) || chunk.count < 1 ||
        chunk.count > kMaxSims)
        return -1;
    std::vector<double> r;
    r.reserve(static_cast<size_t>(chunk.count) * k);
    PartObserver observer(r);
    ProcedureTallies procedures;
    ChunkResult result;
    if (!part.run(chunk, &observer, &procedures, result, RunThreads::CallingOnly)) return -1;
    se.out.clear();
    Put(se.out, &result, sizeof result);
    Put(se.out, &procedures, sizeof procedures);
    Put(se.out, r.data(), r.size() * sizeof(double));
    return static_cast<int>(se.out.size());
}

// Adds the next chunk of the run in progress, run by a part (its bytes
// from rhox_part_run put in rhox_buffer), as rhox_step adds a chunk of its
// own. Returns the simulations done so far, or -1 when the bytes do not fit.
EMSCRIPTEN_KEEPALIVE int rhox_merge() {
    Session& se = TheSession();
    if (!se.run.running()) return -1;
    size_t at = 0;
    ChunkResult result;
    auto procedures = std::make_unique<ProcedureTallies>();
    if (!Take(se.in, at, &result, sizeof result) || !Take(se.in, at, procedures.get(), sizeof *procedures))
        return -1;
    const int sims = result.tallies.sims_done;
    const size_t k = se.pairs.size();
    if (sims < 1 || sims > se.run.asked() - se.run.done() || procedures->sims != sims ||
        se.in.size() - at != static_cast<size_t>(sims) * k * sizeof(double))
        return -1;
    std::vector<double> r(static_cast<size_t>(sims) * k);
    std::memcpy(r.data(), se.in.data() + at, r.size() * sizeof(double));
    if (!se.run.addChunk(se.s, result, *procedures, r.data())) return -1;
    EndIfDone(se);
    return se.run.done();
}

// Ends the run in progress after the simulations completed so far.
EMSCRIPTEN_KEEPALIVE void rhox_stop() {
    Session& se = TheSession();
    if (se.run.running()) se.run.finish(se.s);
}

// A finished single sample with the automatic seed counts toward Back Up.
EMSCRIPTEN_KEEPALIVE int rhox_count_single_run() {
    Session& se = TheSession();
    if (se.s.auto_seed) ++se.s.single_runs;
    return se.s.single_runs;
}

// Back Up: the seed of the sample before the last, run without the
// automatic seed (then rhox_clear_single_runs).
EMSCRIPTEN_KEEPALIVE int rhox_back_up_seed() {
    Session& se = TheSession();
    se.s.auto_seed = false;
    return se.s.prev_run_seed;
}

// The run's figures as JSON: running counts while it runs; with `full` and
// once it has ended also the Wilson intervals, the exact values, the
// histograms of r and the procedures.
EMSCRIPTEN_KEEPALIVE const char* rhox_results(int full) {
    Session& se = TheSession();
    Json j;
    WriteResults(j, se, full != 0);
    return Hand(se, j.text());
}

// The exact rejection probability of one test of correlation rho at sample
// size n and level alpha, under the study's alternative (the sweep's
// theory lines).
EMSCRIPTEN_KEEPALIVE double rhox_exact_power(double rho, int n, double level) {
    return RejectionProbability(rho, n, level, TailOf(TheSession().s));
}

// The family-wise calculator: for k independent tests each at level p, the
// probability of at least one rejection, 1 - (1 - p)^k, and of exactly one,
// k p (1 - p)^(k - 1).
// The two-test help for the alpha field's text: {ok, a, b, cells: [A, B,
// C, D], at_least_one, exactly_one}; ok false when the text is no number.
EMSCRIPTEN_KEEPALIVE const char* rhox_two_tests(const char* alpha_text) {
    const auto alpha = ReadReal(alpha_text);
    Json j;
    j.open('{').key("ok").boolean(alpha.has_value());
    if (alpha) {
        const TwoTestFigures t = TwoTests(*alpha);
        j.key("a").num(t.a).key("b").num(t.b);
        j.key("cells").open('[').num(t.cell_a).num(t.cell_b).num(t.cell_c).num(t.cell_d).close(']');
        j.key("at_least_one").num(t.at_least_one).key("exactly_one").num(t.exactly_one_by_cells);
    }
    j.close('}');
    return Hand(TheSession(), j.text());
}

// The family-wise calculator's Calculate: {ok, message, field ("alpha",
// "variables", "tests" or ""), tests, rate}.
EMSCRIPTEN_KEEPALIVE const char* rhox_calculate(const char* alpha, int by_variables, const char* variables,
                                                const char* tests, int twenty_pairs) {
    CalculatorInput in;
    in.alpha = alpha;
    in.by_variables = by_variables != 0;
    in.variables = variables;
    in.tests = tests;
    in.twenty_pairs = twenty_pairs != 0;
    const CalculatorResult r = Calculate(in);
    static const char* const kFields[] = {"", "alpha", "variables", "tests"};
    Json j;
    j.open('{').key("ok").boolean(r.ok).key("message").str(r.message).key("field").str(kFields[r.field]);
    j.key("tests").integer(r.tests).key("rate").num(r.rate).close('}');
    return Hand(TheSession(), j.text());
}

// What the calculator starts from for a study: the scope by its name ("one",
// "all", "twenty") and the number of variables. Returns JSON
// {by_variables, tests}.
EMSCRIPTEN_KEEPALIVE const char* rhox_calculator_for(const char* scope_name, int vars) {
    Scope scope = Scope::One;
    for (Scope sc : {Scope::One, Scope::All, Scope::Twenty})
        if (std::strcmp(ScopeName(sc), scope_name) == 0) scope = sc;
    const CalculatorStart start = CalculatorFor(scope, vars);
    Json j;
    j.open('{').key("by_variables").boolean(start.by_variables).key("tests").integer(start.tests).close('}');
    return Hand(TheSession(), j.text());
}

// The time a job still needs, in words, after `elapsed` seconds with the
// share `fraction` of its work done ("" for no estimate yet).
EMSCRIPTEN_KEEPALIVE const char* rhox_time_left(double elapsed, double fraction) {
    return Hand(TheSession(), TimeLeftText(SecondsLeft(elapsed, fraction, 1.0)));
}

// Back Up, after its run: the seed chain starts anew.
EMSCRIPTEN_KEEPALIVE void rhox_clear_single_runs() { TheSession().s.single_runs = 0; }

// "Download results (JSON)": what rhox-batch prints for the same study with
// --format json --details --procedures (the procedures are always decided
// here): the last run (stopped after the simulations it completed), or the
// last sweep with its completed points. Empty while a run is in progress or
// before the first one.
EMSCRIPTEN_KEEPALIVE const char* rhox_report_json() {
    Session& se = TheSession();
    if (se.run.running() || se.pairs.empty()) return Hand(se, std::string());
    if (se.sweep_plan.empty()) {
        if (se.s.sims_done == 0) return Hand(se, std::string());
        return Hand(se, RunJson(se.s, se.pairs, JsonStudy{se.study.scope, false}, &se.run.procedures()));
    }
    return Hand(se, SweepJson(*LastSweep(se, true), SweepOptions(se)));
}

// Where each power curve of the last sweep stands against its target, in the
// curves' order, as rhox-batch's text report words it: [{status, text}];
// [] for a sweep without a target.
EMSCRIPTEN_KEEPALIVE const char* rhox_sweep_findings() {
    Session& se = TheSession();
    Json j;
    j.open('[');
    if (!se.run.running() && !se.sweep_plan.empty() && se.study.target_value && !se.sweep_points.empty()) {
        const auto sweep = LastSweep(se, false);
        for (const TargetFinding& f : FindTarget(sweep->points(), *se.study.target_value)) {
            j.open('{').key("status").str(TargetStatusKey(f.status));
            j.key("text").str(TargetFindingText(f, sweep->points())).close('}');
        }
    }
    j.close(']');
    return Hand(se, j.text());
}

// The power curve's data as CSV, as the window's Power Curve saves it, with
// the intervals and the target (rhox-batch's --format csv --details, with
// --procedures when the study has them); empty when the last study was no
// sweep.
EMSCRIPTEN_KEEPALIVE const char* rhox_sweep_csv() {
    Session& se = TheSession();
    if (se.run.running() || se.sweep_plan.empty()) return Hand(se, std::string());
    return Hand(se, SweepCsv(*LastSweep(se, se.study.procedures), SweepOptions(se)));
}

}  // extern "C"

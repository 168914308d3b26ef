/*
 * Runs a study from its options to the text of its report, and can also draw just the first sample
 * or run the study for a host that may interrupt it. Each path starts by validating the options
 * into a freshly reset simulation state, and a refusal returns before anything is simulated. Sweep
 * sizes take precedence over a histogram pair, and a histogram over the ordinary report. Stopping
 * is cooperative: the hook is polled, the request is passed on, and the report is still built from
 * what completed. The polled variant feeds that hook from an atomic flag.
 */
#include "study/study_run.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <thread>

#include "report/run_json.h"
#include "report/run_report.h"
#include "report/sweep_report.h"
#include "run/background_job.h"
#include "run/r_record.h"
#include "run/run_parts.h"
#include "run/run.h"
#include "run/sweep.h"
#include "state/pair_index.h"
#include "state/simulation_state.h"
#include "stats/sample.h"

namespace rhox {

namespace {

// The hook may be empty, and calling an empty std::function throws, so it is tested first.
bool StopAsked(const StudyRunHooks& hooks) { return hooks.stop && hooks.stop(); }

// The sweep runs on a thread of its own while this one polls the stop and
// reports progress; the points then running are dropped when it stops.
void RunSweepStudy(const SimulationState& base, const std::vector<int>& pairs, const StudyOptions& o,
                   const StudyRunHooks& hooks, StudyRunResult& result) {
    Sweep sweep(base, pairs, o.sweep_sizes, o.procedures);
    std::atomic<bool> finished{false};
    std::thread runner([&] {
        sweep.run();
        finished.store(true, std::memory_order_release);
    });
    bool stopped = false;
    StudyProgress p;
    p.total = sweep.workTotal();
    p.worth_showing = true;
    p.points_total = static_cast<int>(sweep.points().size());
    while (!finished.load(std::memory_order_acquire)) {
        // The stop is passed on once. The loop then goes on reporting progress until the runner
        // has really ended, because the report below reads the sweep.
        if (!stopped && StopAsked(hooks)) {
            sweep.requestStop();
            stopped = true;
        }
        if (hooks.progress) {
            p.done = sweep.workDone();
            p.points_done = sweep.pointsDone();
            hooks.progress(p);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    runner.join();
    // Asked once more after the join, so a stop that turns true during the last sleep still
    // counts, even if the sweep had completed by then.
    result.stopped = stopped || StopAsked(hooks);

    SweepReportOptions ro;
    ro.details = o.details;
    ro.target = o.target_value;
    ro.random_seed = o.random_seed;
    ro.scope = o.scope;
    switch (o.format) {
        case ReportFormat::Text: result.output = SweepText(sweep, ro); break;
        case ReportFormat::Csv: result.output = SweepCsv(sweep, ro); break;
        case ReportFormat::Json: result.output = SweepJson(sweep, ro); break;
    }
}

}  // namespace

StudyRunResult RunStudyReport(StudyOptions& o, const StudyRunHooks& hooks) {
    StudyRunResult result;
    auto state = std::make_unique<SimulationState>();
    SimulationState& s = *state;
    ResetToStartup(s);
    ValidationResult valid = ValidateStudy(s, o);
    if (!valid.ok) {
        result.refusal = StudyRunResult::Refusal::Parameters;
        result.errors = std::move(valid.messages);
        result.status = 2;
        return result;
    }

    // A position in this list is also the position the record and the histogram lookup use for the
    // pair.
    const std::vector<int> pairs = TestedPairs(o.scope, o.vars);
    if (!o.sweep_sizes.empty()) {
        RunSweepStudy(s, pairs, o, hooks, result);
        result.status = result.stopped ? 130 : 0;
        return result;
    }
    std::unique_ptr<RRecord> record;
    int histogram_pos = -1;
    if (!o.histogram_pair.empty()) {
        // Reads the first and third characters as single digits: "1-3" gives i = 1 and j = 3. The
        // text must already have that form.
        const int i = o.histogram_pair[0] - '0', j = o.histogram_pair[2] - '0';
        for (size_t pos = 0; pos < pairs.size(); ++pos)
            if (pairs[pos] == PairIndex(i, j)) histogram_pos = static_cast<int>(pos);
        if (histogram_pos < 0) {
            result.refusal = StudyRunResult::Refusal::Option;
            result.errors = {"pair " + o.histogram_pair + " is not tested in this run"};
            result.status = 2;
            return result;
        }
        // Counts in fixed bins from the start: the memory stays the same
        // however many simulations run.
        record = std::make_unique<RRecord>(0);
    }
    ProcedureTallies procedures;
    StudyProgress p;
    p.total = s.num_sims;
    p.worth_showing = s.num_sims >= 1000;
    RunSimulations(
        s, pairs,
        [&](int sim) {
            if (StopAsked(hooks)) {
                // The flag in the state carries the request to the simulation loop; result.stopped
                // keeps it for the status.
                s.stop_requested = true;
                result.stopped = true;
            }
            if (hooks.progress) {
                // The hook comes before the simulation, so at sim = 501 there are 500 done.
                p.done = sim - 1;
                hooks.progress(p);
            }
        },
        record.get(), o.procedures && !record ? &procedures : nullptr);
    if (record) {
        const RHistogram h = record->histogram(histogram_pos, o.histogram_bins);
        // Only JSON is told apart here; a histogram asked for as text comes out as CSV.
        result.output = o.format == ReportFormat::Json
                             ? HistogramJson(s, pairs, {o.scope, o.random_seed}, pairs[histogram_pos], h)
                             : HistogramCsv(h);
    } else {
        result.output = FormatReport(s, pairs, o.report(), o.procedures ? &procedures : nullptr);
    }
    result.status = result.stopped ? 130 : 0;
    return result;
}

// Uses the same reset and validation as a run, then draws once. The value of variable k in row i,
// both from 0, lands at i * columns + k: with 3 variables, row 2 and variable 1 are at index 7.
StudySample FirstSample(StudyOptions& o) {
    StudySample sample;
    auto state = std::make_unique<SimulationState>();
    SimulationState& s = *state;
    ResetToStartup(s);
    ValidationResult valid = ValidateStudy(s, o);
    if (!valid.ok) {
        sample.errors = std::move(valid.messages);
        return sample;
    }
    GeneratorState g = GeneratorOf(s);
    const auto w = std::make_unique<SampleScratch>();
    GenerateSample(StudyOf(s), g, *w);
    sample.rows = s.sample_size;
    sample.columns = s.num_vars;
    for (int i = 0; i < s.sample_size; ++i)
        for (int k = 0; k < s.num_vars; ++k) sample.values.push_back(w->sample[i][k]);
    return sample;
}

PolledRun RunStudyReportPolled(StudyOptions& o, const std::function<bool()>& interrupted) {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    PolledRun run;
    std::exception_ptr failure;
    StudyRunHooks hooks;
    hooks.stop = [&stop] { return stop.load(std::memory_order_relaxed); };
    {
        // The job lives in an inner block, after everything its lambda captures by reference, so
        // those objects outlive it.
        BackgroundJob job;
        job.start([&] {
            try {
                run.result = RunStudyReport(o, hooks);
            } catch (...) {
                // Kept for the calling thread, where it is rethrown once the job has ended.
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            ended.notify_all();
        });
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The predicate covers spurious wakeups and a run that ended before the wait
                // began. The lock is released before `interrupted` is called.
                if (ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) break;
            }
            if (interrupted()) {
                stop.store(true, std::memory_order_relaxed);
                // This can be true while result.stopped is false: a run already on its last
                // simulation does not poll the stop again.
                run.interrupted = true;
                break;
            }
        }
        job.wait();
    }
    if (failure) std::rethrow_exception(failure);
    return run;
}

}  // namespace rhox

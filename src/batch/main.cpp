// rhox-batch: the RHOX engine from a shell.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch/output.h"
#include "batch/progress.h"
#include "batch/sweep.h"
#include "report/run_json.h"
#include "report/run_report.h"
#include "run/r_record.h"
#include "run/run.h"
#include "state/pair_index.h"
#include "state/validation.h"
#include "study/options.h"

namespace {

// The signal that asked the run to stop (SIGINT, SIGTERM or SIGHUP), 0 if none.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void OnStopSignal(int sig) { g_stop_signal = sig; }

// Ctrl-C, kill and a closed terminal all stop the run after the current
// simulation; the results so far are printed. The handler is reset on entry,
// so a second signal of the same kind ends the process at once.
void CatchStopSignals() {
#if defined(_WIN32)
    // (std::signal resets the handler on entry there.)
    for (int sig : {SIGINT, SIGTERM}) std::signal(sig, OnStopSignal);
#else
    struct sigaction sa = {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &sa, nullptr);
        sigaddset(&stops, sig);
    }
    // A stop signal blocked by whoever started us (and maybe already
    // pending) is let through now, to the handler.
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    // A reader that went away (a closed pipe) makes a write fail with EPIPE,
    // which is reported like any other write error, instead of ending the
    // process without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// Before main(): a stop that comes however early still ends in a report.
const bool g_signals_caught = (CatchStopSignals(), true);

}  // namespace

int main(int argc, char** argv) {
    (void)g_signals_caught;
    rhox::batch::HoldClosedStandardStreams();
    const std::string program = argc > 0 ? argv[0] : "rhox-batch";
    const rhox::OptionsRead read = rhox::ReadCommandLine(std::vector<std::string>(argv + (argc > 0), argv + argc));
    if (read.print == rhox::OptionsRead::Print::Help)
        return rhox::batch::WriteOutput(rhox::CommandLineHelp(program)) ? 0 : rhox::batch::kWriteErrorStatus;
    if (read.print == rhox::OptionsRead::Print::Version)
        return rhox::batch::WriteOutput("rhox-batch " RHOX_VERSION "\n") ? 0 : rhox::batch::kWriteErrorStatus;
    if (!read.options) {
        // The seed message is the window's, printed as it is.
        if (read.option == "seed") std::fprintf(stderr, "%s\n", read.error.c_str());
        else std::fprintf(stderr, "rhox-batch: %s\nTry 'rhox-batch --help'.\n", read.error.c_str());
        return 2;
    }
    rhox::StudyOptions o = *read.options;

    auto state = std::make_unique<rhox::SimulationState>();
    rhox::SimulationState& s = *state;
    rhox::ResetToStartup(s);
    const auto result = rhox::ValidateStudy(s, o);
    if (!result.ok) {
        for (const std::string& m : result.messages) std::fprintf(stderr, "%s\n", m.c_str());
        return 2;
    }

    const std::vector<int> pairs = rhox::TestedPairs(o.scope, o.vars);
    if (!o.sweep_sizes.empty()) {
        const int status = rhox::batch::RunSweep(s, pairs, o, [] { return g_stop_signal != 0; });
        if (status == rhox::batch::kWriteErrorStatus) return status;
        return g_stop_signal ? 128 + g_stop_signal : status;
    }
    std::unique_ptr<rhox::RRecord> record;
    int histogram_pos = -1;
    if (!o.histogram_pair.empty()) {
        const int i = o.histogram_pair[0] - '0', j = o.histogram_pair[2] - '0';
        for (size_t pos = 0; pos < pairs.size(); ++pos)
            if (pairs[pos] == rhox::PairIndex(i, j)) histogram_pos = static_cast<int>(pos);
        if (histogram_pos < 0) {
            std::fprintf(stderr, "rhox-batch: pair %s is not tested in this run\n", o.histogram_pair.c_str());
            return 2;
        }
        // Counts in fixed bins from the start: the memory stays the same
        // however many simulations run.
        record = std::make_unique<rhox::RRecord>(0);
    }
    rhox::ProcedureTallies procedures;
    {
        rhox::batch::ProgressBar bar(s.num_sims, s.num_sims >= 1000);
        rhox::RunSimulations(
            s, pairs,
            [&](int sim) {
                if (g_stop_signal) s.stop_requested = true;
                bar.update(sim - 1);
            },
            record.get(), o.procedures && !record ? &procedures : nullptr);
    }
    std::string out;
    if (record) {
        const rhox::RHistogram h = record->histogram(histogram_pos, o.histogram_bins);
        out = o.format == rhox::ReportFormat::Json
                  ? rhox::HistogramJson(s, pairs, {o.scope, o.random_seed}, pairs[histogram_pos], h)
                  : rhox::HistogramCsv(h);
    } else {
        out = rhox::FormatReport(s, pairs, o.report(), o.procedures ? &procedures : nullptr);
    }
    if (!rhox::batch::WriteOutput(out)) return rhox::batch::kWriteErrorStatus;
    return g_stop_signal ? 128 + g_stop_signal : 0;
}

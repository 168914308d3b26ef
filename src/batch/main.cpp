// rhox-batch: the RHOX engine from a shell.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch/output.h"
#include "batch/progress.h"
#include "study/options.h"
#include "study/study_run.h"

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

    // The progress bar appears with the first report of progress and is
    // wiped before the results are written.
    std::unique_ptr<rhox::batch::ProgressBar> bar;
    rhox::StudyRunHooks hooks;
    hooks.stop = [] { return g_stop_signal != 0; };
    hooks.progress = [&](const rhox::StudyProgress& p) {
        if (!bar) bar = std::make_unique<rhox::batch::ProgressBar>(p.total, p.worth_showing);
        if (p.points_total == 0) bar->update(p.done);
        else
            bar->update(p.done, std::to_string(p.points_done) + " of " + std::to_string(p.points_total) +
                                    " sample sizes");
    };
    const rhox::StudyRunResult result = rhox::RunStudyReport(o, hooks);
    bar.reset();
    if (result.refusal != rhox::StudyRunResult::Refusal::None) {
        // The validation's messages are the window's, printed as they are.
        const char* prefix = result.refusal == rhox::StudyRunResult::Refusal::Option ? "rhox-batch: " : "";
        for (const std::string& m : result.errors) std::fprintf(stderr, "%s%s\n", prefix, m.c_str());
        return result.status;
    }
    if (!rhox::batch::WriteOutput(result.output)) return rhox::batch::kWriteErrorStatus;
    return g_stop_signal ? 128 + g_stop_signal : result.status;
}

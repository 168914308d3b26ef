// rhox-batch: the RHOX engine from a shell.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <memory>

#include "batch/options.h"
#include "batch/output.h"
#include "batch/progress.h"
#include "batch/sweep.h"
#include "report/run_json.h"
#include "report/run_report.h"
#include "run/r_record.h"
#include "run/run.h"
#include "state/pair_index.h"
#include "state/validation.h"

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
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    rhox::batch::HoldClosedStandardStreams();
    // From the start, so that an early stop also ends in a report.
    CatchStopSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rhox-batch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RHOX_VERSION));

    QString error;
    const auto options = rhox::batch::ParseOptions(QCoreApplication::arguments(), error);
    if (!options) {
        std::fprintf(stderr, "rhox-batch: %s\nTry 'rhox-batch --help'.\n", qPrintable(error));
        return 2;
    }
    rhox::batch::Options o = *options;
    if (!o.print_only.isEmpty())
        return rhox::batch::WriteOutput(o.print_only.toStdString()) ? 0 : rhox::batch::kWriteErrorStatus;

    auto state = std::make_unique<rhox::SimulationState>();
    rhox::SimulationState& s = *state;
    rhox::ResetToStartup(s);
    s.num_vars = o.vars;
    s.num_tests = rhox::NumTests(o.scope, o.vars);
    rhox::SetTail(s, o.tail);
    s.run_ok = true;
    // A seed the window would rewrite (1.9 to 1, 2147483648 to -2147483648)
    // is refused here, where nothing would show the seed actually used.
    if (!rhox::ReadExactSeed(o.texts.seed)) {
        std::fprintf(stderr, "%s\n", rhox::SeedMessage().c_str());
        return 2;
    }
    const auto result = rhox::ValidateParameters(s, o.texts);
    if (!result.ok) {
        for (const std::string& m : result.messages) std::fprintf(stderr, "%s\n", m.c_str());
        return 2;
    }
    rhox::RecordRunSeed(s);

    const std::vector<int> pairs = rhox::TestedPairs(o.scope, o.vars);
    if (!o.sweep_sizes.empty()) {
        const int status = rhox::batch::RunSweep(s, pairs, o, [] { return g_stop_signal != 0; });
        if (status == rhox::batch::kWriteErrorStatus) return status;
        return g_stop_signal ? 128 + g_stop_signal : status;
    }
    std::unique_ptr<rhox::RRecord> record;
    int histogram_pos = -1;
    if (!o.histogram_pair.isEmpty()) {
        const int i = o.histogram_pair.at(0).digitValue(), j = o.histogram_pair.at(2).digitValue();
        for (size_t pos = 0; pos < pairs.size(); ++pos)
            if (pairs[pos] == rhox::PairIndex(i, j)) histogram_pos = static_cast<int>(pos);
        if (histogram_pos < 0) {
            std::fprintf(stderr, "rhox-batch: pair %s is not tested in this run\n", qPrintable(o.histogram_pair));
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
        out = o.format == rhox::batch::Format::Json
                  ? rhox::HistogramJson(s, pairs, {o.scope, o.random_seed}, pairs[histogram_pos], h)
                  : rhox::HistogramCsv(h);
    } else {
        out = rhox::FormatReport(s, pairs, o.report(), o.procedures ? &procedures : nullptr);
    }
    if (!rhox::batch::WriteOutput(out)) return rhox::batch::kWriteErrorStatus;
    return g_stop_signal ? 128 + g_stop_signal : 0;
}

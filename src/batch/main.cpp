// rhox-batch: the RHOX engine from a shell.
#include <QCoreApplication>
#include <QLocale>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "batch/options.h"
#include "batch/report.h"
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
    struct sigaction sa = {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// A progress bar on standard error, redrawn at most ten times a second.
class ProgressBar {
public:
    explicit ProgressBar(int total) : total_(total), enabled_(isatty(STDERR_FILENO) && total >= 1000) {}
    void update(int done) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        const int width = 40;
        const int filled = static_cast<int>(static_cast<long long>(done) * width / total_);
        std::fprintf(stderr, "\r[%-*.*s] %3d%% %d/%d", width, filled,
                     "########################################", static_cast<int>(100LL * done / total_), done,
                     total_);
        std::fflush(stderr);
        drawn_ = true;
    }
    ~ProgressBar() {
        if (drawn_) std::fprintf(stderr, "\r%*s\r", 70, "");
    }

private:
    int total_;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int main(int argc, char** argv) {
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

    auto state = std::make_unique<rhox::SimulationState>();
    rhox::SimulationState& s = *state;
    rhox::ResetToStartup(s);
    s.num_vars = o.vars;
    s.num_tests = rhox::NumTests(o.scope, o.vars);
    s.two_tailed = o.two_tailed;
    s.run_ok = true;
    const auto result = rhox::ValidateParameters(s, o.texts, QLocale::c());
    if (!result.ok) {
        for (const QString& m : result.messages) std::fprintf(stderr, "%s\n", qPrintable(m));
        return 2;
    }
    rhox::RecordRunSeed(s);

    const std::vector<int> pairs = rhox::TestedPairs(o.scope, o.vars);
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
        record = std::make_unique<rhox::RRecord>();
    }
    rhox::ProcedureTallies procedures;
    {
        ProgressBar bar(s.num_sims);
        rhox::RunSimulations(
            s, pairs,
            [&](int sim) {
                if (g_stop_signal) s.stop_requested = true;
                bar.update(sim - 1);
            },
            record.get(), o.procedures && !record ? &procedures : nullptr);
    }
    const QByteArray out =
        record ? QByteArray::fromStdString(rhox::HistogramCsv(record->histogram(histogram_pos, o.histogram_bins)))
               : rhox::batch::FormatReport(s, pairs, o, o.procedures ? &procedures : nullptr).toUtf8();
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return g_stop_signal ? 128 + g_stop_signal : 0;
}

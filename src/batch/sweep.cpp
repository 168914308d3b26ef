/*
 * Runs the sweep on a worker thread while the calling thread polls for an interrupt and redraws
 * the progress bar, then joins the worker and writes one report in the chosen format.
 */
#include "batch/sweep.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "batch/output.h"
#include "batch/progress.h"
#include "report/sweep_report.h"
#include "run/sweep.h"

namespace rhox::batch {

int RunSweep(const SimulationState& base, const std::vector<int>& pairs, const StudyOptions& o,
             const std::function<bool()>& interrupted) {
    Sweep sweep(base, pairs, o.sweep_sizes, o.procedures);
    std::atomic<bool> finished{false};
    std::thread runner([&] {
        sweep.run();
        // Set after run() returns; the release store pairs with the acquire load in the polling
        // loop.
        finished.store(true, std::memory_order_release);
    });
    bool stopped = false;
    {
        ProgressBar bar(sweep.workTotal(), true);
        const std::string of = " of " + std::to_string(sweep.points().size()) + " sample sizes";
        while (!finished.load(std::memory_order_acquire)) {
            // Testing `stopped` first means requestStop() is called at most once.
            if (!stopped && interrupted()) {
                sweep.requestStop();
                stopped = true;
            }
            bar.update(sweep.workDone(), std::to_string(sweep.pointsDone()) + of);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    runner.join();
    // An interrupt that came after the last poll still turns the exit status into 130.
    stopped = stopped || interrupted();

    SweepReportOptions ro;
    ro.details = o.details;
    ro.target = o.target_value;
    ro.random_seed = o.random_seed;
    ro.scope = o.scope;
    std::string text;
    switch (o.format) {
        case ReportFormat::Text: text = SweepText(sweep, ro); break;
        case ReportFormat::Csv: text = SweepCsv(sweep, ro); break;
        case ReportFormat::Json: text = SweepJson(sweep, ro); break;
    }
    // A failed write outranks an interrupt in the exit status.
    if (!WriteOutput(text)) return kWriteErrorStatus;
    return stopped ? 130 : 0;
}

}  // namespace rhox::batch

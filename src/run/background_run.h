// A run on a thread of its own, so that the thread that draws a window
// never runs a simulation. The thread that starts the run reads its running
// counts, may ask it to stop, and takes the finished run; nothing else
// touches the run while it goes, so no two runs can mix.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "run/background_job.h"
#include "run/procedure_tallies.h"
#include "run/run.h"
#include "state/simulation_state.h"

namespace rhox {

class BackgroundRun {
public:
    // The running counts of the simulations completed so far.
    struct Progress {
        int32_t done = 0;   // simulations completed
        int32_t asked = 0;  // simulations asked for
        int32_t rejects[kNumPairs] = {};
        int32_t bonf_rejects[kNumPairs] = {};
        int32_t fw_any = 0, fw_one = 0, fw_all = 0;
        int32_t bonf_fw_any = 0, bonf_fw_one = 0, bonf_fw_all = 0;
    };

    BackgroundRun() = default;
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;
    // Stops a run still going and waits for it.
    ~BackgroundRun() { requestStop(); }

    // Runs the validated state `s` (a copy of it) over `pairs` as
    // RunSimulations does, on a thread of its own. `observer` and
    // `procedures`, when given, belong to the run until it has finished.
    // `ended`, when given, is called on the run's thread as it ends (a
    // window posts itself a message with it, so as not to wait for a timer).
    // Not while a run is going.
    void start(const SimulationState& s, std::vector<int> pairs, RObserver* observer = nullptr,
               ProcedureTallies* procedures = nullptr, std::function<void()> ended = {});

    // From any thread: the run stops after the simulation it is on, which
    // still counts.
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }

    // Whether a run has been started and not yet taken.
    bool active() const { return job_.active(); }
    // Whether the run has ended (completed or stopped); then take() does not wait.
    bool finished() const { return job_.finished(); }

    // The counts as the run last published them (every few milliseconds).
    Progress progress() const;

    // Until the run has ended (its observer and procedures are free again).
    void wait() { job_.wait(); }

    // Waits for the run to end and hands back the state as it left it:
    // tallies, proportions, last sample, generator. The run is then over.
    SimulationState take();

private:
    void publish(const RunTallies& t, int done);

    std::unique_ptr<SimulationState> state_;
    std::vector<int> pairs_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Progress progress_;
    BackgroundJob job_;  // last: its destructor waits for the run before the rest goes
};

}  // namespace rhox

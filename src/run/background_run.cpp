/*
 * Runs a copy of a simulation state on the job's thread and hands its counts to the reader through
 * a Progress guarded by a mutex. start() fills the members before the thread exists; from then on
 * that thread works on the copy and publishes between simulations. take() joins the thread first,
 * so it reads the state without a lock.
 */
#include "run/background_run.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "run/run_parts.h"

namespace rhox {

namespace {
// The running counts are published at most this often: a window redraws
// them 25 times a second.
constexpr auto kPublishInterval = std::chrono::milliseconds(10);
}  // namespace

void BackgroundRun::start(const SimulationState& s, std::vector<int> pairs, RObserver* observer,
                          ProcedureTallies* procedures, std::function<void()> ended) {
    // An earlier run still uses state_ and pairs_, so it must end before they are replaced.
    job_.wait();
    state_ = std::make_unique<SimulationState>(s);
    pairs_ = std::move(pairs);
    stop_.store(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_ = Progress{};
        progress_.asked = s.num_sims;
    }
    job_.start([this, observer, procedures, ended = std::move(ended)] {
        SimulationState& run = *state_;
        using Clock = std::chrono::steady_clock;
        Clock::time_point last = Clock::now();
        // The running counts are the kernel's own tallies, read between
        // simulations.
        RunOnState(run, pairs_, [&](const Study& study, GeneratorState& g, RunTallies& t, LastSample& sample) {
            const RunControl control{[&](int sim) {
                                         // RunSimulations checks the flag before it calls this, so
                                         // a stop noticed here still lets simulation sim count.
                                         if (stop_.load(std::memory_order_relaxed)) run.stop_requested = true;
                                         // (the clock is read every 16 simulations only)
                                         if ((sim & 15) != 0) return;
                                         const auto now = Clock::now();
                                         if (now - last < kPublishInterval) return;
                                         last = now;
                                         // Simulation sim is not yet counted: at sim 16 the
                                         // tallies hold 15.
                                         publish(t, sim - 1);
                                     },
                                     &run.stop_requested};
            RunSimulations(study, pairs_, g, t, sample, control, observer, procedures);
        });
        // Publishes the final counts, which the interval may have held back; a run of 10
        // simulations never reaches a multiple of 16.
        publish(TalliesOf(run), run.sims_done);
        // finished() is still false during this call, and calling wait() or take() from it would
        // make the thread join itself.
        if (ended) ended();
    });
}

void BackgroundRun::publish(const RunTallies& t, int done) {
    std::lock_guard<std::mutex> lock(mutex_);
    Progress& p = progress_;
    p.done = done;
    std::copy(std::begin(t.rejects), std::end(t.rejects), p.rejects);
    std::copy(std::begin(t.bonf_rejects), std::end(t.bonf_rejects), p.bonf_rejects);
    p.fw_any = t.fw_any, p.fw_one = t.fw_one, p.fw_all = t.fw_all;
    p.bonf_fw_any = t.bonf_fw_any, p.bonf_fw_one = t.bonf_fw_one, p.bonf_fw_all = t.bonf_fw_all;
}

BackgroundRun::Progress BackgroundRun::progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
}

SimulationState BackgroundRun::take() {
    job_.wait();
    // Needs an earlier start(), which creates state_.
    return *state_;
}

}  // namespace rhox

#include "run/background_run.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace rhox {

namespace {
// The running counts are published at most this often: a window redraws
// them 25 times a second.
constexpr auto kPublishInterval = std::chrono::milliseconds(10);
}  // namespace

void BackgroundRun::start(const SimulationState& s, std::vector<int> pairs, RObserver* observer,
                          ProcedureTallies* procedures, std::function<void()> ended) {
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
        RunSimulations(
            run, pairs_,
            [&](int sim) {
                if (stop_.load(std::memory_order_relaxed)) run.stop_requested = true;
                // (the clock is read every 16 simulations only)
                if ((sim & 15) != 0) return;
                const auto now = Clock::now();
                if (now - last < kPublishInterval) return;
                last = now;
                publish(run, sim - 1);
            },
            observer, procedures);
        publish(run, run.sims_done);
        if (ended) ended();
    });
}

void BackgroundRun::publish(const SimulationState& s, int done) {
    std::lock_guard<std::mutex> lock(mutex_);
    Progress& p = progress_;
    p.done = done;
    std::copy(std::begin(s.rejects), std::end(s.rejects), p.rejects);
    std::copy(std::begin(s.bonf_rejects), std::end(s.bonf_rejects), p.bonf_rejects);
    p.fw_any = s.fw_any, p.fw_one = s.fw_one, p.fw_all = s.fw_all;
    p.bonf_fw_any = s.bonf_fw_any, p.bonf_fw_one = s.bonf_fw_one, p.bonf_fw_all = s.bonf_fw_all;
}

BackgroundRun::Progress BackgroundRun::progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
}

SimulationState BackgroundRun::take() {
    job_.wait();
    return *state_;
}

}  // namespace rhox

// A piece of work on a thread of its own, for front ends whose own thread
// draws and must never compute: started with a function, asked whether that
// function has returned, and waited for. Destroying a job waits for it, so
// its function must have a way to be told to stop (a stop flag of its own).
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace rhox {

class BackgroundJob {
public:
    BackgroundJob() = default;
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    ~BackgroundJob() { wait(); }

    // Runs `work` on a new thread; a job still going is waited for first.
    void start(std::function<void()> work) {
        wait();
        finished_.store(false);
        thread_ = std::thread([this, work = std::move(work)] {
            work();
            finished_.store(true, std::memory_order_release);
        });
    }
    // Started and not yet waited for.
    bool active() const { return thread_.joinable(); }
    // Its function has returned (wait() then returns at once).
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Until its function has returned.
    void wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
    std::atomic<bool> finished_{true};
};

}  // namespace rhox

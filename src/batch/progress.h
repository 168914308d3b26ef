// A progress bar on standard error, drawn only on a terminal and redrawn at
// most ten times a second; the destructor wipes it.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace rhox::batch {

inline bool StandardErrorIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

class ProgressBar {
public:
    // `worth`: whether the job is long enough to show a bar at all.
    ProgressBar(long long total, bool worth) : total_(total), enabled_(StandardErrorIsTerminal() && worth && total > 0) {}
    // `note` follows the percentage; by default "done/total".
    void update(long long done, const std::string& note = {}) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        const int width = 40;
        const int filled = static_cast<int>(done * width / total_);
        const std::string tail = note.empty() ? std::to_string(done) + "/" + std::to_string(total_) : note;
        std::fprintf(stderr, "\r[%-*.*s] %3d%% %s", width, filled, "########################################",
                     static_cast<int>(100 * done / total_), tail.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }
    ~ProgressBar() {
        if (drawn_) std::fprintf(stderr, "\r%*s\r", 79, "");
    }

private:
    long long total_;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace rhox::batch

// A progress bar on standard error, drawn only on a terminal and redrawn at
// most ten times a second, with the time left once the job has run for a
// second; the destructor wipes it.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "report/time_left.h"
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
    ProgressBar(long long total, bool worth)
        : total_(total),
          enabled_(StandardErrorIsTerminal() && worth && total > 0),
          start_(std::chrono::steady_clock::now()) {}
    // `note` follows the percentage; by default "done/total".
    void update(long long done, const std::string& note = {}) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        const int width = 28;
        const int filled = static_cast<int>(done * width / total_);
        char head[48];
        std::snprintf(head, sizeof head, "[%-*.*s] %3d%% ", width, filled, "############################",
                      static_cast<int>(100 * done / total_));
        std::string line = head + (note.empty() ? std::to_string(done) + "/" + std::to_string(total_) : note);
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const std::string left =
            TimeLeftText(SecondsLeft(elapsed, static_cast<double>(done), static_cast<double>(total_)));
        if (!left.empty()) line += ", " + left;
        // Padded to the longest line so far, which a shorter one overwrites.
        if (line.size() > drawn_width_) drawn_width_ = line.size();
        line.resize(drawn_width_, ' ');
        std::fprintf(stderr, "\r%s", line.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }
    ~ProgressBar() {
        if (drawn_) std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_width_), "");
    }

private:
    long long total_;
    bool enabled_;
    bool drawn_ = false;
    size_t drawn_width_ = 0;  // columns of the longest line drawn
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace rhox::batch

/*
 * Scales the elapsed time by work left over work done, then words the result; the -1 for no
 * estimate becomes an empty string.
 */
#include "report/time_left.h"

#include <algorithm>
#include <cmath>

namespace rhox {

double SecondsLeft(double elapsed, double done, double total) {
    // The negated comparisons also turn NaN away.
    if (!(elapsed >= kTimeLeftAfter) || !(done > 0) || !(total >= done) || !std::isfinite(elapsed) ||
        !std::isfinite(total))
        return -1.0;
    return elapsed * ((total - done) / done);
}

std::string TimeLeftText(double seconds) {
    if (!(seconds >= 0) || !std::isfinite(seconds)) return {};
    if (seconds < 9.5) return "about " + std::to_string(std::max(1L, std::lround(seconds))) + " s left";
    // Stops at 57.5 because 57.5 / 5 rounds to 12, which would read 60 s instead of 1 min.
    if (seconds < 57.5) return "about " + std::to_string(5 * std::lround(seconds / 5)) + " s left";
    const long minutes = std::max(1L, std::lround(seconds / 60));
    if (minutes < 60) return "about " + std::to_string(minutes) + " min left";
    const long hours = minutes / 60, rest = minutes % 60;
    return "about " + std::to_string(hours) + " h" + (rest ? " " + std::to_string(rest) + " min" : std::string()) +
           " left";
}

}  // namespace rhox

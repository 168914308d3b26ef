// How long a job still has to go, from how long it has run and how far it
// got: the estimate every front end shows beside its progress.
#pragma once

#include <string>

namespace rhox {

// Seconds left of a job that has done `done` of `total` units of work in
// `elapsed` seconds, at its average rate so far. Negative (no estimate)
// until the job has run for kTimeLeftAfter seconds and done some work, and
// for inputs that describe no job in progress.
inline constexpr double kTimeLeftAfter = 1.0;
double SecondsLeft(double elapsed, double done, double total);

// The estimate in words: "about 40 s left", "about 12 min left",
// "about 1 h 5 min left" (seconds in steps of 5 from 10 s on, minutes from
// one minute on, so that it does not flicker); "" for no estimate.
std::string TimeLeftText(double seconds);

}  // namespace rhox

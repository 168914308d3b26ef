// rhox-batch --sweep: the study at each of several sample sizes.
#pragma once

#include <functional>
#include <vector>

#include "study/options.h"
#include "state/simulation_state.h"

namespace rhox::batch {

// Runs the sweep of `o` from the validated state `base` over `pairs`, shows
// one progress bar for the whole sweep on a terminal, writes the report of
// the completed points to standard output and returns the exit status: 0,
// 130 when `interrupted` turned true (the points then running are dropped),
// or kWriteErrorStatus when the report could not be written.
int RunSweep(const SimulationState& base, const std::vector<int>& pairs, const StudyOptions& o,
             const std::function<bool()>& interrupted);

}  // namespace rhox::batch

/*
 * Assigns a default-constructed record first, so fields without an assignment of their own end up
 * zero or false.
 */
#include "state/simulation_state.h"

namespace rhox {

void ResetToStartup(SimulationState& s) {
    s = SimulationState{};
    s.num_vars = 3;
    s.num_tests = 2;
    s.two_tailed = true;
    s.run_ok = true;
    s.seed = 1;
    s.run_seed = 0;
    s.auto_seed = false;
    s.stop_requested = false;
}

}  // namespace rhox

// The record a front end keeps of a study: parameters, seed bookkeeping and
// the generator, run control, tallies and the most recent sample's
// statistics. Plain standard C++. The kernel does not read it: it takes the
// plain values of state/run_values.h (run/run_parts.h converts), and its
// working storage is its own.
//
// Indexing: C++ arrays are 0-based. Per-variable arrays hold variable k in
// slot k-1; matrices in "row form" hold (i, j) at [i-1][j-1]; per-pair arrays
// use the pair index of pair_index.h (0 = pair 1-2 ... 20 = pair 6-7).
#pragma once

#include <cstdint>

#include "state/run_values.h"
#include "stats/significance.h"

namespace rhox {

struct SimulationState {
    // Parameters
    int32_t num_vars = 0;
    int32_t sample_size = 0;
    int32_t num_sims = 0;
    double alpha = 0.0;
    double bonf_alpha = 0.0;
    int32_t num_tests = 0;
    // The tests' alternative: two-tailed when two_tailed is true; otherwise
    // one-tailed in the direction `direction` (Greater or Less), which is
    // kept while two_tailed is true. Read both through TailOf, write them
    // through SetTail.
    bool two_tailed = false;
    Tail direction = Tail::Greater;
    double pop_mean[kMaxVars] = {};
    double pop_sd[kMaxVars] = {};
    double pop_corr[kMaxVars][kMaxVars] = {};
    double pop_r[kNumPairs] = {};

    // Seed bookkeeping
    int32_t seed = 0;
    int32_t run_seed = 0;
    int32_t prev_run_seed = 0;
    bool auto_seed = false;
    int32_t single_runs = 0;
    int32_t sample_rng_state = 0;
    int32_t autoseed_rng_state = 0;

    // Run control
    bool run_ok = false;
    bool input_error = false;
    bool stop_requested = false;

    // Tallies of a run
    int32_t rejects[kNumPairs] = {};
    int32_t bonf_rejects[kNumPairs] = {};
    int32_t fw_any = 0, fw_one = 0, fw_all = 0;
    int32_t bonf_fw_any = 0, bonf_fw_one = 0, bonf_fw_all = 0;
    int32_t sample_rejects = 0, sample_bonf_rejects = 0;
    // The effects of a run are its tested pairs whose population correlation
    // is not 0. Samples in which at least one of them, and every one of them,
    // was rejected, at alpha and at the Bonferroni level.
    int32_t num_effects = 0;
    int32_t effect_any = 0, effect_all = 0;
    int32_t bonf_effect_any = 0, bonf_effect_all = 0;
    int32_t sample_effect_rejects = 0, sample_bonf_effect_rejects = 0;
    int32_t sims_done = 0;
    double reject_prop[kNumPairs] = {};
    double bonf_reject_prop[kNumPairs] = {};

    // Statistics of the most recent sample
    double sample_r[kNumPairs] = {};
    double sample_p[kNumPairs] = {};
    double test_p = 0.0;

    // The generator as the last run left it (with sample_rng_state above:
    // a GeneratorState, see GeneratorOf)
    int32_t uniform_aux_state = 0;
    int32_t uniform_last = 0;
    int32_t uniform_table[kShuffleTableSize] = {};  // slot j (1..32) at [j-1]
    int32_t normal_cached = 0;
    double normal_spare = 0.0;
};

// The alternative of the state's tests: TwoSided, Greater or Less.
inline Tail TailOf(const SimulationState& s) {
    if (s.two_tailed) return Tail::TwoSided;
    return s.direction == Tail::Less ? Tail::Less : Tail::Greater;
}

// Sets the alternative: two_tailed, and for a one-tailed test its direction.
inline void SetTail(SimulationState& s, Tail tail) {
    s.two_tailed = tail == Tail::TwoSided;
    if (tail != Tail::TwoSided) s.direction = tail;
}

// Gives a state its start-up values: everything zero or false, then the
// defaults that match the main window's initial layout (three variables,
// only the correlations with variable 1 tested).
void ResetToStartup(SimulationState& s);

}  // namespace rhox

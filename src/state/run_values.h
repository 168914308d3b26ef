// The plain values a run is made of: the study it reads (Study), the
// generator it draws from (GeneratorState), the counts it makes
// (RunTallies) and its most recent sample (LastSample). The kernel takes
// these, not the SimulationState a front end keeps; run/run_parts.h turns
// one into the other and describes how the values travel between engines.
//
// Indexing: C++ arrays are 0-based. Per-variable arrays hold variable k in
// slot k-1; matrices in "row form" hold (i, j) at [i-1][j-1]; per-pair arrays
// use the pair index of pair_index.h (0 = pair 1-2 ... 20 = pair 6-7).
#pragma once

#include <cstdint>

#include "stats/significance.h"

namespace rhox {

inline constexpr int kMaxVars = 7;
inline constexpr int kNumPairs = 21;
inline constexpr int kMaxSampleSize = 2000;
inline constexpr int kMaxSims = 1000000;
inline constexpr int kShuffleTableSize = 32;

// The validated parameters a run reads.
struct Study {
    double alpha;
    double pop_mean[kMaxVars];
    double pop_sd[kMaxVars];
    double pop_corr[kMaxVars][kMaxVars];
    double pop_r[kNumPairs];
    int32_t num_vars;
    int32_t sample_size;
    int32_t num_sims;
    int32_t num_tests;
    int32_t two_tailed;  // 0 or 1
    int32_t direction;   // a Tail, kept while two-tailed (see SetTail)
};

// The alternative of the study's tests: TwoSided, Greater or Less.
inline Tail TailOf(const Study& st) {
    if (st.two_tailed != 0) return Tail::TwoSided;
    return st.direction == static_cast<int32_t>(Tail::Less) ? Tail::Less : Tail::Greater;
}

// The generator's whole state as the next draw sees it: the first
// generator's state, the second one's, the last output, the shuffle table,
// and the normal deviate cached for the next call.
struct GeneratorState {
    int32_t sample_rng_state;
    int32_t uniform_aux_state;
    int32_t uniform_last;
    int32_t uniform_table[kShuffleTableSize];  // slot j (1..32) at [j-1]
    int32_t normal_cached;
    double normal_spare;
};

// A run's counts (or those of a stretch of it). Counts add up over
// consecutive stretches.
struct RunTallies {
    int32_t rejects[kNumPairs];  // by pair index
    int32_t bonf_rejects[kNumPairs];
    int32_t fw_any, fw_one, fw_all;
    int32_t bonf_fw_any, bonf_fw_one, bonf_fw_all;
    int32_t effect_any, effect_all;
    int32_t bonf_effect_any, bonf_effect_all;
    int32_t num_effects;  // the run's tested pairs with a population correlation other than 0
    int32_t sims_done;

    // Adds the counts and simulations of the next stretch of the same run.
    // num_effects is no count but the study's (every stretch of a run has
    // the same): it is taken from `next`.
    RunTallies& operator+=(const RunTallies& next);
    bool operator==(const RunTallies&) const = default;
};

// The most recent sample of a run: r and p of each tested pair (by
// position in the tested list, 0 beyond it) and its rejections.
struct LastSample {
    double r[kNumPairs];
    double p[kNumPairs];
    int32_t rejects, bonf_rejects;
    int32_t effect_rejects, bonf_effect_rejects;
};

inline RunTallies& RunTallies::operator+=(const RunTallies& next) {
    for (int k = 0; k < kNumPairs; ++k) {
        rejects[k] += next.rejects[k];
        bonf_rejects[k] += next.bonf_rejects[k];
    }
    fw_any += next.fw_any;
    fw_one += next.fw_one;
    fw_all += next.fw_all;
    bonf_fw_any += next.bonf_fw_any;
    bonf_fw_one += next.bonf_fw_one;
    bonf_fw_all += next.bonf_fw_all;
    effect_any += next.effect_any;
    effect_all += next.effect_all;
    bonf_effect_any += next.bonf_effect_any;
    bonf_effect_all += next.bonf_effect_all;
    num_effects = next.num_effects;
    sims_done += next.sims_done;
    return *this;
}

}  // namespace rhox

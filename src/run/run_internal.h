// Steps shared by the two evaluations of a run.
#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

#include "run/run.h"
#include "state/pair_index.h"
#include "stats/significance.h"
#include "stats/extended.h"

namespace rhox::detail {

inline void StartRun(SimulationState& s, const std::vector<int>& pairs, RObserver* observer,
                     ProcedureTallies* procedures) {
    if (observer) observer->begin(pairs, s.num_sims);
    if (procedures) procedures->begin(pairs, s.pop_r);
    ResetDiagnostics();
    s.bonf_alpha = BonferroniAlpha(s.alpha, s.num_tests);
    s.stop_requested = false;
    std::fill(std::begin(s.rejects), std::end(s.rejects), 0);
    std::fill(std::begin(s.bonf_rejects), std::end(s.bonf_rejects), 0);
    s.fw_any = s.fw_one = s.fw_all = 0;
    s.bonf_fw_any = s.bonf_fw_one = s.bonf_fw_all = 0;
    s.num_effects = static_cast<int32_t>(
        std::count_if(pairs.begin(), pairs.end(), [&](int k) { return s.pop_r[k] != 0.0; }));
    s.effect_any = s.effect_all = s.bonf_effect_any = s.bonf_effect_all = 0;
}

// Before the tests of a sample.
inline void StartSample(SimulationState& s) {
    s.sample_rejects = 0;
    s.sample_bonf_rejects = 0;
    s.sample_effect_rejects = 0;
    s.sample_bonf_effect_rejects = 0;
}

// One test's outcome at both levels.
inline void Count(SimulationState& s, int k, bool reject, bool bonf_reject) {
    const bool effect = s.pop_r[k] != 0.0;
    if (reject) {
        ++s.rejects[k];
        ++s.sample_rejects;
        if (effect) ++s.sample_effect_rejects;
    }
    if (bonf_reject) {
        ++s.bonf_rejects[k];
        ++s.sample_bonf_rejects;
        if (effect) ++s.sample_bonf_effect_rejects;
    }
}

inline void CountFamily(SimulationState& s) {
    if (s.sample_rejects > 0) ++s.fw_any;
    if (s.sample_rejects == 1) ++s.fw_one;
    if (s.sample_rejects == s.num_tests) ++s.fw_all;
    if (s.sample_bonf_rejects > 0) ++s.bonf_fw_any;
    if (s.sample_bonf_rejects == 1) ++s.bonf_fw_one;
    if (s.sample_bonf_rejects == s.num_tests) ++s.bonf_fw_all;
    if (s.num_effects > 0) {
        if (s.sample_effect_rejects > 0) ++s.effect_any;
        if (s.sample_effect_rejects == s.num_effects) ++s.effect_all;
        if (s.sample_bonf_effect_rejects > 0) ++s.bonf_effect_any;
        if (s.sample_bonf_effect_rejects == s.num_effects) ++s.bonf_effect_all;
    }
}

inline void FinishRun(SimulationState& s, int sims_done) {
    s.sims_done = sims_done;
    for (int k = 0; k < kNumPairs; ++k) {
        s.reject_prop[k] = RoundedQuotient(s.rejects[k], s.sims_done);
        s.bonf_reject_prop[k] = RoundedQuotient(s.bonf_rejects[k], s.sims_done);
    }
}

inline void CopyColumns(SimulationState& s, int k) {
    const int x = kPairs[k].lo - 1, y = kPairs[k].hi - 1;
    for (int i = 0; i < s.sample_size; ++i) {
        s.col_x[i] = s.sample[i][x];
        s.col_y[i] = s.sample[i][y];
    }
}


}  // namespace rhox::detail

// Steps shared by the two evaluations of a run: the counting of its
// tallies and of its last sample.
#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

#include "run/run.h"
#include "state/pair_index.h"
#include "stats/significance.h"
#include "stats/extended.h"

namespace rhox::detail {

inline void StartRun(const Study& st, const std::vector<int>& pairs, RunTallies& t, RObserver* observer,
                     ProcedureTallies* procedures) {
    if (observer) observer->begin(pairs, st.num_sims);
    if (procedures) procedures->begin(pairs, st.pop_r);
    ResetDiagnostics();
    t = RunTallies{};
    t.num_effects = static_cast<int32_t>(
        std::count_if(pairs.begin(), pairs.end(), [&](int k) { return st.pop_r[k] != 0.0; }));
}

// Whether the run is to end before its next simulation.
inline bool StopAsked(const RunControl& control) { return control.stop && *control.stop; }

// Before the tests of a sample.
inline void StartSample(LastSample& last) {
    last.rejects = 0;
    last.bonf_rejects = 0;
    last.effect_rejects = 0;
    last.bonf_effect_rejects = 0;
}

// One test's outcome at both levels.
inline void Count(const Study& st, RunTallies& t, LastSample& last, int k, bool reject, bool bonf_reject) {
    const bool effect = st.pop_r[k] != 0.0;
    if (reject) {
        ++t.rejects[k];
        ++last.rejects;
        if (effect) ++last.effect_rejects;
    }
    if (bonf_reject) {
        ++t.bonf_rejects[k];
        ++last.bonf_rejects;
        if (effect) ++last.bonf_effect_rejects;
    }
}

inline void CountFamily(const Study& st, RunTallies& t, const LastSample& last) {
    if (last.rejects > 0) ++t.fw_any;
    if (last.rejects == 1) ++t.fw_one;
    if (last.rejects == st.num_tests) ++t.fw_all;
    if (last.bonf_rejects > 0) ++t.bonf_fw_any;
    if (last.bonf_rejects == 1) ++t.bonf_fw_one;
    if (last.bonf_rejects == st.num_tests) ++t.bonf_fw_all;
    if (t.num_effects > 0) {
        if (last.effect_rejects > 0) ++t.effect_any;
        if (last.effect_rejects == t.num_effects) ++t.effect_all;
        if (last.bonf_effect_rejects > 0) ++t.bonf_effect_any;
        if (last.bonf_effect_rejects == t.num_effects) ++t.bonf_effect_all;
    }
}

}  // namespace rhox::detail

#include "run/run.h"

#include <algorithm>

#include "state/pair_index.h"
#include "stats/sample.h"
#include "stats/significance.h"

namespace rhox {

std::vector<int> TestedPairs(Scope scope, int num_vars) {
    std::vector<int> pairs{PairIndex(1, 2)};
    if (scope == Scope::None) return pairs;
    for (int j = 3; j <= std::min(num_vars, kMaxVars); ++j) {
        for (int i = 1; i < j; ++i) {
            if (scope == Scope::One && i != 1) continue;
            if (scope == Scope::Twenty && i == 6 && j == 7) continue;
            pairs.push_back(PairIndex(i, j));
        }
    }
    return pairs;
}

int NumTests(Scope scope, int num_vars) { return static_cast<int>(TestedPairs(scope, num_vars).size()); }

void RecordRunSeed(SimulationState& s) {
    s.prev_run_seed = (s.num_sims == 1 && s.single_runs == 0) ? s.seed : s.run_seed;
    s.run_seed = s.seed;
}

void RunSimulations(SimulationState& s, const std::vector<int>& pairs, const BeforeSimulation& before,
                    RObserver* observer) {
    if (observer) observer->begin(pairs, s.num_sims);
    s.bonf_alpha = static_cast<double>(static_cast<long double>(s.alpha) / s.num_tests);
    s.stop_requested = false;
    std::fill(std::begin(s.rejects), std::end(s.rejects), 0);
    std::fill(std::begin(s.bonf_rejects), std::end(s.bonf_rejects), 0);
    s.fw_any = s.fw_one = s.fw_all = 0;
    s.bonf_fw_any = s.bonf_fw_one = s.bonf_fw_all = 0;

    const int n = s.sample_size;
    int sim = 1;
    for (int to_go = s.num_sims; to_go > 0; --to_go, ++sim) {
        if (s.stop_requested) break;
        if (before) before(sim);
        s.sample_rejects = 0;
        s.sample_bonf_rejects = 0;
        GenerateSample(s);
        for (int pos = 0; pos < static_cast<int>(pairs.size()); ++pos) {
            const int k = pairs[pos];
            const int x = kPairs[k].lo - 1, y = kPairs[k].hi - 1;
            for (int i = 0; i < n; ++i) {
                s.col_x[i] = s.sample[i][x];
                s.col_y[i] = s.sample[i][y];
            }
            PearsonTest(s.col_x, s.col_y, n, s.two_tailed, s.sample_r[k], s.test_p);
            s.sample_p[k] = s.test_p;
            if (observer) observer->add(pos, s.sample_r[k]);
            if (s.test_p < s.alpha) {
                ++s.rejects[k];
                ++s.sample_rejects;
            }
            if (s.test_p < s.bonf_alpha) {
                ++s.bonf_rejects[k];
                ++s.sample_bonf_rejects;
            }
        }
        if (s.sample_rejects > 0) ++s.fw_any;
        if (s.sample_rejects == 1) ++s.fw_one;
        if (s.sample_rejects == s.num_tests) ++s.fw_all;
        if (s.sample_bonf_rejects > 0) ++s.bonf_fw_any;
        if (s.sample_bonf_rejects == 1) ++s.bonf_fw_one;
        if (s.sample_bonf_rejects == s.num_tests) ++s.bonf_fw_all;
    }
    s.sims_done = sim - 1;
    for (int k = 0; k < kNumPairs; ++k) {
        s.reject_prop[k] = static_cast<double>(static_cast<long double>(s.rejects[k]) / s.sims_done);
        s.bonf_reject_prop[k] = static_cast<double>(static_cast<long double>(s.bonf_rejects[k]) / s.sims_done);
    }
}

}  // namespace rhox

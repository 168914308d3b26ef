#include "run/run.h"

#include <algorithm>
#include <cmath>

#include "run/run_internal.h"
#include "state/pair_index.h"
#include "stats/sample.h"
#include "stats/significance.h"

namespace rhox {

const char* ScopeName(Scope scope) {
    switch (scope) {
        case Scope::All: return "all";
        case Scope::One: return "one";
        case Scope::Twenty: return "twenty";
        case Scope::None: return "none";
    }
    return "";
}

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

void RunSimulationsReference(SimulationState& s, const std::vector<int>& pairs, const BeforeSimulation& before,
                             RObserver* observer, ProcedureTallies* procedures) {
    detail::StartRun(s, pairs, observer, procedures);
    const ProcedureLevels levels = MakeProcedureLevels(s.alpha, static_cast<int>(pairs.size()));
    double p[kNumPairs];
    const int n = s.sample_size;
    int sim = 1;
    for (int to_go = s.num_sims; to_go > 0; --to_go, ++sim) {
        if (s.stop_requested) break;
        if (before) before(sim);
        detail::StartSample(s);
        GenerateSampleReference(s);
        for (int pos = 0; pos < static_cast<int>(pairs.size()); ++pos) {
            const int k = pairs[pos];
            detail::CopyColumns(s, k);
            PearsonTest(s.col_x, s.col_y, n, TailOf(s), s.sample_r[k], s.test_p);
            s.sample_p[k] = s.test_p;
            p[pos] = s.test_p;
            if (observer) observer->add(pos, s.sample_r[k]);
            detail::Count(s, k, s.test_p < s.alpha, s.test_p < s.bonf_alpha);
        }
        detail::CountFamily(s);
        if (procedures) {
            uint32_t masks[kNumProcedures];
            DecideFromP(p, levels, masks);
            procedures->add(masks);
        }
    }
    detail::FinishRun(s, sim - 1);
}

}  // namespace rhox

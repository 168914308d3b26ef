#include "run/run.h"

#include <algorithm>
#include <cmath>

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

namespace {

void StartRun(SimulationState& s, const std::vector<int>& pairs, RObserver* observer) {
    if (observer) observer->begin(pairs, s.num_sims);
    s.bonf_alpha = static_cast<double>(static_cast<long double>(s.alpha) / s.num_tests);
    s.stop_requested = false;
    std::fill(std::begin(s.rejects), std::end(s.rejects), 0);
    std::fill(std::begin(s.bonf_rejects), std::end(s.bonf_rejects), 0);
    s.fw_any = s.fw_one = s.fw_all = 0;
    s.bonf_fw_any = s.bonf_fw_one = s.bonf_fw_all = 0;
}

// One test's outcome at both levels.
inline void Count(SimulationState& s, int k, bool reject, bool bonf_reject) {
    if (reject) {
        ++s.rejects[k];
        ++s.sample_rejects;
    }
    if (bonf_reject) {
        ++s.bonf_rejects[k];
        ++s.sample_bonf_rejects;
    }
}

inline void CountFamily(SimulationState& s) {
    if (s.sample_rejects > 0) ++s.fw_any;
    if (s.sample_rejects == 1) ++s.fw_one;
    if (s.sample_rejects == s.num_tests) ++s.fw_all;
    if (s.sample_bonf_rejects > 0) ++s.bonf_fw_any;
    if (s.sample_bonf_rejects == 1) ++s.bonf_fw_one;
    if (s.sample_bonf_rejects == s.num_tests) ++s.bonf_fw_all;
}

void FinishRun(SimulationState& s, int sims_done) {
    s.sims_done = sims_done;
    for (int k = 0; k < kNumPairs; ++k) {
        s.reject_prop[k] = static_cast<double>(static_cast<long double>(s.rejects[k]) / s.sims_done);
        s.bonf_reject_prop[k] = static_cast<double>(static_cast<long double>(s.bonf_rejects[k]) / s.sims_done);
    }
}

void CopyColumns(SimulationState& s, int k) {
    const int x = kPairs[k].lo - 1, y = kPairs[k].hi - 1;
    for (int i = 0; i < s.sample_size; ++i) {
        s.col_x[i] = s.sample[i][x];
        s.col_y[i] = s.sample[i][y];
    }
}

}  // namespace

RejectionRule::RejectionRule(double level, int n, bool two_tailed) {
    auto p = [&](double r) { return PValueFromR(r, n, two_tailed); };
    if (!(p(0.0) >= level)) {  // every p is below the level
        lo_ = hi_ = -1.0;
        return;
    }
    if (p(1.0) >= level) {  // none is
        lo_ = hi_ = 2.0;
        return;
    }
    // p(a) >= level > p(b): bisect to the crossing.
    double a = 0.0, b = 1.0;
    for (int i = 0; i < 200 && b - a > 1e-15; ++i) {
        const double m = 0.5 * (a + b);
        (p(m) >= level ? a : b) = m;
    }
    // Widen until p is clearly beyond the level on both sides: the p value's
    // own wobble (its continued fraction stops at a relative 3e-7) stays far
    // inside 1e-5 of the level.
    double lo = a, hi = b;
    for (double d = 1e-9; lo > 0.0 && !(p(lo) > level * (1 + 1e-5)); d *= 2) lo = std::max(0.0, a - d);
    for (double d = 1e-9; hi < 1.0 && !(p(hi) < level * (1 - 1e-5)); d *= 2) hi = std::min(1.0, b + d);
    lo_ = lo;
    hi_ = hi;
}

void RunSimulations(SimulationState& s, const std::vector<int>& pairs, const BeforeSimulation& before,
                    RObserver* observer) {
    StartRun(s, pairs, observer);
    const int n = s.sample_size;
    const int p = s.num_vars;
    const RejectionRule at_alpha(s.alpha, n, s.two_tailed);
    const RejectionRule at_bonf(s.bonf_alpha, n, s.two_tailed);
    using ld = long double;

    // Per-column centred values and sums of squares are shared by every pair
    // that uses the column; each is formed exactly as the test forms it.
    static thread_local double centred[kMaxVars][kMaxSampleSize];
    double sum_sq[kMaxVars];

    // The factor is the same for every sample of the run.
    FactorCorrelation(s);
    int sim = 1;
    for (int to_go = s.num_sims; to_go > 0; --to_go, ++sim) {
        if (s.stop_requested) break;
        if (before) before(sim);
        const bool last = to_go == 1 || s.stop_requested;
        s.sample_rejects = 0;
        s.sample_bonf_rejects = 0;
        DrawSample(s);
        for (int c = 0; c < p; ++c) {
            double sum = 0.0;
            for (int i = 0; i < n; ++i) sum = static_cast<double>(static_cast<ld>(sum) + s.sample[i][c]);
            const double mean = static_cast<double>(static_cast<ld>(sum) / n);
            double sq = 0.0;
            double* d = centred[c];
            for (int i = 0; i < n; ++i) {
                d[i] = static_cast<double>(static_cast<ld>(s.sample[i][c]) - mean);
                sq = static_cast<double>(sq + static_cast<ld>(d[i]) * d[i]);
            }
            sum_sq[c] = sq;
        }
        for (int pos = 0; pos < static_cast<int>(pairs.size()); ++pos) {
            const int k = pairs[pos];
            const int x = kPairs[k].lo - 1, y = kPairs[k].hi - 1;
            const double* dx = centred[x];
            const double* dy = centred[y];
            double sxy = 0.0;
            for (int i = 0; i < n; ++i) sxy = static_cast<double>(sxy + static_cast<ld>(dx[i]) * dy[i]);
            const double r = ClampCorrelation(
                static_cast<double>(static_cast<ld>(sxy) / std::sqrt(static_cast<ld>(sum_sq[x]) * sum_sq[y])));
            s.sample_r[k] = r;
            if (observer) observer->add(pos, r);
            const double abs_r = std::fabs(r);
            int a = at_alpha.decide(abs_r), b = at_bonf.decide(abs_r);
            if (a == 0 || b == 0 || last) {
                s.test_p = PValueFromR(r, n, s.two_tailed);
                s.sample_p[k] = s.test_p;
                a = s.test_p < s.alpha ? 1 : -1;
                b = s.test_p < s.bonf_alpha ? 1 : -1;
            }
            Count(s, k, a > 0, b > 0);
        }
        CountFamily(s);
        if (last && !pairs.empty()) CopyColumns(s, pairs.back());
    }
    FinishRun(s, sim - 1);
}

void RunSimulationsReference(SimulationState& s, const std::vector<int>& pairs, const BeforeSimulation& before,
                             RObserver* observer) {
    StartRun(s, pairs, observer);
    const int n = s.sample_size;
    int sim = 1;
    for (int to_go = s.num_sims; to_go > 0; --to_go, ++sim) {
        if (s.stop_requested) break;
        if (before) before(sim);
        s.sample_rejects = 0;
        s.sample_bonf_rejects = 0;
        GenerateSampleReference(s);
        for (int pos = 0; pos < static_cast<int>(pairs.size()); ++pos) {
            const int k = pairs[pos];
            CopyColumns(s, k);
            PearsonTest(s.col_x, s.col_y, n, s.two_tailed, s.sample_r[k], s.test_p);
            s.sample_p[k] = s.test_p;
            if (observer) observer->add(pos, s.sample_r[k]);
            Count(s, k, s.test_p < s.alpha, s.test_p < s.bonf_alpha);
        }
        CountFamily(s);
    }
    FinishRun(s, sim - 1);
}

}  // namespace rhox

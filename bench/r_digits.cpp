// How far from 0 a mean may lie, in standard deviations, before the sample
// correlations lose digits: the r and p of samples drawn with mean m and SD s
// against those of the same samples drawn standardised (mean 0, SD 1, the
// same deviates). The validation's bound kMaxMeanBySd comes from this table.
// Usage: build/bench/r_digits
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "run/run_parts.h"
#include "state/simulation_state.h"
#include "stats/sample.h"
#include "stats/significance.h"

using namespace rhox;

namespace {

struct Drift {
    double r = 0, p = 0;
};

// The largest drift over samples of several sizes, correlations and SDs, with
// variable 1's mean at `ratio` SDs from 0 (either side).
Drift Measure(double ratio) {
    auto a = std::make_unique<SimulationState>(), b = std::make_unique<SimulationState>();
    const auto w = std::make_unique<SampleScratch>();
    Drift worst;
    for (int n : {3, 10, 28, 100, 2000})
        for (double rho : {0.0, 0.5, 0.9})
            for (double sd : {1e-4, 1.0, 1e6})
                for (int sign : {1, -1}) {
                    for (auto* s : {a.get(), b.get()}) {
                        ResetToStartup(*s);
                        s->num_vars = 2;
                        s->sample_size = n;
                        s->sample_rng_state = -17;
                        for (int i = 0; i < 2; ++i)
                            for (int j = 0; j < 2; ++j) s->pop_corr[i][j] = i == j ? 1.0 : rho;
                        s->pop_sd[0] = s->pop_sd[1] = 1.0;
                    }
                    a->pop_mean[0] = sign * ratio * sd;
                    a->pop_mean[1] = 0.5 * sd;
                    a->pop_sd[0] = a->pop_sd[1] = sd;
                    for (int rep = 0; rep < (n >= 1000 ? 20 : 200); ++rep) {
                        double r[2], p[2];
                        int i = 0;
                        for (auto* s : {a.get(), b.get()}) {
                            GeneratorState g = GeneratorOf(*s);
                            GenerateSample(StudyOf(*s), g, *w);
                            SetGenerator(*s, g);
                            for (int k = 0; k < n; ++k) w->col_x[k] = w->sample[k][0], w->col_y[k] = w->sample[k][1];
                            PearsonTest(w->col_x, w->col_y, n, Tail::TwoSided, r[i], p[i]);
                            ++i;
                        }
                        // A NaN counts as a total loss.
                        const double dr = std::fabs(r[0] - r[1]), dp = std::fabs(p[0] - p[1]);
                        worst.r = std::max(worst.r, dr <= 2.0 ? dr : 2.0);
                        worst.p = std::max(worst.p, dp <= 1.0 ? dp : 1.0);
                    }
                }
    return worst;
}

}  // namespace

int main() {
    std::printf("|mean|/SD   max |r - r standardised|   max |p - p standardised|\n");
    for (int e = 4; e <= 14; ++e) {
        const Drift d = Measure(std::pow(10.0, e));
        std::printf("1e%-2d        %-25.3g  %.3g\n", e, d.r, d.p);
    }
}

/*
 * Lists the pairs a scope tests and runs studies on plain values or on a SimulationState. The
 * overloads on a state go through RunOnState, which copies the study and generator out, calls the
 * run it is given and writes the generator, tallies and last sample back. The reference loop draws
 * a sample, tests the listed pairs, counts the sample as a family and then decides the procedures,
 * in that order, because the later steps read what the tests left behind.
 */
#include "run/run.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "run/run_internal.h"
#include "run/run_parts.h"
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

// With 4 variables All gives 1-2, 1-3, 2-3, 1-4, 2-4, 3-4 and One gives 1-2, 1-3, 1-4. Twenty
// drops 6-7 from the 21 pairs of 7 variables. Pair 1-2 is in the list whatever num_vars is.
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
    // Reads the old run_seed, so it has to come before the next line overwrites it.
    s.prev_run_seed = (s.num_sims == 1 && s.single_runs == 0) ? s.seed : s.run_seed;
    s.run_seed = s.seed;
}

void RunSimulationsReference(const Study& s, const std::vector<int>& pairs, GeneratorState& g,
                             RunTallies& tallies, LastSample& last, const RunControl& control,
                             RObserver* observer, ProcedureTallies* procedures) {
    detail::StartRun(s, pairs, tallies, observer, procedures);
    const double bonf_alpha = BonferroniAlpha(s.alpha, s.num_tests);
    const ProcedureLevels levels = MakeProcedureLevels(s.alpha, static_cast<int>(pairs.size()));
    const auto w = std::make_unique<SampleScratch>();
    double p[kNumPairs];
    const int n = s.sample_size;
    int sim = 1;
    for (int to_go = s.num_sims; to_go > 0; --to_go, ++sim) {
        if (detail::StopAsked(control)) break;
        if (control.before) control.before(sim);
        detail::StartSample(last);
        GenerateSampleReference(s, g, *w);
        // pos indexes last.r, last.p and p; k is the pair index that the tallies and pop_r go by.
        for (int pos = 0; pos < static_cast<int>(pairs.size()); ++pos) {
            const int k = pairs[pos];
            const int x = kPairs[k].lo - 1, y = kPairs[k].hi - 1;
            for (int i = 0; i < n; ++i) {
                w->col_x[i] = w->sample[i][x];
                w->col_y[i] = w->sample[i][y];
            }
            PearsonTest(w->col_x, w->col_y, n, TailOf(s), last.r[pos], last.p[pos]);
            p[pos] = last.p[pos];
            if (observer) observer->add(pos, last.r[pos]);
            // Both comparisons are strict: a p value equal to the level is not a rejection.
            detail::Count(s, tallies, last, k, last.p[pos] < s.alpha, last.p[pos] < bonf_alpha);
        }
        detail::CountFamily(s, tallies, last);
        if (procedures) {
            uint32_t masks[kNumProcedures];
            DecideFromP(p, levels, masks);
            procedures->add(masks);
        }
    }
    // sim is one past the last simulation done, after a stop as after a full run: stopped before
    // the 4th, it is 4 and 3 are counted.
    tallies.sims_done = sim - 1;
}

// --- Runs on a SimulationState ------------------------------------------------

void RunOnState(SimulationState& s, const std::vector<int>& pairs, const PlainRun& run) {
    s.bonf_alpha = BonferroniAlpha(s.alpha, s.num_tests);
    s.stop_requested = false;
    GeneratorState g = GeneratorOf(s);
    RunTallies t;
    LastSample last{};
    run(StudyOf(s), g, t, last);
    SetGenerator(s, g);
    SetTallies(s, t);
    // With no simulation done, last is still zeroed, and writing it would wipe the state's earlier
    // sample.
    if (t.sims_done > 0) SetLastSample(s, pairs, last);
}

void RunSimulations(SimulationState& s, const std::vector<int>& pairs, const BeforeSimulation& before,
                    RObserver* observer, ProcedureTallies* procedures, RunThreads threads) {
    RunOnState(s, pairs, [&](const Study& study, GeneratorState& g, RunTallies& t, LastSample& last) {
        // The study is a copy, but stop points into the state itself, so a callback that sets
        // s.stop_requested ends the run.
        RunSimulations(study, pairs, g, t, last, {before, &s.stop_requested}, observer, procedures, threads);
    });
}

void RunSimulationsReference(SimulationState& s, const std::vector<int>& pairs, const BeforeSimulation& before,
                             RObserver* observer, ProcedureTallies* procedures) {
    RunOnState(s, pairs, [&](const Study& study, GeneratorState& g, RunTallies& t, LastSample& last) {
        RunSimulationsReference(study, pairs, g, t, last, {before, &s.stop_requested}, observer, procedures);
    });
}

void SkipSimulations(SimulationState& s, int count) {
    GeneratorState g = GeneratorOf(s);
    SkipSimulations(StudyOf(s), g, count);
    SetGenerator(s, g);
}

}  // namespace rhox

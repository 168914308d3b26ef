// The Monte Carlo run: tested pairs, the simulation loop and its tallies.
// Standard C++ only; the front ends (window, batch tool) drive it. The
// kernel takes plain values (state/run_values.h); the overloads taking a
// SimulationState convert to and from them.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "run/procedure_tallies.h"
#include "state/simulation_state.h"
#include "stats/extended.h"
#include "stats/significance.h"

namespace rhox {

enum class Scope { All, One, Twenty, None };

// A scope's name in options and reports: "all", "one", "twenty" ("none").
const char* ScopeName(Scope scope);

// The pairs tested in each sample: pair 1-2 first, then by higher and lower
// variable number, limited to the pairs in use (higher variable <= num_vars).
std::vector<int> TestedPairs(Scope scope, int num_vars);

// Number of tests a scope gives with num_vars variables (the list's length).
int NumTests(Scope scope, int num_vars);

// The Bonferroni-adjusted level: alpha / num_tests.
inline double BonferroniAlpha(double alpha, int num_tests) {
    return RoundedQuotient(alpha, num_tests);
}

// Seed bookkeeping after a successful validation: prev_run_seed and run_seed.
void RecordRunSeed(SimulationState& s);

// Called before each simulation with its 1-based number; it may set
// s.stop_requested (for a run of plain values, the flag RunControl::stop
// points to), which is honoured before the next simulation (the one about
// to run still completes and counts).
using BeforeSimulation = std::function<void(int simNumber)>;

// How a run of plain values is driven: `before` as above, and `stop`, when
// given, read before each simulation (true: the run ends there).
struct RunControl {
    BeforeSimulation before;
    const bool* stop = nullptr;
};

// Sees the sample r of every test of a run (the details view keeps them).
class RObserver {
public:
    virtual ~RObserver() = default;
    // Before the first simulation: the tested pairs (pair indexes, list order)
    // and the number of simulations asked for.
    virtual void begin(const std::vector<int>& pairs, int num_sims) = 0;
    // One test: position in the tested list and its r.
    virtual void add(int list_pos, double r) = 0;
    // One sample: the r of every tested pair, in list order.
    virtual void addSample(const double* r, int count) {
        for (int pos = 0; pos < count; ++pos) add(pos, r[pos]);
    }
};

// The threads a run may use: a second one where the machine has more than
// one core, or only the calling thread (when the caller keeps the other
// cores busy with runs of its own). The results are the same either way.
enum class RunThreads { Machine, CallingOnly };

// The kernel. A run reads its validated study and draws from `generator`,
// which it leaves after the last simulation done. It counts into `tallies`
// (set from scratch: the counts of up to study.num_sims simulations over
// `pairs`, num_effects, sims_done) and writes the last simulation's sample
// into `last` (left alone when none was done). study.num_tests must equal
// pairs.size(). With `procedures`, it also decides every sample under each
// multiple-testing procedure and counts into it (zeroed first). Its working
// storage is its own.
void RunSimulations(const Study& study, const std::vector<int>& pairs, GeneratorState& generator,
                    RunTallies& tallies, LastSample& last, const RunControl& control = {},
                    RObserver* observer = nullptr, ProcedureTallies* procedures = nullptr,
                    RunThreads threads = RunThreads::Machine);

// The same run on a state that holds a validated set of parameters: sets
// bonf_alpha = alpha / num_tests, clears stop_requested, runs, and writes
// the tallies, proportions, last sample and generator back into `s`.
void RunSimulations(SimulationState& s, const std::vector<int>& pairs,
                    const BeforeSimulation& before = {}, RObserver* observer = nullptr,
                    ProcedureTallies* procedures = nullptr, RunThreads threads = RunThreads::Machine);

// A run of plain values on a state: `run` gets the state's study and
// generator (StudyOf, GeneratorOf) and the tallies and last sample to
// write. Before it, bonf_alpha and stop_requested are set as a run sets
// them; after it, the generator, the tallies with their proportions and
// the last sample (when there is one) are written back into the state. The
// overloads on a state are this around the kernel.
using PlainRun = std::function<void(const Study&, GeneratorState&, RunTallies&, LastSample&)>;
void RunOnState(SimulationState& s, const std::vector<int>& pairs, const PlainRun& run);

// Advances the generator exactly as a run of `count` simulations of the
// study (its sample size and number of variables) would, without forming
// the samples: only the generator's integer stream is drawn. A run that
// follows then gives the tallies, r values and final generator of the last
// simulations of one run of `count` more.
void SkipSimulations(const Study& study, GeneratorState& generator, int count);
// The same on a state's generator; nothing else in the state changes.
void SkipSimulations(SimulationState& s, int count);

// The same run evaluated step by step as literally as possible: a new
// factorisation and a full significance test for every pair of every
// sample. RunSimulations gives the same tallies and the same last sample to
// the bit, faster; this one is kept to show that it does. The procedures
// are decided from the sorted p values (DecideFromP).
void RunSimulationsReference(const Study& study, const std::vector<int>& pairs, GeneratorState& generator,
                             RunTallies& tallies, LastSample& last, const RunControl& control = {},
                             RObserver* observer = nullptr, ProcedureTallies* procedures = nullptr);
void RunSimulationsReference(SimulationState& s, const std::vector<int>& pairs,
                             const BeforeSimulation& before = {}, RObserver* observer = nullptr,
                             ProcedureTallies* procedures = nullptr);

// The statistic a test's decision is read from: |r| for a two-sided test,
// r for the alternative Greater and -r for Less. Its p value falls as the
// statistic grows, and one statistic gives one p value.
inline double TailStatistic(double r, Tail tail) {
    return tail == Tail::TwoSided ? std::fabs(r) : (tail == Tail::Greater ? r : -r);
}

// Decides "p < level" from the tail statistic alone where that is certain.
// Away from a narrow band around the crossing the decision follows from
// comparing the statistic with the band, and inside it the p value is
// computed exactly. A one-tailed level above 0.5 puts the crossing at a
// negative statistic: such a test also rejects some r against its direction.
class RejectionRule {
public:
    RejectionRule(double level, int n, Tail tail);
    // -1: certainly not rejected; 1: certainly rejected; 0: compute p.
    // `x` is TailStatistic(r, tail).
    int decide(double x) const { return x < lo_ ? -1 : (x > hi_ ? 1 : 0); }
    double lo() const { return lo_; }
    double hi() const { return hi_; }

private:
    void Find(double level, int n, Tail tail);
    double lo_ = 0.0, hi_ = 0.0;
};

}  // namespace rhox

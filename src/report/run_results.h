// The results of one run, finished or stopped (a single run, a single
// sample, a point of a sweep), as every writer and view shows them: each
// figure with its Monte Carlo error, what theory expects of it and the
// verdict. Built once from the run's state; rhox-batch's text, CSV and
// JSON, the page and the window's Simulation Details read it, so a figure,
// an interval or a verdict is decided here and nowhere else.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "run/procedure_tallies.h"
#include "state/simulation_state.h"
#include "stats/exact_power.h"
#include "stats/multiple_testing.h"
#include "stats/significance.h"

namespace rhox {

// One figure over the samples: a proportion (a count of samples) or a mean
// (the procedures' FDR and power), its standard error and 95 % interval
// (Wilson for a proportion), and the value theory expects where it gives one:
// exact, or the independent-tests approximation, which gets no verdict.
struct Figure {
    bool mean = false;    // a mean, not a proportion of samples
    long long count = 0;  // the samples counted (a proportion)
    double value = 0.0;   // the proportion or the mean
    double se = 0.0, lo = 0.0, hi = 0.0;
    std::optional<double> expected;
    bool approximation = false;

    // An inside/outside verdict: for an exact value and a finite interval.
    bool judged() const;
    bool outside() const { return judged() && !(lo <= *expected && *expected <= hi); }
    // "exact", "approximation", or "" when theory gives nothing.
    const char* kind() const { return !expected ? "" : approximation ? "approximation" : "exact"; }
};

Figure ProportionFigure(long long count, long long trials, std::optional<double> expected = std::nullopt,
                        bool approximation = false);
Figure MeanFigure(const MeanEstimate& m, std::optional<double> expected = std::nullopt);

struct PairResults {
    int index = 0;      // the pair (kPairs)
    double rho = 0.0;   // its population correlation
    Figure alpha, bonferroni;  // rejections at alpha and at the Bonferroni level
    // The proportions as the run stored them (the tables' columns).
    double proportion = 0.0, bonf_proportion = 0.0;
    double r = 0.0, p = 0.0;  // the last sample's r and p
    bool significant = false;  // the last sample rejected at alpha (single sample)
};

// A figure at alpha and at the Bonferroni level.
struct LevelFigures {
    Figure alpha, bonferroni;
};

enum class FamilyRow { Any, One, All };
inline constexpr int kFamilyRows = 3;
// "any", "one", "all".
const char* FamilyKey(FamilyRow row);

struct ProcedureResults {
    Procedure procedure = Procedure::None;
    std::vector<Figure> pairs;  // rejections, by tested-list position
    Figure any, one, all;
    std::optional<Figure> effect_any;   // when some tested pair is not a true null
    std::optional<Figure> all_effects;  // with its exact value where known
    Figure false_any;                   // the FWER
    Figure fdr;
    std::optional<Figure> power;        // when some tested pair is not a true null
};

struct ProceduresResults {
    long long sims = 0;
    int num_tests = 0;
    int num_null = 0;
    int num_non_null = 0;
    // The exact values come from independent true nulls (the note on them).
    bool independent_null = false;
    std::vector<ProcedureResults> list;  // in Procedure order
};

struct RunResults {
    int num_vars = 0;
    int sample_size = 0;
    int num_tests = 0;
    int seed = 0;
    long long sims = 0;       // asked
    long long sims_done = 0;  // completed
    bool stopped = false;
    bool single_sample = false;  // one simulation asked: the single-sample analysis
    double alpha = 0.0;
    double bonf_alpha = 0.0;
    Tail tail = Tail::TwoSided;
    int num_effects = 0;  // tested pairs that are not true nulls

    std::vector<PairResults> pairs;  // the tested pairs in order
    std::array<LevelFigures, kFamilyRows> family;  // by FamilyRow
    // The family's expected values are the independent-tests approximation.
    bool family_approximation = false;
    std::optional<LevelFigures> effect_any, effect_all;  // when num_effects > 0
    std::optional<ProceduresResults> procedures;

    const LevelFigures& familyRow(FamilyRow row) const { return family[static_cast<int>(row)]; }
    // Figures with an inside/outside verdict: of the pairs and the family,
    // and of the procedures.
    int verdicts() const;
    int procedureVerdicts() const;
};

// Beside a family whose expected values are the independent-tests
// approximation: what it is, and why it gets no verdict.
extern const char* const kApproximationNote;

// `exact`, by tested-list position, when the caller has the pairs' exact
// values already (a sweep computes them once per distinct rho); a position
// beyond it gets no expected value. Without it they are computed here.
RunResults BuildRunResults(const SimulationState& run, const std::vector<int>& pairs,
                           const ProcedureTallies* procedures, const std::vector<PairExact>* exact = nullptr);

}  // namespace rhox

// Exact theory of the correlation test: the sampling distribution of Pearson's
// r under bivariate normality and the probability that the test of
// H0: rho = 0 rejects, per pair and for the family of tested pairs.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "state/simulation_state.h"
#include "stats/multiple_testing.h"

namespace rhox {

// Density of the sample correlation r of n observations (n >= 3) from a
// bivariate normal population with correlation rho (|rho| < 1), -1 < r < 1.
double CorrelationDensity(double r, double rho, int n);

// P(lo < r < hi) for the same distribution; -1 <= lo <= hi <= 1.
double CorrelationProbability(double lo, double hi, double rho, int n);

// The r at which the p value of the test for the alternative `tail` equals
// alpha. TwoSided: the test rejects when |r| > c (c = 0 when alpha >= 1).
// Greater: it rejects when r > c; c < 0 when alpha > 0.5. Less: it rejects
// when r < c, c being the negative of Greater's.
double CriticalR(int n, double alpha, Tail tail);

// Probability that the test of a pair with population correlation rho
// rejects (p < alpha) with samples of n, for the alternative `tail`. With
// rho = 0 this is alpha itself (1 when alpha >= 1). Less at rho equals
// Greater at -rho.
double RejectionProbability(double rho, int n, double alpha, Tail tail);

// 1 - (1 - p)^k: the chance that at least one of k independent tests, each
// rejecting with probability p, rejects.
double IndependentAnyRate(double p, int k);

// k p (1 - p)^(k - 1): the chance that exactly one of k independent tests,
// each rejecting with probability p, rejects.
double IndependentExactlyOneRate(double p, int k);

// The exact rejection probabilities of one pair of a finished run, at alpha
// and at bonf_alpha, from pop_r, sample_size and the tail (TailOf).
struct PairExact {
    double at_alpha = 0.0;
    double at_bonf = 0.0;
};
PairExact ExactForPair(const SimulationState& s, int pair_index);

// The family-wise proportions' theoretical values where theory gives them:
// - with a single test every family-wise figure is that test's probability;
// - with all tested population correlations 0 and tests that are mutually
//   independent (their pairs form no cycle: a star such as the pairs with
//   variable 1, or a single pair), "at least one", "exactly one" and "all"
//   are exactly 1 - (1 - a)^k, k a (1 - a)^(k - 1) and a^k, a being the
//   level of each test (at alpha and at the Bonferroni alpha);
// - with all tested population correlations 0 and pairs that close a cycle
//   (1-2, 1-3, 2-3 ...), the tests are dependent: `any` and `bonf_any` hold
//   1 - (1 - a)^k only as the independent-tests approximation, and
//   `approximation` is true.
// Everything else is unknown (nullopt).
struct FamilyExact {
    std::optional<double> any, one, all;
    std::optional<double> bonf_any, bonf_one, bonf_all;
    bool approximation = false;
};
FamilyExact ExactForFamily(const SimulationState& s, const std::vector<int>& pairs);

// True when the tests of these pairs are mutually independent whenever the
// variables are: no pair repeats and the pairs, as edges between variables,
// close no cycle.
bool PairsFormForest(const std::vector<int>& pairs);

// True when every pair of the list has population correlation exactly 0.
bool AllTestedRhoZero(const SimulationState& s, const std::vector<int>& pairs);

// Exact values of a procedure's figures where theory gives them, else none:
// - when the tested pairs are independent tests of true nulls (one test, or
//   only pairs with variable 1 and every population correlation among the
//   variables in use 0: given variable 1 the r of the others are independent
//   and each has the null distribution whatever variable 1 is), the FWER of
//   each procedure has a closed form (1 - (1 - F(c))^k for a single level c;
//   Holm rejects something exactly when Bonferroni does; Hochberg and
//   Benjamini-Hochberg through the order statistics of k independent p), and
//   the FDR equals the FWER because every rejection is false;
// - with one test of a non-null pair, the power and the all-effects rate are
//   the test's rejection probability, and FWER and FDR are 0.
struct ProcedureExact {
    std::optional<double> fwer, fdr, power, all_effects;
};
std::array<ProcedureExact, kNumProcedures> ExactForProcedures(const SimulationState& s,
                                                              const std::vector<int>& pairs);

// True when the tested pairs are independent tests of true nulls (see above).
bool IndependentNullTests(const SimulationState& s, const std::vector<int>& pairs);

}  // namespace rhox

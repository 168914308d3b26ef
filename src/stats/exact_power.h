// Exact theory of the correlation test: the sampling distribution of Pearson's
// r under bivariate normality and the probability that the test of
// H0: rho = 0 rejects, per pair and for the family of tested pairs.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "state/simulation_state.h"
#include "stats/multiple_testing.h"
#include "stats/significance.h"

namespace rhox {

// Every value here is computed from +, -, *, /, square roots and the
// software logarithm and exponential (stats/soft_math.h), so that it is the
// same to the bit on every processor and C library; each is accurate to
// about 1e-13 (relative, also for small values) for 3 <= n <= 2000 and
// |rho| < 1.

// Density of the sample correlation r of n observations (n >= 3) from a
// bivariate normal population with correlation rho (|rho| < 1), -1 < r < 1.
double CorrelationDensity(double r, double rho, int n);

// P(lo < r < hi) for the same distribution; -1 <= lo <= hi <= 1.
double CorrelationProbability(double lo, double hi, double rho, int n);

// The r at which the test's p value equals alpha: the test rejects when
// |r| > c (TwoSided, c >= 0), r > c (Greater) or r < c (Less). For a one-tailed
// alpha above 1/2 the Greater test also rejects some negative r (c < 0).
// With alpha >= 1 every r is rejected (0 two-sided, -1 or 1 one-tailed), with
// alpha <= 0 none (1, or -1 for Less).
double CriticalR(int n, double alpha, Tail tail);

// Probability that the test of a pair with population correlation rho
// rejects (p < alpha) with samples of n: two-sided p = p2, the two-tailed p of
// r with n - 2 degrees of freedom; Greater p = p2 / 2 when r > 0, else
// 1 - p2 / 2; Less its mirror image. With rho = 0 p is uniform: alpha itself.
double RejectionProbability(double rho, int n, double alpha, Tail tail);

// 1 - (1 - p)^k: the chance that at least one of k independent tests, each
// rejecting with probability p, rejects.
double IndependentAnyRate(double p, int k);

// k p (1 - p)^(k - 1): the chance that exactly one of k independent tests,
// each rejecting with probability p, rejects.
double IndependentExactlyOneRate(double p, int k);

// p^k: the chance that all k independent tests reject.
double IndependentAllRate(double p, int k);

// The exact rejection probabilities of one pair of a finished run, at alpha
// and at bonf_alpha, from pop_r, sample_size and the tail (TailOf).
struct PairExact {
    double at_alpha = 0.0;
    double at_bonf = 0.0;
};
PairExact ExactForPair(const SimulationState& s, int pair_index);

// The family-wise proportions' theoretical values where theory gives them:
// - with a single test every family-wise figure is that test's probability;
// - when the tests are independent tests of true nulls (IndependentNullTests:
//   every population correlation among the variables of the tested pairs is
//   0 and the pairs close no cycle, e.g. the pairs with variable 1),
//   "at least one", "exactly one" and "all" are exactly 1 - (1 - a)^k,
//   k a (1 - a)^(k - 1) and a^k, a being the level of each test (at alpha and
//   at the Bonferroni alpha);
// - with all tested population correlations 0 but dependent tests (pairs
//   that close a cycle, 1-2, 1-3, 2-3 ..., or a correlation that is not 0
//   among the variables, such as rho23 under tests of 1-2 and 1-3), `any` and
//   `bonf_any` hold 1 - (1 - a)^k only as the independent-tests
//   approximation, and `approximation` is true.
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
// - when the tested pairs are independent tests of true nulls (see
//   IndependentNullTests), the FWER of each procedure has a closed form
//   (1 - (1 - c)^k for a single level c, as each p is uniform; Holm rejects
//   something exactly when Bonferroni does; Hochberg and Benjamini-Hochberg
//   through the order statistics of k independent p), and the FDR equals the
//   FWER because every rejection is false; this holds for either tail;
// - with one test of a non-null pair, the power and the all-effects rate are
//   the test's rejection probability, and FWER and FDR are 0.
struct ProcedureExact {
    std::optional<double> fwer, fdr, power, all_effects;
};
std::array<ProcedureExact, kNumProcedures> ExactForProcedures(const SimulationState& s,
                                                              const std::vector<int>& pairs);

// Probability that a step procedure rejects something among k independent
// uniform p values: 1 minus the chance that the j-th smallest is at or above
// its level for every j, `below[j - 1]` the level (nondecreasing; levels at
// or above 1 for later ones allowed).
double StepRejectionProbability(const double* below, int k);

// True when the tested pairs are independent tests of true nulls: at least
// one pair, every population correlation among the variables the pairs
// involve exactly 0 (so those variables are independent), and pairs that
// close no cycle. Each r then has the null distribution whatever the other
// variables are (given variable 1, the r of the pairs 1-2, 1-3 ... are
// independent; a leaf of the forest can be peeled off the same way), so the
// tests are mutually independent.
bool IndependentNullTests(const SimulationState& s, const std::vector<int>& pairs);

}  // namespace rhox

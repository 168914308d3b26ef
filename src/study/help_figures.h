// The figures of the two help windows: the two-test outcome table and the
// family-wise Type I error calculator. Every front end shows these, so that
// the window and the page agree to the digit.
#pragma once

#include <string>

#include "run/run.h"
#include "state/number_text.h"

namespace rhox {

// The level the help works with: alpha itself, or in the Bonferroni view
// alpha / num_tests as a run divides it (none to divide among: alpha).
double HelpAlpha(double alpha, bool bonferroni, int num_tests);

// Two independent tests at level a (b = 1 - a): the four cells of their
// outcome table and the worked probabilities, each by the formula it is
// shown with.
struct TwoTestFigures {
    double a = 0.0, b = 0.0;
    double cell_a = 0.0, cell_b = 0.0, cell_c = 0.0, cell_d = 0.0;  // a a, a b, b a, b b
    double at_least_one = 0.0;             // 1 - b b
    double at_least_one_by_sum = 0.0;      // a + a - a a
    double at_least_one_by_cells = 0.0;    // a a + a b + b a
    double exactly_one = 0.0;              // 1 - b b - a a
    double exactly_one_by_sum = 0.0;       // a + a - 2 a a
    double exactly_one_by_cells = 0.0;     // a b + b a
};
TwoTestFigures TwoTests(double a);

// 1 - (1 - alpha)^k for any number k of independent tests (by repeated
// squaring, in double-double arithmetic).
double FamilyWiseRate(double alpha, long long k);

// The calculator's number of tests for a study: the pairs of p variables,
// p (p - 1) / 2, or 20 for the twenty pairs; `by_variables` when the
// calculator derives it from the number of variables (a scope of only the
// correlations with variable 1 is a number of tests, p - 1, of its own).
struct CalculatorStart {
    bool by_variables = true;
    long long tests = 0;
};
CalculatorStart CalculatorFor(Scope scope, int num_vars);

// What the calculator's Calculate makes of its fields: the rate and the
// number of tests, or the message and the field (alpha, variables, tests)
// that could not be read.
struct CalculatorInput {
    std::string alpha;
    bool by_variables = true;
    std::string variables;
    std::string tests;
    bool twenty_pairs = false;  // the study tests the twenty pairs: 20 tests
};
struct CalculatorResult {
    enum Field { None, Alpha, Variables, Tests };
    bool ok = false;
    std::string message;
    Field field = None;
    long long tests = 0;
    double rate = 0.0;
};
CalculatorResult Calculate(const CalculatorInput& in, const NumberFormat& f = {});

}  // namespace rhox

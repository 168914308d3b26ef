// Pearson correlation of two columns and its p value for H0: rho = 0.
#pragma once

#include <optional>
#include <string_view>

namespace rhox {

// The alternative hypothesis of the test of H0: rho = 0.
enum class Tail { TwoSided, Greater, Less };

// The alternative's name as R's cor.test spells it: "two-sided", "greater",
// "less"; and back (nullopt for any other text).
const char* TailName(Tail tail);
std::optional<Tail> TailFromName(std::string_view name);
// How reports describe it: "two-tailed", "one-tailed (alternative greater:
// rho > 0)", "one-tailed (alternative less: rho < 0)".
const char* TailText(Tail tail);

// r and the p value of t = r sqrt(df / (1 - r^2)) with df = n - 2 for the
// alternative `tail` (see PValueFromR). n must be at least 3.
void PearsonTest(const double* x, const double* y, int n, Tail tail, double& r, double& p);

// Two columns that are exact linear functions of each other can round to
// |r| a unit above 1; the test keeps r within [-1, 1] so that no square root
// of a negative number is taken.
inline double ClampCorrelation(double r) { return r > 1.0 ? 1.0 : (r < -1.0 ? -1.0 : r); }

// r from the sums of squares and products of the centred columns:
// sxy / sqrt(sxx syy) in extended precision, kept within [-1, 1].
double CorrelationFromSums(double sxy, double sxx, double syy);

// The p value PearsonTest gives for a sample correlation r of n observations.
// TwoSided: p2, the two-tailed p of t. Greater (rho > 0): p2 / 2 when r > 0,
// else 1 - p2 / 2. Less (rho < 0): p2 / 2 when r < 0, else 1 - p2 / 2.
// r = 0 gives 1 two-sided and 0.5 one-tailed. p2 depends on |r| only, so
// Less at r equals Greater at -r to the bit.
double PValueFromR(double r, int n, Tail tail);

// Regularised incomplete beta function I_x(a, b).
double IncompleteBeta(double a, double b, double x);
double BetaContinuedFraction(double a, double b, double x);
// The routines above write two diagnostics on standard error: "pause in
// routine BETAI" for an x outside [0, 1] and "pause in BetaCF" (with a second
// line) when the continued fraction does not converge. Each is written at
// most once until this is called again; every run calls it as it starts.
void ResetDiagnostics();

// ln Gamma(x), x > 0 (Lanczos series, about ten significant digits).
double LogGamma(double x);

}  // namespace rhox

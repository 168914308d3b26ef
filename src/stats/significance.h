// Pearson correlation of two columns and its p value for H0: rho = 0.
#pragma once

namespace rhox {

// r and the two-tailed (or, when two_tailed is false, half that) p value of
// t = r sqrt(df / (1 - r^2)) with df = n - 2. n must be at least 3.
void PearsonTest(const double* x, const double* y, int n, bool two_tailed, double& r, double& p);

// Two columns that are exact linear functions of each other can round to
// |r| a unit above 1; the test keeps r within [-1, 1] so that no square root
// of a negative number is taken.
inline double ClampCorrelation(double r) { return r > 1.0 ? 1.0 : (r < -1.0 ? -1.0 : r); }

// r from the sums of squares and products of the centred columns:
// sxy / sqrt(sxx syy) in extended precision, kept within [-1, 1].
double CorrelationFromSums(double sxy, double sxx, double syy);

// The p value PearsonTest gives for a sample correlation r of n observations.
double PValueFromR(double r, int n, bool two_tailed);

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

// Pearson correlation of two columns and its p value for H0: rho = 0.
#pragma once

namespace rhox {

// r and the two-tailed (or, when two_tailed is false, half that) p value of
// t = r sqrt(df / (1 - r^2)) with df = n - 2. n must be at least 3.
void PearsonTest(const double* x, const double* y, int n, bool two_tailed, double& r, double& p);

// Regularised incomplete beta function I_x(a, b).
double IncompleteBeta(double a, double b, double x);
double BetaContinuedFraction(double a, double b, double x);
// ln Gamma(x), x > 0 (Lanczos series, about ten significant digits).
double LogGamma(double x);

}  // namespace rhox

// Correlated multivariate normal samples.
#pragma once

#include "state/simulation_state.h"

namespace rhox {

// Packed lower triangle: element (i, j), j <= i, 1-based, at i(i-1)/2 + j
// (1-based), i.e. at this 0-based offset.
constexpr int PackedIndex(int i, int j) { return i * (i - 1) / 2 + j - 1; }

// Left-looking Cholesky factorisation of the packed lower triangle A of order
// n, in place. A non-positive pivot zeroes its whole column (and sets
// chol_status to 2 when a pointer is given); the factorisation goes on.
void CholeskyPacked(int n, double* A, int32_t* chol_status = nullptr);

// Draws rows 1..sample_size, columns 1..num_vars of s.sample from the
// population given by pop_mean, pop_sd and pop_corr, using sample_rng_state.
// It factors pop_corr into chol_factor (FactorCorrelation) and then draws
// (DrawSample); a run whose correlations do not change may factor once and
// draw many times with the same result.
void GenerateSample(SimulationState& s);
void FactorCorrelation(SimulationState& s);
void DrawSample(SimulationState& s);

// GenerateSample with NormalDeviateReference: the straightforward evaluation.
void GenerateSampleReference(SimulationState& s);

}  // namespace rhox

// Correlated multivariate normal samples.
#pragma once

#include <cstdint>

#include "state/run_values.h"

namespace rhox {

// Packed lower triangle: element (i, j), j <= i, 1-based, at i(i-1)/2 + j
// (1-based), i.e. at this 0-based offset.
constexpr int PackedIndex(int i, int j) { return i * (i - 1) / 2 + j - 1; }

// Left-looking Cholesky factorisation of the packed lower triangle A of order
// n, in place. A non-positive pivot zeroes its whole column (and sets
// chol_status to 2 when a pointer is given); the factorisation goes on.
void CholeskyPacked(int n, double* A, int32_t* chol_status = nullptr);

// The working storage of samples drawn one by one: the sample (row form),
// two of its columns for a test, and the population's correlation factor.
// Private to whoever draws (about 144 KB: allocate it, do not put it on a
// thread's stack).
struct SampleScratch {
    double sample[kMaxSampleSize][kMaxVars];
    double col_x[kMaxSampleSize];
    double col_y[kMaxSampleSize];
    double chol_factor[kMaxVars][kMaxVars];
    int32_t chol_status;  // 2 when the factorisation zeroed a column
};

// The lower triangular factor of the study's pop_corr (row form, zero above
// the diagonal); `chol_status`, when given, is set to 2 where a
// non-positive pivot zeroed a column and is otherwise left alone.
void FactorCorrelation(const Study& study, double (&factor)[kMaxVars][kMaxVars], int32_t* chol_status = nullptr);

// Draws rows 1..sample_size, columns 1..num_vars of w.sample from the
// study's population (pop_mean, pop_sd, pop_corr), using the generator's
// sample_rng_state. It factors pop_corr into w.chol_factor
// (FactorCorrelation) and then draws (DrawSample); a run whose correlations
// do not change may factor once and draw many times with the same result.
void GenerateSample(const Study& study, GeneratorState& g, SampleScratch& w);
void DrawSample(const Study& study, GeneratorState& g, SampleScratch& w);

// GenerateSample with NormalDeviateReference: the straightforward evaluation.
void GenerateSampleReference(const Study& study, GeneratorState& g, SampleScratch& w);

}  // namespace rhox

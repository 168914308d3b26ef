/*
 * Turns a study's correlation matrix into a lower triangular factor L, with L times its transpose
 * giving the matrix back, and uses it to make independent normal deviates correlated. The factor
 * stays in the caller's SampleScratch, so it has to be filled before rows are drawn. Drawing fills
 * the sample with raw deviates, then overwrites it row by row with mean + sd * (L z). The
 * reference path takes the same steps in plainer loops.
 */
#include "stats/sample.h"

#include <cmath>

#include "stats/extended.h"
#include "stats/random.h"

namespace rhox {

void CholeskyPacked(int n, double* A, int32_t* chol_status) {
    auto a = [A](int i, int j) -> double& { return A[PackedIndex(i, j)]; };
    for (int j = 1; j <= n; ++j) {
        if (j > 1) {
            for (int i = j; i <= n; ++i) {
                double s = a(i, j);
                // Subtracts the finished columns from j - 1 down to 1. Each step rounds, so
                // another order could change the last bits.
                for (int k = 1; k <= j - 1; ++k)
                    s = RoundedMulAdd(s, -a(i, j - k), a(j, j - k));
                a(i, j) = s;
            }
        }
        if (a(j, j) <= 0.0) {
            a(j, j) = 0.0;
            if (chol_status) *chol_status = 2;
        }
        const double d = ToDouble(Sqrt(Extended(a(j, j))));
        // The pivot is divided too, which leaves its root on the diagonal. For a correlation of
        // 0.6 the second pivot is 1 - 0.36 = 0.64, d is 0.8 and the entry becomes 0.8. A zero d
        // would give 0/0, hence the zero column.
        for (int i = j; i <= n; ++i) a(i, j) = (d == 0.0) ? 0.0 : RoundedQuotient(a(i, j), d);
    }
}

void FactorCorrelation(const Study& study, double (&factor)[kMaxVars][kMaxVars], int32_t* chol_status) {
    const int p = study.num_vars;
    double packed[kMaxVars * (kMaxVars + 1) / 2];
    for (int i = 1; i <= p; ++i)
        for (int j = 1; j <= i; ++j) packed[PackedIndex(i, j)] = study.pop_corr[i - 1][j - 1];
    CholeskyPacked(p, packed, chol_status);
    for (int i = 1; i <= kMaxVars; ++i)
        for (int j = 1; j <= kMaxVars; ++j)
            factor[i - 1][j - 1] = (i <= p && j <= i) ? packed[PackedIndex(i, j)] : 0.0;
}

namespace {

template <double (*Normal)(GeneratorState&, int32_t&)>
void Draw(const Study& study, GeneratorState& g, SampleScratch& w) {
    const int p = study.num_vars;
    const int n = study.sample_size;
    g.normal_cached = 0;
    // Deviates are used up column by column: with n = 50 the 51st lands in row 0 of the second
    // variable. Swapping the loops would give a different sample from the same state.
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) w.sample[i][j] = Normal(g, g.sample_rng_state);
    double v[kMaxVars];
    for (int i = 0; i < n; ++i) {
        double* row = w.sample[i];
        for (int k = 0; k < p; ++k) {
            // Terms above the diagonal are zero and leave the sum as it is
            // (it starts at +0 and never becomes -0), so they are skipped.
            double acc = 0.0;
            for (int m = 0; m <= k; ++m)
                acc = RoundedMulAdd(acc, row[m], w.chol_factor[k][m]);
            // Held in v because later variables still read the raw row[k].
            v[k] = acc;
        }
        for (int k = 0; k < p; ++k)
            row[k] = RoundedMulAdd(study.pop_mean[k], v[k], study.pop_sd[k]);
    }
}

}  // namespace

void DrawSample(const Study& study, GeneratorState& g, SampleScratch& w) { Draw<NormalDeviate>(study, g, w); }

void GenerateSample(const Study& study, GeneratorState& g, SampleScratch& w) {
    FactorCorrelation(study, w.chol_factor, &w.chol_status);
    DrawSample(study, g, w);
}

void GenerateSampleReference(const Study& study, GeneratorState& g, SampleScratch& w) {
    FactorCorrelation(study, w.chol_factor, &w.chol_status);
    const int p = study.num_vars;
    const int n = study.sample_size;
    g.normal_cached = 0;
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) w.sample[i][j] = NormalDeviateReference(g, g.sample_rng_state);
    double v[kMaxVars];
    for (int i = 0; i < n; ++i) {
        double* row = w.sample[i];
        for (int k = 0; k < p; ++k) {
            v[k] = 0.0;
            for (int m = 0; m < p; ++m)
                v[k] = RoundedMulAdd(v[k], row[m], w.chol_factor[k][m]);
        }
        for (int k = 0; k < p; ++k) row[k] = v[k];
        for (int k = 0; k < p; ++k)
            row[k] = RoundedMulAdd(study.pop_mean[k], row[k], study.pop_sd[k]);
    }
}

}  // namespace rhox

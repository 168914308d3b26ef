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
        for (int i = j; i <= n; ++i) a(i, j) = (d == 0.0) ? 0.0 : RoundedQuotient(a(i, j), d);
    }
}

void FactorCorrelation(SimulationState& s) {
    const int p = s.num_vars;
    for (int i = 1; i <= p; ++i)
        for (int j = 1; j <= i; ++j) s.corr_packed[PackedIndex(i, j)] = s.pop_corr[i - 1][j - 1];
    CholeskyPacked(p, s.corr_packed, &s.chol_status);
    for (int i = 1; i <= p; ++i)
        for (int j = 1; j <= p; ++j)
            s.chol_factor[i - 1][j - 1] = (j <= i) ? s.corr_packed[PackedIndex(i, j)] : 0.0;
}

namespace {

template <double (*Normal)(SimulationState&, int32_t&)>
void Draw(SimulationState& s) {
    const int p = s.num_vars;
    const int n = s.sample_size;
    s.normal_cached = 0;
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) s.sample[i][j] = Normal(s, s.sample_rng_state);
    double w[kMaxVars];
    for (int i = 0; i < n; ++i) {
        double* row = s.sample[i];
        for (int k = 0; k < p; ++k) {
            // Terms above the diagonal are zero and leave the sum as it is
            // (it starts at +0 and never becomes -0), so they are skipped.
            double acc = 0.0;
            for (int m = 0; m <= k; ++m)
                acc = RoundedMulAdd(acc, row[m], s.chol_factor[k][m]);
            w[k] = acc;
        }
        for (int k = 0; k < p; ++k)
            row[k] = RoundedMulAdd(s.pop_mean[k], w[k], s.pop_sd[k]);
    }
}

}  // namespace

void DrawSample(SimulationState& s) { Draw<NormalDeviate>(s); }

void GenerateSample(SimulationState& s) {
    FactorCorrelation(s);
    DrawSample(s);
}

void GenerateSampleReference(SimulationState& s) {
    FactorCorrelation(s);
    const int p = s.num_vars;
    const int n = s.sample_size;
    s.normal_cached = 0;
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) s.sample[i][j] = NormalDeviateReference(s, s.sample_rng_state);
    double w[kMaxVars];
    for (int i = 0; i < n; ++i) {
        double* row = s.sample[i];
        for (int k = 0; k < p; ++k) {
            w[k] = 0.0;
            for (int m = 0; m < p; ++m)
                w[k] = RoundedMulAdd(w[k], row[m], s.chol_factor[k][m]);
        }
        for (int k = 0; k < p; ++k) row[k] = w[k];
        for (int k = 0; k < p; ++k)
            row[k] = RoundedMulAdd(s.pop_mean[k], row[k], s.pop_sd[k]);
    }
}

}  // namespace rhox

// The arithmetic of one sample in a fast run: the correlated values from the
// deviates, each column's mean and centred values, and the sums of squares
// and cross products that the tests need. Every step rounds as the literal
// evaluation does (DrawSample, then PearsonTest).
#pragma once

#include <vector>

#include "state/pair_index.h"
#include "state/run_values.h"

namespace rhox {

// What stays fixed for a run.
struct SumsPlan {
    // For study `s`, its correlation factor (FactorCorrelation) and the
    // tested pairs (PairIndex values): the chains are the sums of squares of
    // the columns the pairs use, in column order, then each pair's cross
    // products in the order given.
    SumsPlan(const Study& s, const double (&factor)[kMaxVars][kMaxVars], const std::vector<int>& tested);

    int n = 0;  // observations
    int p = 0;  // variables
    double sd[kMaxVars] = {}, mean[kMaxVars] = {};
    // The nonzero terms of each row of the correlation factor, in order:
    // column term_col[k][t] with factor term_f[k][t], t < terms[k].
    int terms[kMaxVars] = {};
    int term_col[kMaxVars][kMaxVars] = {};
    double term_f[kMaxVars][kMaxVars] = {};
    bool standard[kMaxVars] = {};  // SD exactly 1 and mean exactly +0
    bool used[kMaxVars] = {};      // columns some chain uses
    // Sums of products: chain q runs over column chain_a[q] times column
    // chain_b[q] (the same column for a sum of squares).
    int chains = 0;
    int chain_a[kMaxVars + kNumPairs] = {}, chain_b[kMaxVars + kNumPairs] = {};
    int square_chain[kMaxVars] = {};  // the chain of a used column's sum of squares
    int first_pair_chain = 0;
};

// z: the n p deviates in stream order (variable 1's n observations, then
// variable 2's ...). x and centred: n p values each, column-major. sums:
// one per chain.
void SampleSums(const SumsPlan& plan, const double* z, double* x, double* centred, double* sums);

// The same without processor-specific instructions chosen at run time.
void SampleSumsPortable(const SumsPlan& plan, const double* z, double* x, double* centred, double* sums);

// The steps the sums take, element by element over arrays, as the copy
// chosen at run time (or the portable one) takes them: out[i] =
// RoundedMulAdd(c[i], a[i], b[i]) for a[i] and b[i] moderate (the sums make
// sure of that), and out[i] = RoundedSum(a[i], b[i]). For tests.
void LaneMulAdds(const double* c, const double* a, const double* b, int count, double* out, bool portable);
void LaneSums(const double* a, const double* b, int count, double* out, bool portable);

}  // namespace rhox

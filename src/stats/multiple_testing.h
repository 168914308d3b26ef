// Multiple-testing procedures over the k tests of one sample: their levels
// and their decisions from the p values, evaluated as the textbooks state
// them. The run decides the same from |r| (run/procedure_tallies.h).
#pragma once

#include <cstdint>

#include "state/simulation_state.h"

namespace rhox {

// Number of bits set, in plain integer steps (std::popcount may become a
// library call where the processor's instruction is not assumed).
inline int CountBits(uint32_t m) {
    m = m - ((m >> 1) & 0x55555555u);
    m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
    return static_cast<int>((((m + (m >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

// In the order the program lists them.
enum class Procedure { None, Bonferroni, Sidak, Holm, Hochberg, BenjaminiHochberg };
inline constexpr int kNumProcedures = 6;

// "none", "bonferroni", "sidak", "holm", "hochberg", "bh".
const char* ProcedureKey(Procedure p);
// "None (unadjusted)", "Bonferroni", "Šidák", "Holm", "Hochberg",
// "Benjamini–Hochberg" (UTF-8).
const char* ProcedureName(Procedure p);

// What a procedure promises at level alpha.
enum class Promise {
    Nothing,             // none: each test alone keeps alpha
    Fwer,                // family-wise error rate <= alpha, whatever the dependence
    FwerIndependent,     // FWER <= alpha for independent (or positively dependent) tests
    FdrIndependent,      // false discovery rate <= alpha for independent (or positively dependent) tests
};
Promise ProcedurePromise(Procedure p);

// The levels the p values are compared with ("p strictly below"), for k tests
// at level alpha:
// - bonf = alpha / k, the run's bonf_alpha to the bit;
// - sidak = 1 - (1 - alpha)^(1/k) (alpha itself when k = 1);
// - step[j - 1] = alpha / (k - j + 1), j = 1..k: Holm's and Hochberg's level
//   for the j-th smallest p (step[0] = bonf, step[k - 1] = alpha);
// - bh[j - 1] = j alpha / k: Benjamini-Hochberg's (bh[0] = bonf, bh[k - 1] = alpha).
struct ProcedureLevels {
    int k = 0;
    double alpha = 0.0, bonf = 0.0, sidak = 0.0;
    double step[kNumPairs] = {};
    double bh[kNumPairs] = {};
};
ProcedureLevels MakeProcedureLevels(double alpha, int k);

// The tests each procedure rejects, from the p values of one sample's k tests
// (k <= 21): bit i of masks[procedure] for test i. Holm rejects the j
// smallest p while p(j) < step[j - 1] for every one of them; Hochberg the R
// smallest, R the largest j with p(j) < step[j - 1]; Benjamini-Hochberg the
// same with bh. A NaN p is never rejected and sorts last.
void DecideFromP(const double* p, const ProcedureLevels& levels, uint32_t masks[kNumProcedures]);

}  // namespace rhox

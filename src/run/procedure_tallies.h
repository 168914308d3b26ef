// What each multiple-testing procedure did over a run: per-pair rejections,
// family-wise counts, false rejections, the false discovery proportion and
// the power among the pairs whose population correlation is not 0. A plain
// record, so that a study of several runs can keep one per run.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "state/simulation_state.h"
#include "stats/multiple_testing.h"

namespace rhox {

// A mean over the samples of a run with its 95 % interval.
struct MeanEstimate {
    double mean = 0.0;
    double se = 0.0;  // standard error of the mean
    double lo = 0.0, hi = 0.0;
    bool contains(double v) const { return lo <= v && v <= hi; }
};

struct ProcedureCounts {
    int32_t rejects[kNumPairs] = {};  // by tested-list position
    int32_t fw_any = 0, fw_one = 0, fw_all = 0;
    int32_t false_any = 0;    // samples with at least one true null rejected
    int32_t all_effects = 0;  // samples with every non-null pair rejected (0 when there is none)
    // Samples by number rejected R and number of true nulls among them V
    // (fdp[R][V], V <= R): the false discovery proportion V / max(R, 1).
    int32_t fdp[kNumPairs + 1][kNumPairs + 1] = {};
    // Over samples: non-null pairs rejected, and its square.
    int64_t true_rejects = 0;
    int64_t true_rejects_sq = 0;

    // Adds the counts of another stretch of samples of the same run.
    ProcedureCounts& operator+=(const ProcedureCounts& other);
};

struct ProcedureTallies {
    int32_t num_tests = 0;
    uint32_t null_mask = 0;  // tested-list positions whose population correlation is 0
    int32_t num_null = 0;
    int32_t sims = 0;
    ProcedureCounts counts[kNumProcedures];

    // Zeroes the counts for a run over `pairs` with population correlations
    // pop_r (by pair index).
    void begin(const std::vector<int>& pairs, const double* pop_r);
    // One sample: bit i of masks[procedure] for a rejection of test i.
    void add(const uint32_t masks[kNumProcedures]);
    // Adds the samples of another stretch of the same run (begun for the
    // same pairs): its count and every procedure's counts. Stretches added
    // up in any order give the tallies of the whole run.
    ProcedureTallies& operator+=(const ProcedureTallies& other);

    const ProcedureCounts& of(Procedure p) const { return counts[static_cast<int>(p)]; }
    int32_t numNonNull() const { return num_tests - num_null; }
    // Mean false discovery proportion (NaN before any sample).
    MeanEstimate fdr(Procedure p) const;
    // Mean share of the non-null pairs rejected; none without a non-null pair.
    std::optional<MeanEstimate> power(Procedure p) const;
};

}  // namespace rhox

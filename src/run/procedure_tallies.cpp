#include "run/procedure_tallies.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "stats/proportion_interval.h"

namespace rhox {

namespace {

// Mean and 95 % interval of values in [0, 1] from their sum and sum of
// squares over n samples. When every value was 0 (or every value 1) the
// sample variance says nothing; the interval is then the Wilson interval of
// 0 (or n) successes, which bounds any mean of values in [0, 1] with that
// outcome as tightly as a proportion.
MeanEstimate Mean(double sum, double sum_sq, long long n) {
    MeanEstimate e;
    if (n <= 0) {
        e.mean = e.se = e.lo = e.hi = std::numeric_limits<double>::quiet_NaN();
        return e;
    }
    const double nn = static_cast<double>(n);
    e.mean = sum / nn;
    const double var = std::max(0.0, (sum_sq - sum * e.mean) / std::max(nn - 1.0, 1.0));
    e.se = std::sqrt(var / nn);
    if (sum == 0.0 || sum == nn) {
        WilsonInterval(sum == 0.0 ? 0 : n, n, kZ95, e.lo, e.hi);
        return e;
    }
    const double half = kZ95 * e.se;
    e.lo = std::clamp(e.mean - half, 0.0, 1.0);
    e.hi = std::clamp(e.mean + half, 0.0, 1.0);
    return e;
}

MeanEstimate Proportion(long long count, long long n) {
    const ProportionEstimate p = EstimateProportion(count, n);
    return {p.p, p.se, p.lo, p.hi};
}

}  // namespace

void ProcedureTallies::begin(const std::vector<int>& pairs, const double* pop_r) {
    *this = ProcedureTallies{};
    num_tests = static_cast<int32_t>(pairs.size());
    for (int pos = 0; pos < num_tests; ++pos)
        if (pop_r[pairs[pos]] == 0.0) {
            null_mask |= 1u << pos;
            ++num_null;
        }
}

ProcedureCounts& ProcedureCounts::operator+=(const ProcedureCounts& other) {
    for (int k = 0; k < kNumPairs; ++k) rejects[k] += other.rejects[k];
    fw_any += other.fw_any;
    fw_one += other.fw_one;
    fw_all += other.fw_all;
    false_any += other.false_any;
    all_effects += other.all_effects;
    for (int r = 0; r <= kNumPairs; ++r)
        for (int v = 0; v <= kNumPairs; ++v) fdp[r][v] += other.fdp[r][v];
    true_rejects += other.true_rejects;
    true_rejects_sq += other.true_rejects_sq;
    return *this;
}

ProcedureTallies& ProcedureTallies::operator+=(const ProcedureTallies& other) {
    sims += other.sims;
    for (int p = 0; p < kNumProcedures; ++p) counts[p] += other.counts[p];
    return *this;
}

void ProcedureTallies::add(const uint32_t masks[kNumProcedures]) {
    ++sims;
    const uint32_t all = num_tests >= 32 ? ~0u : (1u << num_tests) - 1u;
    const uint32_t effects = all & ~null_mask;
    for (int i = 0; i < kNumProcedures; ++i) {
        ProcedureCounts& c = counts[i];
        const uint32_t m = masks[i];
        for (uint32_t rest = m; rest; rest &= rest - 1) ++c.rejects[std::countr_zero(rest)];
        const int r = CountBits(m);
        const int v = CountBits(m & null_mask);
        const int t = r - v;
        if (r > 0) ++c.fw_any;
        if (r == 1) ++c.fw_one;
        if (r == num_tests) ++c.fw_all;
        if (v > 0) ++c.false_any;
        if (effects != 0 && (m & effects) == effects) ++c.all_effects;
        ++c.fdp[r][v];
        c.true_rejects += t;
        c.true_rejects_sq += static_cast<int64_t>(t) * t;
    }
}

MeanEstimate ProcedureTallies::fdr(Procedure p) const {
    const ProcedureCounts& c = of(p);
    double sum = 0.0, sum_sq = 0.0;
    long long ones = 0;  // samples whose proportion is 1
    bool fractions = false;
    for (int r = 1; r <= num_tests; ++r)
        for (int v = 1; v <= r; ++v) {
            if (c.fdp[r][v] == 0) continue;
            const double q = static_cast<double>(v) / r;
            sum += c.fdp[r][v] * q;
            sum_sq += c.fdp[r][v] * q * q;
            if (v == r) ones += c.fdp[r][v];
            else fractions = true;
        }
    // Proportions of 0 and 1 only (always so when every test is a true null):
    // a proportion of samples, with its Wilson interval.
    if (!fractions) return Proportion(ones, sims);
    return Mean(sum, sum_sq, sims);
}

std::optional<MeanEstimate> ProcedureTallies::power(Procedure p) const {
    const int m1 = numNonNull();
    if (m1 <= 0) return std::nullopt;
    const ProcedureCounts& c = of(p);
    const double m = m1;
    return Mean(static_cast<double>(c.true_rejects) / m, static_cast<double>(c.true_rejects_sq) / (m * m), sims);
}

}  // namespace rhox

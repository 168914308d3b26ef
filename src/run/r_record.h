// RRecord: keeps the sample r of every tested pair of a run, for the
// histogram of the details view and the batch tool.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "run/run.h"

namespace rhox {

// Counts of r in `bins` equal bins over [lo, hi] = [-1, 1]. Bin i holds
// edge(i) <= r < edge(i + 1); r = 1 goes to the last bin.
struct RHistogram {
    double lo = -1.0;
    double hi = 1.0;
    std::vector<long long> counts;

    int bins() const { return static_cast<int>(counts.size()); }
    // Left edge of bin i (i = bins() gives hi), computed from the exact
    // fraction so that 0.02 steps print as 0.02 steps.
    double edge(int i) const;
    long long total() const;
};

// The bin of r among `bins` equal bins over [-1, 1]: floor((r + 1) / 2 * bins)
// with the product's floor taken exactly, clamped to [0, bins - 1]. NaN gives -1.
int RBin(double r, int bins);

// The histogram as CSV text: the header line "bin_lo,bin_hi,count" (when
// `header`) and one line per bin, each ending in '\n'. Edges are written in
// the shortest form that reads back to the same double, with '.' as the
// decimal point.
std::string HistogramCsv(const RHistogram& h, bool header = true);

class RRecord : public RObserver {
public:
    // Runs with more r values than this in all keep a histogram per pair instead.
    static constexpr std::size_t kDefaultValueLimit = 16'000'000;
    // The fixed bins of that histogram; histogram() then offers the bin
    // counts that divide it.
    static constexpr int kFineBins = 2000;

    explicit RRecord(std::size_t value_limit = kDefaultValueLimit);

    // RObserver: reserves all storage here, none per simulation.
    void begin(const std::vector<int>& pairs, int num_sims) override;
    void add(int list_pos, double r) override;
    void addSample(const double* r, int count) override;

    // The tested pairs of the last run (pair indexes, list order).
    const std::vector<int>& pairs() const { return pairs_; }
    // Position of a pair index in the tested list, -1 when not tested.
    int listPos(int pair_index) const;
    // True when the r values themselves are kept (false: fine histogram).
    bool keepsValues() const { return keep_values_; }
    // Number of r values seen for a tested pair.
    long long count(int list_pos) const;
    // The kept values of a pair in simulation order (empty in histogram mode).
    const std::vector<double>& values(int list_pos) const;
    // Smallest and largest r seen for a pair (NaN when none).
    double minR(int list_pos) const;
    double maxR(int list_pos) const;

    // The bin count histogram() gives for a wish of `bins`: the wish itself
    // (at least 1) when values are kept; otherwise the largest divisor of
    // kFineBins not above it (at least 1).
    int fittingBins(int bins) const;
    // Histogram of a tested pair's r over [-1, 1] with fittingBins(bins) bins.
    RHistogram histogram(int list_pos, int bins) const;

private:
    void record(int pos, double r);
    std::size_t value_limit_;
    bool keep_values_ = true;
    std::vector<int> pairs_;
    std::vector<std::vector<double>> values_;
    std::vector<std::vector<long long>> fine_;
    std::vector<long long> seen_;
    std::vector<double> min_, max_;
};

}  // namespace rhox

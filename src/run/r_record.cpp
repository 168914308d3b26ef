#include "run/r_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace rhox {

namespace {

void AppendNumber(std::string& out, double v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

}  // namespace

double RHistogram::edge(int i) const {
    const int b = bins();
    if (i <= 0) return lo;
    if (i >= b) return hi;
    // One rounding: (lo (b - i) + hi i) is exact for the whole-number ends.
    return (lo * (b - i) + hi * i) / b;
}

long long RHistogram::total() const { return std::accumulate(counts.begin(), counts.end(), 0LL); }

int RBin(double r, int bins) {
    if (std::isnan(r)) return -1;
    const double u = (r + 1.0) * 0.5;
    const double scaled = u * bins;
    double b = std::floor(scaled);
    // The product was rounded, and rounding never passes an integer: only a
    // product rounded onto one may lie below it. There fma gives u * bins - b
    // with one rounding, whose sign tells. (Elsewhere fma is not needed, and
    // where the processor lacks it, as WebAssembly does, it is slow.)
    if (scaled == b && std::fma(u, static_cast<double>(bins), -b) < 0.0) b -= 1.0;
    if (b < 0.0) return 0;
    if (b >= bins) return bins - 1;
    return static_cast<int>(b);
}

std::string HistogramCsv(const RHistogram& h, bool header) {
    std::string out;
    if (header) out += "bin_lo,bin_hi,count\n";
    for (int i = 0; i < h.bins(); ++i) {
        AppendNumber(out, h.edge(i));
        out += ',';
        AppendNumber(out, h.edge(i + 1));
        out += ',';
        out += std::to_string(h.counts[i]);
        out += '\n';
    }
    return out;
}

RRecord::RRecord(std::size_t value_limit) : value_limit_(value_limit) {}

void RRecord::begin(const std::vector<int>& pairs, int num_sims) {
    pairs_ = pairs;
    const std::size_t m = pairs.size();
    const std::size_t per_pair = static_cast<std::size_t>(std::max(num_sims, 0));
    keep_values_ = m * per_pair <= value_limit_;
    seen_.assign(m, 0);
    min_.assign(m, std::numeric_limits<double>::quiet_NaN());
    max_.assign(m, std::numeric_limits<double>::quiet_NaN());
    if (keep_values_) {
        fine_.clear();
        // Fresh vectors give back what a larger earlier run took.
        values_.assign(m, {});
        for (auto& v : values_) v.reserve(per_pair);
    } else {
        values_.assign(m, {});
        fine_.assign(m, std::vector<long long>(kFineBins, 0));
    }
}

inline void RRecord::record(int pos, double r) {
    ++seen_[pos];
    if (!std::isnan(r)) {
        double& lo = min_[pos];
        double& hi = max_[pos];
        if (std::isnan(lo) || r < lo) lo = r;
        if (std::isnan(hi) || r > hi) hi = r;
    }
    if (keep_values_) {
        values_[pos].push_back(r);
    } else {
        const int b = RBin(r, kFineBins);
        if (b >= 0) ++fine_[pos][b];
    }
}

void RRecord::add(int list_pos, double r) {
    if (list_pos < 0 || list_pos >= static_cast<int>(pairs_.size())) return;
    record(list_pos, r);
}

void RRecord::addSample(const double* r, int count) {
    const int m = std::min(count, static_cast<int>(pairs_.size()));
    for (int pos = 0; pos < m; ++pos) record(pos, r[pos]);
}

int RRecord::listPos(int pair_index) const {
    const auto it = std::find(pairs_.begin(), pairs_.end(), pair_index);
    return it == pairs_.end() ? -1 : static_cast<int>(it - pairs_.begin());
}

long long RRecord::count(int list_pos) const {
    return list_pos >= 0 && list_pos < static_cast<int>(seen_.size()) ? seen_[list_pos] : 0;
}

const std::vector<double>& RRecord::values(int list_pos) const {
    static const std::vector<double> none;
    return list_pos >= 0 && list_pos < static_cast<int>(values_.size()) ? values_[list_pos] : none;
}

double RRecord::minR(int list_pos) const {
    return list_pos >= 0 && list_pos < static_cast<int>(min_.size()) ? min_[list_pos]
                                                                      : std::numeric_limits<double>::quiet_NaN();
}

double RRecord::maxR(int list_pos) const {
    return list_pos >= 0 && list_pos < static_cast<int>(max_.size()) ? max_[list_pos]
                                                                      : std::numeric_limits<double>::quiet_NaN();
}

int RRecord::fittingBins(int bins) const {
    bins = std::max(bins, 1);
    if (keep_values_) return bins;
    for (int b = std::min(bins, kFineBins); b > 1; --b)
        if (kFineBins % b == 0) return b;
    return 1;
}

RHistogram RRecord::histogram(int list_pos, int bins) const {
    RHistogram h;
    const int b = fittingBins(bins);
    h.counts.assign(b, 0);
    if (list_pos < 0 || list_pos >= static_cast<int>(pairs_.size())) return h;
    if (keep_values_) {
        for (double r : values_[list_pos]) {
            const int i = RBin(r, b);
            if (i >= 0) ++h.counts[i];
        }
    } else {
        // floor(floor(u F) / f) = floor(u F / f) for whole F = f b, so merging
        // fine bins gives what binning the values at b bins would give.
        const int merge = kFineBins / b;
        const auto& fine = fine_[list_pos];
        for (int i = 0; i < kFineBins; ++i) h.counts[i / merge] += fine[i];
    }
    return h;
}

}  // namespace rhox

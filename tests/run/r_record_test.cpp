/*
 * Checks how correlations from -1 to 1 are sorted into equal bins, and how a recorder collects
 * them for each tested pair. At begin, a recorder picks its form: it keeps the values themselves
 * if pairs times simulations fit its limit, and otherwise counts into fixed fine bins. Several
 * tests feed both forms the same input and demand equal counts, so the choice of form must not
 * show in a histogram. Values are added and read by position in the pair list given to begin, not
 * by pair index.
 */
#include "run/r_record.h"

#include "common/study.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "state/pair_index.h"
#include "state/validation.h"

using namespace rhox;

namespace {

TEST(RBin, KnownBins) {
    // The bin is the floor of (r + 1) / 2 * bins, held to 0 .. bins - 1: -0.2999 with 2000 bins
    // gives 700.1, so bin 700. An r of exactly 1 would land one past the end and belongs to the
    // last bin; values beyond the ends go to the end bins.
    struct { double r; int bins, want; } cases[] = {
        {-1.0, 100, 0}, {1.0, 100, 99},  {0.0, 100, 50},  {-0.5, 4, 1},   {0.5, 4, 3},
        {0.4999, 4, 2}, {-0.995, 100, 0}, {-0.985, 100, 0}, {0.999, 100, 99}, {1.5, 10, 9},
        {-2.0, 10, 0},  {0.1, 1, 0},     {-0.2999, 2000, 700}, {0.30001, 2000, 1300},
    };
    for (const auto& c : cases) EXPECT_EQ(RBin(c.r, c.bins), c.want) << c.r << " " << c.bins;
    // NaN has no bin, and -1 keeps it apart from bin 0.
    EXPECT_EQ(RBin(std::numeric_limits<double>::quiet_NaN(), 10), -1);
}

// RBin takes the fused multiply-add only near an integer product; it must
// give the bin the fused route gives for every value, those next to the
// bin edges above all.
TEST(RBin, EqualsTheFusedRouteEverywhere) {
    auto fused = [](double r, int bins) {
        const double u = (r + 1.0) * 0.5;
        double b = std::floor(u * bins);
        // The product inside floor is already rounded; fma gives its distance from b with a single
        // rounding. If the true product lies just below 50 but rounds to 50, rest is negative and
        // b steps back to 49.
        const double rest = std::fma(u, static_cast<double>(bins), -b);
        if (rest < 0.0) b -= 1.0;
        else if (rest >= 1.0) b += 1.0;
        return static_cast<int>(std::clamp(b, 0.0, bins - 1.0));
    };
    uint64_t x = 88172645463325252ull;  // xorshift
    auto next = [&x] {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // The top 53 bits scaled by 2^-53 fit a double exactly and give a value in [0, 1).
        return static_cast<double>(x >> 11) * 0x1p-53;
    };
    for (int bins : {1, 3, 7, 40, 100, 2000, 1 << 20, 1000003}) {
        // With the two largest bin counts the cap leaves only edges near -1; the random values
        // below cover the rest of the range.
        for (int k = 0; k <= std::min(bins, 4000); ++k) {
            // The edge 2 k / bins - 1 and the doubles around it.
            double r = 2.0 * k / bins - 1.0;
            // Four doubles down, then nine upwards: four below the edge, the edge itself and four
            // above. At the first and last edge this also steps outside [-1, 1].
            for (int step = 0; step < 4; ++step) r = std::nextafter(r, -2.0);
            for (int step = 0; step < 9; ++step, r = std::nextafter(r, 2.0))
                ASSERT_EQ(RBin(r, bins), fused(r, bins)) << r << " " << bins;
        }
        for (int i = 0; i < 20000; ++i) {
            const double r = 2.0 * next() - 1.0;
            ASSERT_EQ(RBin(r, bins), fused(r, bins)) << r << " " << bins;
        }
    }
}

TEST(RHistogram, EdgesAndCsv) {
    RHistogram h;
    h.counts = {3, 0, 12, 1};
    EXPECT_EQ(h.bins(), 4);
    EXPECT_EQ(h.total(), 16);
    EXPECT_EQ(h.edge(0), -1.0);
    EXPECT_EQ(h.edge(1), -0.5);
    EXPECT_EQ(h.edge(4), 1.0);
    EXPECT_EQ(HistogramCsv(h), "bin_lo,bin_hi,count\n-1,-0.5,3\n-0.5,0,0\n0,0.5,12\n0.5,1,1\n");
    EXPECT_EQ(HistogramCsv(h, false), "-1,-0.5,3\n-0.5,0,0\n0,0.5,12\n0.5,1,1\n");
    RHistogram fine;
    fine.counts.assign(100, 0);
    // Compared exactly: the edge has to be the very double written -0.98, and the CSV has to print
    // it in that short form.
    EXPECT_EQ(fine.edge(1), -0.98);
    EXPECT_EQ(fine.edge(99), 0.98);
    EXPECT_EQ(HistogramCsv(fine, false).substr(0, 23), "-1,-0.98,0\n-0.98,-0.96,");
}

// Feeds the same r values to two recorders.
struct Tee : RObserver {
    RObserver* a;
    RObserver* b;
    Tee(RObserver* x, RObserver* y) : a(x), b(y) {}
    void begin(const std::vector<int>& pairs, int num_sims) override {
        a->begin(pairs, num_sims);
        b->begin(pairs, num_sims);
    }
    void add(int pos, double r) override {
        a->add(pos, r);
        b->add(pos, r);
    }
};

void ExpectSameHistograms(const RRecord& kept, const RRecord& binned, int pairs) {
    ASSERT_TRUE(kept.keepsValues());
    ASSERT_FALSE(binned.keepsValues());
    for (int pos = 0; pos < pairs; ++pos)
        for (int bins = 1; bins <= RRecord::kFineBins; ++bins) {
            // Fixed bins can only be merged whole, so the two forms are comparable just where the
            // bin count divides kFineBins.
            if (RRecord::kFineBins % bins != 0) continue;
            EXPECT_EQ(kept.histogram(pos, bins).counts, binned.histogram(pos, bins).counts)
                << "pos " << pos << " bins " << bins;
        }
}

TEST(RRecord, KeptValuesAndFixedBinsAgreeOnEdges) {
    RRecord kept;
    RRecord binned(0);  // no room for values: fixed bins from the start
    Tee tee(&kept, &binned);
    tee.begin({0, 6}, 4003);
    // Every fine edge and its neighbours, and the ends.
    for (int i = 0; i <= RRecord::kFineBins; ++i) {
        // One division of two exact integers, so each edge is the double nearest its true value.
        // Position 1 gets the double just below it, which belongs to the bin before.
        const double e = (2.0 * i - RRecord::kFineBins) / RRecord::kFineBins;
        tee.add(0, e);
        tee.add(1, std::nextafter(e, -2.0));
    }
    tee.add(0, 1.0);
    tee.add(1, -1.0);
    ExpectSameHistograms(kept, binned, 2);
    EXPECT_EQ(kept.count(0), RRecord::kFineBins + 2);
    EXPECT_EQ(binned.count(1), RRecord::kFineBins + 2);
    EXPECT_EQ(kept.histogram(0, 10).total(), RRecord::kFineBins + 2);
}


TEST(RRecord, KeptValuesAndFixedBinsAgreeOnARun) {
    auto s = rhox::test::Validated({.sims = "500", .rho = "0.50"});
    ASSERT_TRUE(s);
    RRecord kept;
    // The limit counts values over all pairs together: 1000 are needed, one more than fits.
    RRecord binned(999);  // 2 pairs x 500 simulations do not fit
    Tee tee(&kept, &binned);
    const auto pairs = TestedPairs(Scope::One, 3);
    RunSimulations(*s, pairs, {}, &tee);
    EXPECT_EQ(kept.pairs(), pairs);
    EXPECT_EQ(binned.pairs(), pairs);
    ExpectSameHistograms(kept, binned, 2);
    for (int pos = 0; pos < 2; ++pos) {
        EXPECT_EQ(kept.count(pos), 500);
        EXPECT_EQ(binned.count(pos), 500);
        ASSERT_EQ(kept.values(pos).size(), 500u);
        EXPECT_TRUE(binned.values(pos).empty());
        // The extremes are exact in both forms, not rounded to a bin edge.
        EXPECT_EQ(kept.minR(pos), binned.minR(pos));
        EXPECT_EQ(kept.maxR(pos), binned.maxR(pos));
        EXPECT_LT(kept.minR(pos), kept.maxR(pos));
    }
    // The last value kept is the r of the last sample.
    EXPECT_EQ(kept.values(1).back(), s->sample_r[pairs[1]]);
}

TEST(RRecord, KeepsValuesInOrderWithoutGrowing) {
    // Exactly 3 pairs x 2 simulations, so a product equal to the limit still keeps values.
    RRecord rec(6);
    rec.begin({0, 1, 6}, 2);
    EXPECT_TRUE(rec.keepsValues());
    const double* before = rec.values(2).data();
    rec.add(2, 0.25);
    rec.add(2, -0.75);
    rec.add(0, 0.5);
    EXPECT_EQ(rec.values(2), (std::vector<double>{0.25, -0.75}));
    EXPECT_EQ(rec.values(2).data(), before);  // storage reserved in begin
    EXPECT_EQ(rec.count(0), 1);
    EXPECT_EQ(rec.count(1), 0);
    EXPECT_EQ(rec.minR(2), -0.75);
    EXPECT_EQ(rec.maxR(2), 0.25);
    // A pair without values has no minimum, which is reported as NaN.
    EXPECT_TRUE(std::isnan(rec.minR(1)));
    EXPECT_EQ(rec.listPos(6), 2);
    EXPECT_EQ(rec.listPos(3), -1);
    // 0.25 gives 0.625 * 4 = 2.5, bin 2; -0.75 gives 0.125 * 4 = 0.5, bin 0.
    EXPECT_EQ(rec.histogram(2, 4).counts, (std::vector<long long>{1, 0, 1, 0}));
    rec.add(7, 0.1);  // outside the list: ignored
    EXPECT_EQ(rec.count(7), 0);

    // A new run starts afresh; 3 pairs x 3 simulations exceed the limit.
    rec.begin({0, 1, 6}, 3);
    EXPECT_FALSE(rec.keepsValues());
    EXPECT_EQ(rec.count(2), 0);
    rec.add(2, 0.25);
    EXPECT_EQ(rec.histogram(2, 4).counts, (std::vector<long long>{0, 0, 1, 0}));
}

TEST(RRecord, FittingBins) {
    RRecord kept;
    kept.begin({0}, 10);
    // Kept values can be binned afresh at any width, so a wish is only raised to at least 1.
    EXPECT_EQ(kept.fittingBins(300), 300);
    EXPECT_EQ(kept.fittingBins(0), 1);
    EXPECT_EQ(kept.histogram(0, 37).bins(), 37);
    RRecord binned(0);
    binned.begin({0}, 10);
    // Fixed bins give the largest divisor of 2000 that is not above the wish: 300 becomes 250 and
    // 64 becomes 50. A wish of 0 still gets one bin.
    struct { int wish, want; } cases[] = {{100, 100}, {300, 250}, {3, 2}, {1, 1}, {5000, 2000}, {0, 1}, {64, 50}};
    for (auto c : cases) {
        EXPECT_EQ(binned.fittingBins(c.wish), c.want) << c.wish;
        // histogram adjusts the wish itself, so a caller must read bins() rather than assume the
        // number asked for.
        EXPECT_EQ(binned.histogram(0, c.wish).bins(), c.want) << c.wish;
    }
}

}  // namespace

namespace {

TEST(RRecord, WholeSamplesRecordLikeSingleValues) {
    // 3 pairs x 100 simulations make 300 values, which fit the first limit but not the second.
    for (std::size_t limit : {std::size_t{1000}, std::size_t{10}}) {  // kept values, then fixed bins
        RRecord one(limit), whole(limit);
        one.begin({0, 1, 6}, 100);
        whole.begin({0, 1, 6}, 100);
        for (int i = 0; i < 100; ++i) {
            const double r[3] = {std::sin(i * 0.37), -std::cos(i * 0.11), (i % 7) / 7.0};
            for (int pos = 0; pos < 3; ++pos) one.add(pos, r[pos]);
            // The array holds one r per list position, in list order, and stands for three single
            // adds.
            whole.addSample(r, 3);
        }
        for (int pos = 0; pos < 3; ++pos) {
            EXPECT_EQ(whole.count(pos), 100);
            EXPECT_EQ(whole.minR(pos), one.minR(pos));
            EXPECT_EQ(whole.maxR(pos), one.maxR(pos));
            EXPECT_EQ(whole.histogram(pos, 20).counts, one.histogram(pos, 20).counts);
        }
    }
}

}  // namespace

/*
 * Checks a proportion estimate and its Wilson interval against values worked out separately, then
 * at the edges: no successes, all successes, no trials, and points at or just beyond the bounds.
 * Most cases go through EstimateProportion, which works at 95 %; the last calls WilsonInterval
 * directly with its own quantile and compares the two intervals. The tests share no state.
 */
#include "stats/proportion_interval.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rhox;

namespace {

// Standard error and 95 % Wilson bounds from the closed form
// (2k + z^2 -+ z sqrt(z^2 + 4k(1 - k/N))) / (2(N + z^2)), to 12 decimals.
TEST(EstimateProportion, KnownValues) {
    // The standard error is sqrt(p(1 - p)/N), so it is 0 at k = 0 and k = N, while the Wilson
    // interval keeps its width there: for 0 of 10, hi = z^2 / (10 + z^2) = 3.8415 / 13.8415 =
    // 0.2775.
    struct { long long k, n; double se, lo, hi; } cases[] = {
        {0, 10, 0.0, 0.0, 0.277532799863},
        {1, 10, 0.094868329805, 0.017876213095, 0.404150026795},
        {5, 10, 0.158113883008, 0.236593090513, 0.763406909487},
        {10, 10, 0.0, 0.722467200137, 1.0},
        {3, 7, 0.187043905917, 0.158219855251, 0.749541635472},
        {81, 263, 0.028467188735, 0.255288519878, 0.366209576983},
        {483, 10000, 0.002143994170, 0.044268528645, 0.052678375483},
        {500, 10000, 0.002179449472, 0.045898482691, 0.054447115843},
        {9990, 10000, 0.000316069613, 0.998160055613, 0.999456714014},
        {1, 1000000, 0.000000999999, 0.000000176525, 0.000005664912},
    };
    constexpr double tol = 1e-11;
    for (const auto& c : cases) {
        const ProportionEstimate e = EstimateProportion(c.k, c.n);
        EXPECT_EQ(e.count, c.k);
        EXPECT_EQ(e.trials, c.n);
        EXPECT_DOUBLE_EQ(e.p, static_cast<double>(c.k) / c.n) << c.k << "/" << c.n;
        EXPECT_NEAR(e.se, c.se, tol) << c.k << "/" << c.n;
        EXPECT_NEAR(e.lo, c.lo, tol) << c.k << "/" << c.n;
        EXPECT_NEAR(e.hi, c.hi, tol) << c.k << "/" << c.n;
    }
}

TEST(EstimateProportion, EndsAreExact) {
    // At k = 0 the closed form subtracts z sqrt(z^2) from z^2, where rounding could leave a tiny
    // residue; exact equality rules that out.
    EXPECT_EQ(EstimateProportion(0, 10000).lo, 0.0);
    EXPECT_EQ(EstimateProportion(10000, 10000).hi, 1.0);
    EXPECT_EQ(EstimateProportion(0, 1).se, 0.0);
}

TEST(EstimateProportion, NoTrialsGivesNaN) {
    const ProportionEstimate e = EstimateProportion(0, 0);
    EXPECT_TRUE(std::isnan(e.p));
    EXPECT_TRUE(std::isnan(e.lo));
    EXPECT_TRUE(std::isnan(e.hi));
    EXPECT_FALSE(e.contains(0.0));
}

TEST(EstimateProportion, ContainsIsClosed) {
    const ProportionEstimate e = EstimateProportion(5, 10);
    EXPECT_TRUE(e.contains(e.lo));
    EXPECT_TRUE(e.contains(e.hi));
    EXPECT_TRUE(e.contains(0.5));
    EXPECT_FALSE(e.contains(std::nextafter(e.lo, 0.0)));
    EXPECT_FALSE(e.contains(std::nextafter(e.hi, 1.0)));
}

TEST(WilsonInterval, WiderAtLargerQuantile) {
    // z = 2.575829303549 (99 %): 483/10000, same closed form.
    double lo = 0, hi = 0;
    WilsonInterval(483, 10000, 2.5758293035489, lo, hi);
    // k and n are doubles so that k / n is 0.0483; integer division would give 0.
    const double z = 2.5758293035489, k = 483, n = 10000;
    const double root = z * std::sqrt(z * z + 4 * k * (1 - k / n));
    EXPECT_NEAR(lo, (2 * k + z * z - root) / (2 * (n + z * z)), 1e-14);
    EXPECT_NEAR(hi, (2 * k + z * z + root) / (2 * (n + z * z)), 1e-14);
    const ProportionEstimate e95 = EstimateProportion(483, 10000);
    EXPECT_LT(lo, e95.lo);
    EXPECT_GT(hi, e95.hi);
}

}  // namespace

/*
 * Checks the p value of a correlation from the bottom up: the log-gamma function, the incomplete
 * beta function, then PearsonTest, which turns two columns into r and p. Expected values come from
 * fixed numbers, from the standard library and from closed forms. ColumnsWithCorrelation builds
 * data with a chosen r for the tests of known cases. The last test covers the kernel's
 * diagnostics, whose written-once state is shared by the whole process and has to be reset before
 * it is counted.
 */
#include "stats/significance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/study.h"
#include "run/run.h"

using namespace rhox;

namespace {

TEST(LogGamma, KnownValues) {
    // The tolerance is absolute and grows with the value: at 999.5 the logarithm is about 5900, so
    // 1e-7 still asks for some ten correct digits.
    struct { double x, want, tol; } cases[] = {
        {0.5, 0.5723649429, 5e-11},
        {10.0, 12.8018274799, 5e-11},
        {1.0, 0.0, 1e-10},  // the series is about -3.4e-11 here, not exactly 0
        {2.0, 0.0, 1e-10},
        {3.0, std::log(2.0), 1e-9},
        {5.5, std::lgamma(5.5), 1e-9},
        {999.5, std::lgamma(999.5), 1e-7},
    };
    for (auto c : cases) EXPECT_NEAR(LogGamma(c.x), c.want, c.tol) << c.x;
}

TEST(IncompleteBeta, EndpointsAndSymmetry) {
    // The end points must be exact, hence EXPECT_EQ. The arguments 13 and 0.5 are df/2 and 1/2 for
    // n = 28.
    EXPECT_EQ(IncompleteBeta(13.0, 0.5, 0.0), 0.0);
    EXPECT_EQ(IncompleteBeta(13.0, 0.5, 1.0), 1.0);
    EXPECT_EQ(IncompleteBeta(0.5, 0.5, 1.0), 1.0);
    // I_x(a, b) = 1 - I_{1-x}(b, a)
    for (double x : {0.1, 0.37, 0.5, 0.8, 0.95})
        EXPECT_NEAR(IncompleteBeta(4.0, 0.5, x), 1.0 - IncompleteBeta(0.5, 4.0, 1.0 - x), 1e-7) << x;
    // I_x(1, 1) = x; I_x(a, 1) = x^a
    EXPECT_NEAR(IncompleteBeta(1.0, 1.0, 0.3), 0.3, 1e-9);
    // 0.6^3 = 0.216.
    EXPECT_NEAR(IncompleteBeta(3.0, 1.0, 0.6), 0.216, 1e-9);
}

// Two columns with a given sample correlation r: y = r x + sqrt(1-r^2) e,
// with x and e centred and orthogonal.
void ColumnsWithCorrelation(int n, double r, std::vector<double>& x, std::vector<double>& y) {
    x.assign(n, 0.0);
    y.assign(n, 0.0);
    std::vector<double> e(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i - (n - 1) / 2.0;
        e[i] = (i % 2 == 0 ? 1.0 : -1.0);
    }
    // Make e centred and orthogonal to x.
    double me = 0;
    for (double v : e) me += v;
    me /= n;
    // Centring comes before the projection: x has mean zero, so taking a multiple of it away later
    // leaves e centred.
    for (double& v : e) v -= me;
    double xe = 0, xx = 0;
    for (int i = 0; i < n; ++i) xe += x[i] * e[i], xx += x[i] * x[i];
    for (int i = 0; i < n; ++i) e[i] -= xe / xx * x[i];
    double ee = 0;
    for (double v : e) ee += v * v;
    for (int i = 0; i < n; ++i) {
        // Both parts are brought to length 1, so the weights r and sqrt(1-r^2) give a y of length
        // 1 whose product with xs is r itself.
        const double xs = x[i] / std::sqrt(xx), es = e[i] / std::sqrt(ee);
        y[i] = r * xs + std::sqrt(1 - r * r) * es;
    }
}

struct TestCase {
    int n;
    double r;
    Tail tail;
    double p;
};

class Pearson : public ::testing::TestWithParam<TestCase> {};

TEST_P(Pearson, PValuesOfKnownCases) {
    const auto c = GetParam();
    std::vector<double> x, y;
    ColumnsWithCorrelation(c.n, c.r, x, y);
    double r = 0, p = 0;
    PearsonTest(x.data(), y.data(), c.n, c.tail, r, p);
    EXPECT_NEAR(r, c.r, 1e-12);
    // The one-tailed rows follow from the two-sided one: 0.12089 / 2 = 0.06044 along the sign of
    // r, and 1 - 0.06044 = 0.93956 against it.
    EXPECT_NEAR(p, c.p, 5e-10);
}

INSTANTIATE_TEST_SUITE_P(KnownValues, Pearson,
                         ::testing::Values(TestCase{28, 0.3, Tail::TwoSided, 0.1208898271},
                                           TestCase{28, 0.3, Tail::Greater, 0.0604449136},
                                           TestCase{28, 0.3, Tail::Less, 0.9395550864},
                                           TestCase{28, -0.3, Tail::TwoSided, 0.1208898271},
                                           TestCase{28, -0.3, Tail::Greater, 0.9395550864},
                                           TestCase{28, -0.3, Tail::Less, 0.0604449136},
                                           TestCase{10, 0.5, Tail::TwoSided, 0.1411132805},
                                           TestCase{10, -0.5, Tail::Less, 0.07055664025}));

TEST(PearsonTest, TStatisticOfKnownCases) {
    // The t of the documented cases, recovered from p: the test uses
    // x = df / (df + t^2); check t through the same formula.
    struct { int n; double r, t; } cases[] = {{28, 0.3, 1.6035674515}, {10, 0.5, 1.6329931619}};
    for (auto c : cases) {
        const double df = c.n - 2;
        const double t = c.r * std::sqrt(df / ((1 - c.r) * (1 + c.r)));
        EXPECT_NEAR(t, c.t, 5e-11);
        double r, p;
        std::vector<double> x, y;
        ColumnsWithCorrelation(c.n, c.r, x, y);
        PearsonTest(x.data(), y.data(), c.n, Tail::TwoSided, r, p);
        // For n = 28 and r = 0.3, t^2 is 2.5714 and x = 26 / 28.5714 = 0.91, which is 1 - r^2.
        EXPECT_NEAR(p, IncompleteBeta(0.5 * df, 0.5, df / (df + c.t * c.t)), 1e-9);
    }
}

TEST(PearsonTest, ZeroCorrelationGivesPOne) {
    // The centred products are -1.5, 0.5, -0.5 and 1.5; they cancel without rounding, so r is
    // exactly zero.
    std::vector<double> x{1, 2, 3, 4}, y{1, -1, -1, 1};
    double r, p;
    PearsonTest(x.data(), y.data(), 4, Tail::TwoSided, r, p);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(p, 1.0);
    PearsonTest(x.data(), y.data(), 4, Tail::Greater, r, p);
    EXPECT_EQ(p, 0.5);
    PearsonTest(x.data(), y.data(), 4, Tail::Less, r, p);
    EXPECT_EQ(p, 0.5);
}

TEST(PearsonTest, PerfectCorrelationStaysFinite) {
    // y = 2x + 1 and z = 6 - x. At |r| = 1 the factor (1 - r)(1 + r) under t is zero, yet p must
    // come out as a small number. EXPECT_LT fails on a NaN too.
    std::vector<double> x{1, 2, 3, 4, 5}, y{3, 5, 7, 9, 11}, z{5, 4, 3, 2, 1};
    double r, p;
    PearsonTest(x.data(), y.data(), 5, Tail::TwoSided, r, p);
    EXPECT_EQ(r, 1.0);
    EXPECT_TRUE(std::isfinite(p));
    EXPECT_LT(p, 1e-9);
    PearsonTest(x.data(), z.data(), 5, Tail::TwoSided, r, p);
    EXPECT_EQ(r, -1.0);
    EXPECT_LT(p, 1e-9);
}

TEST(PearsonTest, ClampsRoundingAboveOne) {
    // Exact linear relations with awkward scales: r may round past 1; the
    // result must stay a number.
    for (double scale : {0.1, 3.3, 1e-3, 7.77, 1e5}) {
        std::vector<double> x(50), y(50);
        for (int i = 0; i < 50; ++i) {
            x[i] = 0.1 * i + 0.3;
            y[i] = scale * x[i] + 1.7;
        }
        double r, p;
        PearsonTest(x.data(), y.data(), 50, Tail::TwoSided, r, p);
        EXPECT_LE(std::fabs(r), 1.0);
        EXPECT_TRUE(std::isfinite(p)) << scale;
    }
}

TEST(PearsonTest, ThreeObservationsWork) {
    std::vector<double> x{1, 2, 3}, y{1, 3, 2};
    double r, p;
    PearsonTest(x.data(), y.data(), 3, Tail::TwoSided, r, p);
    EXPECT_NEAR(r, 0.5, 1e-15);
    // df = 1: t = 0.5 * sqrt(1/0.75); p = 1 - 2 atan(t)/pi
    const double t = 0.5 / std::sqrt(0.75);
    // Student's t with one degree of freedom is the Cauchy distribution, which has this closed
    // form; atan(t) is pi/6 here, so p is 2/3.
    EXPECT_NEAR(p, 1.0 - 2.0 * std::atan(t) / M_PI, 1e-7);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after the last hit, so overlapping hits would count as
    // well.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each diagnostic goes to standard error, does not block, and is written once
// until the next reset (each run resets), however often it occurs.
TEST(KernelDiagnostics, WrittenOncePerRunEach) {
    // Without this, a diagnostic already written by an earlier test would stay silent and the
    // counts would be 0.
    ResetDiagnostics();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) {
        IncompleteBeta(2.0, 0.5, 1.5);
        // Arguments this large exhaust the iterations; the call reports it and still returns a
        // finite number.
        EXPECT_TRUE(std::isfinite(BetaContinuedFraction(1e7, 1e7, 0.5)));
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "pause in routine BETAI\n"), 1) << err;
    EXPECT_EQ(Count(err, "pause in BetaCF\na or b too big, or itmax too small\n"), 1) << err;

    // A run starts afresh.
    auto s = test::Validated({.vars = 2, .sims = "3"});
    ASSERT_TRUE(s);
    // The run comes before the capture starts, so its own output is not counted. If it did not
    // reset the diagnostics, both counts below would be 0.
    RunSimulations(*s, TestedPairs(Scope::One, 2));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        IncompleteBeta(2.0, 0.5, -0.5);
        BetaContinuedFraction(1e7, 1e7, 0.5);
    }
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "pause in routine BETAI"), 1) << err;
    EXPECT_EQ(Count(err, "pause in BetaCF"), 1) << err;
}

}  // namespace

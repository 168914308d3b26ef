#include "stats/exact_power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "run/run.h"
#include "state/pair_index.h"
#include "stats/significance.h"

using namespace rhox;

namespace {

// Two-tailed rejection probabilities of the test of H0: rho = 0 from the
// exact distribution of r, to 6 decimals.
TEST(RejectionProbability, ReferenceValues) {
    struct { int n; double rho, alpha, want; } cases[] = {
        {28, 0.2, 0.05, 0.175573},
        {28, 0.5, 0.05, 0.799241},
        {28, 0.2, 0.0025, 0.020564},
        {100, 0.2, 0.01, 0.281507},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RejectionProbability(c.rho, c.n, c.alpha, Tail::TwoSided), c.want, 5e-7)
            << "n=" << c.n << " rho=" << c.rho << " alpha=" << c.alpha;
}

TEST(RejectionProbability, NullGivesTheLevelExactly) {
    for (int n : {3, 4, 28, 100, 2000})
        for (double a : {0.0001, 0.0025, 0.01, 0.05, 0.5, 0.9999}) {
            for (Tail tail : {Tail::TwoSided, Tail::Greater, Tail::Less}) {
                EXPECT_EQ(RejectionProbability(0.0, n, a, tail), a) << n << " " << a;
                EXPECT_EQ(RejectionProbability(-0.0, n, a, tail), a) << n << " " << a;
            }
        }
}

// A correlation a hair away from 0 takes the quadrature of the density
// instead of the t distribution; both must agree.
TEST(RejectionProbability, DensityRouteMatchesTheNullLevel) {
    for (int n : {3, 5, 28, 2000})
        for (double a : {0.0025, 0.05, 0.5})
            EXPECT_NEAR(RejectionProbability(1e-10, n, a, Tail::TwoSided), a, 1e-9) << n << " " << a;
}

TEST(RejectionProbability, NegativeRhoIsSymmetric) {
    for (int n : {3, 28, 500})
        for (double rho : {0.1, 0.2, 0.5, 0.9}) {
            EXPECT_EQ(RejectionProbability(-rho, n, 0.05, Tail::TwoSided),
                      RejectionProbability(rho, n, 0.05, Tail::TwoSided));
            // The density itself mirrors: P(r < -c | -rho) = P(r > c | rho).
            const double c = CriticalR(n, 0.05, Tail::TwoSided);
            EXPECT_NEAR(CorrelationProbability(-1.0, -c, -rho, n), CorrelationProbability(c, 1.0, rho, n), 1e-12)
                << n << " " << rho;
        }
}

// Below alpha = 0.5 the two one-tailed tests at alpha split the two-tailed
// test at 2 alpha: its upper region is Greater's, its lower one Less's.
TEST(RejectionProbability, OneTailedTestsSplitTheTwoTailedAtTwiceAlpha) {
    for (int n : {3, 28, 100})
        for (double rho : {0.0, 0.2, -0.5})
            for (double a : {0.0025, 0.025, 0.05, 0.25})
                EXPECT_NEAR(
                    RejectionProbability(rho, n, a, Tail::Greater) + RejectionProbability(rho, n, a, Tail::Less),
                    RejectionProbability(rho, n, 2 * a, Tail::TwoSided), 1e-12)
                    << n << " " << rho << " " << a;
}

TEST(RejectionProbability, SmallAndLargeSamplesAreSane) {
    // n = 3: one degree of freedom; the power grows with |rho| and stays
    // below 1 even for rho = 0.99.
    double last = 0.05;
    for (double rho : {0.1, 0.3, 0.5, 0.7, 0.9, 0.99}) {
        const double p = RejectionProbability(rho, 3, 0.05, Tail::TwoSided);
        EXPECT_GT(p, last) << rho;
        EXPECT_LT(p, 1.0) << rho;
        last = p;
    }
    // n = 2000: Fisher's z approximation, power = Phi(z sqrt(n-3) - 1.96)
    // + Phi(-z sqrt(n-3) - 1.96), is good to a few thousandths here.
    auto phi = [](double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); };
    for (double rho : {0.02, 0.05, 0.08}) {
        const double d = std::atanh(rho) * std::sqrt(2000.0 - 3.0);
        const double approx = phi(d - 1.959963984540054) + phi(-d - 1.959963984540054);
        EXPECT_NEAR(RejectionProbability(rho, 2000, 0.05, Tail::TwoSided), approx, 3e-3) << rho;
    }
    EXPECT_GT(RejectionProbability(0.2, 2000, 0.05, Tail::TwoSided), 1.0 - 1e-12);
    EXPECT_LE(RejectionProbability(0.2, 2000, 0.05, Tail::TwoSided), 1.0);
}

// The density integrates to 1 and, for rho = 0, is the null density
// (1 - r^2)^((n-4)/2) / B(1/2, (n-2)/2).
TEST(CorrelationDensity, NormalisedAndNullForm) {
    for (int n : {3, 4, 5, 28, 2000})
        for (double rho : {-0.7, 0.2, 0.5, 0.9})
            EXPECT_NEAR(CorrelationProbability(-1.0, 1.0, rho, n), 1.0, 1e-10) << n << " " << rho;
    for (int n : {3, 4, 10, 28, 300})
        for (double r : {-0.9, -0.3, 0.0, 0.25, 0.6}) {
            const double beta = std::exp(std::lgamma(0.5) + std::lgamma((n - 2) / 2.0) - std::lgamma((n - 1) / 2.0));
            const double want = std::pow(1 - r * r, (n - 4) / 2.0) / beta;
            EXPECT_NEAR(CorrelationDensity(r, 0.0, n), want, 1e-12 * std::max(1.0, want)) << n << " " << r;
        }
    EXPECT_EQ(CorrelationDensity(1.0, 0.5, 28), 0.0);
    EXPECT_EQ(CorrelationDensity(-1.0, 0.5, 28), 0.0);
}

// Columns with a given sample correlation r: y = r x + sqrt(1 - r^2) e with
// x and e centred and orthogonal.
void ColumnsWithR(int n, double r, std::vector<double>& x, std::vector<double>& y) {
    x.assign(n, 0.0);
    y.assign(n, 0.0);
    std::vector<double> e(n);
    double me = 0;
    for (int i = 0; i < n; ++i) {
        x[i] = i - (n - 1) / 2.0;
        e[i] = (i % 3 == 0 ? 2.0 : -1.0) + 0.1 * i * i;
        me += e[i];
    }
    me /= n;
    double xe = 0, xx = 0;
    for (int i = 0; i < n; ++i) e[i] -= me, xe += x[i] * e[i], xx += x[i] * x[i];
    double ee = 0;
    for (int i = 0; i < n; ++i) e[i] -= xe / xx * x[i], ee += e[i] * e[i];
    for (int i = 0; i < n; ++i) y[i] = r * x[i] / std::sqrt(xx) + std::sqrt(1 - r * r) * e[i] / std::sqrt(ee);
}

// The critical r separates what the run's test rejects from what it keeps,
// for each alternative: beyond |c| two-sided, above c for Greater, below c
// for Less (c < 0 for Greater when alpha > 0.5).
TEST(CriticalR, MatchesTheRunsTest) {
    for (int n : {5, 28, 100})
        for (double a : {0.0025, 0.05, 0.7})
            for (Tail tail : {Tail::TwoSided, Tail::Greater, Tail::Less}) {
                const double c = CriticalR(n, a, tail);
                const double d = 1e-3 * std::fabs(c);
                // Points just inside the rejection region and just outside.
                std::vector<std::pair<double, double>> beyond_within;
                if (tail == Tail::TwoSided) beyond_within = {{c + d, c - d}, {-c - d, -c + d}};
                else if (tail == Tail::Greater) beyond_within = {{c + d, c - d}};
                else beyond_within = {{c - d, c + d}};
                std::vector<double> x, y;
                double r = 0, p = 0;
                for (const auto& [beyond, within] : beyond_within) {
                    ColumnsWithR(n, beyond, x, y);
                    PearsonTest(x.data(), y.data(), n, tail, r, p);
                    EXPECT_LT(p, a) << n << " " << a << " " << TailName(tail) << " " << beyond;
                    ColumnsWithR(n, within, x, y);
                    PearsonTest(x.data(), y.data(), n, tail, r, p);
                    EXPECT_GE(p, a) << n << " " << a << " " << TailName(tail) << " " << within;
                }
            }
    EXPECT_EQ(CriticalR(28, 1.0, Tail::TwoSided), 0.0);
    EXPECT_EQ(CriticalR(28, 0.5, Tail::Greater), 0.0);
    // 5 % critical values of r from the usual tables (df 26 and 10),
    // two-tailed and one-tailed.
    EXPECT_NEAR(CriticalR(28, 0.05, Tail::TwoSided), 0.374, 5e-4);
    EXPECT_NEAR(CriticalR(12, 0.05, Tail::TwoSided), 0.576, 5e-4);
    EXPECT_NEAR(CriticalR(28, 0.05, Tail::Greater), 0.317, 5e-4);
    EXPECT_NEAR(CriticalR(12, 0.05, Tail::Greater), 0.497, 5e-4);
    EXPECT_NEAR(CriticalR(12, 0.05, Tail::Less), -0.497, 5e-4);
    EXPECT_NEAR(CriticalR(12, 0.95, Tail::Greater), -0.497, 5e-4);
}

TEST(IndependentAnyRate, KnownValues) {
    struct { double p; int k; double want; } cases[] = {
        {0.05, 1, 0.05}, {0.05, 2, 0.0975}, {0.05, 3, 0.142625},
        {0.0125, 4, 0.049070288085937}, {0.01, 21, 0.190272131778742}, {0.5, 3, 0.875},
    };
    for (const auto& c : cases) EXPECT_NEAR(IndependentAnyRate(c.p, c.k), c.want, 1e-15) << c.p << " " << c.k;
}

SimulationState StateWith(int n, double alpha, int tests, Tail tail) {
    SimulationState s;
    s.sample_size = n;
    s.alpha = alpha;
    s.num_tests = tests;
    s.bonf_alpha = alpha / tests;
    SetTail(s, tail);
    return s;
}

TEST(ExactForPair, UsesTheStatesParameters) {
    SimulationState s = StateWith(28, 0.05, 20, Tail::TwoSided);
    s.pop_r[PairIndex(1, 3)] = 0.2;
    const PairExact e = ExactForPair(s, PairIndex(1, 3));
    EXPECT_NEAR(e.at_alpha, 0.175573, 5e-7);
    EXPECT_NEAR(e.at_bonf, 0.020564, 5e-7);
    const PairExact z = ExactForPair(s, PairIndex(1, 2));
    EXPECT_EQ(z.at_alpha, 0.05);
    EXPECT_EQ(z.at_bonf, 0.0025);
    // A one-tailed test of a null pair rejects at alpha too, in either direction.
    for (Tail tail : {Tail::Greater, Tail::Less}) {
        SetTail(s, tail);
        EXPECT_EQ(ExactForPair(s, PairIndex(1, 2)).at_alpha, 0.05);
        EXPECT_EQ(ExactForPair(s, PairIndex(1, 2)).at_bonf, 0.0025);
        EXPECT_NEAR(ExactForPair(s, PairIndex(1, 3)).at_alpha,
                    RejectionProbability(tail == Tail::Greater ? 0.2 : -0.2, 28, 0.05, Tail::Greater), 1e-12);
    }
}

TEST(ExactForFamily, IndependentTestsGiveAllThreeExactly) {
    // All rho = 0 and the pairs with variable 1 (a star): the tests are
    // mutually independent, so all six family-wise values are exact.
    for (int k = 2; k <= 6; ++k) {
        SimulationState s = StateWith(28, 0.05, k, Tail::TwoSided);
        std::vector<int> star;
        for (int j = 2; j <= k + 1; ++j) star.push_back(PairIndex(1, j));
        const FamilyExact f = ExactForFamily(s, star);
        ASSERT_TRUE(f.any && f.one && f.all && f.bonf_any && f.bonf_one && f.bonf_all) << k;
        EXPECT_FALSE(f.approximation);
        const double a = 0.05, b = 0.05 / k;
        EXPECT_NEAR(*f.any, 1 - std::pow(1 - a, k), 1e-15);
        EXPECT_NEAR(*f.one, k * a * std::pow(1 - a, k - 1), 1e-15);
        EXPECT_NEAR(*f.all, std::pow(a, k), 1e-18);
        EXPECT_NEAR(*f.bonf_any, 1 - std::pow(1 - b, k), 1e-15);
        EXPECT_NEAR(*f.bonf_one, k * b * std::pow(1 - b, k - 1), 1e-15);
        EXPECT_NEAR(*f.bonf_all, std::pow(b, k), 1e-20);
    }
    // Two tests: 0.0975, 0.095, 0.0025 (the two-test help's numbers).
    SimulationState s = StateWith(28, 0.05, 2, Tail::TwoSided);
    FamilyExact f = ExactForFamily(s, {PairIndex(1, 2), PairIndex(1, 3)});
    EXPECT_NEAR(*f.any, 0.0975, 1e-15);
    EXPECT_NEAR(*f.one, 0.095, 1e-15);
    EXPECT_NEAR(*f.all, 0.0025, 1e-15);
    // One-tailed tests of null pairs reject at alpha too.
    SetTail(s, Tail::Less);
    f = ExactForFamily(s, {PairIndex(1, 2), PairIndex(1, 3)});
    EXPECT_NEAR(*f.any, 0.0975, 1e-15);
    EXPECT_NEAR(*f.all, 0.0025, 1e-15);
}

TEST(ExactForFamily, DependentTestsGetOnlyTheApproximation) {
    // Pairs that close a cycle share variables around it: dependent tests.
    const std::vector<std::vector<int>> cyclic = {
        {PairIndex(1, 2), PairIndex(1, 3), PairIndex(2, 3)},                    // all pairs of 3
        {PairIndex(1, 2), PairIndex(2, 3), PairIndex(3, 4), PairIndex(1, 4)},  // a square
    };
    for (const auto& pairs : cyclic) {
        SimulationState s = StateWith(28, 0.05, static_cast<int>(pairs.size()), Tail::TwoSided);
        const FamilyExact f = ExactForFamily(s, pairs);
        ASSERT_TRUE(f.any && f.bonf_any);
        EXPECT_TRUE(f.approximation);
        EXPECT_NEAR(*f.any, 1 - std::pow(0.95, static_cast<double>(pairs.size())), 1e-15);
        EXPECT_FALSE(f.one || f.all || f.bonf_one || f.bonf_all);
        EXPECT_FALSE(PairsFormForest(pairs));
    }
    // Scope "all" of 7 variables and the twenty pairs close cycles; the
    // pairs with variable 1 and a path do not.
    EXPECT_FALSE(PairsFormForest(TestedPairs(Scope::All, 7)));
    EXPECT_FALSE(PairsFormForest(TestedPairs(Scope::Twenty, 7)));
    EXPECT_TRUE(PairsFormForest(TestedPairs(Scope::One, 7)));
    EXPECT_TRUE(PairsFormForest(TestedPairs(Scope::All, 2)));
    EXPECT_TRUE(PairsFormForest({PairIndex(1, 2), PairIndex(2, 3), PairIndex(3, 4)}));
}

TEST(ExactForFamily, UnknownWithANonzeroRho) {
    SimulationState s = StateWith(28, 0.05, 2, Tail::TwoSided);
    const std::vector<int> two{PairIndex(1, 2), PairIndex(1, 3)};
    s.pop_r[PairIndex(1, 3)] = 0.5;
    FamilyExact f = ExactForFamily(s, two);
    EXPECT_FALSE(f.any || f.one || f.all || f.bonf_any || f.bonf_one || f.bonf_all);
    EXPECT_FALSE(f.approximation);

    // An untested pair's rho does not matter.
    f = ExactForFamily(s, {PairIndex(1, 2), PairIndex(1, 4)});
    EXPECT_TRUE(f.any && f.one && f.all);

    // One test: every family-wise figure is that test's probability.
    SimulationState one = StateWith(28, 0.05, 1, Tail::TwoSided);
    one.pop_r[0] = 0.5;
    f = ExactForFamily(one, {0});
    ASSERT_TRUE(f.any && f.one && f.all && f.bonf_any && f.bonf_one && f.bonf_all);
    EXPECT_FALSE(f.approximation);
    EXPECT_NEAR(*f.any, 0.799241, 5e-7);
    EXPECT_EQ(*f.one, *f.any);
    EXPECT_EQ(*f.all, *f.any);
    EXPECT_EQ(*f.bonf_all, *f.any);
}

}  // namespace

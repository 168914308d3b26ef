// Exact theory of the correlation test: critical r, rejection probabilities,
// the distribution of r, and the family-wise rates of independent tests.
//
// The reference values in exact_power_table.inc were computed once with
// mpmath at 40 digits by tools/make_exact_power_table.py, by a route of its
// own (Hotelling's hypergeometric form of the density integrated over
// Fisher's z; the critical r from mpmath's incomplete beta), and rounded to
// double. Each row is one case; the program must match it to the stated
// relative tolerance.
//
// Every input of a row is the double it is written as, exactly, as the
// program receives it: rho = 0.999999 is 0.99999899999999997..., 2.9e-17
// below the decimal. Close to |rho| = 1 the power depends on 1 - rho, which
// that last bit moves by 2.9e-11 (relative), and the power with it: at n = 3,
// alpha = 0.0001, two-sided, 0.11039311792403175 for the double against
// 0.11039311792559963 for the decimal 0.999999. A reference worked out from
// the decimal is therefore no check of the program there.
#include "stats/exact_power.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <numbers>
#include <vector>

#include "run/run.h"
#include "run/sweep.h"
#include "state/pair_index.h"
#include "stats/significance.h"

using namespace rhox;

namespace {

struct CriticalCase {
    int n;
    double alpha;
    Tail tail;
    double c;
};
struct PowerCase {
    double rho;
    int n;
    double alpha;
    Tail tail;
    double p;
};
struct IntervalCase {
    double lo, hi, rho;
    int n;
    double p;
};
struct DensityCase {
    double r, rho;
    int n;
    double f;
};

#include "stats/exact_power_table.inc"

// |got - want| <= tolerance |want|: relative, so that small probabilities
// keep their digits too.
::testing::AssertionResult Close(double got, double want, double tolerance) {
    if (std::fabs(got - want) <= tolerance * std::fabs(want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want << " (relative error "
                                         << (got - want) / want << ", tolerance " << tolerance << ")";
}

// Accuracy promised for every theory value.
constexpr double kTolerance = 1e-12;

TEST(ExactTheoryTable, CriticalR) {
    for (const CriticalCase& c : kCriticalCases) {
        const double got = CriticalR(c.n, c.alpha, c.tail);
        // To a few units in the last place of c, also where c is small
        // (c = 1 - 2x for n = 2000 leaves about 20 units).
        EXPECT_TRUE(Close(got, c.c, 4e-15))
            << "n=" << c.n << " alpha=" << c.alpha << " " << TailName(c.tail);
    }
}

TEST(ExactTheoryTable, RejectionProbability) {
    for (const PowerCase& c : kPowerCases)
        EXPECT_TRUE(Close(RejectionProbability(c.rho, c.n, c.alpha, c.tail), c.p, kTolerance))
            << "rho=" << c.rho << " n=" << c.n << " alpha=" << c.alpha << " " << TailName(c.tail);
}

TEST(ExactTheoryTable, CorrelationProbability) {
    for (const IntervalCase& c : kIntervalCases)
        EXPECT_TRUE(Close(CorrelationProbability(c.lo, c.hi, c.rho, c.n), c.p, kTolerance))
            << "(" << c.lo << ", " << c.hi << ") rho=" << c.rho << " n=" << c.n;
}

TEST(ExactTheoryTable, CorrelationDensity) {
    for (const DensityCase& c : kDensityCases)
        EXPECT_TRUE(Close(CorrelationDensity(c.r, c.rho, c.n), c.f, kTolerance))
            << "r=" << c.r << " rho=" << c.rho << " n=" << c.n;
}

// The smallest n at which the two-sided test at alpha .05 reaches power .8:
// 29, 84 and 782 for rho = .5, .3 and .1 (as in the usual power tables).
TEST(RejectionProbability, SampleSizesForPowerPointEight) {
    const struct { double rho; int n; } cases[] = {{0.5, 29}, {0.3, 84}, {0.1, 782}, {-0.3, 84}};
    for (const auto& c : cases) {
        EXPECT_GE(RejectionProbability(c.rho, c.n, 0.05, Tail::TwoSided), 0.8) << c.rho;
        EXPECT_LT(RejectionProbability(c.rho, c.n - 1, 0.05, Tail::TwoSided), 0.8) << c.rho;
        EXPECT_EQ(ExactReach(c.rho, 0.05, Tail::TwoSided, 3, 2000, 0.8), c.n) << c.rho;
    }
}

TEST(RejectionProbability, NullGivesTheLevelExactly) {
    // p is uniform under the null, whichever the tail.
    for (Tail tail : {Tail::TwoSided, Tail::Greater, Tail::Less})
        for (int n : {3, 4, 28, 100, 2000})
            for (double a : {0.0001 / 21, 0.0001, 0.0025, 0.01, 0.05, 0.5, 0.6, 0.9999}) {
                EXPECT_EQ(RejectionProbability(0.0, n, a, tail), a) << n << " " << a << " " << TailName(tail);
                EXPECT_EQ(RejectionProbability(-0.0, n, a, tail), a) << n << " " << a << " " << TailName(tail);
            }
    EXPECT_EQ(RejectionProbability(0.3, 28, 1.0, Tail::Greater), 1.0);
    EXPECT_EQ(RejectionProbability(0.3, 28, 0.0, Tail::TwoSided), 0.0);
}

// A correlation a hair away from 0 takes the integral instead of the null
// distribution; both must agree.
TEST(RejectionProbability, IntegralRouteMatchesTheNullLevel) {
    for (Tail tail : {Tail::TwoSided, Tail::Greater, Tail::Less})
        for (int n : {3, 5, 28, 2000})
            for (double a : {0.0001 / 21, 0.0025, 0.05, 0.5, 0.9999})
                EXPECT_TRUE(Close(RejectionProbability(1e-300, n, a, tail), a, kTolerance))
                    << n << " " << a << " " << TailName(tail);
}

// Identities between tails: the two-sided test at 2 alpha rejects when either
// directional test at alpha does; Less at rho is Greater at -rho; Greater at
// alpha rejects exactly what Less at 1 - alpha keeps.
TEST(RejectionProbability, TailsFitTogether) {
    for (int n : {3, 10, 28, 500})
        for (double rho : {0.05, 0.3, 0.9, 0.9999})
            for (double a : {0.0001, 0.025, 0.2}) {
                const double greater = RejectionProbability(rho, n, a, Tail::Greater);
                const double less = RejectionProbability(rho, n, a, Tail::Less);
                EXPECT_TRUE(Close(greater + less, RejectionProbability(rho, n, 2 * a, Tail::TwoSided), 1e-13))
                    << n << " " << rho << " " << a;
                EXPECT_EQ(less, RejectionProbability(-rho, n, a, Tail::Greater)) << n << " " << rho << " " << a;
                EXPECT_EQ(RejectionProbability(-rho, n, a, Tail::TwoSided), RejectionProbability(rho, n, a, Tail::TwoSided));
                EXPECT_TRUE(Close(greater + RejectionProbability(rho, n, 1.0 - a, Tail::Less), 1.0, 1e-13))
                    << n << " " << rho << " " << a;
                // A directional test of the true direction beats the wrong one.
                EXPECT_GT(greater, less) << n << " " << rho << " " << a;
            }
}

// The density integrates to 1; for rho = 0 it is (1 - r^2)^((n-4)/2) /
// B(1/2, (n-2)/2); its probabilities mirror with rho. (Boost.Math and the C
// library serve here only as an independent check within a tolerance.)
TEST(CorrelationDensity, NormalisedAndNullForm) {
    for (int n : {3, 4, 5, 28, 2000})
        for (double rho : {-0.7, 0.2, 0.5, 0.9, 0.999999})
            EXPECT_NEAR(CorrelationProbability(-1.0, 1.0, rho, n), 1.0, 1e-15) << n << " " << rho;
    for (int n : {3, 4, 10, 28, 300})
        for (double r : {-0.9, -0.3, 0.0, 0.25, 0.6}) {
            const double beta = std::exp(std::lgamma(0.5) + std::lgamma((n - 2) / 2.0) - std::lgamma((n - 1) / 2.0));
            const double want = std::pow(1 - r * r, (n - 4) / 2.0) / beta;
            EXPECT_NEAR(CorrelationDensity(r, 0.0, n), want, 1e-12 * std::max(1.0, want)) << n << " " << r;
        }
    for (int n : {3, 28, 500})
        for (double rho : {0.1, 0.5, 0.9}) {
            const double c = CriticalR(n, 0.05, Tail::TwoSided);
            EXPECT_EQ(CorrelationProbability(-1.0, -c, -rho, n), CorrelationProbability(c, 1.0, rho, n)) << n << " " << rho;
            // Pieces add up to the whole.
            EXPECT_TRUE(Close(CorrelationProbability(-1.0, 0.1, rho, n) + CorrelationProbability(0.1, 0.7, rho, n) +
                                  CorrelationProbability(0.7, 1.0, rho, n),
                              1.0, 1e-14))
                << n << " " << rho;
        }
    EXPECT_EQ(CorrelationDensity(1.0, 0.5, 28), 0.0);
    EXPECT_EQ(CorrelationDensity(-1.0, 0.5, 28), 0.0);
    EXPECT_EQ(CorrelationProbability(0.5, 0.5, 0.3, 28), 0.0);
    EXPECT_EQ(CorrelationProbability(-2.0, 2.0, 0.3, 28), 1.0);
}

// The null distribution against Boost.Math's Student t (an independent
// computation over the C library, within a tolerance): P(r > c) is the upper
// tail of t = c sqrt(nu / (1 - c^2)).
TEST(CorrelationProbability, NullTailsMatchStudentT) {
    for (int n : {3, 4, 7, 28, 2000})
        for (double c : {-0.8, -0.1, 0.05, 0.3, 0.9, 0.999}) {
            const double nu = n - 2;
            const boost::math::students_t t(nu);
            const double tv = c * std::sqrt(nu / ((1 - c) * (1 + c)));
            const double want = boost::math::cdf(boost::math::complement(t, tv));
            EXPECT_NEAR(CorrelationProbability(c, 1.0, 0.0, n), want, 1e-13 * std::max(want, 1e-3)) << n << " " << c;
        }
}

// Large n against Fisher's z approximation, power = Phi(z sqrt(n-3) - 1.96)
// + Phi(-z sqrt(n-3) - 1.96), good to a few thousandths there.
TEST(RejectionProbability, LargeSamplesNearFishersApproximation) {
    auto phi = [](double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); };
    for (double rho : {0.02, 0.05, 0.08}) {
        const double d = std::atanh(rho) * std::sqrt(2000.0 - 3.0);
        const double approx = phi(d - 1.959963984540054) + phi(-d - 1.959963984540054);
        EXPECT_NEAR(RejectionProbability(rho, 2000, 0.05, Tail::TwoSided), approx, 3e-3) << rho;
    }
    EXPECT_GT(RejectionProbability(0.2, 2000, 0.05, Tail::TwoSided), 1.0 - 1e-12);
    EXPECT_LE(RejectionProbability(0.2, 2000, 0.05, Tail::TwoSided), 1.0);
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
    EXPECT_EQ(CriticalR(28, 0.05, Tail::Less), -CriticalR(28, 0.05, Tail::Greater));
    EXPECT_EQ(CriticalR(28, 0.75, Tail::Greater), -CriticalR(28, 0.25, Tail::Greater));
    // 5 % critical values of r from the usual tables (df 26 and 10),
    // two-tailed and one-tailed.
    EXPECT_NEAR(CriticalR(28, 0.05, Tail::TwoSided), 0.374, 5e-4);
    EXPECT_NEAR(CriticalR(12, 0.05, Tail::TwoSided), 0.576, 5e-4);
    EXPECT_NEAR(CriticalR(28, 0.05, Tail::Greater), 0.317, 5e-4);
    EXPECT_NEAR(CriticalR(12, 0.05, Tail::Greater), 0.497, 5e-4);
    EXPECT_NEAR(CriticalR(12, 0.05, Tail::Less), -0.497, 5e-4);
    EXPECT_NEAR(CriticalR(12, 0.95, Tail::Greater), -0.497, 5e-4);
    // One degree of freedom: c = cos(pi alpha / 2).
    for (double a : {0.0001, 0.05, 0.5})
        EXPECT_NEAR(CriticalR(3, a, Tail::TwoSided), std::cos(std::numbers::pi * a / 2), 1e-15) << a;
}

// Independent-tests rates, with small ones to their relative accuracy.
TEST(IndependentRates, KnownValues) {
    const struct { double p; int k; double any, one, all; } cases[] = {
        {0.05, 1, 0.05, 0.05, 0.05},
        {0.05, 2, 0.0975, 0.095, 0.0025},
        {0.05, 3, 0.142625, 0.135375, 0.000125},
        {0.0125, 4, 0.049070288085937504, 0.048148339843750006, 2.4414062500000004e-08},
        {0.5, 3, 0.875, 0.375, 0.125},
        // alpha 0.0001 over 21 tests (values from mpmath): 1 - (1 - a)^21
        // keeps its digits though (1 - a)^21 is close to 1.
        {0.0001 / 21, 21, 9.999523823884802e-05, 9.999047662130289e-05, 1.7115705711410227e-112},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Close(IndependentAnyRate(c.p, c.k), c.any, 1e-13)) << c.p << " " << c.k;
        EXPECT_TRUE(Close(IndependentExactlyOneRate(c.p, c.k), c.one, 1e-13)) << c.p << " " << c.k;
        EXPECT_TRUE(Close(IndependentAllRate(c.p, c.k), c.all, 1e-13)) << c.p << " " << c.k;
    }
}

SimulationState StateWith(int n, double alpha, int tests, Tail tail, int vars = 7) {
    SimulationState s;
    s.num_vars = vars;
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
    EXPECT_EQ(e.at_alpha, RejectionProbability(0.2, 28, 0.05, Tail::TwoSided));
    EXPECT_EQ(e.at_bonf, RejectionProbability(0.2, 28, 0.0025, Tail::TwoSided));
    EXPECT_NEAR(e.at_alpha, 0.175573, 5e-7);
    const PairExact z = ExactForPair(s, PairIndex(1, 2));
    EXPECT_EQ(z.at_alpha, 0.05);
    EXPECT_EQ(z.at_bonf, 0.0025);
    // A one-tailed test of a null pair rejects at alpha too, in either
    // direction (it used to be 2 alpha, the two-tailed test at twice the
    // level).
    for (Tail tail : {Tail::Greater, Tail::Less}) {
        SetTail(s, tail);
        EXPECT_EQ(ExactForPair(s, PairIndex(1, 2)).at_alpha, 0.05);
        EXPECT_EQ(ExactForPair(s, PairIndex(1, 2)).at_bonf, 0.0025);
        EXPECT_EQ(ExactForPair(s, PairIndex(1, 3)).at_alpha, RejectionProbability(0.2, 28, 0.05, tail));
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
    // Two tests: 0.0975, 0.095, 0.0025 (the two-test help's numbers), for
    // either tail: each test rejects with probability alpha.
    for (Tail tail : {Tail::TwoSided, Tail::Greater, Tail::Less}) {
        SimulationState s = StateWith(28, 0.05, 2, tail);
        const FamilyExact f = ExactForFamily(s, {PairIndex(1, 2), PairIndex(1, 3)});
        EXPECT_NEAR(*f.any, 0.0975, 1e-15);
        EXPECT_NEAR(*f.one, 0.095, 1e-15);
        EXPECT_NEAR(*f.all, 0.0025, 1e-15);
    }
}

// Tests that are dependent although every tested rho is 0: pairs that close
// a cycle, or variables correlated through an untested pair (1-2 and 1-3
// with rho23 = 0.9 share variable 1, and variables 2 and 3 move together).
TEST(ExactForFamily, DependentTestsGetOnlyTheApproximation) {
    struct Case {
        const char* what;
        std::vector<int> pairs;
        std::vector<std::pair<int, double>> rho;  // untested correlations
    };
    const Case cases[] = {
        {"all pairs of 3", {PairIndex(1, 2), PairIndex(1, 3), PairIndex(2, 3)}, {}},
        {"a square", {PairIndex(1, 2), PairIndex(2, 3), PairIndex(3, 4), PairIndex(1, 4)}, {}},
        {"star with rho23 = 0.9", {PairIndex(1, 2), PairIndex(1, 3)}, {{PairIndex(2, 3), 0.9}}},
        {"star with rho23 = -0.1", {PairIndex(1, 2), PairIndex(1, 3), PairIndex(1, 4)}, {{PairIndex(2, 3), -0.1}}},
        {"path with rho14 = 0.3", {PairIndex(1, 2), PairIndex(2, 3), PairIndex(3, 4)}, {{PairIndex(1, 4), 0.3}}},
    };
    for (const Case& c : cases) {
        SimulationState s = StateWith(28, 0.05, static_cast<int>(c.pairs.size()), Tail::TwoSided);
        for (const auto& [k, r] : c.rho) s.pop_r[k] = r;
        const FamilyExact f = ExactForFamily(s, c.pairs);
        ASSERT_TRUE(f.any && f.bonf_any) << c.what;
        EXPECT_TRUE(f.approximation) << c.what;
        EXPECT_NEAR(*f.any, 1 - std::pow(0.95, static_cast<double>(c.pairs.size())), 1e-15) << c.what;
        EXPECT_FALSE(f.one || f.all || f.bonf_one || f.bonf_all) << c.what;
        EXPECT_FALSE(IndependentNullTests(s, c.pairs)) << c.what;
    }
    // Scope "all" of 7 variables and the twenty pairs close cycles; the
    // pairs with variable 1 and a path do not.
    EXPECT_FALSE(PairsFormForest(TestedPairs(Scope::All, 7)));
    EXPECT_FALSE(PairsFormForest(TestedPairs(Scope::Twenty, 7)));
    EXPECT_TRUE(PairsFormForest(TestedPairs(Scope::One, 7)));
    EXPECT_TRUE(PairsFormForest(TestedPairs(Scope::All, 2)));
    EXPECT_TRUE(PairsFormForest({PairIndex(1, 2), PairIndex(2, 3), PairIndex(3, 4)}));
}

TEST(ExactForFamily, UnknownWithANonzeroTestedRho) {
    SimulationState s = StateWith(28, 0.05, 2, Tail::TwoSided);
    const std::vector<int> two{PairIndex(1, 2), PairIndex(1, 3)};
    s.pop_r[PairIndex(1, 3)] = 0.5;
    FamilyExact f = ExactForFamily(s, two);
    EXPECT_FALSE(f.any || f.one || f.all || f.bonf_any || f.bonf_one || f.bonf_all);
    EXPECT_FALSE(f.approximation);

    // A correlation of a variable no tested pair involves does not matter,
    // and independent nulls along a path are exact too.
    f = ExactForFamily(s, {PairIndex(1, 2), PairIndex(1, 4)});
    EXPECT_TRUE(f.any && f.one && f.all);
    EXPECT_FALSE(f.approximation);
    f = ExactForFamily(s, {PairIndex(1, 2), PairIndex(2, 4), PairIndex(4, 5)});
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

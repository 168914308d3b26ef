// Directional tests: the p value of each alternative, the alternative's
// names, the state's tail setting and the exact power of one-tailed tests.
#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>
#include <string>

#include "state/simulation_state.h"
#include "stats/exact_power.h"
#include "stats/significance.h"

using namespace rhox;

namespace {

constexpr Tail kTails[] = {Tail::TwoSided, Tail::Greater, Tail::Less};

// The p value of each alternative from Student's t (Boost.Math, an
// independent cross-check): P(T > t) for Greater, P(T < t) for Less and twice
// the smaller of the two two-sided.
double StudentP(double r, int n, Tail tail) {
    const double df = n - 2;
    const double t = r * std::sqrt(df / ((1 - r) * (1 + r)));
    const boost::math::students_t dist(df);
    const double upper = boost::math::cdf(boost::math::complement(dist, t));
    const double lower = boost::math::cdf(dist, t);
    switch (tail) {
        case Tail::Greater: return upper;
        case Tail::Less: return lower;
        case Tail::TwoSided: break;
    }
    return 2 * std::min(upper, lower);
}

struct PCase {
    int n;
    double r;
};

class TailP : public ::testing::TestWithParam<PCase> {};

// Both signs of r, small and large samples, p near 0.5, p near 1 and tiny p
// (relative accuracy: the kernel's log-gamma keeps about ten digits and its
// continued fraction stops at a relative 3e-7).
TEST_P(TailP, MatchesStudentsTForEveryAlternative) {
    const auto c = GetParam();
    for (Tail tail : kTails) {
        const double p = PValueFromR(c.r, c.n, tail);
        const double want = StudentP(c.r, c.n, tail);
        EXPECT_NEAR(p, want, 1e-5 * want) << "n=" << c.n << " r=" << c.r << " " << TailName(tail);
    }
}

// The identities that define the one-tailed p in terms of the two-tailed p2.
TEST_P(TailP, OneTailedFromTheTwoTailedP) {
    const auto c = GetParam();
    const double p2 = PValueFromR(c.r, c.n, Tail::TwoSided);
    const double along = PValueFromR(c.r, c.n, c.r > 0 ? Tail::Greater : Tail::Less);
    const double against = PValueFromR(c.r, c.n, c.r > 0 ? Tail::Less : Tail::Greater);
    EXPECT_EQ(along, p2 / 2);
    EXPECT_DOUBLE_EQ(against, 1.0 - p2 / 2);
    // The two directions mirror each other to the bit, and p2 depends on |r|.
    EXPECT_EQ(PValueFromR(-c.r, c.n, Tail::Less), PValueFromR(c.r, c.n, Tail::Greater));
    EXPECT_EQ(PValueFromR(-c.r, c.n, Tail::Greater), PValueFromR(c.r, c.n, Tail::Less));
    EXPECT_EQ(PValueFromR(-c.r, c.n, Tail::TwoSided), p2);
}

INSTANTIATE_TEST_SUITE_P(Cases, TailP,
                         ::testing::Values(PCase{28, 0.3}, PCase{28, -0.3}, PCase{10, 0.5}, PCase{3, 0.9},
                                           PCase{3, -0.2}, PCase{100, 0.05}, PCase{500, -1e-6}, PCase{28, 0.999},
                                           PCase{2000, 0.2}, PCase{2000, -0.5}, PCase{12, -0.75}));

TEST(TailP, ZeroAndPerfectCorrelations) {
    for (int n : {3, 28, 2000})
        for (double zero : {0.0, -0.0}) {
            EXPECT_EQ(PValueFromR(zero, n, Tail::TwoSided), 1.0) << n;
            EXPECT_EQ(PValueFromR(zero, n, Tail::Greater), 0.5) << n;
            EXPECT_EQ(PValueFromR(zero, n, Tail::Less), 0.5) << n;
        }
    // r = 1: the smallest p along the alternative, nearly 1 against it.
    for (int n : {3, 28}) {
        EXPECT_LT(PValueFromR(1.0, n, Tail::Greater), 1e-9);
        EXPECT_GT(PValueFromR(1.0, n, Tail::Less), 1.0 - 1e-9);
        EXPECT_LT(PValueFromR(-1.0, n, Tail::Less), 1e-9);
        EXPECT_GT(PValueFromR(-1.0, n, Tail::Greater), 1.0 - 1e-9);
    }
}

TEST(TailNames, AsRNamesThem) {
    EXPECT_STREQ(TailName(Tail::TwoSided), "two-sided");
    EXPECT_STREQ(TailName(Tail::Greater), "greater");
    EXPECT_STREQ(TailName(Tail::Less), "less");
    for (Tail tail : kTails) EXPECT_EQ(TailFromName(TailName(tail)), tail);
    for (const char* bad : {"", "two.sided", "two_sided", "Greater", "less ", "g", "one-tailed", "twosided"})
        EXPECT_EQ(TailFromName(bad), std::nullopt) << bad;
}

TEST(TailSetting, TwoTailedAndTheDirection) {
    SimulationState s;
    ResetToStartup(s);
    EXPECT_TRUE(s.two_tailed);
    EXPECT_EQ(TailOf(s), Tail::TwoSided);
    SetTail(s, Tail::Less);
    EXPECT_FALSE(s.two_tailed);
    EXPECT_EQ(TailOf(s), Tail::Less);
    // Back to two-sided and to one-tailed: two_tailed decides, the
    // direction is the one last chosen.
    SetTail(s, Tail::TwoSided);
    EXPECT_TRUE(s.two_tailed);
    EXPECT_EQ(TailOf(s), Tail::TwoSided);
    s.two_tailed = false;
    EXPECT_EQ(TailOf(s), Tail::Less);
    SetTail(s, Tail::Greater);
    EXPECT_EQ(TailOf(s), Tail::Greater);
    // A state cleared to zero is one-tailed Greater, like a plain
    // two_tailed = false.
    EXPECT_EQ(TailOf(SimulationState{}), Tail::Greater);
}

// Exact power of a directional test: symmetric in rho and the direction,
// alpha under the null, and Greater at rho > 0 more than two-sided at the
// same alpha (the one-tailed test spends all of alpha on one side).
TEST(DirectionalPower, SymmetryAndOrder) {
    for (int n : {5, 28, 200})
        for (double rho : {0.1, 0.3, -0.6})
            for (double a : {0.01, 0.05, 0.6}) {
                const double g = RejectionProbability(rho, n, a, Tail::Greater);
                EXPECT_NEAR(RejectionProbability(-rho, n, a, Tail::Less), g, 1e-12) << n << " " << rho << " " << a;
                EXPECT_GE(g, 0.0);
                EXPECT_LE(g, 1.0);
                // With the alternative beats the null level, against it falls short.
                if (rho > 0) {
                    EXPECT_GT(g, a) << n << " " << rho << " " << a;
                } else {
                    EXPECT_LT(g, a) << n << " " << rho << " " << a;
                }
                if (rho > 0 && a < 0.5) {
                    EXPECT_GT(g, RejectionProbability(rho, n, a, Tail::TwoSided)) << n << " " << rho << " " << a;
                }
            }
    // Reference: n = 28, rho = .3, alpha = .05 one-tailed: P(r > 0.3172...)
    // equals the two-tailed power at .10 less the lower tail.
    const double upper = RejectionProbability(0.3, 28, 0.05, Tail::Greater);
    const double lower = RejectionProbability(0.3, 28, 0.05, Tail::Less);
    EXPECT_NEAR(upper + lower, RejectionProbability(0.3, 28, 0.10, Tail::TwoSided), 1e-12);
    EXPECT_LT(lower, 1e-3);
}

}  // namespace

// Exact values of the procedures' figures: where they exist, what they are,
// and that runs agree with them.
#include <gtest/gtest.h>

#include <cmath>

#include "common/study.h"
#include "run/run.h"
#include "state/pair_index.h"
#include "stats/exact_power.h"

using namespace rhox;

namespace {

constexpr int kBonf = static_cast<int>(Procedure::Bonferroni);
constexpr int kHolm = static_cast<int>(Procedure::Holm);
constexpr int kSidak = static_cast<int>(Procedure::Sidak);
constexpr int kHoch = static_cast<int>(Procedure::Hochberg);
constexpr int kBh = static_cast<int>(Procedure::BenjaminiHochberg);

TEST(ProcedureExact, IndependentNullTestsHaveClosedForms) {
    auto s = rhox::test::Validated({.vars = 4, .scope = Scope::One});
    ASSERT_TRUE(s);
    const auto pairs = TestedPairs(Scope::One, 4);
    ASSERT_TRUE(IndependentNullTests(*s, pairs));
    const auto e = ExactForProcedures(*s, pairs);
    const double a = 0.05;
    EXPECT_NEAR(*e[0].fwer, 1 - std::pow(1 - a, 3), 1e-13);
    EXPECT_NEAR(*e[kBonf].fwer, 1 - std::pow(1 - a / 3, 3), 1e-13);
    EXPECT_EQ(*e[kHolm].fwer, *e[kBonf].fwer);
    EXPECT_NEAR(*e[kSidak].fwer, a, 1e-13);
    // Hochberg, three tests: by hand (see the order-statistic test), and below
    // Simes' alpha; Benjamini-Hochberg: alpha.
    const double none = std::pow(1 - a, 3) + 3 * (a - a / 3) * std::pow(1 - a, 2) + 3 * (a / 2) * (a / 2) * (1 - a) +
                        6 * (a / 2 - a / 3) * (a / 2) * (1 - a);
    EXPECT_NEAR(*e[kHoch].fwer, 1 - none, 1e-13);
    EXPECT_LT(*e[kHoch].fwer, a);
    EXPECT_NEAR(*e[kBh].fwer, a, 1e-13);
    for (const auto& x : e) {
        EXPECT_EQ(x.fdr, x.fwer);
        EXPECT_FALSE(x.power);
        EXPECT_FALSE(x.all_effects);
    }
}

TEST(ProcedureExact, OneTailedTestsKeepTheLevel) {
    // A one-tailed p of a null pair is uniform: below c with probability c,
    // in either direction, as two-sided.
    for (Tail tail : {Tail::Greater, Tail::Less}) {
        auto s = rhox::test::Validated({.vars = 3, .scope = Scope::One, .tail = tail});
        ASSERT_TRUE(s);
        const auto e = ExactForProcedures(*s, TestedPairs(Scope::One, 3));
        EXPECT_NEAR(*e[0].fwer, 1 - std::pow(1 - 0.05, 2), 1e-15);
        EXPECT_NEAR(*e[kSidak].fwer, 0.05, 1e-15);
        EXPECT_NEAR(*e[kBh].fwer, 0.05, 1e-15);
    }
}

// The smallest levels keep their relative accuracy: alpha 0.0001 over six
// independent tests.
TEST(ProcedureExact, SmallRatesKeepTheirDigits) {
    auto s = rhox::test::Validated({.vars = 7, .scope = Scope::One, .alpha = "0.0001"});
    ASSERT_TRUE(s);
    const auto e = ExactForProcedures(*s, TestedPairs(Scope::One, 7));
    // 1 - (1 - a/6)^6 and alpha itself (Benjamini-Hochberg), from mpmath.
    EXPECT_NEAR(*e[kBonf].fwer, 9.999583342592477e-05, 1e-12 * 1e-4);
    EXPECT_NEAR(*e[kBh].fwer, 0.0001, 1e-12 * 1e-4);
    EXPECT_NEAR(*e[kSidak].fwer, 0.0001, 1e-12 * 1e-4);
    EXPECT_LT(*e[kHoch].fwer, 0.0001);
    EXPECT_GT(*e[kHoch].fwer, *e[kBonf].fwer);
}

TEST(ProcedureExact, OneNonNullTestHasItsPower) {
    auto s = rhox::test::Validated({.vars = 2, .scope = Scope::All, .rho = "0.5"});
    ASSERT_TRUE(s);
    const auto e = ExactForProcedures(*s, TestedPairs(Scope::All, 2));
    for (const auto& x : e) {
        EXPECT_NEAR(*x.power, 0.799241, 5e-7);  // n = 28, rho = .5
        EXPECT_EQ(x.all_effects, x.power);
        EXPECT_EQ(*x.fwer, 0.0);
        EXPECT_EQ(*x.fdr, 0.0);
    }
}

TEST(ProcedureExact, NoneWhereTheTestsAreNotIndependentNulls) {
    const struct {
        int vars;
        Scope scope;
        const char* rho;
        const char* rho23;  // pair 2-3, untested under scope one
    } cases[] = {
        {3, Scope::All, "0.0", "0.0"},  // r12, r13, r23 share every variable
        {4, Scope::One, "0.0", "0.3"},  // given variable 1, r12 and r13 depend on each other
        {4, Scope::One, "0.2", "0.2"},  // effects among several tests
        {3, Scope::One, "0.0", "0.9"},  // rho23 makes r12 and r13 dependent
    };
    for (const auto& c : cases) {
        auto s = rhox::test::Validated({.vars = c.vars, .scope = c.scope, .rho = c.rho},
                                       [&](FieldTexts& t) { t.corr[PairIndex(2, 3)] = c.rho23; });
        ASSERT_TRUE(s);
        for (const auto& x : ExactForProcedures(*s, TestedPairs(c.scope, c.vars))) {
            EXPECT_FALSE(x.fwer);
            EXPECT_FALSE(x.fdr);
            EXPECT_FALSE(x.power);
        }
    }
}

// A run of independent null tests: every exact FWER inside the interval of
// its estimate (fixed seeds; 95 % intervals).
TEST(ProcedureExact, RunsAgreeWithTheExactValues) {
    for (const char* seed : {"1", "2"}) {
        auto s = rhox::test::Validated({.vars = 6, .scope = Scope::One, .sims = "20000", .seed = seed});
        ASSERT_TRUE(s);
        const auto pairs = TestedPairs(Scope::One, 6);
        ProcedureTallies t;
        RunSimulations(*s, pairs, {}, nullptr, &t);
        const auto e = ExactForProcedures(*s, pairs);
        for (int i = 0; i < kNumProcedures; ++i) {
            const MeanEstimate fdr = t.fdr(static_cast<Procedure>(i));
            EXPECT_TRUE(fdr.contains(*e[i].fdr)) << seed << " " << i << ": " << *e[i].fdr << " [" << fdr.lo << ", "
                                                 << fdr.hi << "]";
            EXPECT_EQ(fdr.mean, static_cast<double>(t.counts[i].false_any) / t.sims);
        }
    }
}

}  // namespace

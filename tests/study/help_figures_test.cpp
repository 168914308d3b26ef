// The help windows' figures, computed once for the window and the page.
#include <gtest/gtest.h>

#include <cmath>

#include "state/number_text.h"
#include "stats/exact_power.h"
#include "study/help_figures.h"

namespace rhox {
namespace {

// With two independent tests at 0.05, both reject with 0.05 * 0.05 = 0.0025, exactly one with
// 0.0475 + 0.0475 = 0.095, and at least one with 0.0975. The figures reached by the sum and by the
// cells must show the same five decimals as the direct ones.
TEST(HelpFigures, TwoTestsAtFivePercent) {
    const TwoTestFigures t = TwoTests(0.05);
    const struct {
        double value;
        const char* f5;
    } cells[] = {
        {t.cell_a, "0.00250"},           {t.cell_b, "0.04750"},          {t.cell_c, "0.04750"},
        {t.cell_d, "0.90250"},           {t.at_least_one, "0.09750"},    {t.at_least_one_by_sum, "0.09750"},
        {t.at_least_one_by_cells, "0.09750"}, {t.exactly_one, "0.09500"}, {t.exactly_one_by_sum, "0.09500"},
        {t.exactly_one_by_cells, "0.09500"},
    };
    for (const auto& c : cells) EXPECT_EQ(FixedText(c.value, 5), c.f5);
    EXPECT_EQ(t.b, 0.95);
}

TEST(HelpFigures, TheBonferroniLevelIsTheRunsLevel) {
    // Equality is to the bit, so the help cannot show a level that differs from the run's even in
    // the last place. For a = 0.05 and k = 20 the level is 0.0025.
    for (int k : {1, 2, 3, 6, 7, 20, 21})
        for (double a : {0.05, 0.01, 0.1, 0.0001, 0.9999}) EXPECT_EQ(HelpAlpha(a, true, k), BonferroniAlpha(a, k));
    // With the correction off, the number of tests does not matter.
    EXPECT_EQ(HelpAlpha(0.05, false, 21), 0.05);
    EXPECT_EQ(HelpAlpha(0.05, true, 0), 0.05);  // nothing to divide among
}

TEST(HelpFigures, FamilyWiseRate) {
    // 1 - 0.95^21 = 0.659438...; the window shows six decimals.
    EXPECT_EQ(FixedText(FamilyWiseRate(0.05, 21), 6), "0.659438");
    // One test must return alpha itself. In doubles 1 - 0.95 is 0.050000000000000044, so a plain
    // subtraction would fail here.
    EXPECT_EQ(FamilyWiseRate(0.05, 1), 0.05);
    EXPECT_EQ(FamilyWiseRate(0.05, 0), 0.0);
    // The same as the theory's rate of independent tests, to the last bits.
    for (double a : {0.05, 0.01, 0.00001, 0.5, 0.99999})
        for (int k = 1; k <= 60; ++k)
            EXPECT_NEAR(FamilyWiseRate(a, k), IndependentAnyRate(a, k), 4e-16) << a << " " << k;
    // Any number of tests, at once: 0.99999^(2.1e9) is about e^-21000.
    EXPECT_EQ(FamilyWiseRate(0.00001, 2147483647LL * 1000), 1.0);
    // The exponent is about -1.000005, which puts the rate near 0.63212.
    EXPECT_NEAR(FamilyWiseRate(0.00001, 100000), 1.0 - std::exp(100000 * std::log1p(-0.00001)), 1e-13);
}

TEST(HelpFigures, TheCalculatorStartsFromTheStudy) {
    // The number of tests is the number of pairs in the scope: 7 * 6 / 2 = 21 for seven variables,
    // 20 of them under Twenty, and 4 for One with five variables. That 4 is no count of all pairs,
    // so this case starts from the tests instead of the variables. None counts all pairs, 4 * 3 /
    // 2 = 6.
    const struct {
        Scope scope;
        int vars;
        bool by_variables;
        long long tests;
    } cases[] = {
        {Scope::All, 7, true, 21}, {Scope::All, 2, true, 1},    {Scope::One, 5, false, 4},
        {Scope::Twenty, 7, true, 20}, {Scope::None, 4, true, 6},
    };
    for (const auto& c : cases) {
        const CalculatorStart s = CalculatorFor(c.scope, c.vars);
        EXPECT_EQ(s.by_variables, c.by_variables) << c.vars;
        EXPECT_EQ(s.tests, c.tests) << c.vars;
    }
}

// Leaves by_variables at its default; the 21 tests expected below for seven variables depend on
// that being true.
CalculatorInput ByVariables(const char* alpha, const char* variables) {
    CalculatorInput in;
    in.alpha = alpha;
    in.variables = variables;
    return in;
}
CalculatorInput ByTests(const char* alpha, const char* tests) {
    CalculatorInput in;
    in.alpha = alpha;
    in.by_variables = false;
    in.tests = tests;
    return in;
}

TEST(HelpFigures, Calculate) {
    CalculatorInput in = ByVariables("0.05", "7");
    CalculatorResult r = Calculate(in);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.tests, 21);
    EXPECT_EQ(FixedText(r.rate, 6), "0.659438");
    in.twenty_pairs = true;  // the twenty pairs of seven variables
    EXPECT_EQ(Calculate(in).tests, 20);
    in = ByTests("0,01", "3");
    // The comma in "0,01" is read through the number format given here. 1 - 0.99^3 = 0.029701.
    r = Calculate(in, NumberFormat{.decimal_point = ","});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.tests, 3);
    EXPECT_EQ(FixedText(r.rate, 6), "0.029701");

    // Each row has a single bad entry, so field must name that one. An alpha of 0.000001 is a
    // valid number but lies below the lower limit.
    const struct {
        CalculatorInput in;
        CalculatorResult::Field field;
        const char* message;
    } refused[] = {
        {ByVariables("0.000001", "3"), CalculatorResult::Alpha,
         "Level of significance must be a value between 0.00001 and 0.99999"},
        {ByVariables("x", "3"), CalculatorResult::Alpha,
         "Level of significance must be a value between 0.00001 and 0.99999"},
        {ByVariables("0.05", "0"), CalculatorResult::Variables,
         "Number of variables must be a whole number value greater than 0"},
        {ByVariables("0.05", "2.5"), CalculatorResult::Variables,
         "Number of variables must be a whole number value greater than 0"},
        {ByTests("0.05", "-1"), CalculatorResult::Tests,
         "Number of hypothesis tests must be a whole number value greater than 0"},
    };
    for (const auto& c : refused) {
        const CalculatorResult bad = Calculate(c.in);
        EXPECT_FALSE(bad.ok);
        EXPECT_EQ(bad.field, c.field) << c.message;
        EXPECT_EQ(bad.message, c.message);
    }
}

}  // namespace
}  // namespace rhox

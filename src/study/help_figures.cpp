/*
 * Computes the numbers behind the help's two-test table and its family-wise error calculator.
 * CalculatorFor gives the calculator's starting values; Calculate reads its text fields, settles
 * the number of tests and passes it with alpha to FamilyWiseRate. Nothing is kept between calls.
 */
#include "study/help_figures.h"

#include <algorithm>

#include "stats/soft_math.h"
#include "stats/special_functions.h"

namespace rhox {

double HelpAlpha(double alpha, bool bonferroni, int num_tests) {
    return bonferroni && num_tests > 0 ? BonferroniAlpha(alpha, num_tests) : alpha;
}

TwoTestFigures TwoTests(double a) {
    TwoTestFigures f;
    const double b = 1.0 - a;
    f.a = a;
    f.b = b;
    f.cell_a = a * a;
    f.cell_b = a * b;
    f.cell_c = b * a;
    f.cell_d = b * b;
    f.at_least_one = 1.0 - b * b;
    f.at_least_one_by_sum = 2.0 * a - a * a;
    f.at_least_one_by_cells = a * a + a * b + b * a;
    f.exactly_one = 1.0 - b * b - a * a;
    f.exactly_one_by_sum = 2.0 * a - 2.0 * a * a;
    f.exactly_one_by_cells = a * b + b * a;
    return f;
}

// The bits of k choose which squares of 1 - alpha are multiplied in. For alpha 0.05 and k = 5
// (binary 101) these are the first and fourth powers, giving 1 - 0.95^5, about 0.2262.
double FamilyWiseRate(double alpha, long long k) {
    using soft::MulDD;
    using special::DD;
    if (k <= 0) return 0.0;
    // TwoSum keeps the rounding error of 1 - alpha, which the powers would otherwise magnify.
    DD q = soft::TwoSum(1.0, -alpha);
    DD power = special::Dd(1.0);
    for (long long n = k; n > 0; n >>= 1) {
        if (n & 1) power = MulDD(power, q);
        q = MulDD(q, q);
    }
    return std::clamp(soft::ToDouble(soft::AddDD(special::Dd(1.0), soft::Negate(power))), 0.0, 1.0);
}

// One needs a count of its own: 7 variables give 6 tests, where the pair formula gives 21.
CalculatorStart CalculatorFor(Scope scope, int num_vars) {
    switch (scope) {
        case Scope::One: return {false, num_vars - 1};
        case Scope::Twenty: return {true, 20};
        case Scope::All:
        case Scope::None: break;
    }
    return {true, static_cast<long long>(num_vars) * (num_vars - 1) / 2};
}

CalculatorResult Calculate(const CalculatorInput& in, const NumberFormat& f) {
    CalculatorResult r;
    const auto fail = [&](const char* message, CalculatorResult::Field field) {
        r.message = message;
        r.field = field;
        return r;
    };
    const auto alpha = ReadReal(in.alpha, f);
    if (!alpha || *alpha < 0.00001 || *alpha > 0.99999)
        return fail("Level of significance must be a value between 0.00001 and 0.99999", CalculatorResult::Alpha);
    if (in.by_variables) {
        const auto p = ReadInt(in.variables, f);
        if (!p || *p < 1)
            return fail("Number of variables must be a whole number value greater than 0", CalculatorResult::Variables);
        // A single variable is accepted and has no pairs: 0 tests and a rate of 0.
        r.tests = in.twenty_pairs ? 20 : static_cast<long long>(*p) * (*p - 1) / 2;
    } else {
        const auto k = ReadInt(in.tests, f);
        if (!k || *k < 1)
            return fail("Number of hypothesis tests must be a whole number value greater than 0",
                        CalculatorResult::Tests);
        r.tests = *k;
    }
    r.ok = true;
    r.rate = FamilyWiseRate(*alpha, r.tests);
    return r;
}

}  // namespace rhox

/*
 * Checks the plain numbers of a power question and passes them to the exact routines.
 * ExactPowerOfTest and SampleSizeForPower share WholeIn and CheckRhoAlpha, stop at the first bad
 * argument, and return its message with the result left at its default.
 */
#include "study/exact_theory.h"

#include <cmath>

#include "run/sweep.h"
#include "state/number_text.h"
#include "stats/exact_power.h"

namespace rhox {

namespace {

// NaN and infinities fail here, as does 2.5, so the casts to int below lose nothing.
bool WholeIn(double v, int lo, int hi) { return std::isfinite(v) && v == std::floor(v) && v >= lo && v <= hi; }

// The ranges are tested in negated form because a NaN fails each comparison and is then refused.
std::string CheckRhoAlpha(double rho, double alpha) {
    if (!(rho > -1.0 && rho < 1.0)) return "rho must be above -1 and below 1";
    if (!(alpha > 0.0 && alpha < 1.0)) return "alpha must be above 0 and below 1";
    return {};
}

}  // namespace

ExactPowerAnswer ExactPowerOfTest(double n, double rho, double alpha, Tail tail) {
    ExactPowerAnswer a;
    if (!WholeIn(n, kTheoryMinN, kTheoryMaxN)) {
        a.error = "n must be a whole number from " + IntText(kTheoryMinN) + " to " + IntText(kTheoryMaxN);
        return a;
    }
    a.error = CheckRhoAlpha(rho, alpha);
    if (a.error.empty()) a.power = RejectionProbability(rho, static_cast<int>(n), alpha, tail);
    return a;
}

SampleSizeAnswer SampleSizeForPower(double rho, double power, double alpha, Tail tail, double max_n) {
    SampleSizeAnswer a;
    a.error = CheckRhoAlpha(rho, alpha);
    if (!a.error.empty()) return a;
    if (!(power > 0.0 && power < 1.0)) {
        a.error = "power must be above 0 and below 1";
        return a;
    }
    if (!WholeIn(max_n, kTheoryMinN, kTheoryMaxN)) {
        a.error = "the largest n must be a whole number from " + IntText(kTheoryMinN) + " to " + IntText(kTheoryMaxN);
        return a;
    }
    // An empty n with an empty error means the power was not reached.
    a.n = ExactReach(rho, alpha, tail, kTheoryMinN, static_cast<int>(max_n), power);
    return a;
}

}  // namespace rhox

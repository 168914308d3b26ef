/*
 * Builds the rejection levels of the multiple-testing procedures and turns one sample's p values
 * into a rejection bitmask per procedure. The levels depend only on alpha and k, so one
 * MakeProcedureLevels result can serve DecideFromP for many samples. DecideFromP settles the
 * single-level procedures test by test, then sorts the indices once for the three stepwise ones.
 */
#include "stats/multiple_testing.h"

#include <algorithm>
#include <cmath>

#include "stats/extended.h"
#include "stats/soft_math.h"

namespace rhox {

const char* ProcedureKey(Procedure p) {
    switch (p) {
        case Procedure::None: return "none";
        case Procedure::Bonferroni: return "bonferroni";
        case Procedure::Sidak: return "sidak";
        case Procedure::Holm: return "holm";
        case Procedure::Hochberg: return "hochberg";
        case Procedure::BenjaminiHochberg: return "bh";
    }
    return "";
}

const char* ProcedureName(Procedure p) {
    switch (p) {
        case Procedure::None: return "None (unadjusted)";
        case Procedure::Bonferroni: return "Bonferroni";
        case Procedure::Sidak: return "\xC5\xA0id\xC3\xA1k";
        case Procedure::Holm: return "Holm";
        case Procedure::Hochberg: return "Hochberg";
        case Procedure::BenjaminiHochberg: return "Benjamini\xE2\x80\x93Hochberg";
    }
    return "";
}

Promise ProcedurePromise(Procedure p) {
    switch (p) {
        case Procedure::None: return Promise::Nothing;
        case Procedure::Bonferroni:
        case Procedure::Holm: return Promise::Fwer;
        case Procedure::Sidak:
        case Procedure::Hochberg: return Promise::FwerIndependent;
        case Procedure::BenjaminiHochberg: return Promise::FdrIndependent;
    }
    return Promise::Nothing;
}

namespace {
// alpha m / k with one rounding, as the Bonferroni level alpha / k is formed.
double Fraction(double alpha, int m, int k) {
    // Returning alpha untouched keeps the last Benjamini-Hochberg level equal to alpha to the bit.
    if (m == k) return alpha;
    return ToDouble(Extended(alpha) * Extended(m) / Extended(k));
}
}  // namespace

ProcedureLevels MakeProcedureLevels(double alpha, int k) {
    ProcedureLevels L;
    L.k = k;
    L.alpha = alpha;
    L.bonf = RoundedQuotient(alpha, k);
    // Expm1 and Log1p avoid the cancellation that 1 - (1 - alpha)^(1/k) would suffer for small
    // alpha.
    L.sidak = k == 1 ? alpha : -soft::Expm1(soft::Log1p(-alpha) / k);
    // k must not exceed kNumPairs, the size of both arrays. For alpha = 0.05 and k = 3, step is
    // about 0.0167, 0.025, 0.05 and bh about 0.0167, 0.0333, 0.05.
    for (int j = 1; j <= k; ++j) {
        L.step[j - 1] = RoundedQuotient(alpha, k - j + 1);
        L.bh[j - 1] = Fraction(alpha, j, k);
    }
    return L;
}

void DecideFromP(const double* p, const ProcedureLevels& L, uint32_t masks[kNumProcedures]) {
    const int k = L.k;
    for (int i = 0; i < kNumProcedures; ++i) masks[i] = 0;
    int order[kNumPairs];
    for (int i = 0; i < k; ++i) {
        order[i] = i;
        if (p[i] < L.alpha) masks[static_cast<int>(Procedure::None)] |= 1u << i;
        if (p[i] < L.bonf) masks[static_cast<int>(Procedure::Bonferroni)] |= 1u << i;
        if (p[i] < L.sidak) masks[static_cast<int>(Procedure::Sidak)] |= 1u << i;
    }
    // A NaN compared directly would break the ordering the sort requires; 2.0 lies above every
    // valid p, so NaNs go last.
    auto key = [&](int i) { return std::isnan(p[i]) ? 2.0 : p[i]; };
    std::stable_sort(order, order + k, [&](int a, int b) { return key(a) < key(b); });
    auto sorted = [&](int j) { return p[order[j - 1]]; };  // j-th smallest, 1-based
    auto first = [&](int count) {
        uint32_t m = 0;
        for (int j = 0; j < count; ++j) m |= 1u << order[j];
        return m;
    };
    // Holm: step down from the smallest p while each is below its level.
    int holm = 0;
    while (holm < k && sorted(holm + 1) < L.step[holm]) ++holm;
    // With p = {0.01, 0.04, 0.03} and alpha = 0.05, Holm stops at 0.03 >= 0.025 and rejects test 0
    // alone (mask 1), while Hochberg accepts 0.04 < 0.05 at once and rejects all three (mask 7).
    masks[static_cast<int>(Procedure::Holm)] = first(holm);
    // Hochberg and Benjamini-Hochberg: step up from the largest p to the
    // first below its level.
    int hoch = k;
    while (hoch > 0 && !(sorted(hoch) < L.step[hoch - 1])) --hoch;
    // The negated comparison in the loop also steps past NaN, which a >= test would not.
    masks[static_cast<int>(Procedure::Hochberg)] = first(hoch);
    int bh = k;
    while (bh > 0 && !(sorted(bh) < L.bh[bh - 1])) --bh;
    masks[static_cast<int>(Procedure::BenjaminiHochberg)] = first(bh);
}


}  // namespace rhox

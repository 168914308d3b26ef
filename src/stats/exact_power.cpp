#include "stats/exact_power.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "state/pair_index.h"

#include <boost/math/distributions/students_t.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/hypergeometric_pFq.hpp>

namespace rhox {

namespace {

// Density of r with 1 - r and 1 + r given separately, so that the
// quadrature can pass them exactly near the ends of [-1, 1]:
//
//   f(r) = (n-2) G(n-1) (1-rho^2)^((n-1)/2) (1-r^2)^((n-4)/2)
//          / ( sqrt(2 pi) G(n-1/2) (1-rho r)^(n-3/2) )
//          * 2F1(1/2, 1/2; n-1/2; (1+rho r)/2)
//
// The powers are taken in logarithms: for large n they under- and overflow
// on their own while their product is moderate.
double Density(double r, double one_minus_r, double one_plus_r, double rho, int n) {
    if (!(one_minus_r > 0.0 && one_plus_r > 0.0)) return 0.0;
    const double nn = n;
    const double log_front = std::log(nn - 2.0) + std::log(boost::math::tgamma_ratio(nn - 1.0, nn - 0.5)) -
                             0.5 * std::log(2.0 * std::numbers::pi);
    const double log_powers = 0.5 * (nn - 1.0) * std::log1p(-rho * rho) +
                              0.5 * (nn - 4.0) * (std::log(one_minus_r) + std::log(one_plus_r)) -
                              (nn - 1.5) * std::log1p(-rho * r);
    const double hyper = boost::math::hypergeometric_pFq({0.5, 0.5}, {nn - 0.5}, 0.5 * (1.0 + rho * r));
    return std::exp(log_front + log_powers) * hyper;
}

// P(lo < r < hi) under rho = 0 from Student's t with n - 2 degrees of freedom.
double NullProbability(double lo, double hi, int n) {
    const double df = n - 2;
    const boost::math::students_t t(df);
    auto cdf = [&](double r) {
        if (r <= -1.0) return 0.0;
        if (r >= 1.0) return 1.0;
        if (r == 0.0) return 0.5;
        const double tv = r * std::sqrt(df / ((1.0 - r) * (1.0 + r)));
        // The smaller tail directly, for accuracy far out.
        return tv < 0 ? boost::math::cdf(t, tv) : 1.0 - boost::math::cdf(boost::math::complement(t, tv));
    };
    if (hi <= 0.0) return cdf(hi) - cdf(lo);
    if (lo >= 0.0) {
        // Upper tails subtracted, so that small upper-tail probabilities keep
        // their digits.
        auto upper = [&](double r) {
            if (r >= 1.0) return 0.0;
            if (r <= 0.0) return 0.5;
            const double tv = r * std::sqrt(df / ((1.0 - r) * (1.0 + r)));
            return boost::math::cdf(boost::math::complement(t, tv));
        };
        return upper(lo) - upper(hi);
    }
    return cdf(hi) - cdf(lo);
}

}  // namespace

double CorrelationDensity(double r, double rho, int n) {
    if (!(r > -1.0 && r < 1.0)) return 0.0;
    return Density(r, 1.0 - r, 1.0 + r, rho, n);
}

double CorrelationProbability(double lo, double hi, double rho, int n) {
    lo = std::max(lo, -1.0);
    hi = std::min(hi, 1.0);
    if (!(hi > lo)) return 0.0;
    if (rho == 0.0) return std::clamp(NullProbability(lo, hi, n), 0.0, 1.0);

    // The density is a narrow peak near rho for large n: cut the range at
    // steps of about its spread so that no piece hides the peak from the
    // quadrature's nodes.
    std::vector<double> cuts{lo, hi};
    const double spread = (1.0 - rho * rho) / std::sqrt(n - 1.0);
    for (int j = -12; j <= 12; ++j) {
        const double x = rho + j * spread;
        if (x > lo && x < hi) cuts.push_back(x);
    }
    std::sort(cuts.begin(), cuts.end());

    // Building the nodes is costly: once per thread.
    static thread_local boost::math::quadrature::tanh_sinh<double> quad;
    constexpr double kTolerance = 1e-13;
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a = cuts[i], b = cuts[i + 1];
        // xc is the signed distance to the nearer end of [a, b]: a - x near
        // a, b - x near b. It gives 1 + r and 1 - r exactly at r = -1 and 1.
        auto f = [&](double r, double xc) {
            double one_minus_r = 1.0 - r, one_plus_r = 1.0 + r;
            if (b == 1.0 && xc > 0) one_minus_r = xc;
            if (a == -1.0 && xc < 0) one_plus_r = -xc;
            return Density(r, one_minus_r, one_plus_r, rho, n);
        };
        sum += quad.integrate(f, a, b, kTolerance);
    }
    return std::clamp(sum, 0.0, 1.0);
}

namespace {

// The |r| whose two-tailed p value equals `level` (0 when level >= 1).
double TwoSidedCriticalR(int n, double level) {
    if (level >= 1.0) return 0.0;
    const double df = n - 2;
    const boost::math::students_t t(df);
    const double tc = boost::math::quantile(boost::math::complement(t, level / 2.0));
    return tc / std::sqrt(df + tc * tc);
}

}  // namespace

double CriticalR(int n, double alpha, Tail tail) {
    if (tail == Tail::TwoSided) return TwoSidedCriticalR(n, alpha);
    // Greater: p = p2 / 2 for r > 0, 1 - p2 / 2 for r <= 0.
    double c;
    if (alpha >= 1.0) c = -1.0;
    else if (alpha > 0.5) c = -TwoSidedCriticalR(n, 2.0 * (1.0 - alpha));
    else if (alpha == 0.5) c = 0.0;
    else c = TwoSidedCriticalR(n, 2.0 * alpha);
    return tail == Tail::Greater ? c : -c;
}

double RejectionProbability(double rho, int n, double alpha, Tail tail) {
    if (alpha >= 1.0) return 1.0;
    if (rho == 0.0) return alpha;
    if (tail == Tail::Less) return RejectionProbability(-rho, n, alpha, Tail::Greater);
    if (tail == Tail::Greater) {
        if (rho >= 1.0) return 1.0;
        if (rho <= -1.0) return 0.0;
        return std::clamp(CorrelationProbability(CriticalR(n, alpha, Tail::Greater), 1.0, rho, n), 0.0, 1.0);
    }
    if (std::abs(rho) >= 1.0) return 1.0;
    // The distribution of r under -rho is that under rho mirrored.
    const double a = std::abs(rho);
    const double c = TwoSidedCriticalR(n, alpha);
    return std::clamp(CorrelationProbability(c, 1.0, a, n) + CorrelationProbability(-1.0, -c, a, n), 0.0, 1.0);
}

double IndependentAnyRate(double p, int k) { return -std::expm1(k * std::log1p(-p)); }

double IndependentExactlyOneRate(double p, int k) {
    if (k == 1) return p;
    return k * p * std::exp((k - 1) * std::log1p(-p));
}

PairExact ExactForPair(const SimulationState& s, int pair_index) {
    const double rho = s.pop_r[pair_index];
    return {RejectionProbability(rho, s.sample_size, s.alpha, TailOf(s)),
            RejectionProbability(rho, s.sample_size, s.bonf_alpha, TailOf(s))};
}

bool AllTestedRhoZero(const SimulationState& s, const std::vector<int>& pairs) {
    return std::all_of(pairs.begin(), pairs.end(), [&](int k) { return s.pop_r[k] == 0.0; });
}

bool PairsFormForest(const std::vector<int>& pairs) {
    // Union-find over the seven variables: an edge joining two variables
    // already connected closes a cycle.
    int parent[kMaxVars + 1];
    for (int v = 0; v <= kMaxVars; ++v) parent[v] = v;
    auto root = [&](int v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (int k : pairs) {
        const int a = root(kPairs[k].lo), b = root(kPairs[k].hi);
        if (a == b) return false;
        parent[a] = b;
    }
    return true;
}

FamilyExact ExactForFamily(const SimulationState& s, const std::vector<int>& pairs) {
    FamilyExact f;
    if (pairs.empty()) return f;
    if (pairs.size() == 1) {
        const PairExact e = ExactForPair(s, pairs.front());
        f.any = f.one = f.all = e.at_alpha;
        f.bonf_any = f.bonf_one = f.bonf_all = e.at_bonf;
        return f;
    }
    if (!AllTestedRhoZero(s, pairs)) return f;
    const int k = static_cast<int>(pairs.size());
    const double a = RejectionProbability(0.0, s.sample_size, s.alpha, TailOf(s));
    const double b = RejectionProbability(0.0, s.sample_size, s.bonf_alpha, TailOf(s));
    f.any = IndependentAnyRate(a, k);
    f.bonf_any = IndependentAnyRate(b, k);
    if (!PairsFormForest(pairs)) {
        f.approximation = true;
        return f;
    }
    f.one = IndependentExactlyOneRate(a, k);
    f.bonf_one = IndependentExactlyOneRate(b, k);
    f.all = std::pow(a, k);
    f.bonf_all = std::pow(b, k);
    return f;
}

bool IndependentNullTests(const SimulationState& s, const std::vector<int>& pairs) {
    if (pairs.empty()) return false;
    if (pairs.size() == 1) return s.pop_r[pairs.front()] == 0.0;
    for (int k : pairs)
        if (kPairs[k].lo != 1) return false;
    for (int k = 0; k < kNumPairs; ++k)
        if (kPairs[k].hi <= s.num_vars && s.pop_r[k] != 0.0) return false;
    return true;
}

std::array<ProcedureExact, kNumProcedures> ExactForProcedures(const SimulationState& s,
                                                              const std::vector<int>& pairs) {
    std::array<ProcedureExact, kNumProcedures> out{};
    const int k = static_cast<int>(pairs.size());
    const int n = s.sample_size;
    if (k == 1 && s.pop_r[pairs.front()] != 0.0) {
        const double power = RejectionProbability(s.pop_r[pairs.front()], n, s.alpha, TailOf(s));
        for (ProcedureExact& e : out) e = {0.0, 0.0, power, power};
        return out;
    }
    if (!IndependentNullTests(s, pairs)) return out;
    // Probability that one test's p falls below a level c.
    auto below = [&](double c) { return RejectionProbability(0.0, n, c, TailOf(s)); };
    const ProcedureLevels L = MakeProcedureLevels(s.alpha, k);
    double step[kNumPairs], bh[kNumPairs];
    for (int j = 0; j < k; ++j) {
        step[j] = below(L.step[j]);
        bh[j] = below(L.bh[j]);
    }
    const double fwer[kNumProcedures] = {
        IndependentAnyRate(below(L.alpha), k),  IndependentAnyRate(below(L.bonf), k),
        IndependentAnyRate(below(L.sidak), k),  IndependentAnyRate(below(L.bonf), k),
        1.0 - NoStepRejectionProbability(step, k), 1.0 - NoStepRejectionProbability(bh, k)};
    for (int i = 0; i < kNumProcedures; ++i) out[i].fwer = out[i].fdr = fwer[i];
    return out;
}

}  // namespace rhox

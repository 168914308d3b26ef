// Simulation against theory: for a fixed seed, every exact rejection
// probability of a run lies inside the 95 % Wilson interval of its observed
// proportion.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "run/run.h"
#include "state/pair_index.h"
#include "common/study.h"
#include "state/validation.h"
#include "stats/exact_power.h"
#include "stats/proportion_interval.h"

using namespace rhox;

namespace {

// Three variables, the correlations with variable 1 tested, 10000 simulations.
std::unique_ptr<SimulationState> RunDefaults(const char* rho, const char* seed) {
    auto s = rhox::test::Validated({.rho = rho, .seed = seed});
    if (s) RunSimulations(*s, TestedPairs(Scope::One, 3));
    return s;
}


void ExpectExactInsideIntervals(const SimulationState& s, const std::vector<int>& pairs) {
    ASSERT_EQ(s.sims_done, 10000);
    for (int k : pairs) {
        const PairExact e = ExactForPair(s, k);
        const ProportionEstimate at = EstimateProportion(s.rejects[k], s.sims_done);
        const ProportionEstimate bonf = EstimateProportion(s.bonf_rejects[k], s.sims_done);
        EXPECT_TRUE(at.contains(e.at_alpha)) << kPairs[k].label << ": " << e.at_alpha << " vs [" << at.lo << ", "
                                             << at.hi << "]";
        EXPECT_TRUE(bonf.contains(e.at_bonf)) << kPairs[k].label << ": " << e.at_bonf << " vs [" << bonf.lo << ", "
                                              << bonf.hi << "]";
    }
    const FamilyExact f = ExactForFamily(s, pairs);
    ASSERT_FALSE(f.approximation);
    const std::pair<int, std::optional<double>> family[] = {{s.fw_any, f.any},           {s.fw_one, f.one},
                                                            {s.fw_all, f.all},           {s.bonf_fw_any, f.bonf_any},
                                                            {s.bonf_fw_one, f.bonf_one}, {s.bonf_fw_all, f.bonf_all}};
    for (const auto& [count, exact] : family) {
        if (exact) {
            EXPECT_TRUE(EstimateProportion(count, s.sims_done).contains(*exact)) << count << " " << *exact;
        }
    }
}

TEST(ExactCoverage, DefaultsAllRhoZero) {
    auto s = RunDefaults("0.00", "1");
    ASSERT_TRUE(s);
    const auto pairs = TestedPairs(Scope::One, 3);
    const FamilyExact f = ExactForFamily(*s, pairs);
    EXPECT_TRUE(f.any && f.one && f.all && f.bonf_any && f.bonf_one && f.bonf_all);
    ExpectExactInsideIntervals(*s, pairs);
}

// Seven variables, all 21 pairs, rho = 0: tests that share a variable are
// dependent, and a million samples put the true family-wise rate well above
// the independent-tests figure 1 - 0.95^21 = 0.6594. That figure is therefore
// only an approximation.
TEST(ExactCoverage, DependentTestsMissTheIndependentRate) {
    auto s = rhox::test::Validated({.vars = 7, .scope = Scope::All, .sims = "1000000", .rho = "0.00", .seed = "1"});
    ASSERT_TRUE(s);
    const auto pairs = TestedPairs(Scope::All, 7);
    RunSimulations(*s, pairs);
    const FamilyExact f = ExactForFamily(*s, pairs);
    ASSERT_TRUE(f.any);
    EXPECT_TRUE(f.approximation);
    const ProportionEstimate e = EstimateProportion(s->fw_any, s->sims_done);
    EXPECT_GT(e.lo, *f.any) << e.p << " [" << e.lo << ", " << e.hi << "] vs " << *f.any;
}

TEST(ExactCoverage, AllRhoHalf) {
    auto s = RunDefaults("0.50", "1");
    ASSERT_TRUE(s);
    ExpectExactInsideIntervals(*s, TestedPairs(Scope::One, 3));
}

}  // namespace

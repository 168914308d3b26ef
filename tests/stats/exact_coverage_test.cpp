// Simulation against theory: for a fixed seed, every exact rejection
// probability of a run lies inside the 95 % Wilson interval of its observed
// proportion.
#include <gtest/gtest.h>

#include <memory>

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
    if (f.any) {
        EXPECT_TRUE(EstimateProportion(s.fw_any, s.sims_done).contains(*f.any)) << *f.any;
    }
    if (f.bonf_any) {
        EXPECT_TRUE(EstimateProportion(s.bonf_fw_any, s.sims_done).contains(*f.bonf_any)) << *f.bonf_any;
    }
}

TEST(ExactCoverage, DefaultsAllRhoZero) {
    auto s = RunDefaults("0.00", "1");
    ASSERT_TRUE(s);
    const auto pairs = TestedPairs(Scope::One, 3);
    EXPECT_TRUE(ExactForFamily(*s, pairs).independent_rate);
    ExpectExactInsideIntervals(*s, pairs);
}

TEST(ExactCoverage, AllRhoHalf) {
    auto s = RunDefaults("0.50", "1");
    ASSERT_TRUE(s);
    ExpectExactInsideIntervals(*s, TestedPairs(Scope::One, 3));
}

}  // namespace

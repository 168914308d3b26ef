// The counts of one procedure over a few hand-made samples, and tallies of
// stretches of samples added up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "run/procedure_tallies.h"
#include "run/run.h"
#include "state/pair_index.h"

using namespace rhox;

namespace {

TEST(ProcedureTallies, CountsOfHandMadeSamples) {
    // Three tests: pair 1-2 is a true null, 1-3 and 2-3 are effects.
    double pop_r[kNumPairs] = {};
    pop_r[PairIndex(1, 3)] = 0.3;
    pop_r[PairIndex(2, 3)] = -0.2;
    const std::vector<int> pairs{PairIndex(1, 2), PairIndex(1, 3), PairIndex(2, 3)};
    ProcedureTallies t;
    t.begin(pairs, pop_r);
    EXPECT_EQ(t.null_mask, 1u);
    EXPECT_EQ(t.num_null, 1);
    EXPECT_EQ(t.numNonNull(), 2);
    // Only Holm's entry is looked at; the others reject nothing.
    const int holm = static_cast<int>(Procedure::Holm);
    const uint32_t samples[] = {0b000, 0b001, 0b011, 0b110, 0b111};
    for (uint32_t m : samples) {
        uint32_t masks[kNumProcedures] = {};
        masks[holm] = m;
        t.add(masks);
    }
    const ProcedureCounts& c = t.of(Procedure::Holm);
    EXPECT_EQ(t.sims, 5);
    EXPECT_EQ(c.rejects[0], 3);
    EXPECT_EQ(c.rejects[1], 3);
    EXPECT_EQ(c.rejects[2], 2);
    EXPECT_EQ(c.fw_any, 4);
    EXPECT_EQ(c.fw_one, 1);
    EXPECT_EQ(c.fw_all, 1);
    EXPECT_EQ(c.false_any, 3);     // samples 2, 3 and 5
    EXPECT_EQ(c.all_effects, 2);   // samples 4 and 5
    // V / max(R, 1): 0, 1, 1/2, 0, 1/3.
    const MeanEstimate fdr = t.fdr(Procedure::Holm);
    EXPECT_DOUBLE_EQ(fdr.mean, (1.0 + 0.5 + 1.0 / 3) / 5);
    EXPECT_LT(fdr.lo, fdr.mean);
    EXPECT_GT(fdr.hi, fdr.mean);
    // Share of the two effects rejected: 0, 0, 1/2, 1, 1.
    const auto power = t.power(Procedure::Holm);
    ASSERT_TRUE(power);
    EXPECT_DOUBLE_EQ(power->mean, 2.5 / 5);
    const double sd = std::sqrt((0.25 + 0.25 + 0.0 + 0.25 + 0.25) / 4);  // deviations from 0.5
    EXPECT_DOUBLE_EQ(power->se, sd / std::sqrt(5.0));
    // A procedure that rejected nothing: FDR 0 with the interval of 0 of 5.
    const MeanEstimate none = t.fdr(Procedure::Bonferroni);
    EXPECT_EQ(none.mean, 0.0);
    EXPECT_EQ(none.lo, 0.0);
    EXPECT_GT(none.hi, 0.0);
}

TEST(ProcedureTallies, NoPowerWithoutEffects) {
    const double pop_r[kNumPairs] = {};
    ProcedureTallies t;
    t.begin({PairIndex(1, 2), PairIndex(1, 3)}, pop_r);
    uint32_t masks[kNumProcedures] = {0b11, 0b01};
    t.add(masks);
    EXPECT_FALSE(t.power(Procedure::None));
    EXPECT_EQ(t.of(Procedure::None).all_effects, 0);
    EXPECT_EQ(t.fdr(Procedure::None).mean, 1.0);
    EXPECT_EQ(t.of(Procedure::Bonferroni).false_any, 1);
}

// Samples' procedure decisions cut into stretches at `cuts`, each stretch
// tallied on its own and added up, against one tally of them all.
TEST(ProcedureTallies, StretchesAddUpToTheWhole) {
    double pop_r[kNumPairs] = {};
    pop_r[PairIndex(1, 3)] = 0.3;
    pop_r[PairIndex(2, 4)] = -0.1;
    const std::vector<int> pairs = TestedPairs(Scope::All, 4);
    const uint32_t all = (1u << pairs.size()) - 1u;
    std::vector<std::vector<uint32_t>> samples;
    uint32_t x = 12345;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint32_t> masks(kNumProcedures);
        for (uint32_t& m : masks) {
            x = x * 1664525u + 1013904223u;  // (any fixed sequence)
            m = (x >> 7) & all;
        }
        samples.push_back(masks);
    }
    auto whole = std::make_unique<ProcedureTallies>();
    whole->begin(pairs, pop_r);
    for (const auto& m : samples) whole->add(m.data());
    for (const std::vector<size_t>& cuts :
         {std::vector<size_t>{0, 200}, {0, 1, 200}, {0, 73, 74, 150, 200}, {0, 199, 200}}) {
        auto sum = std::make_unique<ProcedureTallies>();
        sum->begin(pairs, pop_r);
        for (size_t c = 0; c + 1 < cuts.size(); ++c) {
            auto part = std::make_unique<ProcedureTallies>();
            part->begin(pairs, pop_r);
            for (size_t i = cuts[c]; i < cuts[c + 1]; ++i) part->add(samples[i].data());
            *sum += *part;
        }
        EXPECT_TRUE(std::memcmp(sum.get(), whole.get(), sizeof *whole) == 0) << cuts.size() - 1 << " stretches";
    }
}

}  // namespace

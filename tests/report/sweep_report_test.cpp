// The target finding of a sweep whose first sample sizes did not complete
// (a stopped sweep runs the largest n first): the report says which n is
// missing and nothing about the completed ones it cannot place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/study.h"
#include "report/sweep_report.h"
#include "run/sweep.h"

using namespace rhox;

namespace {

// Sample sizes 10, 60, 120 of a study with rho .5; only the points
// `completed` (n order) have run.
std::unique_ptr<Sweep> PartSweep(const std::vector<size_t>& completed) {
    const auto pairs = TestedPairs(Scope::One, 3);
    auto base = test::Validated({.vars = 3, .scope = Scope::One, .n = "10", .sims = "400", .rho = "0.5", .seed = "4"});
    EXPECT_TRUE(base);
    RecordRunSeed(*base);
    auto sweep = std::make_unique<Sweep>(*base, pairs, std::vector<int>{10, 60, 120});
    for (size_t i : completed) {
        SimulationState single = *base;
        single.sample_size = sweep->points()[i].n;
        RunSimulations(single, pairs);
        sweep->recordPoint(i, single, nullptr);
    }
    return sweep;
}

}  // namespace

TEST(SweepReport, UndeterminedTargetNamesTheFirstMissingN) {
    struct Case {
        std::vector<size_t> completed;
        std::string text;  // every curve's finding
    } cases[] = {
        {{1, 2}, "not determined: n = 10 did not complete"},
        {{2}, "not determined: n = 10 did not complete"},
        {{}, "not determined: n = 10 did not complete"},
    };
    for (const Case& c : cases) {
        const auto sweep = PartSweep(c.completed);
        const auto& points = sweep->points();
        SweepReportOptions o;
        o.target = 0.8;
        const std::string report = SweepText(*sweep, o);
        for (const TargetFinding& f : FindTarget(points, 0.8)) {
            ASSERT_EQ(f.status, TargetStatus::NotDetermined);
            EXPECT_EQ(NotDeterminedText(f, points), c.text);
            // The text report writes it after the curve's name.
            EXPECT_NE(report.find(CurveText(f.curve)), std::string::npos);
        }
        size_t lines = 0;
        for (size_t at = report.find(c.text + "\n"); at != std::string::npos; at = report.find(c.text + "\n", at + 1))
            ++lines;
        EXPECT_EQ(lines, 4u) << report;
        // The completed points reach the target: nothing says otherwise.
        if (!c.completed.empty()) {
            const SimulationState& last = *points.back().run;
            EXPECT_GE(static_cast<double>(last.effect_all) / last.sims_done, 0.8);
        }
        EXPECT_EQ(report.find("no completed n"), std::string::npos);
    }
    // Without points there is no n to name.
    EXPECT_EQ(NotDeterminedText(TargetFinding{}, {}), "not determined");
}

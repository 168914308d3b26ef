// Sweeps over sample sizes: every point is the single run at its n, to the
// bit, however many points run side by side; a stop keeps the completed
// points; the effect tallies, the target search and the sample sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "common/study.h"
#include "run/run_parts.h"
#include "run/sweep.h"
#include "state/number_text.h"
#include "state/pair_index.h"
#include "state/sweep_sizes.h"
#include "stats/exact_power.h"

using namespace rhox;

namespace {

// Everything a run leaves behind: tallies, proportions, last sample and where
// the generator stands.
void ExpectSameRun(const SimulationState& a, const SimulationState& b) {
    EXPECT_EQ(a.sample_size, b.sample_size);
    EXPECT_EQ(a.sims_done, b.sims_done);
    // The arrays are compared whole and by their bytes, so entries of untested pairs count too and
    // a difference in the last bit fails.
    EXPECT_EQ(0, std::memcmp(a.rejects, b.rejects, sizeof a.rejects));
    EXPECT_EQ(0, std::memcmp(a.bonf_rejects, b.bonf_rejects, sizeof a.bonf_rejects));
    EXPECT_EQ(0, std::memcmp(a.reject_prop, b.reject_prop, sizeof a.reject_prop));
    EXPECT_EQ(0, std::memcmp(a.bonf_reject_prop, b.bonf_reject_prop, sizeof a.bonf_reject_prop));
    EXPECT_EQ(0, std::memcmp(a.sample_r, b.sample_r, sizeof a.sample_r));
    EXPECT_EQ(0, std::memcmp(a.sample_p, b.sample_p, sizeof a.sample_p));
    // The two lists must name the same fields in the same order, because the loop below pairs them
    // by position. The number in a failure message is that position, counted from 0: tally 3 is
    // bonf_fw_any.
    const int32_t ta[] = {a.fw_any,     a.fw_one,     a.fw_all,          a.bonf_fw_any,     a.bonf_fw_one,
                          a.bonf_fw_all, a.num_effects, a.effect_any,    a.effect_all,      a.bonf_effect_any,
                          a.bonf_effect_all, a.sample_rng_state, a.normal_cached};
    const int32_t tb[] = {b.fw_any,     b.fw_one,     b.fw_all,          b.bonf_fw_any,     b.bonf_fw_one,
                          b.bonf_fw_all, b.num_effects, b.effect_any,    b.effect_all,      b.bonf_effect_any,
                          b.bonf_effect_all, b.sample_rng_state, b.normal_cached};
    for (size_t i = 0; i < std::size(ta); ++i) EXPECT_EQ(ta[i], tb[i]) << "tally " << i;
    EXPECT_EQ(a.bonf_alpha, b.bonf_alpha);
    EXPECT_EQ(a.normal_spare, b.normal_spare);
}

// Correlations 0.4 among variables 1 to 3, 0 with the others.
void MixedRho(FieldTexts& t) {
    // The higher variable alone decides, since the lower one is then at most 3 too. With four
    // variables, three of the six pairs are non-null, which is the number the effect tests below
    // rely on.
    for (const auto& pr : kPairs) t.corr[pr.index] = pr.hi <= 3 ? "0.4" : "0.0";
}

// A study, the sample sizes to sweep and the number of workers. When mixed is set, MixedRho
// overwrites every correlation, so the study's own rho has no effect.
struct SweepCase {
    test::Study study;
    std::vector<int> sizes;
    int workers;
    bool mixed;
};

// Builds the state for one sample size. The sweep's base and the single runs it is compared with
// both come from here, so they differ in n only.
std::unique_ptr<SimulationState> Base(const SweepCase& c, int n) {
    test::Study st = c.study;
    // Kept in a named local because c_str() points into it, and the text has to live until
    // validation has read it.
    const std::string text = std::to_string(n);
    st.n = text.c_str();
    auto s = test::Validated(st, c.mixed ? std::function<void(FieldTexts&)>(MixedRho) : nullptr);
    EXPECT_TRUE(s);
    if (s) RecordRunSeed(*s);
    return s;
}

class SweepPoints : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepPoints, EachPointIsTheSingleRunAtItsN) {
    const SweepCase c = GetParam();
    const auto pairs = TestedPairs(c.study.scope, c.study.vars);
    // The base has only the first size. ExpectSameRun compares sample_size as well, so each point
    // must have replaced it with its own n.
    const auto base = Base(c, c.sizes.front());
    Sweep sweep(*base, pairs, c.sizes);
    sweep.run(c.workers);
    ASSERT_EQ(sweep.points().size(), c.sizes.size());
    EXPECT_EQ(sweep.pointsDone(), static_cast<int>(c.sizes.size()));
    // The progress count has to end exactly at its total, whatever the number of workers.
    EXPECT_EQ(sweep.workDone(), sweep.workTotal());
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        const SweepPoint& p = sweep.points()[i];
        ASSERT_EQ(p.n, c.sizes[i]);
        ASSERT_TRUE(p.done());
        // A fresh state for each size: every point starts from the base's seed, not from where
        // another point left the generator. That is why the order in which the workers take the
        // points cannot matter.
        auto single = Base(c, p.n);
        RunSimulations(*single, pairs);
        ExpectSameRun(*p.run, *single);
    }
}

// Each case starts at vars + 1, such as 4 for 3 variables and 8 for 7, which is the lower limit
// the size parser's messages name. The last case asks for 0 workers and still expects all seven
// points to complete, each with a single simulation.
INSTANTIATE_TEST_SUITE_P(
    Cases, SweepPoints,
    ::testing::Values(SweepCase{{.vars = 3, .scope = Scope::One, .sims = "3000", .rho = "0.3", .seed = "1"},
                                {4, 20, 57, 100},
                                2,
                                false},
                      SweepCase{{.vars = 7, .scope = Scope::All, .sims = "400", .seed = "-9", .tail = Tail::Greater},
                                {8, 30, 2000},
                                3,
                                true},
                      SweepCase{{.vars = 2, .scope = Scope::All, .sims = "5000", .rho = "0.00", .seed = "77"},
                                {3, 10},
                                1,
                                false},
                      SweepCase{{.vars = 5, .scope = Scope::All, .sims = "1", .rho = "0.5", .seed = "5"},
                                {6, 7, 8, 9, 10, 11, 12},
                                0,
                                false}));

// With the procedures, each point also carries the procedures' counts of the
// single run with procedures; the unadjusted and Bonferroni procedures agree
// with the run's own effect tallies.
TEST(SweepProcedures, EachPointCarriesTheSingleRunsProcedureCounts) {
    const SweepCase c{{.vars = 4, .scope = Scope::All, .sims = "1500", .seed = "12"}, {6, 25}, 2, true};
    const auto pairs = TestedPairs(c.study.scope, c.study.vars);
    const auto base = Base(c, 6);
    // The fourth argument asks for the procedures' counts; the plain sweep at the end leaves it
    // out.
    Sweep sweep(*base, pairs, c.sizes, true);
    sweep.run(2);
    for (const SweepPoint& p : sweep.points()) {
        ASSERT_TRUE(p.done() && p.procedures);
        auto single = Base(c, p.n);
        ProcedureTallies t;
        // The empty callback and the null r record are passed only to reach the last argument, the
        // procedure tallies.
        RunSimulations(*single, pairs, {}, nullptr, &t);
        ExpectSameRun(*p.run, *single);
        EXPECT_EQ(p.procedures->sims, t.sims);
        EXPECT_EQ(p.procedures->null_mask, t.null_mask);
        for (int i = 0; i < kNumProcedures; ++i)
            EXPECT_EQ(0, std::memcmp(&p.procedures->counts[i], &t.counts[i], sizeof t.counts[i])) << i;
        const ProcedureCounts& none = t.of(Procedure::None);
        const ProcedureCounts& bonf = t.of(Procedure::Bonferroni);
        // These figures are reached by two routes, the procedures' counts and the run's own effect
        // tallies, so agreement here ties the two together.
        EXPECT_EQ(none.all_effects, single->effect_all);
        EXPECT_EQ(bonf.all_effects, single->bonf_effect_all);
        EXPECT_EQ(EffectAnyCount(none), single->effect_any);
        EXPECT_EQ(EffectAnyCount(bonf), single->bonf_effect_any);
        // Guards against an empty comparison: if no effect were ever found, zeros would agree with
        // zeros.
        EXPECT_GT(single->effect_any, 0);
    }
    // Without procedures, none are kept.
    Sweep plain(*base, pairs, {6});
    plain.run(1);
    EXPECT_FALSE(plain.points()[0].procedures);
}

// The effect tallies against a count made from every sample's p values, as
// the literal evaluation leaves them before the next sample is drawn.
TEST(EffectTallies, CountTheSamplesInWhichTheNonNullPairsWereRejected) {
    auto fast = test::Validated({.vars = 4, .scope = Scope::All, .n = "30", .sims = "3000", .seed = "3"}, MixedRho);
    // The second state is never run itself. It supplies the study values and the generator's
    // starting point for the literal evaluation, with the same seed as the fast run.
    auto ref = test::Validated({.vars = 4, .scope = Scope::All, .n = "30", .sims = "3000", .seed = "3"}, MixedRho);
    ASSERT_TRUE(fast && ref);
    const auto pairs = TestedPairs(Scope::All, 4);
    // The literal run on plain values, its last sample read before each
    // simulation.
    const Study study = StudyOf(*ref);
    const double bonf_alpha = BonferroniAlpha(study.alpha, study.num_tests);
    GeneratorState g = GeneratorOf(*ref);
    RunTallies ref_t;
    LastSample last{};
    int any = 0, all = 0, bonf_any = 0, bonf_all = 0;
    // Adds one sample to the hand count. With 2 of the 3 effects found, the sample counts for any
    // but not for all.
    auto tally = [&] {
        int found = 0, bonf_found = 0, effects = 0;
        for (size_t pos = 0; pos < pairs.size(); ++pos) {
            // The two arrays are indexed differently: pop_r by pair index, last.p by position in
            // the list of tested pairs. A population correlation of exactly 0 marks a null pair,
            // which is no effect.
            if (study.pop_r[pairs[pos]] == 0.0) continue;
            ++effects;
            // The comparison is strict, as in the run itself, where a p value equal to alpha is
            // not a rejection.
            found += last.p[pos] < study.alpha;
            bonf_found += last.p[pos] < bonf_alpha;
        }
        ASSERT_EQ(effects, 3);
        any += found > 0, all += found == effects;
        bonf_any += bonf_found > 0, bonf_all += bonf_found == effects;
    };
    // The callback comes before each simulation, so at number sim the last sample is that of sim -
    // 1. At 1 nothing has been drawn yet, and counting then would add a sample that does not
    // exist.
    RunSimulationsReference(study, pairs, g, ref_t, last, {[&](int sim) {
                                if (sim > 1) tally();
                            }});
    // No callback follows simulation 3000, so its sample is counted here. The 2999 counted in the
    // callback and this one make up all 3000.
    tally();
    RunSimulations(*fast, pairs);
    // The fast run and the literal evaluation are both held against the hand count, so a mistake
    // shared by the two would still show.
    for (const RunTallies& t : {TalliesOf(*fast), ref_t}) {
        EXPECT_EQ(t.num_effects, 3);
        EXPECT_EQ(t.effect_any, any);
        EXPECT_EQ(t.effect_all, all);
        EXPECT_EQ(t.bonf_effect_any, bonf_any);
        EXPECT_EQ(t.bonf_effect_all, bonf_all);
    }
    // A mixture: the figures differ from the family-wise ones.
    EXPECT_NE(fast->effect_all, fast->fw_all);
    // Together with the next check this keeps the four figures telling: some samples find every
    // effect, and others find only some of them.
    EXPECT_GT(all, 0);
    EXPECT_LT(all, any);
}

TEST(EffectTallies, WithoutNullPairsTheyAreTheFamilyWiseFigures) {
    for (const char* rho : {"0.2", "0.00"}) {
        auto s = test::Validated({.vars = 5, .scope = Scope::All, .sims = "2000", .rho = rho, .seed = "8"});
        ASSERT_TRUE(s);
        RunSimulations(*s, TestedPairs(Scope::All, 5));
        // Compared as a string so that the characters decide, not the addresses of the literals.
        if (std::string(rho) == "0.00") {
            EXPECT_EQ(s->num_effects, 0);
            // With every correlation 0 there is no effect to find. Rejections still occur in such
            // a run, but they must not enter the effect tallies.
            EXPECT_EQ(s->effect_any + s->effect_all + s->bonf_effect_any + s->bonf_effect_all, 0);
        } else {
            // Five variables give 5 * 4 / 2 = 10 pairs, all of them non-null here, so an effect
            // found and a pair rejected are the same event.
            EXPECT_EQ(s->num_effects, 10);
            EXPECT_EQ(s->effect_any, s->fw_any);
            EXPECT_EQ(s->effect_all, s->fw_all);
            EXPECT_EQ(s->bonf_effect_any, s->bonf_fw_any);
            EXPECT_EQ(s->bonf_effect_all, s->bonf_fw_all);
        }
    }
}

TEST(SweepStop, KeepsTheCompletedPointsAndDropsTheOthers) {
    const SweepCase c{{.vars = 7, .scope = Scope::All, .sims = "20000", .rho = "0.2", .seed = "4"},
                      {8, 9, 10, 2000}, 2, false};
    const auto pairs = TestedPairs(c.study.scope, c.study.vars);
    const auto base = Base(c, 8);
    Sweep sweep(*base, pairs, c.sizes);
    // run() returns only when the sweep has ended, so it gets a thread of its own while this one
    // watches and asks for the stop.
    std::thread runner([&] { sweep.run(2); });
    // The largest point starts first and takes far longer than the others.
    while (sweep.pointsDone() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sweep.requestStop();
    runner.join();
    EXPECT_FALSE(sweep.points().back().done());
    EXPECT_GE(sweep.pointsDone(), 1);
    // The interrupted point leaves part of the work undone, so the count must stay short of the
    // total.
    EXPECT_LT(sweep.workDone(), sweep.workTotal());
    int done = 0;
    for (const SweepPoint& p : sweep.points()) {
        if (!p.done()) continue;
        ++done;
        // A point counts as done only with its full run. One cut short by the stop must be
        // dropped, not kept with fewer simulations.
        auto single = Base(c, p.n);
        RunSimulations(*single, pairs);
        ExpectSameRun(*p.run, *single);
    }
    EXPECT_EQ(done, sweep.pointsDone());

    // A stop before the start runs nothing.
    Sweep early(*base, pairs, c.sizes);
    // A sweep keeps a stop that was requested before run(). This differs from RunSimulations,
    // which ignores a stop_requested left set before it starts.
    early.requestStop();
    early.run(2);
    EXPECT_EQ(early.pointsDone(), 0);
    EXPECT_EQ(early.workDone(), 0);
}

// While a sweep runs, a point reported done can be read from another thread
// and holds its whole run; the flags end as the points do.
TEST(SweepStop, PointsCanBeReadAsTheyComplete) {
    const SweepCase c{{.vars = 4, .scope = Scope::All, .sims = "2000", .rho = "0.3", .seed = "12"},
                      {10, 20, 30, 40, 50, 60}, 2, false};
    const auto pairs = TestedPairs(c.study.scope, c.study.vars);
    const auto base = Base(c, 10);
    Sweep sweep(*base, pairs, c.sizes);
    for (size_t i = 0; i < c.sizes.size(); ++i) EXPECT_FALSE(sweep.pointDone(i));
    std::thread runner([&] { sweep.run(2); });
    std::vector<bool> seen(c.sizes.size(), false);
    // Starts at -1, which no count can be, so an entry that was never read cannot match the final
    // value by chance.
    std::vector<int32_t> effect_all(c.sizes.size(), -1);
    // Polls until every point has been seen complete once. The points may finish in any order, so
    // each pass looks at all of them.
    for (size_t found = 0; found < c.sizes.size();) {
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            // The flag has to be asked before the point is touched: until pointDone(i) is true, a
            // worker may still be writing that point.
            if (seen[i] || !sweep.pointDone(i)) continue;
            seen[i] = true;
            ++found;
            const SweepPoint& p = sweep.points()[i];
            ASSERT_TRUE(p.run);
            EXPECT_EQ(p.run->sims_done, 2000);
            EXPECT_EQ(p.exact.size(), pairs.size());
            // Copied while other points may still be running, and compared with the same field
            // after the join.
            effect_all[i] = p.run->effect_all;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    runner.join();
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        EXPECT_TRUE(sweep.pointDone(i));
        EXPECT_EQ(effect_all[i], sweep.points()[i].run->effect_all);  // what was read was final
    }

    // Stopped: exactly the completed points are flagged.
    Sweep stopped(*base, pairs, {10, 2000});
    // Two workers and two sizes: the stop comes once n = 10 is done, most likely in the middle of
    // n = 2000.
    std::thread stopper([&] { stopped.run(2); });
    while (!stopped.pointDone(0)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopped.requestStop();
    stopper.join();
    // Whether the larger point finished before the stop depends on timing, so the flag is compared
    // with done() instead of a fixed value.
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(stopped.pointDone(i), stopped.points()[i].done());
}

// Points with given counts of samples in which all effects were found.
std::vector<SweepPoint> Points(const std::vector<std::pair<int, int>>& n_and_all, int sims) {
    // The points are made by hand, without any simulation, so the target search can be tested on
    // exact rates.
    std::vector<SweepPoint> points;
    for (auto [n, all] : n_and_all) {
        auto s = std::make_unique<SimulationState>();
        s->sample_size = n;
        s->sims_done = sims;
        // Any number above 0 will do: the search reports NoEffects for points whose runs have
        // none.
        s->num_effects = 2;
        s->effect_all = all;
        // The other curves follow from all. For 790 of 1000, at least one is 1580 capped at 1000,
        // all at Bonferroni is 395, and at least one at Bonferroni is 790.
        s->effect_any = std::min(sims, all * 2);
        s->bonf_effect_all = all / 2;
        s->bonf_effect_any = all;
        // The state is moved in last, after its fields are set. The exact values stay empty and
        // the procedures null.
        points.push_back({n, std::move(s), {}, nullptr});
    }
    return points;
}

TEST(Target, SmallestNThatReachesItWithTheIntervalsVerdict) {
    // Rates .50, .79, .80, .95 of 1000: .80 reaches the target but its
    // interval reaches below; .95 lies wholly above.
    const auto points = Points({{10, 500}, {20, 790}, {30, 800}, {40, 950}}, 1000);
    const auto f = FindTarget(points, 0.8);
    // One finding for each power curve, in a fixed order: all effects, all at Bonferroni, at least
    // one, at least one at Bonferroni.
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].curve, PowerCurve::AllEffects);
    EXPECT_EQ(f[0].status, TargetStatus::Reached);
    // The finding gives an index into points, not a sample size: 2 stands for n = 30.
    EXPECT_EQ(f[0].point, 2);
    EXPECT_EQ(f[0].rate.count, 800);
    EXPECT_EQ(f[0].verdict, Verdict::Reached);
    // Bonferroni: 250, 395, 400, 475 -> never; the highest is the last.
    EXPECT_EQ(f[1].curve, PowerCurve::AllEffectsBonf);
    EXPECT_EQ(f[1].status, TargetStatus::NotReached);
    EXPECT_EQ(f[1].point, -1);
    // When no point reaches the target, point is -1 and best holds the index of the highest rate,
    // here 475 of 1000.
    EXPECT_EQ(f[1].best, 3);
    EXPECT_EQ(f[1].verdict, Verdict::Below);
    // At least one: 1000 (capped), ... -> the first point already: a smaller
    // n than the sweep's first might reach it too.
    EXPECT_EQ(f[2].status, TargetStatus::AtOrBelow);
    // The first point reaches it, so the sweep shows only that the smallest sufficient n is this
    // one or a lower one.
    EXPECT_EQ(f[2].point, 0);
    EXPECT_EQ(f[2].verdict, Verdict::Above);
    // At least one, Bonferroni: 500, 790, 800, 950 -> as "all" at alpha.
    EXPECT_EQ(f[3].point, 2);
}

// Which points completed decides what can be said: a target is placed only
// where every smaller n of the sweep has completed.
TEST(Target, OnlyWhereEverySmallerNHasCompleted) {
    // A -1 means that the field does not apply to the outcome. Missing is the index of the first
    // incomplete point that keeps the answer open: with 500, a gap and 950, the answer depends on
    // the gap at index 1, although the last point reaches the target.
    struct Case {
        std::vector<int> rates;  // samples with all effects found, of 1000
        std::vector<bool> done;
        TargetStatus status;
        int point, best, missing;
    } cases[] = {
        // A stopped sweep runs the largest n first: the small ones are missing.
        {{850, 900, 950}, {false, true, true}, TargetStatus::NotDetermined, -1, -1, 0},
        {{500, 850, 950}, {true, false, true}, TargetStatus::NotDetermined, -1, -1, 1},
        {{500, 700, 950}, {true, true, false}, TargetStatus::NotDetermined, -1, -1, 2},
        // Reached before the first gap: known.
        {{500, 850, 950}, {true, true, false}, TargetStatus::Reached, 1, -1, -1},
        {{850, 900, 950}, {true, false, false}, TargetStatus::AtOrBelow, 0, -1, -1},
        {{850, 900, 950}, {true, true, true}, TargetStatus::AtOrBelow, 0, -1, -1},
        {{500, 700, 790}, {true, true, true}, TargetStatus::NotReached, -1, 2, -1},
        {{500, 790, 700}, {true, true, true}, TargetStatus::NotReached, -1, 1, -1},
        {{500, 810, 950}, {true, true, true}, TargetStatus::Reached, 1, -1, -1},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> n_and_all;
        for (size_t i = 0; i < c.rates.size(); ++i) n_and_all.push_back({10 * static_cast<int>(i + 1), c.rates[i]});
        auto points = Points(n_and_all, 1000);
        // Releasing the run is what makes a point incomplete; its n stays, so the search still
        // knows which size is absent.
        for (size_t i = 0; i < points.size(); ++i)
            if (!c.done[i]) points[i].run.reset();
        // Only the first finding, the curve for all effects, is checked, as the rates in the table
        // are that curve's.
        const TargetFinding f = FindTarget(points, 0.8)[0];
        SCOPED_TRACE(::testing::PrintToString(c.rates) + " " + ::testing::PrintToString(c.done));
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.point, c.point);
        EXPECT_EQ(f.best, c.best);
        EXPECT_EQ(f.missing, c.missing);
    }
    // A sweep without effects has nothing to find.
    auto none = Points({{10, 0}, {20, 0}}, 1000);
    // Without effects there is neither a point to place nor a best one to name, on any of the
    // curves.
    for (auto& p : none) p.run->num_effects = 0;
    for (const TargetFinding& f : FindTarget(none, 0.8)) {
        EXPECT_EQ(f.status, TargetStatus::NoEffects);
        EXPECT_EQ(f.point, -1);
        EXPECT_EQ(f.best, -1);
    }
}

// The exact lines' target: per distinct rho, at alpha and at Bonferroni.
TEST(Target, ExactTargetsPerCorrelationAndLevel) {
    auto s = test::Validated({.vars = 4, .scope = Scope::All, .seed = "1"}, MixedRho);
    ASSERT_TRUE(s);
    const auto pairs = TestedPairs(Scope::All, 4);
    const auto t = FindExactTargets(*s, pairs, 20, 80, 0.8);
    // Two distinct correlations at two levels each. Both levels of one correlation come before the
    // next correlation.
    ASSERT_EQ(t.size(), 4u);
    const double bonf = BonferroniAlpha(0.05, 6);
    struct {
        double rho;
        bool bonferroni;
        double level;
    } want[] = {{0.4, false, 0.05}, {0.4, true, bonf}, {0.0, false, 0.05}, {0.0, true, bonf}};
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].rho, want[i].rho);
        EXPECT_EQ(t[i].bonferroni, want[i].bonferroni);
        // The expected outcome is derived from ExactReach over the same range: no n gives
        // NotReached, the first n gives AtOrBelow, and a later one gives Reached.
        const auto reach = ExactReach(want[i].rho, want[i].level, Tail::TwoSided, 20, 80, 0.8);
        EXPECT_EQ(t[i].status, !reach ? TargetStatus::NotReached
                               : *reach == 20 ? TargetStatus::AtOrBelow
                                              : TargetStatus::Reached);
        // When the target is not reached, the finding carries the last n of the range, so the
        // power checked below is the power at 80.
        EXPECT_EQ(t[i].n, reach ? *reach : 80);
        EXPECT_EQ(t[i].power, RejectionProbability(want[i].rho, t[i].n, want[i].level, Tail::TwoSided));
    }
    EXPECT_EQ(t[0].status, TargetStatus::Reached);  // rho .4 needs about 47
    // With rho 0 the rejection probability is alpha itself at every n, here 0.05, so a larger
    // sample never brings it nearer to 0.8.
    EXPECT_EQ(t[2].status, TargetStatus::NotReached);
    // A target the first n reaches already; one test: no Bonferroni line.
    auto one = test::Validated({.vars = 2, .scope = Scope::All, .rho = "0.5", .seed = "1"});
    ASSERT_TRUE(one);
    const auto low = FindExactTargets(*one, TestedPairs(Scope::All, 2), 30, 60, 0.5);
    // A single test makes the Bonferroni level equal to alpha, so a second finding would only
    // repeat the first.
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].status, TargetStatus::AtOrBelow);
    EXPECT_EQ(low[0].n, 30);
}

// The estimate and its interval decide together. Above: the whole interval lies over the target.
// Reached: the estimate is at or over it, but the interval extends below. Short: the estimate is
// under it, but the interval still contains it. Below: the whole interval lies under. For 9 of 10
// the interval ends short of 1, so a target of 1.0 is Below, while 0.95 is still inside and gives
// Short.
TEST(Target, VerdictsAgainstTheWilsonInterval) {
    struct {
        long long count, trials;
        double target;
        Verdict v;
    } cases[] = {
        {850, 1000, 0.8, Verdict::Above},   {810, 1000, 0.8, Verdict::Reached}, {790, 1000, 0.8, Verdict::Short},
        {700, 1000, 0.8, Verdict::Below},   {8, 10, 0.8, Verdict::Reached},     {10, 10, 1.0, Verdict::Reached},
        {9, 10, 1.0, Verdict::Below},       {9, 10, 0.95, Verdict::Short},
    };
    for (const auto& c : cases) {
        const ProportionEstimate e = EstimateProportion(c.count, c.trials);
        EXPECT_EQ(Judge(e, c.target), c.v) << c.count << "/" << c.trials << " vs " << c.target;
    }
}

TEST(Target, ExactReachIsTheFirstNWhosePowerReachesIt) {
    // Each probability is a numerical integration: a short scan.
    const struct {
        double rho, level;
        Tail tail;
    } cases[] = {{0.5, 0.05, Tail::TwoSided}, {-0.5, 0.05 / 6, Tail::TwoSided}, {0.5, 0.05, Tail::Greater},
                 {-0.4, 0.01, Tail::Less}};
    for (const auto& [rho, level, tail] : cases) {
        // Found by trying every n from 10 upwards, which makes it an independent answer to compare
        // the search with. It stays empty if no n up to 80 reaches 0.8.
        std::optional<int> scan;
        for (int n = 10; n <= 80 && !scan; ++n)
            if (RejectionProbability(rho, n, level, tail) >= 0.8) scan = n;
        ASSERT_TRUE(scan);
        EXPECT_EQ(ExactReach(rho, level, tail, 10, 80, 0.8), scan) << rho << " " << level;
        // A range that ends one short of the answer must give nothing, not its last n.
        EXPECT_EQ(ExactReach(rho, level, tail, 10, *scan - 1, 0.8), std::nullopt);
    }
    EXPECT_EQ(ExactReach(0.0, 0.05, Tail::TwoSided, 4, 400, 0.8), std::nullopt);
    // The power equals the target here, and equality counts as reaching it, so the first n of the
    // range is the answer.
    EXPECT_EQ(ExactReach(0.0, 0.05, Tail::TwoSided, 4, 400, 0.05), 4);
    // Against the alternative the power falls with n: only the first n can
    // reach a target, and it stays below alpha at every n.
    EXPECT_EQ(ExactReach(-0.5, 0.05, Tail::Greater, 4, 400, 0.05), std::nullopt);
    // A positive rho tested for a negative one: the power is highest at the smallest n and falls
    // from there. The next check confirms this for 5 and 50.
    const double first = RejectionProbability(0.1, 5, 0.6, Tail::Less);
    EXPECT_GT(first, RejectionProbability(0.1, 50, 0.6, Tail::Less));
    // The target is the first n's own power. A search that looked only at the end of the range
    // would miss it, because the power at 50 is lower.
    EXPECT_EQ(ExactReach(0.1, 0.6, Tail::Less, 5, 50, first), 5);
    // A target just 1e-9 higher is out of reach, since every later n has less power than the
    // first.
    EXPECT_EQ(ExactReach(0.1, 0.6, Tail::Less, 5, 50, first + 1e-9), std::nullopt);
}

TEST(SweepSizes, RangesListsAndRefusals) {
    // An accepted text has a null error. Lists come out sorted and without repeats, so
    // 100,30,50,30 becomes 30, 50, 100. A range stops at its last full step, so 20:25:2 ends at
    // 24. The limit of 200 sizes is reported ahead of the limits on n: 1:201:1 is refused for its
    // 201 sizes, although 1 is also too small.
    struct {
        const char* text;
        int vars;
        std::vector<int> sizes;
        const char* error;  // a piece of the message, or null
    } cases[] = {
        {"n=20:200:20", 3, {20, 40, 60, 80, 100, 120, 140, 160, 180, 200}, nullptr},
        {"n=20:25:2", 3, {20, 22, 24}, nullptr},
        {"n=4:4:1", 3, {4}, nullptr},
        {"n=100,30,50,30", 3, {30, 50, 100}, nullptr},
        {"n=2000", 7, {2000}, nullptr},
        {"n=1801:2000:1", 3, {}, nullptr},  // exactly 200 sizes
        {"n=1:201:1", 3, {}, "at most 200 sample sizes; this one has 201"},
        {"n=4:2000:1", 3, {}, "at most 200"},
        {"n=200:20:20", 3, {}, "from 200 to 20 is empty"},
        {"n=20:200:0", 3, {}, "at least 1"},
        {"n=20:200:-5", 3, {}, "at least 1"},
        {"n=3:30:3", 3, {}, "from 4 to 2000 with 3 variables; 3 does not"},
        {"n=10,2001", 3, {}, "2001 does not"},
        {"n=7,20", 7, {}, "from 8 to 2000"},
        {"20:200:20", 3, {}, "n=FROM:TO:STEP"},
        {"n=20:200", 3, {}, "n=FROM:TO:STEP"},
        {"n=", 3, {}, "n=FROM:TO:STEP"},
        {"n=10,,20", 3, {}, "n=FROM:TO:STEP"},
        {"n=1e2", 3, {}, "n=FROM:TO:STEP"},
    };
    for (const auto& c : cases) {
        const SweepSizes s = ParseSweepSizes(c.text, c.vars);
        if (c.error) {
            EXPECT_FALSE(s.ok()) << c.text;
            // Only a piece of the message is looked for, so the wording around it may change
            // without touching the table.
            EXPECT_NE(s.error.find(c.error), std::string::npos) << c.text << ": " << s.error;
            // A refused text leaves no sizes at all, not even the valid ones: in n=10,2001 the 10
            // is dropped too.
            EXPECT_TRUE(s.sizes.empty()) << c.text;
        } else {
            EXPECT_TRUE(s.ok()) << c.text << ": " << s.error;
            // An accepted case with an empty list checks acceptance only. That is the case of
            // exactly 200 sizes, which are counted after the loop.
            if (!c.sizes.empty()) {
                EXPECT_EQ(s.sizes, c.sizes) << c.text;
            }
        }
    }
    // From 1801 to 2000 in steps of 1 is 2000 - 1801 + 1 = 200 sizes, the most allowed.
    EXPECT_EQ(ParseSweepSizes("n=1801:2000:1", 3).sizes.size(), 200u);
    // The arguments are from, to, step and the number of variables. The upper end belongs to the
    // range when a step lands on it, as 90 does here.
    EXPECT_EQ(SweepRange(30, 90, 30, 3).sizes, (std::vector<int>{30, 60, 90}));
}

TEST(Target, DistinctRhosInTheirFirstOrder) {
    auto s = test::Validated({.vars = 4, .scope = Scope::All, .seed = "1"}, MixedRho);
    ASSERT_TRUE(s);
    // The six pairs hold only two values. They are listed as first met, not by size: 0.4 comes
    // from pair 1-2, and 0.0 first appears at 1-4.
    EXPECT_EQ(DistinctRhos(*s, TestedPairs(Scope::All, 4)), (std::vector<double>{0.4, 0.0}));
}

}  // namespace

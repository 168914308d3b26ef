/*
 * Turns the counts in a simulation state into figures: an estimate with its error, its interval
 * and, where theory gives one, an expected value. BuildRunResults makes the figures of the pairs
 * and the family, has ProceduresOf add those of the procedures when tallies are given, and returns
 * them all in one RunResults. Counts come from the state and the tallies, theory from the Exact
 * functions. The reports then use verdicts() and procedureVerdicts() to word their note.
 */
#include "report/run_results.h"

#include <cmath>

#include "run/sweep.h"
#include "stats/proportion_interval.h"

namespace rhox {

// For alpha = 0.05 and k = 3 tests the formula gives 1 - 0.95^3 = 0.142625.
const char* const kApproximationNote =
    "The approximation for \"At least one\" is 1 - (1 - alpha)^k, the independent-tests approximation:\n"
    "tests that share a variable are dependent here, so it is not the exact rate and gets no verdict.\n";

// An approximate value is shown but not judged, since a miss could come from the approximation
// rather than from the simulation.
bool Figure::judged() const { return expected && !approximation && std::isfinite(lo) && std::isfinite(hi); }

Figure ProportionFigure(long long count, long long trials, std::optional<double> expected, bool approximation) {
    const ProportionEstimate e = EstimateProportion(count, trials);
    Figure f;
    f.count = count;
    f.value = e.p;
    f.se = e.se;
    f.lo = e.lo;
    f.hi = e.hi;
    f.expected = expected;
    // The family passes one flag for all its figures; tying it to `expected` keeps a figure
    // without theory from being marked approximate.
    f.approximation = approximation && expected.has_value();
    return f;
}

Figure MeanFigure(const MeanEstimate& m, std::optional<double> expected) {
    Figure f;
    f.mean = true;
    f.value = m.mean;
    f.se = m.se;
    f.lo = m.lo;
    f.hi = m.hi;
    f.expected = expected;
    return f;
}

const char* FamilyKey(FamilyRow row) {
    switch (row) {
        case FamilyRow::Any: return "any";
        case FamilyRow::One: return "one";
        case FamilyRow::All: return "all";
    }
    return "";
}

namespace {

ProceduresResults ProceduresOf(const SimulationState& run, const std::vector<int>& pairs, const ProcedureTallies& t) {
    ProceduresResults out;
    out.sims = t.sims;
    out.num_tests = t.num_tests;
    out.num_null = t.num_null;
    out.num_non_null = t.numNonNull();
    out.independent_null = IndependentNullTests(run, pairs);
    const auto exact = ExactForProcedures(run, pairs);
    // Without a non-null pair, effect_any and all_effects stay empty instead of reading as 0,
    // since there was no effect to find.
    const bool effects = t.numNonNull() > 0;
    for (int i = 0; i < kNumProcedures; ++i) {
        const auto p = static_cast<Procedure>(i);
        const ProcedureCounts& c = t.of(p);
        ProcedureResults r;
        r.procedure = p;
        // The tallies are indexed by position in `pairs`, unlike run.rejects, which
        // BuildRunResults indexes by the pair's number k.
        for (size_t pos = 0; pos < pairs.size(); ++pos) r.pairs.push_back(ProportionFigure(c.rejects[pos], t.sims));
        r.any = ProportionFigure(c.fw_any, t.sims);
        r.one = ProportionFigure(c.fw_one, t.sims);
        r.all = ProportionFigure(c.fw_all, t.sims);
        if (effects) {
            r.effect_any = ProportionFigure(EffectAnyCount(c), t.sims);
            r.all_effects = ProportionFigure(c.all_effects, t.sims, exact[i].all_effects);
        }
        r.false_any = ProportionFigure(c.false_any, t.sims, exact[i].fwer);
        r.fdr = MeanFigure(t.fdr(p), exact[i].fdr);
        if (const auto power = t.power(p)) r.power = MeanFigure(*power, exact[i].power);
        out.list.push_back(std::move(r));
    }
    return out;
}

int Judged(const Figure& f) { return f.judged() ? 1 : 0; }
int Judged(const std::optional<Figure>& f) { return f && f->judged() ? 1 : 0; }

}  // namespace

// Counts the figures that can be judged, whether they turn out inside or outside. Leaving out
// effect_any and effect_all loses nothing, as they are built without an expected value.
int RunResults::verdicts() const {
    int n = 0;
    for (const PairResults& p : pairs) n += Judged(p.alpha) + Judged(p.bonferroni);
    for (const LevelFigures& f : family) n += Judged(f.alpha) + Judged(f.bonferroni);
    return n;
}

// Looks at the four figures that ProceduresOf gives an expected value; the others have nothing to
// be judged against.
int RunResults::procedureVerdicts() const {
    int n = 0;
    if (procedures)
        for (const ProcedureResults& p : procedures->list)
            n += Judged(p.false_any) + Judged(p.fdr) + Judged(p.all_effects) + Judged(p.power);
    return n;
}

RunResults BuildRunResults(const SimulationState& run, const std::vector<int>& pairs,
                           const ProcedureTallies* procedures, const std::vector<PairExact>* exact) {
    RunResults r;
    r.num_vars = run.num_vars;
    r.sample_size = run.sample_size;
    r.num_tests = run.num_tests;
    r.seed = run.seed;
    r.sims = run.num_sims;
    r.sims_done = run.sims_done;
    r.stopped = run.sims_done < run.num_sims;
    r.single_sample = run.num_sims == 1;
    r.alpha = run.alpha;
    r.bonf_alpha = run.bonf_alpha;
    r.tail = TailOf(run);
    r.num_effects = run.num_effects;

    const long long done = run.sims_done;
    // A caller that already has the exact pair values can pass them, and they are not computed
    // again. `computed` must outlive ex, which may refer to it.
    const std::vector<PairExact> computed = exact ? std::vector<PairExact>{} : ExactForPairs(run, pairs);
    const std::vector<PairExact>& ex = exact ? *exact : computed;
    for (size_t pos = 0; pos < pairs.size(); ++pos) {
        const int k = pairs[pos];
        PairResults p;
        p.index = k;
        p.rho = run.pop_r[k];
        // An `exact` shorter than `pairs` is accepted: the pairs past its end get no expected
        // value.
        const bool known = pos < ex.size();
        p.alpha = ProportionFigure(run.rejects[k], done, known ? std::optional(ex[pos].at_alpha) : std::nullopt);
        p.bonferroni =
            ProportionFigure(run.bonf_rejects[k], done, known ? std::optional(ex[pos].at_bonf) : std::nullopt);
        p.proportion = run.reject_prop[k];
        p.bonf_proportion = run.bonf_reject_prop[k];
        p.r = run.sample_r[k];
        p.p = run.sample_p[k];
        // With one simulation the count is 0 or 1, so this tells whether that sample rejected; in
        // a longer run a single rejection sets it.
        p.significant = run.rejects[k] > 0;
        r.pairs.push_back(p);
    }

    const FamilyExact fx = ExactForFamily(run, pairs);
    r.family_approximation = fx.approximation;
    auto level = [&](long long count, const std::optional<double>& v) {
        return ProportionFigure(count, done, v, fx.approximation);
    };
    r.family[static_cast<int>(FamilyRow::Any)] = {level(run.fw_any, fx.any), level(run.bonf_fw_any, fx.bonf_any)};
    r.family[static_cast<int>(FamilyRow::One)] = {level(run.fw_one, fx.one), level(run.bonf_fw_one, fx.bonf_one)};
    r.family[static_cast<int>(FamilyRow::All)] = {level(run.fw_all, fx.all), level(run.bonf_fw_all, fx.bonf_all)};
    // Left empty without effects, which JsonPoint writes as null.
    if (run.num_effects > 0) {
        r.effect_any = LevelFigures{ProportionFigure(run.effect_any, done), ProportionFigure(run.bonf_effect_any, done)};
        r.effect_all = LevelFigures{ProportionFigure(run.effect_all, done), ProportionFigure(run.bonf_effect_all, done)};
    }
    if (procedures) r.procedures = ProceduresOf(run, pairs, *procedures);
    return r;
}

}  // namespace rhox

/*
 * Writes a sweep as text, CSV or JSON. For text and CSV, each completed point becomes a
 * RunResults, which is flattened into keyed rows of figures that the table and column writers walk
 * in order; JSON hands the RunResults to JsonPoint instead. An empty figure keeps its place as a
 * dash or an empty cell, so the layout does not depend on the results. Findings against a target
 * hold indices into the sweep's full list of points, not into the list of completed ones, and must
 * be looked up there.
 */
#include "report/sweep_report.h"

#include <algorithm>

#include "report/run_json.h"
#include "report/run_results.h"
#include "state/number_text.h"
#include "state/pair_index.h"
#include "state/text.h"
#include "stats/exact_power.h"
#include "stats/multiple_testing.h"
#include "stats/proportion_interval.h"

namespace rhox {

namespace {

// Fixed is for columns people read; Num is for CSV cells and the JSON target, where cutting to a
// set number of decimals would lose part of the value.
std::string Fixed(double v, int d) { return FixedText(v, d); }
std::string Num(double v) { return RoundTripText(v); }

// One figure of a point at one level, from the point's results: a count of
// samples (or of rejections of one pair) with its proportion and interval,
// and for a pair the exact probability; none where it does not apply (no
// effects to find).
struct PointFigure {
    // The stem of the CSV column names: the header writer appends _proportion, _ci95_lo and the
    // like to it.
    std::string key;  // "pair12", "bonf_any", ...
    // When empty, the text shows "-" and the CSV empty cells, so later columns stay in place.
    std::optional<Figure> figure;
};

// The same figure at both levels: one line of the text table, but two groups of CSV columns, alpha
// first.
struct Row {
    std::string label;  // text row label
    std::string key;    // without the level prefix
    PointFigure at_alpha, at_bonf;
};

// The rows of a point's results (of any results of the sweep's study, for
// the names of the rows alone).
std::vector<Row> RowsOf(const RunResults& r) {
    // The order is a contract: the tested pairs come first, then five family rows. Callers take
    // row i for a pair when i is below the number of pairs. With 3 tested pairs there are 8 rows,
    // and rows 0 to 2 are the pairs.
    std::vector<Row> rows;
    for (const PairResults& p : r.pairs) {
        const std::string key = std::string("pair") + kPairs[p.index].digits;
        rows.push_back({std::string("Pair ") + kPairs[p.index].label, key, {key, p.alpha}, {"bonf_" + key, p.bonferroni}});
    }
    // Takes an optional so that the family rows, which have figures, and the effect rows, which
    // may have none, go through the same code. A row is added even without figures, because the
    // CSV header and its data lines must agree on the number of rows.
    auto family = [&](const char* label, const char* key, const std::optional<LevelFigures>& f) {
        const std::string k = std::string(key);
        rows.push_back({std::string(label), k, {k, f ? std::optional(f->alpha) : std::nullopt},
                        {"bonf_" + k, f ? std::optional(f->bonferroni) : std::nullopt}});
    };
    family("At least one significant", "any", r.familyRow(FamilyRow::Any));
    family("Exactly one significant", "one", r.familyRow(FamilyRow::One));
    family("All significant", "all", r.familyRow(FamilyRow::All));
    family("At least one effect found", "effect_any", r.effect_any);
    family("All effects found", "effect_all", r.effect_all);
    return rows;
}

// The figures of one procedure at one point: its rejections of each pair,
// then its family-wise counts (counts of samples), then its mean false
// discovery proportion and power.
struct ProcedureRow {
    std::string key;   // "none", "holm", ...
    std::string name;  // "Holm", ...
    std::vector<PointFigure> figures;
    // Splits the figures: the text table starts after the pairs' figures, and the CSV header names
    // a count column "_rejects" for positions below this.
    int pair_figures = 0;  // the first ones are the pairs'
    Figure fdr;
    std::optional<Figure> power;
};

// Needs res.procedures to be set, since it is dereferenced without a test; the callers first check
// that the sweep or the point has procedures.
std::vector<ProcedureRow> ProcedureRowsOf(const RunResults& res) {
    std::vector<ProcedureRow> rows;
    const ProceduresResults& t = *res.procedures;
    for (const ProcedureResults& p : t.list) {
        ProcedureRow r;
        r.key = std::string(ProcedureKey(p.procedure));
        r.name = std::string(ProcedureName(p.procedure));
        const std::string k = r.key + '_';
        // p.pairs runs parallel to res.pairs by tested-list position, while kPairs is looked up by
        // the pair's own index; the two numbers differ when the tested pairs are a selection.
        for (size_t pos = 0; pos < res.pairs.size(); ++pos)
            r.figures.push_back({k + "pair" + std::string(kPairs[res.pairs[pos].index].digits), p.pairs[pos]});
        r.pair_figures = static_cast<int>(res.pairs.size());
        // These six follow the order of the text table's headings, from "Any" to "False any";
        // moving one here means moving its heading too.
        r.figures.push_back({k + "any", p.any});
        r.figures.push_back({k + "one", p.one});
        r.figures.push_back({k + "all", p.all});
        r.figures.push_back({k + "effect_any", p.effect_any});
        r.figures.push_back({k + "effect_all", p.all_effects});
        // Without a true null among the tested pairs no rejection can be false, so the figure is
        // left empty instead of being shown as a proportion of 0.
        r.figures.push_back({k + "false_any", t.num_null > 0 ? std::optional(p.false_any) : std::nullopt});
        r.fdr = p.fdr;
        r.power = p.power;
        rows.push_back(std::move(r));
    }
    return rows;
}

// A point's results; a point's exact values were computed when it ran.
RunResults PointResults(const SweepPoint& p, const std::vector<int>& pairs) {
    // p.run is dereferenced, so the point must have run; callers pass points taken from Completed.
    // The procedures pointer may be null, and the results then have no procedures.
    return BuildRunResults(*p.run, pairs, p.procedures.get(), &p.exact);
}

// Keeps the sweep's order. The result holds bare pointers into the sweep's own list of points, so
// it is good only while the sweep exists and that list is unchanged.
std::vector<const SweepPoint*> Completed(const Sweep& sweep) {
    std::vector<const SweepPoint*> out;
    for (const SweepPoint& p : sweep.points())
        if (p.done()) out.push_back(&p);
    return out;
}

std::string LevelKey(PowerCurve c) { return CurveAtBonferroni(c) ? "bonferroni" : "alpha"; }

// Leaves the level out, so the alpha and the Bonferroni curve of a figure share a key; CurveKey
// adds the level as a prefix, and the JSON writes it as a separate field.
std::string FigureKey(PowerCurve c) {
    return c == PowerCurve::AllEffects || c == PowerCurve::AllEffectsBonf ? "effect_all" : "effect_any";
}

// Lists the sizes asked for, completed or not: n is known without a run.
std::string SizesText(const std::vector<SweepPoint>& points) {
    StringList t;
    for (const SweepPoint& p : points) t << IntText(p.n);
    return t.join(", ");
}

std::string Interval(const ProportionEstimate& e) { return Fill("[%1, %2]", {Fixed(e.lo, 4), Fixed(e.hi, 4)}); }

// --- Text -------------------------------------------------------------------

// `exact`: the exact value too (a pair's).
void TextLevel(TextStream& ts, const PointFigure& pf, bool details, bool exact) {
    // Writes the cells of one level. A width stays in force until the next one is set, so the 18
    // wide interval cell is followed by a return to 12, also when the figure is empty.
    ts << Right << Width(12);
    const std::optional<Figure>& f = pf.figure;
    if (f) {
        ts << f->count << Fixed(f->value, 4);
        if (details) ts << Width(18) << Fill("[%1, %2]", {Fixed(f->lo, 4), Fixed(f->hi, 4)}) << Width(12);
    } else {
        ts << "-"
           << "-";
        if (details) ts << Width(18) << "-" << Width(12);
    }
    // The empty string still fills a 12 wide cell. Without it the Bonferroni columns of the family
    // rows would slide left under the wrong headings.
    ts << (exact && f && f->expected ? Fixed(*f->expected, 6) : std::string());
    ts << Width(0);
}

// The headings repeat the widths TextLevel uses: a 26 wide label, then for each level 12 + 12 +
// 12, with an 18 wide interval in between for details. A line is thus 26 + 2 * 36 = 98 wide, or 26
// + 2 * 54 = 134 with details; a change in one place needs the same change in the other.
void TextPoint(TextStream& ts, const SweepPoint& p, const std::vector<int>& pairs, bool details) {
    const SimulationState& s = *p.run;
    ts << "\nn = " << s.sample_size << "\n";
    ts << Left << Width(26) << "" << Right << Width(12) << "Unadjusted"
       << "Proportion";
    if (details) ts << Width(18) << "95% interval" << Width(12);
    ts << "Exact"
       << "Bonferroni"
       << "Proportion";
    if (details) ts << Width(18) << "95% interval" << Width(12);
    ts << "Exact" << Width(0) << "\n";
    const RunResults res = PointResults(p, pairs);
    const std::vector<Row> rows = RowsOf(res);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Restricts the "Exact" column to pairs. A family figure can carry an expected value too,
        // but that may be the independent-tests approximation, which must not stand under this
        // heading.
        const bool is_pair = i < pairs.size();
        ts << Left << Width(26) << r.label << Width(0);
        TextLevel(ts, r.at_alpha, details, is_pair);
        TextLevel(ts, r.at_bonf, details, is_pair);
        ts << "\n";
    }
    ts << "(out of " << s.sims_done << ")\n";
    if (p.procedures) {
        ts << "Multiple-testing procedures (proportion of samples; FDR and power: means over samples)\n";
        ts << Left << Width(22) << "Procedure" << Right << Width(12) << "Any"
           << "One"
           << "All"
           << "Effect any"
           << "All effects"
           << "False any"
           << "FDR"
           << "Power" << Width(0) << "\n";
        for (const ProcedureRow& r : ProcedureRowsOf(res)) {
            ts << Left << Width(22) << r.name << Right << Width(12);
            // Skips the pairs' rejections, which have no column in this table; the CSV does write
            // them.
            for (size_t i = r.pair_figures; i < r.figures.size(); ++i) {
                const PointFigure& f = r.figures[i];
                ts << (f.figure ? Fixed(f.figure->value, 4) : "-");
            }
            ts << Fixed(r.fdr.value, 4) << (r.power ? Fixed(r.power->value, 4) : "-") << Width(0) << "\n";
        }
    }
}

// A population correlation with two decimals where they say it exactly,
// else in full: 0.20, but 0.015 and 0.999999 (not 0.02 and 1.00).
std::string RhoText(double rho) {
    // The text is read back and compared for equality on purpose: "0.20" gives the same double as
    // 0.2 and is kept, while 0.015 cannot come back from two decimals and is written in full.
    const std::string fixed = Fixed(rho, 2);
    return ReadReal(fixed) == rho ? fixed : GeneralText(rho);
}

// Gives two answers that can differ: the simulated curves are judged at the sizes of the sweep,
// while the exact power of one test is searched over each n between the first and the last size,
// so it can name an n the sweep did not run. The sweep must have at least one point.
void TextTarget(TextStream& ts, const Sweep& sweep, double target) {
    const auto& points = sweep.points();
    ts << "\nTarget power " << GeneralText(target) << ": the smallest n of the sweep that reaches it\n";
    for (const TargetFinding& f : FindTarget(points, target))
        ts << Left << Width(40) << CurveText(f.curve) << Width(0) << TargetFindingText(f, points) << "\n";
    const int first = points.front().n, last = points.back().n;
    ts << "Exact power of one test, over every n from " << first << " to " << last << "\n";
    for (const ExactTarget& t : FindExactTargets(sweep.base(), sweep.pairs(), first, last, target)) {
        ts << Left << Width(40) << Fill("rho = %1, %2", {RhoText(t.rho), t.bonferroni ? "Bonferroni" : "alpha"})
           << Width(0);
        // In the default case t.n is the size that still falls short and t.power the power at it,
        // which is why the closing words say "there".
        switch (t.status) {
            case TargetStatus::AtOrBelow: ts << "at or below n = " << t.n; break;
            case TargetStatus::Reached: ts << "n = " << t.n; break;
            default: ts << "not reached by n = " << t.n; break;
        }
        ts << " (power " << Fixed(t.power, 4) << (t.status == TargetStatus::NotReached ? " there)\n" : ")\n");
    }
}

// --- CSV --------------------------------------------------------------------

// A figure's columns: its count (of a pair's rejections, or of samples), its
// proportion, with --details its interval, and for a pair at alpha or at
// Bonferroni the exact value.
void CsvHeaderFigure(StringList& h, const std::string& key, bool is_pair, bool details, bool exact) {
    // Must add as many columns as CsvFigure adds cells for the same flags: two, plus two with
    // details, plus one with exact.
    h << key + (is_pair ? "_rejects" : std::string()) << key + "_proportion";
    if (details) h << key + "_ci95_lo" << key + "_ci95_hi";
    if (exact) h << key + "_exact";
}

void CsvFigure(StringList& v, const PointFigure& pf, bool details, bool exact) {
    const std::optional<Figure>& f = pf.figure;
    if (f) {
        v << IntText(f->count) << Num(f->value);
        if (details) v << Num(f->lo) << Num(f->hi);
    } else {
        // One empty cell for the count and one for the proportion; leaving them out would shift
        // the rest of the line against the header.
        v << std::string() << std::string();
        if (details) v << std::string() << std::string();
    }
    if (exact) v << (f && f->expected ? Num(*f->expected) : std::string());
}

// A mean has no count of samples behind it, so its value stands under the bare key: one column, or
// three with details, as in CsvMean.
void CsvHeaderMean(StringList& h, const std::string& key, bool details) {
    h << key;
    if (details) h << key + "_ci95_lo" << key + "_ci95_hi";
}

void CsvMean(StringList& v, const std::optional<Figure>& m, bool details) {
    v << (m ? Num(m->value) : std::string());
    if (details) v << (m ? Num(m->lo) : std::string()) << (m ? Num(m->hi) : std::string());
}

// --- JSON -------------------------------------------------------------------

std::string JsonInterval(const ProportionEstimate& e) { return Fill("[%1, %2]", {JsonNumber(e.lo), JsonNumber(e.hi)}); }

}  // namespace

std::string NotDeterminedText(const TargetFinding& f, const std::vector<SweepPoint>& points) {
    std::string text = "not determined";
    // An index outside the list, such as -1, means there is no size to name, and the bare "not
    // determined" is returned.
    if (f.missing >= 0 && f.missing < static_cast<int>(points.size()))
        text += ": n = " + std::to_string(points[f.missing].n) + " did not complete";
    return text;
}

// Which index of the finding is used depends on its status: point where the target is reached,
// best where it is not, missing where it is undetermined. With sizes 10, 20 and 30 and point 2, a
// Reached finding starts "n = 30: ".
std::string TargetFindingText(const TargetFinding& f, const std::vector<SweepPoint>& points) {
    switch (f.status) {
        case TargetStatus::Reached:
        case TargetStatus::AtOrBelow:
            return Fill("%1%2: %3 %4, %5", {f.status == TargetStatus::AtOrBelow ? "at or below n = " : "n = ",
                                            IntText(points[f.point].n), Fixed(f.rate.p, 4), Interval(f.rate),
                                            VerdictText(f.verdict)});
        case TargetStatus::NotReached:
            return Fill("not reached in this sweep; highest %1 %2 at n = %3",
                        {Fixed(f.rate.p, 4), Interval(f.rate), IntText(points[f.best].n)});
        case TargetStatus::NotDetermined: return NotDeterminedText(f, points);
        case TargetStatus::NoEffects: return "no effect to find (every tested correlation is 0)";
    }
    // Reached only for a value outside the enum; it gives such a value an empty text, as do the
    // other switches below.
    return {};
}

std::string AdjustedAlphaText(double alpha, int num_tests) {
    // Three decimals would show an alpha of 0.0004 as 0.000, so smaller values take the general
    // form.
    const std::string a = alpha >= 0.001 ? Fixed(alpha, 3) : GeneralText(alpha);
    return Fill("(%1 / %2) = %3", {a, IntText(num_tests), LevelText(BonferroniAlpha(alpha, num_tests))});
}

// Gives the same stem as the keys of the effect rows in RowsOf, so "bonf_effect_all_target" in the
// CSV sits beside "bonf_effect_all_proportion".
std::string CurveKey(PowerCurve c) { return (CurveAtBonferroni(c) ? "bonf_" : std::string()) + FigureKey(c); }

std::string CurveText(PowerCurve c) {
    switch (c) {
        case PowerCurve::AllEffects: return "All effects found, alpha";
        case PowerCurve::AllEffectsBonf: return "All effects found, Bonferroni";
        case PowerCurve::AnyEffect: return "At least one effect found, alpha";
        case PowerCurve::AnyEffectBonf: return "At least one effect found, Bonferroni";
    }
    return {};
}

std::string VerdictKey(Verdict v) {
    switch (v) {
        case Verdict::Above: return "above";
        case Verdict::Reached: return "reached";
        case Verdict::Short: return "short";
        case Verdict::Below: return "below";
    }
    return {};
}

std::string TargetStatusKey(TargetStatus s) {
    switch (s) {
        case TargetStatus::Reached: return "reached";
        case TargetStatus::AtOrBelow: return "at_or_below";
        case TargetStatus::NotReached: return "not_reached";
        case TargetStatus::NotDetermined: return "not_determined";
        case TargetStatus::NoEffects: return "no_effects";
    }
    return {};
}

// With a target of 0.80, an interval of [0.82, 0.87] is Above and [0.70, 0.76] is Below. Where the
// interval holds the target, the estimate decides: 0.81 in [0.78, 0.84] is Reached, 0.78 in [0.75,
// 0.81] is Short.
std::string VerdictText(Verdict v) {
    switch (v) {
        case Verdict::Above: return "the whole 95% interval lies above the target";
        case Verdict::Reached: return "reached, but the 95% interval reaches below the target";
        case Verdict::Short: return "short of it, but the 95% interval reaches the target";
        case Verdict::Below: return "the whole 95% interval lies below the target";
    }
    return {};
}

std::string SweepText(const Sweep& sweep, const SweepReportOptions& o) {
    const SimulationState& b = sweep.base();
    const auto& points = sweep.points();
    const auto& pairs = sweep.pairs();
    TextStream ts;
    ts << "RHOX sweep: " << b.num_vars << " variables, " << b.num_tests << (b.num_tests == 1 ? " test" : " tests")
       << ", " << b.num_sims << (b.num_sims == 1 ? " simulation" : " simulations") << " at each of " << points.size()
       << (points.size() == 1 ? " sample size" : " sample sizes") << ", " << TailText(TailOf(b)) << ", seed " << b.seed
       << (o.random_seed ? " (random)" : "") << "\n";
    ts << "Sample sizes: " << SizesText(points) << "\n";
    ts << "Adjusted Alpha: " << AdjustedAlphaText(b.alpha, b.num_tests) << " (Bonferroni adjustment)\n";
    StringList rhos;
    for (int k : pairs) rhos << std::string(kPairs[k].label) + " = " + Fixed(b.pop_r[k], 2);
    ts << "Population correlations of the tested pairs: " << rhos.join(", ") << "\n";

    // The head above describes the study as asked; from here on the tables show completed points,
    // while the target section gets the full list.
    const auto done = Completed(sweep);
    for (const SweepPoint* p : done) TextPoint(ts, *p, pairs, o.details);

    if (!done.empty()) {
        ts << "\nPower by sample size (proportion of samples)\n";
        // Each 24 wide title spans the two 12 wide columns, alpha and Bonferroni, of the line
        // below it.
        ts << Right << Width(6) << "" << Width(24) << "All effects found"
           << "At least one effect" << Width(0) << "\n";
        ts << Width(6) << "n" << Width(12) << "alpha"
           << "Bonferroni"
           << "alpha"
           << "Bonferroni" << Width(0) << "\n";
        // The headings are fixed text, so kPowerCurves must run in their order: all effects at
        // alpha and Bonferroni, then at least one effect at alpha and Bonferroni. The cast keeps
        // 812 of 1000 from being divided as integers, which would give 0.
        for (const SweepPoint* p : done) {
            const SimulationState& s = *p->run;
            ts << Width(6) << p->n << Width(12);
            for (PowerCurve c : kPowerCurves)
                ts << (s.num_effects > 0 ? Fixed(static_cast<double>(CurveCount(s, c)) / s.sims_done, 4) : "-");
            ts << Width(0) << "\n";
        }
    }
    if (o.target) TextTarget(ts, sweep, *o.target);
    if (done.size() < points.size())
        ts << "\n(stopped: " << done.size() << " of " << points.size()
           << " sample sizes completed; only those are shown)\n";
    return ts.str();
}

// Header and data lines are built by separate loops that must match cell for cell. With 2 tested
// pairs and no options there are 3 leading columns, 2 * 2 * 3 = 12 for the pairs and 5 * 2 * 2 =
// 20 for the family rows, 35 in all.
std::string SweepCsv(const Sweep& sweep, const SweepReportOptions& o) {
    const auto done = Completed(sweep);
    const auto& pairs = sweep.pairs();
    TextStream ts;
    // The header from the rows every point has.
    StringList h{"n", "sims_done", "alternative"};
    // Tallies without samples, begun for the same pairs and correlations, give the header its
    // procedure rows even when no point has completed.
    ProcedureTallies empty;
    empty.begin(pairs, sweep.base().pop_r);
    // An empty list, not a null pointer: null would make BuildRunResults compute the exact values,
    // which the header does not use.
    const std::vector<PairExact> no_exact;
    const RunResults names = BuildRunResults(sweep.base(), pairs, sweep.withProcedures() ? &empty : nullptr, &no_exact);
    const std::vector<Row> shape = RowsOf(names);
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool is_pair = i < pairs.size();
        CsvHeaderFigure(h, shape[i].at_alpha.key, is_pair, o.details, is_pair);
        CsvHeaderFigure(h, shape[i].at_bonf.key, is_pair, o.details, is_pair);
    }
    // The data lines test the point's results instead, so a completed point must have procedures
    // exactly when the sweep does.
    if (sweep.withProcedures()) {
        for (const ProcedureRow& r : ProcedureRowsOf(names)) {
            for (size_t i = 0; i < r.figures.size(); ++i)
                CsvHeaderFigure(h, r.figures[i].key, static_cast<int>(i) < r.pair_figures, o.details, false);
            CsvHeaderMean(h, r.key + "_fdr", o.details);
            CsvHeaderMean(h, r.key + "_power", o.details);
        }
    }
    // The target: each row's verdict, then the sweep's finding on every row
    // (the smallest n that reaches it, where that is known), per curve and
    // for each tested pair's exact power.
    std::vector<TargetFinding> findings;
    std::vector<ExactTarget> exact_targets;
    // The sweep's findings are the same on each line, so their cells are made once here and
    // appended to every data line.
    StringList target_cells;
    if (o.target) {
        // The verdict columns get a loop of their own because their cells change from point to
        // point; they must stand before the columns filled from target_cells.
        for (PowerCurve c : kPowerCurves) {
            const std::string k = CurveKey(c);
            h << k + "_target";
        }
        for (PowerCurve c : kPowerCurves) {
            const std::string k = CurveKey(c);
            h << k + "_target_n" << k + "_target_status";
        }
        // Pair outside, level inside: the loop that fills these cells below has to nest the same
        // way.
        for (int k : pairs)
            for (const char* level : {"", "bonf_"}) {
                const std::string key = std::string(level) + "pair" + std::string(kPairs[k].digits);
                h << key + "_exact_target_n" << key + "_exact_target_status";
            }
        const auto& points = sweep.points();
        findings = FindTarget(points, *o.target);
        exact_targets = FindExactTargets(sweep.base(), pairs, points.front().n, points.back().n, *o.target);
        // The columns were named in the order of kPowerCurves, so FindTarget must return its
        // findings in that order.
        for (const TargetFinding& f : findings)
            target_cells << (f.point >= 0 ? IntText(points[f.point].n) : std::string()) << TargetStatusKey(f.status);
        for (int k : pairs)
            for (bool bonferroni : {false, true}) {
                // With one test the Bonferroni level is alpha itself.
                const bool level = bonferroni && sweep.base().num_tests > 1;
                // Looks up by correlation, not by pair, so two tested pairs with the same rho get
                // the same entry. It counts on FindExactTargets listing each tested rho at the
                // level asked for.
                const auto t = std::find_if(exact_targets.begin(), exact_targets.end(), [&](const ExactTarget& e) {
                    return e.rho == sweep.base().pop_r[k] && e.bonferroni == level;
                });
                // When the target is not reached, t.n is a size that falls short; the cell stays
                // empty so that it cannot be read as the answer, and the status says why.
                target_cells << (t->status == TargetStatus::NotReached ? std::string() : IntText(t->n))
                             << TargetStatusKey(t->status);
            }
    }
    ts << h.join(",") << "\n";
    for (const SweepPoint* p : done) {
        const SimulationState& s = *p->run;
        StringList v{IntText(p->n), IntText(s.sims_done), std::string(TailName(TailOf(s)))};
        const RunResults res = PointResults(*p, pairs);
        const std::vector<Row> rows = RowsOf(res);
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool is_pair = i < pairs.size();
            CsvFigure(v, rows[i].at_alpha, o.details, is_pair);
            CsvFigure(v, rows[i].at_bonf, o.details, is_pair);
        }
        if (res.procedures)
            for (const ProcedureRow& r : ProcedureRowsOf(res)) {
                // No exact column for procedure figures, pairs included; the header passes false
                // for them as well.
                for (const PointFigure& f : r.figures) CsvFigure(v, f, o.details, false);
                CsvMean(v, std::optional(r.fdr), o.details);
                CsvMean(v, r.power, o.details);
            }
        // Judges this point alone from its own count and completed samples. Without effects the
        // cells stay empty, though their columns remain.
        if (o.target)
            for (PowerCurve c : kPowerCurves)
                v << (s.num_effects > 0
                          ? VerdictKey(Judge(EstimateProportion(CurveCount(s, c), s.sims_done), *o.target))
                          : std::string());
        // Has to come last, after the verdicts, as in the header.
        v << target_cells;
        ts << v.join(",") << "\n";
    }
    return ts.str();
}

std::string SweepJson(const Sweep& sweep, const SweepReportOptions& o) {
    const SimulationState& b = sweep.base();
    const auto& points = sweep.points();
    const auto& pairs = sweep.pairs();
    const auto done = Completed(sweep);
    TextStream ts;
    ts << "{" << JsonHeader(b, pairs, JsonStudy{o.scope, o.random_seed}, "sweep")
       << ", \"stopped\": " << (done.size() < points.size() ? "true" : "false") << ", \"sizes\": [";
    // Lists each size asked for, so a reader can tell from "points_done" and the points below
    // which ones a stopped sweep lacks.
    for (size_t i = 0; i < points.size(); ++i) ts << (i ? ", " : "") << points[i].n;
    ts << "], \"points_done\": " << done.size() << ", \"points\": [";
    for (size_t pi = 0; pi < done.size(); ++pi)
        ts << (pi ? ", " : "") << "{" << JsonPoint(BuildRunResults(*done[pi]->run, pairs, done[pi]->procedures.get(), &done[pi]->exact))
           << "}";
    ts << "], \"target\": ";
    // The key is written with null rather than dropped, and the "null}" also closes the document.
    if (!o.target) {
        ts << "null}\n";
        return ts.str();
    }
    ts << "{\"power\": " << Num(*o.target) << ", \"findings\": [";
    bool first = true;
    for (const TargetFinding& f : FindTarget(points, *o.target)) {
        // A finding has an estimate only if it refers to a point, either the one that reaches the
        // target or the best one. Otherwise the proportion, interval and verdict are written as
        // null, not as the values left in the struct.
        const bool rated = f.point >= 0 || f.best >= 0;
        ts << (first ? "" : ", ") << "{\"figure\": \"" << FigureKey(f.curve) << "\", \"level\": \"" << LevelKey(f.curve)
           << "\", \"status\": \"" << TargetStatusKey(f.status)
           << "\", \"n\": " << (f.point >= 0 ? IntText(points[f.point].n) : "null")
           << ", \"proportion\": " << (rated ? JsonNumber(f.rate.p) : "null")
           << ", \"ci95\": " << (rated ? JsonInterval(f.rate) : "null")
           << ", \"verdict\": " << (rated ? Fill("\"%1\"", {VerdictKey(f.verdict)}) : "null")
           << ", \"highest_at\": " << (f.best >= 0 ? IntText(points[f.best].n) : "null")
           << ", \"first_missing\": " << (f.missing >= 0 ? IntText(points[f.missing].n) : "null") << "}";
        first = false;
    }
    ts << "], \"exact\": [";
    first = true;
    // Here too n is null when the target is not reached, but the power is still written and tells
    // how far the tested range got.
    for (const ExactTarget& t : FindExactTargets(b, pairs, points.front().n, points.back().n, *o.target)) {
        ts << (first ? "" : ", ") << "{\"rho\": " << JsonNumber(t.rho) << ", \"level\": \""
           << (t.bonferroni ? "bonferroni" : "alpha") << "\", \"status\": \"" << TargetStatusKey(t.status)
           << "\", \"n\": " << (t.status == TargetStatus::NotReached ? "null" : IntText(t.n))
           << ", \"power\": " << JsonNumber(t.power) << "}";
        first = false;
    }
    // Closes the "exact" list, the target object and the document.
    ts << "]}}\n";
    return ts.str();
}

}  // namespace rhox

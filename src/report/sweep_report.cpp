#include "report/sweep_report.h"

#include <QLocale>
#include <QStringList>
#include <QTextStream>
#include <algorithm>

#include "report/run_json.h"
#include "state/number_text.h"
#include "state/pair_index.h"
#include "stats/exact_power.h"
#include "stats/multiple_testing.h"
#include "stats/proportion_interval.h"

namespace rhox {

namespace {

const QLocale& C() {
    static const QLocale c = QLocale::c();
    return c;
}

QString Fixed(double v, int d) { return FixedText(v, d, C()); }
QString Num(double v) { return RoundTripText(v); }

// One figure of a point at one level: a count of samples (or of rejections of
// one pair) out of the point's simulations, and for a pair the exact
// probability.
struct Figure {
    QString key;                     // "pair12", "bonf_any", ...
    std::optional<long long> count;  // none: the figure does not apply (no effects)
    std::optional<double> exact;
};

struct Row {
    QString label;  // text row label
    QString key;    // without the level prefix
    Figure at_alpha, at_bonf;
};

// The rows of a point: its run's tallies and, when given, the exact values
// by tested-list position (without them, for the names of the rows alone).
std::vector<Row> RowsOf(const SimulationState& s, const std::vector<int>& pairs,
                        const std::vector<PairExact>* exact = nullptr) {
    std::vector<Row> rows;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int k = pairs[i];
        const PairExact ex = exact ? (*exact)[i] : PairExact{};
        const QString key = QStringLiteral("pair") + QLatin1String(kPairs[k].digits);
        rows.push_back({QStringLiteral("Pair ") + QLatin1String(kPairs[k].label), key,
                        {key, s.rejects[k], ex.at_alpha},
                        {QStringLiteral("bonf_") + key, s.bonf_rejects[k], ex.at_bonf}});
    }
    const bool effects = s.num_effects > 0;
    auto family = [&](const char* label, const char* key, long long a, long long b, bool applies) {
        const QString k = QLatin1String(key);
        rows.push_back({QLatin1String(label), k,
                        {k, applies ? std::optional<long long>(a) : std::nullopt, std::nullopt},
                        {QStringLiteral("bonf_") + k, applies ? std::optional<long long>(b) : std::nullopt,
                         std::nullopt}});
    };
    family("At least one significant", "any", s.fw_any, s.bonf_fw_any, true);
    family("Exactly one significant", "one", s.fw_one, s.bonf_fw_one, true);
    family("All significant", "all", s.fw_all, s.bonf_fw_all, true);
    family("At least one effect found", "effect_any", s.effect_any, s.bonf_effect_any, effects);
    family("All effects found", "effect_all", s.effect_all, s.bonf_effect_all, effects);
    return rows;
}

// The figures of one procedure at one point: its rejections of each pair,
// then its family-wise counts (counts of samples), then its mean false
// discovery proportion and power.
struct ProcedureRow {
    QString key;   // "none", "holm", ...
    QString name;  // "Holm", ...
    std::vector<Figure> figures;
    int pair_figures = 0;  // the first ones are the pairs'
    MeanEstimate fdr;
    std::optional<MeanEstimate> power;
};

std::vector<ProcedureRow> ProcedureRowsOf(const ProcedureTallies& t, const std::vector<int>& pairs) {
    std::vector<ProcedureRow> rows;
    const bool effects = t.numNonNull() > 0;
    for (int i = 0; i < kNumProcedures; ++i) {
        const auto p = static_cast<Procedure>(i);
        const ProcedureCounts& c = t.of(p);
        ProcedureRow r;
        r.key = QLatin1String(ProcedureKey(p));
        r.name = QString::fromUtf8(ProcedureName(p));
        const QString k = r.key + QLatin1Char('_');
        for (size_t pos = 0; pos < pairs.size(); ++pos)
            r.figures.push_back({k + QStringLiteral("pair") + QLatin1String(kPairs[pairs[pos]].digits),
                                 c.rejects[pos], std::nullopt});
        r.pair_figures = static_cast<int>(pairs.size());
        auto opt = [&](long long v, bool applies) { return applies ? std::optional<long long>(v) : std::nullopt; };
        r.figures.push_back({k + QStringLiteral("any"), c.fw_any, std::nullopt});
        r.figures.push_back({k + QStringLiteral("one"), c.fw_one, std::nullopt});
        r.figures.push_back({k + QStringLiteral("all"), c.fw_all, std::nullopt});
        r.figures.push_back({k + QStringLiteral("effect_any"), opt(EffectAnyCount(c), effects), std::nullopt});
        r.figures.push_back({k + QStringLiteral("effect_all"), opt(c.all_effects, effects), std::nullopt});
        r.figures.push_back({k + QStringLiteral("false_any"), opt(c.false_any, t.num_null > 0), std::nullopt});
        r.fdr = t.fdr(p);
        r.power = t.power(p);
        rows.push_back(std::move(r));
    }
    return rows;
}


std::vector<const SweepPoint*> Completed(const Sweep& sweep) {
    std::vector<const SweepPoint*> out;
    for (const SweepPoint& p : sweep.points())
        if (p.done()) out.push_back(&p);
    return out;
}

QString LevelKey(PowerCurve c) { return CurveAtBonferroni(c) ? QStringLiteral("bonferroni") : QStringLiteral("alpha"); }

QString FigureKey(PowerCurve c) {
    return c == PowerCurve::AllEffects || c == PowerCurve::AllEffectsBonf ? QStringLiteral("effect_all")
                                                                         : QStringLiteral("effect_any");
}

QString SizesText(const std::vector<SweepPoint>& points) {
    QStringList t;
    for (const SweepPoint& p : points) t << IntText(p.n);
    return t.join(QStringLiteral(", "));
}

QString Interval(const ProportionEstimate& e) {
    return QStringLiteral("[%1, %2]").arg(Fixed(e.lo, 4), Fixed(e.hi, 4));
}

// --- Text -------------------------------------------------------------------

void TextLevel(QTextStream& ts, const Figure& f, int sims, bool details) {
    ts << Qt::right << qSetFieldWidth(12);
    if (f.count) {
        const ProportionEstimate e = EstimateProportion(*f.count, sims);
        ts << *f.count << Fixed(e.p, 4);
        if (details) ts << qSetFieldWidth(18) << Interval(e) << qSetFieldWidth(12);
    } else {
        ts << "-" << "-";
        if (details) ts << qSetFieldWidth(18) << "-" << qSetFieldWidth(12);
    }
    ts << (f.exact ? Fixed(*f.exact, 6) : QString());
    ts << qSetFieldWidth(0);
}

void TextPoint(QTextStream& ts, const SweepPoint& p, const std::vector<int>& pairs, bool details) {
    const SimulationState& s = *p.run;
    ts << "\nn = " << s.sample_size << "\n";
    ts << Qt::left << qSetFieldWidth(26) << "" << Qt::right << qSetFieldWidth(12) << "Unadjusted" << "Proportion";
    if (details) ts << qSetFieldWidth(18) << "95% interval" << qSetFieldWidth(12);
    ts << "Exact" << "Bonferroni" << "Proportion";
    if (details) ts << qSetFieldWidth(18) << "95% interval" << qSetFieldWidth(12);
    ts << "Exact" << qSetFieldWidth(0) << "\n";
    for (const Row& r : RowsOf(s, pairs, &p.exact)) {
        ts << Qt::left << qSetFieldWidth(26) << r.label << qSetFieldWidth(0);
        TextLevel(ts, r.at_alpha, s.sims_done, details);
        TextLevel(ts, r.at_bonf, s.sims_done, details);
        ts << "\n";
    }
    ts << "(out of " << s.sims_done << ")\n";
    if (p.procedures) {
        ts << "Multiple-testing procedures (proportion of samples; FDR and power: means over samples)\n";
        ts << Qt::left << qSetFieldWidth(22) << "Procedure" << Qt::right << qSetFieldWidth(12) << "Any" << "One"
           << "All" << "Effect any" << "All effects" << "False any" << "FDR" << "Power" << qSetFieldWidth(0) << "\n";
        for (const ProcedureRow& r : ProcedureRowsOf(*p.procedures, pairs)) {
            ts << Qt::left << qSetFieldWidth(22) << r.name << Qt::right << qSetFieldWidth(12);
            for (size_t i = r.pair_figures; i < r.figures.size(); ++i) {
                const Figure& f = r.figures[i];
                ts << (f.count ? Fixed(static_cast<double>(*f.count) / s.sims_done, 4) : QStringLiteral("-"));
            }
            ts << Fixed(r.fdr.mean, 4) << (r.power ? Fixed(r.power->mean, 4) : QStringLiteral("-"))
               << qSetFieldWidth(0) << "\n";
        }
    }
}

void TextTarget(QTextStream& ts, const Sweep& sweep, double target) {
    const auto& points = sweep.points();
    ts << "\nTarget power " << GeneralText(target, C()) << ": the smallest n of the sweep that reaches it\n";
    for (const TargetFinding& f : FindTarget(points, target)) {
        ts << Qt::left << qSetFieldWidth(40) << CurveText(f.curve) << qSetFieldWidth(0);
        switch (f.status) {
            case TargetStatus::Reached:
            case TargetStatus::AtOrBelow:
                ts << (f.status == TargetStatus::AtOrBelow ? "at or below n = " : "n = ") << points[f.point].n << ": "
                   << Fixed(f.rate.p, 4) << " " << Interval(f.rate) << ", " << VerdictText(f.verdict) << "\n";
                break;
            case TargetStatus::NotReached:
                ts << "not reached in this sweep; highest " << Fixed(f.rate.p, 4) << " " << Interval(f.rate)
                   << " at n = " << points[f.best].n << "\n";
                break;
            case TargetStatus::NotDetermined:
                ts << "not determined";
                if (f.missing >= 0) ts << ": n = " << points[f.missing].n << " did not complete";
                ts << "\n";
                break;
            case TargetStatus::NoEffects:
                ts << "no effect to find (every tested correlation is 0)\n";
                break;
        }
    }
    const int first = points.front().n, last = points.back().n;
    ts << "Exact power of one test, over every n from " << first << " to " << last << "\n";
    for (const ExactTarget& t : FindExactTargets(sweep.base(), sweep.pairs(), first, last, target)) {
        ts << Qt::left << qSetFieldWidth(40)
           << QStringLiteral("rho = %1, %2").arg(Fixed(t.rho, 2), t.bonferroni ? QStringLiteral("Bonferroni")
                                                                               : QStringLiteral("alpha"))
           << qSetFieldWidth(0);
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
void CsvHeaderFigure(QStringList& h, const QString& key, bool is_pair, bool details, bool exact) {
    h << key + (is_pair ? QStringLiteral("_rejects") : QString()) << key + QStringLiteral("_proportion");
    if (details) h << key + QStringLiteral("_ci95_lo") << key + QStringLiteral("_ci95_hi");
    if (exact) h << key + QStringLiteral("_exact");
}

void CsvFigure(QStringList& v, const Figure& f, int sims, bool details, bool exact) {
    if (f.count) {
        const ProportionEstimate e = EstimateProportion(*f.count, sims);
        v << IntText(*f.count) << Num(e.p);
        if (details) v << Num(e.lo) << Num(e.hi);
    } else {
        v << QString() << QString();
        if (details) v << QString() << QString();
    }
    if (exact) v << (f.exact ? Num(*f.exact) : QString());
}

void CsvHeaderMean(QStringList& h, const QString& key, bool details) {
    h << key;
    if (details) h << key + QStringLiteral("_ci95_lo") << key + QStringLiteral("_ci95_hi");
}

void CsvMean(QStringList& v, const std::optional<MeanEstimate>& m, bool details) {
    v << (m ? Num(m->mean) : QString());
    if (details) v << (m ? Num(m->lo) : QString()) << (m ? Num(m->hi) : QString());
}

// --- JSON -------------------------------------------------------------------

QString JsonInterval(const ProportionEstimate& e) {
    return QStringLiteral("[%1, %2]").arg(JsonNumber(e.lo), JsonNumber(e.hi));
}

}  // namespace

QString AdjustedAlphaText(double alpha, int num_tests) {
    const QString a = alpha >= 0.001 ? Fixed(alpha, 3) : GeneralText(alpha, C());
    return QStringLiteral("(%1 / %2) = %3")
        .arg(a, IntText(num_tests), LevelText(BonferroniAlpha(alpha, num_tests), C()));
}

QString CurveKey(PowerCurve c) {
    return (CurveAtBonferroni(c) ? QStringLiteral("bonf_") : QString()) + FigureKey(c);
}

QString CurveText(PowerCurve c) {
    switch (c) {
        case PowerCurve::AllEffects: return QStringLiteral("All effects found, alpha");
        case PowerCurve::AllEffectsBonf: return QStringLiteral("All effects found, Bonferroni");
        case PowerCurve::AnyEffect: return QStringLiteral("At least one effect found, alpha");
        case PowerCurve::AnyEffectBonf: return QStringLiteral("At least one effect found, Bonferroni");
    }
    return {};
}

QString VerdictKey(Verdict v) {
    switch (v) {
        case Verdict::Above: return QStringLiteral("above");
        case Verdict::Reached: return QStringLiteral("reached");
        case Verdict::Short: return QStringLiteral("short");
        case Verdict::Below: return QStringLiteral("below");
    }
    return {};
}

QString TargetStatusKey(TargetStatus s) {
    switch (s) {
        case TargetStatus::Reached: return QStringLiteral("reached");
        case TargetStatus::AtOrBelow: return QStringLiteral("at_or_below");
        case TargetStatus::NotReached: return QStringLiteral("not_reached");
        case TargetStatus::NotDetermined: return QStringLiteral("not_determined");
        case TargetStatus::NoEffects: return QStringLiteral("no_effects");
    }
    return {};
}

QString VerdictText(Verdict v) {
    switch (v) {
        case Verdict::Above: return QStringLiteral("the whole 95% interval lies above the target");
        case Verdict::Reached: return QStringLiteral("reached, but the 95% interval reaches below the target");
        case Verdict::Short: return QStringLiteral("short of it, but the 95% interval reaches the target");
        case Verdict::Below: return QStringLiteral("the whole 95% interval lies below the target");
    }
    return {};
}

QString SweepText(const Sweep& sweep, const SweepReportOptions& o) {
    const SimulationState& b = sweep.base();
    const auto& points = sweep.points();
    const auto& pairs = sweep.pairs();
    QString out;
    QTextStream ts(&out);
    ts << "RHOX sweep: " << b.num_vars << " variables, " << b.num_tests << (b.num_tests == 1 ? " test" : " tests")
       << ", " << b.num_sims << (b.num_sims == 1 ? " simulation" : " simulations") << " at each of "
       << points.size() << (points.size() == 1 ? " sample size" : " sample sizes") << ", "
       << TailText(TailOf(b)) << ", seed " << b.seed << (o.random_seed ? " (random)" : "") << "\n";
    ts << "Sample sizes: " << SizesText(points) << "\n";
    ts << "Adjusted Alpha: " << AdjustedAlphaText(b.alpha, b.num_tests) << " (Bonferroni adjustment)\n";
    QStringList rhos;
    for (int k : pairs) rhos << QLatin1String(kPairs[k].label) + QStringLiteral(" = ") + Fixed(b.pop_r[k], 2);
    ts << "Population correlations of the tested pairs: " << rhos.join(QStringLiteral(", ")) << "\n";

    const auto done = Completed(sweep);
    for (const SweepPoint* p : done) TextPoint(ts, *p, pairs, o.details);

    if (!done.empty()) {
        ts << "\nPower by sample size (proportion of samples)\n";
        ts << Qt::right << qSetFieldWidth(6) << "" << qSetFieldWidth(24) << "All effects found"
           << "At least one effect" << qSetFieldWidth(0) << "\n";
        ts << qSetFieldWidth(6) << "n" << qSetFieldWidth(12) << "alpha" << "Bonferroni" << "alpha" << "Bonferroni"
           << qSetFieldWidth(0) << "\n";
        for (const SweepPoint* p : done) {
            const SimulationState& s = *p->run;
            ts << qSetFieldWidth(6) << p->n << qSetFieldWidth(12);
            for (PowerCurve c : kPowerCurves)
                ts << (s.num_effects > 0 ? Fixed(static_cast<double>(CurveCount(s, c)) / s.sims_done, 4)
                                         : QStringLiteral("-"));
            ts << qSetFieldWidth(0) << "\n";
        }
    }
    if (o.target) TextTarget(ts, sweep, *o.target);
    if (done.size() < points.size())
        ts << "\n(stopped: " << done.size() << " of " << points.size()
           << " sample sizes completed; only those are shown)\n";
    return out;
}

QString SweepCsv(const Sweep& sweep, const SweepReportOptions& o) {
    const auto done = Completed(sweep);
    const auto& pairs = sweep.pairs();
    QString out;
    QTextStream ts(&out);
    // The header from the rows every point has.
    QStringList h{QStringLiteral("n"), QStringLiteral("sims_done"), QStringLiteral("alternative")};
    const std::vector<Row> shape = RowsOf(sweep.base(), pairs);
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool is_pair = i < pairs.size();
        CsvHeaderFigure(h, shape[i].at_alpha.key, is_pair, o.details, is_pair);
        CsvHeaderFigure(h, shape[i].at_bonf.key, is_pair, o.details, is_pair);
    }
    if (sweep.withProcedures()) {
        ProcedureTallies empty;
        empty.begin(pairs, sweep.base().pop_r);
        for (const ProcedureRow& r : ProcedureRowsOf(empty, pairs)) {
            for (size_t i = 0; i < r.figures.size(); ++i)
                CsvHeaderFigure(h, r.figures[i].key, static_cast<int>(i) < r.pair_figures, o.details, false);
            CsvHeaderMean(h, r.key + QStringLiteral("_fdr"), o.details);
            CsvHeaderMean(h, r.key + QStringLiteral("_power"), o.details);
        }
    }
    // The target: each row's verdict, then the sweep's finding on every row
    // (the smallest n that reaches it, where that is known), per curve and
    // for each tested pair's exact power.
    std::vector<TargetFinding> findings;
    std::vector<ExactTarget> exact_targets;
    QStringList target_cells;
    if (o.target) {
        for (PowerCurve c : kPowerCurves) {
            const QString k = CurveKey(c);
            h << k + QStringLiteral("_target");
        }
        for (PowerCurve c : kPowerCurves) {
            const QString k = CurveKey(c);
            h << k + QStringLiteral("_target_n") << k + QStringLiteral("_target_status");
        }
        for (int k : pairs)
            for (const char* level : {"", "bonf_"}) {
                const QString key = QLatin1String(level) + QStringLiteral("pair") + QLatin1String(kPairs[k].digits);
                h << key + QStringLiteral("_exact_target_n") << key + QStringLiteral("_exact_target_status");
            }
        const auto& points = sweep.points();
        findings = FindTarget(points, *o.target);
        exact_targets = FindExactTargets(sweep.base(), pairs, points.front().n, points.back().n, *o.target);
        for (const TargetFinding& f : findings)
            target_cells << (f.point >= 0 ? IntText(points[f.point].n) : QString()) << TargetStatusKey(f.status);
        for (int k : pairs)
            for (bool bonferroni : {false, true}) {
                // With one test the Bonferroni level is alpha itself.
                const bool level = bonferroni && sweep.base().num_tests > 1;
                const auto t = std::find_if(exact_targets.begin(), exact_targets.end(), [&](const ExactTarget& e) {
                    return e.rho == sweep.base().pop_r[k] && e.bonferroni == level;
                });
                target_cells << (t->status == TargetStatus::NotReached ? QString() : IntText(t->n))
                             << TargetStatusKey(t->status);
            }
    }
    ts << h.join(QLatin1Char(',')) << "\n";
    for (const SweepPoint* p : done) {
        const SimulationState& s = *p->run;
        QStringList v{IntText(p->n), IntText(s.sims_done), QLatin1String(TailName(TailOf(s)))};
        const std::vector<Row> rows = RowsOf(s, pairs, &p->exact);
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool is_pair = i < pairs.size();
            CsvFigure(v, rows[i].at_alpha, s.sims_done, o.details, is_pair);
            CsvFigure(v, rows[i].at_bonf, s.sims_done, o.details, is_pair);
        }
        if (p->procedures)
            for (const ProcedureRow& r : ProcedureRowsOf(*p->procedures, pairs)) {
                for (const Figure& f : r.figures) CsvFigure(v, f, s.sims_done, o.details, false);
                CsvMean(v, r.fdr, o.details);
                CsvMean(v, r.power, o.details);
            }
        if (o.target)
            for (PowerCurve c : kPowerCurves)
                v << (s.num_effects > 0
                          ? VerdictKey(Judge(EstimateProportion(CurveCount(s, c), s.sims_done), *o.target))
                          : QString());
        v << target_cells;
        ts << v.join(QLatin1Char(',')) << "\n";
    }
    return out;
}

QString SweepJson(const Sweep& sweep, const SweepReportOptions& o) {
    const SimulationState& b = sweep.base();
    const auto& points = sweep.points();
    const auto& pairs = sweep.pairs();
    const auto done = Completed(sweep);
    QString out;
    QTextStream ts(&out);
    ts << "{" << JsonHeader(b, pairs, JsonStudy{o.scope, o.random_seed}, "sweep") << ", \"stopped\": "
       << (done.size() < points.size() ? "true" : "false") << ", \"sizes\": [";
    for (size_t i = 0; i < points.size(); ++i) ts << (i ? ", " : "") << points[i].n;
    ts << "], \"points_done\": " << done.size() << ", \"points\": [";
    for (size_t pi = 0; pi < done.size(); ++pi)
        ts << (pi ? ", " : "") << "{"
           << JsonPoint(*done[pi]->run, pairs, done[pi]->exact, done[pi]->procedures.get()) << "}";
    ts << "], \"target\": ";
    if (!o.target) {
        ts << "null}\n";
        return out;
    }
    ts << "{\"power\": " << Num(*o.target) << ", \"findings\": [";
    bool first = true;
    for (const TargetFinding& f : FindTarget(points, *o.target)) {
        const bool rated = f.point >= 0 || f.best >= 0;
        ts << (first ? "" : ", ") << "{\"figure\": \"" << FigureKey(f.curve) << "\", \"level\": \""
           << LevelKey(f.curve) << "\", \"status\": \"" << TargetStatusKey(f.status) << "\", \"n\": "
           << (f.point >= 0 ? IntText(points[f.point].n) : QStringLiteral("null"))
           << ", \"proportion\": " << (rated ? JsonNumber(f.rate.p) : QStringLiteral("null"))
           << ", \"ci95\": " << (rated ? JsonInterval(f.rate) : QStringLiteral("null"))
           << ", \"verdict\": " << (rated ? QStringLiteral("\"%1\"").arg(VerdictKey(f.verdict)) : QStringLiteral("null"))
           << ", \"highest_at\": " << (f.best >= 0 ? IntText(points[f.best].n) : QStringLiteral("null"))
           << ", \"first_missing\": " << (f.missing >= 0 ? IntText(points[f.missing].n) : QStringLiteral("null"))
           << "}";
        first = false;
    }
    ts << "], \"exact\": [";
    first = true;
    for (const ExactTarget& t : FindExactTargets(b, pairs, points.front().n, points.back().n, *o.target)) {
        ts << (first ? "" : ", ") << "{\"rho\": " << JsonNumber(t.rho) << ", \"level\": \""
           << (t.bonferroni ? "bonferroni" : "alpha") << "\", \"status\": \"" << TargetStatusKey(t.status)
           << "\", \"n\": " << (t.status == TargetStatus::NotReached ? QStringLiteral("null") : IntText(t.n))
           << ", \"power\": " << JsonNumber(t.power) << "}";
        first = false;
    }
    ts << "]}}\n";
    return out;
}

}  // namespace rhox

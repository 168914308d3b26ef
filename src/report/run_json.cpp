#include "report/run_json.h"

#include <QStringList>
#include <cmath>
#include <optional>

#include "report/verdict_note.h"
#include "run/sweep.h"
#include "state/number_text.h"
#include "state/pair_index.h"
#include "stats/multiple_testing.h"
#include "stats/proportion_interval.h"

namespace rhox {

namespace {

QString Bool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString Interval(double lo, double hi) { return QStringLiteral("[%1, %2]").arg(JsonNumber(lo), JsonNumber(hi)); }

const char* ScopeKey(Scope scope) {
    switch (scope) {
        case Scope::All: return "all";
        case Scope::One: return "one";
        case Scope::Twenty: return "twenty";
        case Scope::None: return "none";
    }
    return "";
}

// The expected value of a figure and the verdict on it: theory's exact
// value, or the independent-tests approximation, which gets no verdict.
struct Expected {
    std::optional<double> value;
    bool approximation = false;
};

// Counts the figures that carry a verdict.
class Figures {
public:
    // A proportion: {"count", "proportion", "se", "ci95", "expected",
    // "expected_kind", "outside"}.
    QString proportion(long long count, long long trials, const Expected& e = {}) {
        const ProportionEstimate p = EstimateProportion(count, trials);
        return QStringLiteral("{\"count\": %1, \"proportion\": %2, \"se\": %3, \"ci95\": %4")
                   .arg(IntText(count), JsonNumber(p.p), JsonNumber(p.se), Interval(p.lo, p.hi)) +
               tail(e, p.lo, p.hi) + QLatin1Char('}');
    }
    // A mean over the samples: {"mean", "se", "ci95", "expected",
    // "expected_kind", "outside"}.
    QString mean(const MeanEstimate& m, const Expected& e = {}) {
        return QStringLiteral("{\"mean\": %1, \"se\": %2, \"ci95\": %3")
                   .arg(JsonNumber(m.mean), JsonNumber(m.se), Interval(m.lo, m.hi)) +
               tail(e, m.lo, m.hi) + QLatin1Char('}');
    }
    int verdicts() const { return verdicts_; }

private:
    QString tail(const Expected& e, double lo, double hi) {
        if (!e.value) return QStringLiteral(", \"expected\": null, \"expected_kind\": null, \"outside\": null");
        QString t = QStringLiteral(", \"expected\": %1, \"expected_kind\": \"%2\", \"outside\": ")
                        .arg(JsonNumber(*e.value), e.approximation ? QStringLiteral("approximation")
                                                                   : QStringLiteral("exact"));
        if (e.approximation || !std::isfinite(lo) || !std::isfinite(hi)) return t + QStringLiteral("null");
        ++verdicts_;
        return t + Bool(!(lo <= *e.value && *e.value <= hi));
    }
    int verdicts_ = 0;
};

Expected Exact(const std::optional<double>& v) { return {v, false}; }

QString ProceduresJson(const SimulationState& run, const std::vector<int>& pairs, const ProcedureTallies& t,
                       Figures& fig) {
    const auto exact = ExactForProcedures(run, pairs);
    const bool effects = t.numNonNull() > 0;
    QStringList procs;
    for (int i = 0; i < kNumProcedures; ++i) {
        const auto p = static_cast<Procedure>(i);
        const ProcedureCounts& c = t.of(p);
        QStringList ps;
        for (size_t pos = 0; pos < pairs.size(); ++pos)
            ps << QStringLiteral("{\"pair\": \"%1\", \"rejects\": %2}")
                      .arg(QLatin1String(kPairs[pairs[pos]].label), fig.proportion(c.rejects[pos], t.sims));
        const long long effect_any = EffectAnyCount(c);
        const auto power = t.power(p);
        procs << QStringLiteral("{\"procedure\": \"%1\", \"name\": %2, \"pairs\": [%3], \"family_wise\": {\"any\": %4, "
                                "\"one\": %5, \"all\": %6, \"effect_any\": %7, \"effect_all\": %8, \"false_any\": %9}")
                         .arg(QLatin1String(ProcedureKey(p)), JsonString(QString::fromUtf8(ProcedureName(p))),
                              ps.join(QStringLiteral(", ")), fig.proportion(c.fw_any, t.sims),
                              fig.proportion(c.fw_one, t.sims), fig.proportion(c.fw_all, t.sims),
                              effects ? fig.proportion(effect_any, t.sims) : QStringLiteral("null"),
                              effects ? fig.proportion(c.all_effects, t.sims, Exact(exact[i].all_effects))
                                      : QStringLiteral("null"),
                              fig.proportion(c.false_any, t.sims, Exact(exact[i].fwer))) +
                 QStringLiteral(", \"fdr\": %1, \"power\": %2}")
                     .arg(fig.mean(t.fdr(p), Exact(exact[i].fdr)),
                          power ? fig.mean(*power, Exact(exact[i].power)) : QStringLiteral("null"));
    }
    return QStringLiteral("[%1]").arg(procs.join(QStringLiteral(", ")));
}

}  // namespace

QString JsonNumber(double v) {
    if (!std::isfinite(v)) return QStringLiteral("null");  // JSON has no NaN or infinity
    return RoundTripText(v);
}

QString JsonString(const QString& s) {
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else out += c;
    }
    return out + QLatin1Char('"');
}

QString JsonHeader(const SimulationState& s, const std::vector<int>& pairs, const JsonStudy& study,
                   const char* kind) {
    QStringList tested, means, sds, corr;
    for (int k : pairs) tested << QStringLiteral("\"%1\"").arg(QLatin1String(kPairs[k].label));
    for (int v = 0; v < s.num_vars; ++v) {
        means << JsonNumber(s.pop_mean[v]);
        sds << JsonNumber(s.pop_sd[v]);
    }
    for (const PairInfo& pr : kPairs)
        if (pr.hi <= s.num_vars)
            corr << QStringLiteral("{\"pair\": \"%1\", \"rho\": %2}")
                        .arg(QLatin1String(pr.label), JsonNumber(s.pop_r[pr.index]));
    const QString comma = QStringLiteral(", ");
    return QStringLiteral("\"schema\": \"%1\", \"kind\": \"%2\", \"num_vars\": %3, \"scope\": \"%4\", "
                          "\"tested_pairs\": [%5], \"num_tests\": %6, \"alpha\": %7, \"bonf_alpha\": %8, ")
               .arg(QLatin1String(kJsonSchema), QLatin1String(kind), IntText(s.num_vars),
                    QLatin1String(ScopeKey(study.scope)), tested.join(comma), IntText(s.num_tests),
                    JsonNumber(s.alpha), JsonNumber(BonferroniAlpha(s.alpha, s.num_tests))) +
           QStringLiteral("\"two_tailed\": %1, \"alternative\": \"%2\", \"seed\": %3, \"random_seed\": %4, "
                          "\"means\": [%5], \"sds\": [%6], \"correlations\": [%7], \"sims\": %8")
               .arg(Bool(s.two_tailed), QLatin1String(TailName(TailOf(s))), IntText(s.seed), Bool(study.random_seed),
                    means.join(comma), sds.join(comma), corr.join(comma), IntText(s.num_sims));
}

QString JsonPoint(const SimulationState& run, const std::vector<int>& pairs, const std::vector<PairExact>& exact,
                  const ProcedureTallies* procedures) {
    Figures fig;
    const long long sims = run.sims_done;
    const QString comma = QStringLiteral(", ");
    QStringList ps, last;
    for (size_t pos = 0; pos < pairs.size(); ++pos) {
        const int k = pairs[pos];
        const QString label = QLatin1String(kPairs[k].label);
        const PairExact ex = pos < exact.size() ? exact[pos] : PairExact{};
        const bool known = pos < exact.size();
        ps << QStringLiteral("{\"pair\": \"%1\", \"rho\": %2, \"alpha\": %3, \"bonferroni\": %4}")
                  .arg(label, JsonNumber(run.pop_r[k]),
                       fig.proportion(run.rejects[k], sims, known ? Exact(ex.at_alpha) : Expected{}),
                       fig.proportion(run.bonf_rejects[k], sims, known ? Exact(ex.at_bonf) : Expected{}));
        last << QStringLiteral("{\"pair\": \"%1\", \"r\": %2, \"p\": %3}")
                    .arg(label, JsonNumber(run.sample_r[k]), JsonNumber(run.sample_p[k]));
    }
    const FamilyExact fx = ExactForFamily(run, pairs);
    auto level = [&](long long count, const std::optional<double>& v) {
        return fig.proportion(count, sims, {v, fx.approximation && v.has_value()});
    };
    auto both = [&](const QString& a, const QString& b) {
        return QStringLiteral("{\"alpha\": %1, \"bonferroni\": %2}").arg(a, b);
    };
    const bool effects = run.num_effects > 0;
    const QString family =
        QStringLiteral("{\"any\": %1, \"one\": %2, \"all\": %3, \"effect_any\": %4, \"effect_all\": %5}")
            .arg(both(level(run.fw_any, fx.any), level(run.bonf_fw_any, fx.bonf_any)),
                 both(level(run.fw_one, fx.one), level(run.bonf_fw_one, fx.bonf_one)),
                 both(level(run.fw_all, fx.all), level(run.bonf_fw_all, fx.bonf_all)),
                 effects ? both(fig.proportion(run.effect_any, sims), fig.proportion(run.bonf_effect_any, sims))
                         : QStringLiteral("null"),
                 effects ? both(fig.proportion(run.effect_all, sims), fig.proportion(run.bonf_effect_all, sims))
                         : QStringLiteral("null"));
    const QString procs = procedures ? ProceduresJson(run, pairs, *procedures, fig) : QStringLiteral("null");
    const std::string note = VerdictNote(fig.verdicts());
    return QStringLiteral("\"n\": %1, \"sims_done\": %2, \"num_effects\": %3, \"pairs\": [%4], \"family_wise\": %5, "
                          "\"last_sample\": [%6], \"procedures\": %7, \"verdict_note\": %8")
        .arg(IntText(run.sample_size), IntText(sims), IntText(run.num_effects), ps.join(comma), family,
             last.join(comma), procs,
             note.empty() ? QStringLiteral("null") : JsonString(QString::fromStdString(note)));
}

QString RunJson(const SimulationState& run, const std::vector<int>& pairs, const JsonStudy& study,
                const ProcedureTallies* procedures) {
    return QStringLiteral("{%1, \"stopped\": %2, %3}\n")
        .arg(JsonHeader(run, pairs, study, "run"), Bool(run.sims_done < run.num_sims),
             JsonPoint(run, pairs, ExactForPairs(run, pairs), procedures));
}

QString HistogramJson(const SimulationState& run, const std::vector<int>& pairs, const JsonStudy& study,
                      int pair_index, const RHistogram& h) {
    QStringList bins;
    for (int i = 0; i < h.bins(); ++i)
        bins << QStringLiteral("{\"lo\": %1, \"hi\": %2, \"count\": %3}")
                    .arg(JsonNumber(h.edge(i)), JsonNumber(h.edge(i + 1)), IntText(h.counts[i]));
    return QStringLiteral("{%1, \"stopped\": %2, \"n\": %3, \"sims_done\": %4, \"pair\": \"%5\", \"bins\": [%6]}\n")
        .arg(JsonHeader(run, pairs, study, "histogram"), Bool(run.sims_done < run.num_sims),
             IntText(run.sample_size), IntText(run.sims_done), QLatin1String(kPairs[pair_index].label),
             bins.join(QStringLiteral(", ")));
}

}  // namespace rhox

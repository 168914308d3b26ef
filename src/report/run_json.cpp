#include "report/run_json.h"

#include <cmath>
#include <optional>

#include "report/verdict_note.h"
#include "run/sweep.h"
#include "state/number_text.h"
#include "state/pair_index.h"
#include "state/text.h"
#include "stats/multiple_testing.h"
#include "stats/proportion_interval.h"

namespace rhox {

namespace {

std::string Bool(bool b) { return b ? "true" : "false"; }

std::string Interval(double lo, double hi) { return Fill("[%1, %2]", {JsonNumber(lo), JsonNumber(hi)}); }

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
    std::string proportion(long long count, long long trials, const Expected& e = {}) {
        const ProportionEstimate p = EstimateProportion(count, trials);
        return Fill("{\"count\": %1, \"proportion\": %2, \"se\": %3, \"ci95\": %4",
                    {IntText(count), JsonNumber(p.p), JsonNumber(p.se), Interval(p.lo, p.hi)}) +
               tail(e, p.lo, p.hi) + '}';
    }
    // A mean over the samples: {"mean", "se", "ci95", "expected",
    // "expected_kind", "outside"}.
    std::string mean(const MeanEstimate& m, const Expected& e = {}) {
        return Fill("{\"mean\": %1, \"se\": %2, \"ci95\": %3",
                    {JsonNumber(m.mean), JsonNumber(m.se), Interval(m.lo, m.hi)}) +
               tail(e, m.lo, m.hi) + '}';
    }
    int verdicts() const { return verdicts_; }

private:
    std::string tail(const Expected& e, double lo, double hi) {
        if (!e.value) return ", \"expected\": null, \"expected_kind\": null, \"outside\": null";
        std::string t = Fill(", \"expected\": %1, \"expected_kind\": \"%2\", \"outside\": ",
                             {JsonNumber(*e.value), e.approximation ? "approximation" : "exact"});
        if (e.approximation || !std::isfinite(lo) || !std::isfinite(hi)) return t + "null";
        ++verdicts_;
        return t + Bool(!(lo <= *e.value && *e.value <= hi));
    }
    int verdicts_ = 0;
};

Expected Exact(const std::optional<double>& v) { return {v, false}; }

std::string ProceduresJson(const SimulationState& run, const std::vector<int>& pairs, const ProcedureTallies& t,
                           Figures& fig) {
    const auto exact = ExactForProcedures(run, pairs);
    const bool effects = t.numNonNull() > 0;
    StringList procs;
    for (int i = 0; i < kNumProcedures; ++i) {
        const auto p = static_cast<Procedure>(i);
        const ProcedureCounts& c = t.of(p);
        StringList ps;
        for (size_t pos = 0; pos < pairs.size(); ++pos)
            ps << Fill("{\"pair\": \"%1\", \"rejects\": %2}",
                       {std::string(kPairs[pairs[pos]].label), fig.proportion(c.rejects[pos], t.sims)});
        const long long effect_any = EffectAnyCount(c);
        const auto power = t.power(p);
        procs << Fill(
                     "{\"procedure\": \"%1\", \"name\": %2, \"pairs\": [%3], \"family_wise\": {\"any\": %4, "
                     "\"one\": %5, \"all\": %6, \"effect_any\": %7, \"effect_all\": %8, \"false_any\": %9}",
                     {std::string(ProcedureKey(p)), JsonString(ProcedureName(p)), ps.join(", "),
                      fig.proportion(c.fw_any, t.sims), fig.proportion(c.fw_one, t.sims),
                      fig.proportion(c.fw_all, t.sims), effects ? fig.proportion(effect_any, t.sims) : "null",
                      effects ? fig.proportion(c.all_effects, t.sims, Exact(exact[i].all_effects)) : "null",
                      fig.proportion(c.false_any, t.sims, Exact(exact[i].fwer))}) +
                     Fill(", \"fdr\": %1, \"power\": %2}", {fig.mean(t.fdr(p), Exact(exact[i].fdr)),
                                                            power ? fig.mean(*power, Exact(exact[i].power)) : "null"});
    }
    return Fill("[%1]", {procs.join(", ")});
}

}  // namespace

std::string JsonNumber(double v) {
    if (!std::isfinite(v)) return "null";  // JSON has no NaN or infinity
    return RoundTripText(v);
}

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        } else {
            out += c;  // UTF-8 as it is
        }
    }
    return out + '"';
}

std::string JsonHeader(const SimulationState& s, const std::vector<int>& pairs, const JsonStudy& study,
                       const char* kind) {
    StringList tested, means, sds, corr;
    for (int k : pairs) tested << Fill("\"%1\"", {std::string(kPairs[k].label)});
    for (int v = 0; v < s.num_vars; ++v) {
        means << JsonNumber(s.pop_mean[v]);
        sds << JsonNumber(s.pop_sd[v]);
    }
    for (const PairInfo& pr : kPairs)
        if (pr.hi <= s.num_vars)
            corr << Fill("{\"pair\": \"%1\", \"rho\": %2}", {std::string(pr.label), JsonNumber(s.pop_r[pr.index])});
    const std::string comma = ", ";
    return Fill(
               "\"schema\": \"%1\", \"kind\": \"%2\", \"num_vars\": %3, \"scope\": \"%4\", "
               "\"tested_pairs\": [%5], \"num_tests\": %6, \"alpha\": %7, \"bonf_alpha\": %8, ",
               {std::string(kJsonSchema), std::string(kind), IntText(s.num_vars), std::string(ScopeName(study.scope)),
                tested.join(comma), IntText(s.num_tests), JsonNumber(s.alpha),
                JsonNumber(BonferroniAlpha(s.alpha, s.num_tests))}) +
           Fill(
               "\"two_tailed\": %1, \"alternative\": \"%2\", \"seed\": %3, \"random_seed\": %4, "
               "\"means\": [%5], \"sds\": [%6], \"correlations\": [%7], \"sims\": %8",
               {Bool(s.two_tailed), std::string(TailName(TailOf(s))), IntText(s.seed), Bool(study.random_seed),
                means.join(comma), sds.join(comma), corr.join(comma), IntText(s.num_sims)});
}

std::string JsonPoint(const SimulationState& run, const std::vector<int>& pairs, const std::vector<PairExact>& exact,
                      const ProcedureTallies* procedures) {
    Figures fig;
    const long long sims = run.sims_done;
    const std::string comma = ", ";
    StringList ps, last;
    for (size_t pos = 0; pos < pairs.size(); ++pos) {
        const int k = pairs[pos];
        const std::string label = std::string(kPairs[k].label);
        const PairExact ex = pos < exact.size() ? exact[pos] : PairExact{};
        const bool known = pos < exact.size();
        ps << Fill("{\"pair\": \"%1\", \"rho\": %2, \"alpha\": %3, \"bonferroni\": %4}",
                   {label, JsonNumber(run.pop_r[k]),
                    fig.proportion(run.rejects[k], sims, known ? Exact(ex.at_alpha) : Expected{}),
                    fig.proportion(run.bonf_rejects[k], sims, known ? Exact(ex.at_bonf) : Expected{})});
        last << Fill("{\"pair\": \"%1\", \"r\": %2, \"p\": %3}",
                     {label, JsonNumber(run.sample_r[k]), JsonNumber(run.sample_p[k])});
    }
    const FamilyExact fx = ExactForFamily(run, pairs);
    auto level = [&](long long count, const std::optional<double>& v) {
        return fig.proportion(count, sims, {v, fx.approximation && v.has_value()});
    };
    auto both = [&](const std::string& a, const std::string& b) {
        return Fill("{\"alpha\": %1, \"bonferroni\": %2}", {a, b});
    };
    const bool effects = run.num_effects > 0;
    const std::string family = Fill(
        "{\"any\": %1, \"one\": %2, \"all\": %3, \"effect_any\": %4, \"effect_all\": %5}",
        {both(level(run.fw_any, fx.any), level(run.bonf_fw_any, fx.bonf_any)),
         both(level(run.fw_one, fx.one), level(run.bonf_fw_one, fx.bonf_one)),
         both(level(run.fw_all, fx.all), level(run.bonf_fw_all, fx.bonf_all)),
         effects ? both(fig.proportion(run.effect_any, sims), fig.proportion(run.bonf_effect_any, sims)) : "null",
         effects ? both(fig.proportion(run.effect_all, sims), fig.proportion(run.bonf_effect_all, sims)) : "null"});
    const std::string procs = procedures ? ProceduresJson(run, pairs, *procedures, fig) : "null";
    const std::string note = VerdictNote(fig.verdicts());
    return Fill(
        "\"n\": %1, \"sims_done\": %2, \"num_effects\": %3, \"pairs\": [%4], \"family_wise\": %5, "
        "\"last_sample\": [%6], \"procedures\": %7, \"verdict_note\": %8",
        {IntText(run.sample_size), IntText(sims), IntText(run.num_effects), ps.join(comma), family, last.join(comma),
         procs, note.empty() ? "null" : JsonString(note)});
}

std::string RunJson(const SimulationState& run, const std::vector<int>& pairs, const JsonStudy& study,
                    const ProcedureTallies* procedures) {
    return Fill("{%1, \"stopped\": %2, %3}\n",
                {JsonHeader(run, pairs, study, "run"), Bool(run.sims_done < run.num_sims),
                 JsonPoint(run, pairs, ExactForPairs(run, pairs), procedures)});
}

std::string HistogramJson(const SimulationState& run, const std::vector<int>& pairs, const JsonStudy& study,
                          int pair_index, const RHistogram& h) {
    StringList bins;
    for (int i = 0; i < h.bins(); ++i)
        bins << Fill("{\"lo\": %1, \"hi\": %2, \"count\": %3}",
                     {JsonNumber(h.edge(i)), JsonNumber(h.edge(i + 1)), IntText(h.counts[i])});
    return Fill(
        "{%1, \"stopped\": %2, \"n\": %3, \"sims_done\": %4, \"pair\": \"%5\", \"bins\": [%6]}\n",
        {JsonHeader(run, pairs, study, "histogram"), Bool(run.sims_done < run.num_sims), IntText(run.sample_size),
         IntText(run.sims_done), std::string(kPairs[pair_index].label), bins.join(", ")});
}

}  // namespace rhox

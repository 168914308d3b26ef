/*
 * Turns a run's state and tallies into JSON by filling numbered templates. RunJson joins three
 * parts: JsonHeader writes the study's parameters from the state, a flag tells whether the run
 * stopped early, and JsonPoint writes the figures that BuildRunResults computed. HistogramJson
 * shares the header but takes its bins from the histogram. Header and point come without braces or
 * outer commas, so the caller supplies both. A figure or note that does not apply is written as
 * null, not left out.
 */
#include "report/run_json.h"

#include <cmath>
#include <optional>

#include "report/verdict_note.h"
#include "state/number_text.h"
#include "state/pair_index.h"
#include "state/text.h"
#include "stats/multiple_testing.h"

namespace rhox {

namespace {

std::string Bool(bool b) { return b ? "true" : "false"; }

std::string Interval(double lo, double hi) { return Fill("[%1, %2]", {JsonNumber(lo), JsonNumber(hi)}); }

// A proportion: {"count", "proportion", "se", "ci95", "expected",
// "expected_kind", "outside"}; a mean: {"mean", "se", "ci95", ...}.
std::string FigureJson(const Figure& f) {
    std::string t = f.mean ? Fill("{\"mean\": %1", {JsonNumber(f.value)})
                           : Fill("{\"count\": %1, \"proportion\": %2", {IntText(f.count), JsonNumber(f.value)});
    t += Fill(", \"se\": %1, \"ci95\": %2", {JsonNumber(f.se), Interval(f.lo, f.hi)});
    if (!f.expected) return t + ", \"expected\": null, \"expected_kind\": null, \"outside\": null}";
    // "outside" stays null for a figure that has an expected value but no verdict: an
    // approximation, or an interval that is not finite.
    return t + Fill(", \"expected\": %1, \"expected_kind\": \"%2\", \"outside\": %3}",
                    {JsonNumber(*f.expected), f.kind(), f.judged() ? Bool(f.outside()) : "null"});
}

std::string FigureJson(const std::optional<Figure>& f) { return f ? FigureJson(*f) : "null"; }

// r.pairs runs parallel to `pairs`: position pos is the same tested pair in both, while kPairs is
// looked up by the pair's own index. Both arguments must therefore come from the same RunResults.
std::string ProceduresJson(const std::vector<PairResults>& pairs, const ProceduresResults& t) {
    StringList procs;
    for (const ProcedureResults& r : t.list) {
        StringList ps;
        for (size_t pos = 0; pos < pairs.size(); ++pos)
            ps << Fill("{\"pair\": \"%1\", \"rejects\": %2}",
                       {std::string(kPairs[pairs[pos].index].label), FigureJson(r.pairs[pos])});
        // The "effect_all" key carries all_effects, and "false_any" is the figure the text report
        // heads FWER. The first template leaves the procedure's object open and the second closes
        // it.
        procs << Fill(
                     "{\"procedure\": \"%1\", \"name\": %2, \"pairs\": [%3], \"family_wise\": {\"any\": %4, "
                     "\"one\": %5, \"all\": %6, \"effect_any\": %7, \"effect_all\": %8, \"false_any\": %9}",
                     {std::string(ProcedureKey(r.procedure)), JsonString(ProcedureName(r.procedure)), ps.join(", "),
                      FigureJson(r.any), FigureJson(r.one), FigureJson(r.all), FigureJson(r.effect_any),
                      FigureJson(r.all_effects), FigureJson(r.false_any)}) +
                     Fill(", \"fdr\": %1, \"power\": %2}", {FigureJson(r.fdr), FigureJson(r.power)});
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
    // Lists the pairs that fit the study's variables, tested or not: with num_vars 3, a pair whose
    // hi is 4 is skipped.
    for (const PairInfo& pr : kPairs)
        if (pr.hi <= s.num_vars)
            corr << Fill("{\"pair\": \"%1\", \"rho\": %2}", {std::string(pr.label), JsonNumber(s.pop_r[pr.index])});
    const std::string comma = ", ";
    // The Bonferroni level is worked out here from alpha and num_tests, so the header does not
    // read s.bonf_alpha.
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

std::string JsonPoint(const RunResults& r) {
    const std::string comma = ", ";
    StringList ps, last;
    for (const PairResults& p : r.pairs) {
        const std::string label = std::string(kPairs[p.index].label);
        ps << Fill("{\"pair\": \"%1\", \"rho\": %2, \"alpha\": %3, \"bonferroni\": %4}",
                   {label, JsonNumber(p.rho), FigureJson(p.alpha), FigureJson(p.bonferroni)});
        last << Fill("{\"pair\": \"%1\", \"r\": %2, \"p\": %3}", {label, JsonNumber(p.r), JsonNumber(p.p)});
    }
    auto both = [](const LevelFigures& f) {
        return Fill("{\"alpha\": %1, \"bonferroni\": %2}", {FigureJson(f.alpha), FigureJson(f.bonferroni)});
    };
    auto maybe = [&](const std::optional<LevelFigures>& f) { return f ? both(*f) : "null"; };
    const std::string family =
        Fill("{\"any\": %1, \"one\": %2, \"all\": %3, \"effect_any\": %4, \"effect_all\": %5}",
             {both(r.familyRow(FamilyRow::Any)), both(r.familyRow(FamilyRow::One)), both(r.familyRow(FamilyRow::All)),
              maybe(r.effect_any), maybe(r.effect_all)});
    const std::string procs = r.procedures ? ProceduresJson(r.pairs, *r.procedures) : "null";
    // The note covers the run's and the procedures' verdicts together, with no details option to
    // consult, because JSON shows the verdicts in any case.
    const std::string note = VerdictNote(r.verdicts() + r.procedureVerdicts());
    return Fill(
        "\"n\": %1, \"sims_done\": %2, \"num_effects\": %3, \"pairs\": [%4], \"family_wise\": %5, "
        "\"last_sample\": [%6], \"procedures\": %7, \"verdict_note\": %8",
        {IntText(r.sample_size), IntText(r.sims_done), IntText(r.num_effects), ps.join(comma), family,
         last.join(comma), procs, note.empty() ? "null" : JsonString(note)});
}

std::string RunJson(const SimulationState& run, const std::vector<int>& pairs, const JsonStudy& study,
                    const ProcedureTallies* procedures) {
    // A run counts as stopped when fewer simulations finished than were asked: 400 of 1000 gives
    // true, 1000 of 1000 false.
    return Fill("{%1, \"stopped\": %2, %3}\n",
                {JsonHeader(run, pairs, study, "run"), Bool(run.sims_done < run.num_sims),
                 JsonPoint(BuildRunResults(run, pairs, procedures))});
}

std::string HistogramJson(const SimulationState& run, const std::vector<int>& pairs, const JsonStudy& study,
                          int pair_index, const RHistogram& h) {
    StringList bins;
    // Bin i spans edge(i) to edge(i + 1), so neighbours share an edge and n bins need n + 1 edges.
    for (int i = 0; i < h.bins(); ++i)
        bins << Fill("{\"lo\": %1, \"hi\": %2, \"count\": %3}",
                     {JsonNumber(h.edge(i)), JsonNumber(h.edge(i + 1)), IntText(h.counts[i])});
    // `pairs` only feeds the header's list of tested pairs; pair_index is an index into kPairs,
    // not a position in `pairs`.
    return Fill(
        "{%1, \"stopped\": %2, \"n\": %3, \"sims_done\": %4, \"pair\": \"%5\", \"bins\": [%6]}\n",
        {JsonHeader(run, pairs, study, "histogram"), Bool(run.sims_done < run.num_sims), IntText(run.sample_size),
         IntText(run.sims_done), std::string(kPairs[pair_index].label), bins.join(", ")});
}

}  // namespace rhox

#include "report/run_report.h"

#include <cmath>
#include <optional>

#include "report/run_json.h"
#include "report/sweep_report.h"
#include "report/verdict_note.h"
#include "state/number_text.h"
#include "state/pair_index.h"
#include "state/text.h"
#include "stats/exact_power.h"
#include "stats/proportion_interval.h"

namespace rhox {

namespace {

std::string Fixed(double v, int d) { return FixedText(v, d); }

double Prop(int count, int n) { return static_cast<double>(count) / n; }

struct Family {
    const char* key;
    const char* text;
    int count;
    int bonf;
};

std::vector<Family> Families(const SimulationState& s) {
    return {{"any", "At least one correlation significant", s.fw_any, s.bonf_fw_any},
            {"one", "Exactly one correlation significant", s.fw_one, s.bonf_fw_one},
            {"all", "All correlations significant", s.fw_all, s.bonf_fw_all}};
}

// The Monte Carlo error of one proportion and, where theory gives it, the
// value expected: exact, or only the independent-tests approximation (which
// gets no inside/outside verdict).
struct Detail {
    ProportionEstimate est;
    std::optional<double> expected;
    bool approximation = false;
    bool judged() const { return expected && !approximation; }
    bool outside() const { return judged() && !est.contains(*expected); }
    // "exact", "approximation", or empty when nothing is expected.
    const char* kind() const { return !expected ? "" : approximation ? "approximation" : "exact"; }
};

struct PairDetails {
    Detail at_alpha, at_bonf;
};

PairDetails DetailsOfPair(const SimulationState& s, int k) {
    const PairExact ex = ExactForPair(s, k);
    return {{EstimateProportion(s.rejects[k], s.sims_done), ex.at_alpha, false},
            {EstimateProportion(s.bonf_rejects[k], s.sims_done), ex.at_bonf, false}};
}

struct FamilyDetails {
    Detail at_alpha, at_bonf;
};

std::vector<FamilyDetails> DetailsOfFamilies(const SimulationState& s, const std::vector<int>& pairs) {
    const FamilyExact ex = ExactForFamily(s, pairs);
    const auto fam = Families(s);
    const bool approx = ex.approximation;
    auto detail = [&](int count, const std::optional<double>& v) {
        return Detail{EstimateProportion(count, s.sims_done), v, approx && v.has_value()};
    };
    return {{detail(fam[0].count, ex.any), detail(fam[0].bonf, ex.bonf_any)},
            {detail(fam[1].count, ex.one), detail(fam[1].bonf, ex.bonf_one)},
            {detail(fam[2].count, ex.all), detail(fam[2].bonf, ex.bonf_all)}};
}

// A CSV cell: the JSON form of a number, or the word for a value that is not
// a finite number.
std::string CsvNumber(double v) { return std::isfinite(v) ? JsonNumber(v) : NonFiniteText(v); }

std::string Opt(const std::optional<double>& v, int d) { return v ? Fixed(*v, d) : "-"; }

std::string DetailText(const Detail& d) {
    return Fill("%1  %2  [%3, %4]  %5%6%7",
                {Fixed(d.est.p, 4), Fixed(d.est.se, 4), Fixed(d.est.lo, 4), Fixed(d.est.hi, 4), Opt(d.expected, 6),
                 !d.expected       ? std::string()
                 : d.approximation ? " independent-tests approximation"
                                   : " exact",
                 d.outside() ? "  outside" : std::string()});
}

// `verdicts` counts the rows with an inside/outside verdict.
std::string DetailsSection(const SimulationState& s, const std::vector<int>& pairs, int& verdicts) {
    TextStream ts;
    ts << "\nMonte Carlo error and theory (proportion  SE  95% Wilson interval  expected value: exact or "
          "approximation)\n";
    for (int k : pairs) {
        const PairDetails d = DetailsOfPair(s, k);
        verdicts += d.at_alpha.judged() + d.at_bonf.judged();
        ts << Left << Width(14) << std::string(kPairs[k].label) << Width(0) << "alpha       " << DetailText(d.at_alpha)
           << "\n";
        ts << Left << Width(14) << "" << Width(0) << "Bonferroni  " << DetailText(d.at_bonf) << "\n";
    }
    const auto fams = DetailsOfFamilies(s, pairs);
    const char* names[] = {"At least one", "Exactly one", "All"};
    for (int i = 0; i < 3; ++i) {
        verdicts += fams[i].at_alpha.judged() + fams[i].at_bonf.judged();
        ts << Left << Width(14) << names[i] << Width(0) << "alpha       " << DetailText(fams[i].at_alpha) << "\n";
        ts << Left << Width(14) << "" << Width(0) << "Bonferroni  " << DetailText(fams[i].at_bonf) << "\n";
    }
    if (ExactForFamily(s, pairs).approximation)
        ts << "The approximation for \"At least one\" is 1 - (1 - alpha)^k, the independent-tests approximation:\n"
              "tests that share a variable are dependent here, so it is not the exact rate and gets no verdict.\n";
    return ts.str();
}

std::string CsvDetail(const Detail& d) {
    return Fill(",%1,%2,%3,%4,%5", {CsvNumber(d.est.se), CsvNumber(d.est.lo), CsvNumber(d.est.hi),
                                    d.expected ? CsvNumber(*d.expected) : std::string(), std::string(d.kind())});
}

// The figures of one procedure, with their intervals and exact values.
struct ProcedureFigures {
    Procedure procedure;
    const ProcedureCounts* counts;
    ProcedureExact exact;
    ProportionEstimate any, one, all, false_any, all_effects;
    MeanEstimate fdr;
    std::optional<MeanEstimate> power;
    bool has_effects;  // some tested pair is not a true null
};

std::vector<ProcedureFigures> Figures(const SimulationState& s, const std::vector<int>& pairs,
                                      const ProcedureTallies& t) {
    const auto exact = ExactForProcedures(s, pairs);
    std::vector<ProcedureFigures> out;
    for (int i = 0; i < kNumProcedures; ++i) {
        const auto p = static_cast<Procedure>(i);
        const ProcedureCounts& c = t.of(p);
        out.push_back({p, &c, exact[i], EstimateProportion(c.fw_any, t.sims), EstimateProportion(c.fw_one, t.sims),
                       EstimateProportion(c.fw_all, t.sims), EstimateProportion(c.false_any, t.sims),
                       EstimateProportion(c.all_effects, t.sims), t.fdr(p), t.power(p), t.numNonNull() > 0});
    }
    return out;
}

std::string Key(const ProcedureFigures& f) { return std::string(ProcedureKey(f.procedure)); }

std::string ProceduresText(const SimulationState& s, const std::vector<int>& pairs, const ProcedureTallies& t,
                           const RunReportOptions& o, int& verdicts) {
    TextStream ts;
    const auto figs = Figures(s, pairs, t);
    ts << "\nMultiple-testing procedures at alpha = " << GeneralText(s.alpha) << " (" << t.num_tests
       << " tests: " << t.num_null << " true null (rho = 0), " << t.numNonNull() << " non-null)\n";
    ts << "FWER: samples with a true null rejected; FDR: mean false discovery proportion V / max(R, 1);\n"
          "All effects: samples with every non-null pair rejected; Power: mean share of non-null pairs rejected\n";
    ts << Left << Width(12) << "Procedure" << Right << Width(9) << "Any"
       << "One"
       << "All" << Width(11) << "False any" << Width(9) << "FWER"
       << "FDR" << Width(12) << "All effects" << Width(9) << "Power" << Width(0) << "\n";
    for (const ProcedureFigures& f : figs) {
        const ProcedureCounts& c = *f.counts;
        ts << Left << Width(12) << Key(f) << Right << Width(9) << c.fw_any << c.fw_one << c.fw_all << Width(11)
           << c.false_any << Width(9) << Fixed(f.false_any.p, 4) << Fixed(f.fdr.mean, 4) << Width(12)
           << (f.has_effects ? IntText(c.all_effects) : "-") << Width(9) << (f.power ? Fixed(f.power->mean, 4) : "-")
           << Width(0) << "\n";
    }
    ts << "\nRejections per pair\n" << Left << Width(6) << "Pair" << Right << Width(12);
    for (const ProcedureFigures& f : figs) ts << Key(f);
    ts << Width(0) << "\n";
    for (size_t pos = 0; pos < pairs.size(); ++pos) {
        ts << Left << Width(6) << kPairs[pairs[pos]].label << Right << Width(12);
        for (const ProcedureFigures& f : figs) ts << f.counts->rejects[pos];
        ts << Width(0) << "\n";
    }
    if (o.details) {
        ts << "\nProcedures: Monte Carlo error and exact theory (estimate  SE  95% interval  exact)\n";
        auto line = [&](const std::string& name, const char* what, double v, double se, double lo, double hi,
                        const std::optional<double>& exact) {
            const bool outside = exact && !(lo <= *exact && *exact <= hi);
            verdicts += exact.has_value();
            ts << Left << Width(12) << name << Width(13) << what << Width(0)
               << Fill("%1  %2  [%3, %4]  %5%6", {Fixed(v, 4), Fixed(se, 4), Fixed(lo, 4), Fixed(hi, 4), Opt(exact, 6),
                                                  outside ? "  outside" : std::string()})
               << "\n";
        };
        for (const ProcedureFigures& f : figs) {
            line(Key(f), "FWER", f.false_any.p, f.false_any.se, f.false_any.lo, f.false_any.hi, f.exact.fwer);
            line(std::string(), "FDR", f.fdr.mean, f.fdr.se, f.fdr.lo, f.fdr.hi, f.exact.fdr);
            if (f.has_effects) {
                line(std::string(), "All effects", f.all_effects.p, f.all_effects.se, f.all_effects.lo,
                     f.all_effects.hi, f.exact.all_effects);
                line(std::string(), "Power", f.power->mean, f.power->se, f.power->lo, f.power->hi, f.exact.power);
            }
        }
        if (IndependentNullTests(s, pairs))
            ts << "Exact: the tests are independent and every tested pair is a true null, so each procedure's\n"
                  "FWER follows from the null distribution of p, and its FDR equals its FWER.\n";
    }
    return ts.str();
}

std::string ProceduresCsv(const SimulationState& s, const std::vector<int>& pairs, const ProcedureTallies& t,
                          const RunReportOptions& o) {
    TextStream ts;
    const std::string tail = o.details ? ",,,,," : std::string();
    // kind,name,count,,proportion,,,[,se,ci95_lo,ci95_hi,expected,expected_kind,,,,,]
    auto row = [&](const std::string& kind, const std::string& name, const std::string& count, const std::string& value,
                   double se, double lo, double hi, const std::optional<double>& exact, bool known) {
        ts << kind << "," << name << "," << count << ",," << value << ",,,";
        if (o.details) {
            if (known)
                ts << "," << CsvNumber(se) << "," << CsvNumber(lo) << "," << CsvNumber(hi) << ","
                   << (exact ? CsvNumber(*exact) : std::string()) << "," << (exact ? "exact" : "");
            else
                ts << ",,,,,";
            ts << tail;
        }
        ts << "\n";
    };
    auto count_row = [&](const std::string& name, long long count, const std::optional<double>& exact) {
        const ProportionEstimate e = EstimateProportion(count, t.sims);
        row("procedure", name, IntText(count), CsvNumber(e.p), e.se, e.lo, e.hi, exact, true);
    };
    for (const ProcedureFigures& f : Figures(s, pairs, t)) {
        const std::string k = Key(f) + ':';
        const ProcedureCounts& c = *f.counts;
        for (size_t pos = 0; pos < pairs.size(); ++pos) {
            const ProportionEstimate e = EstimateProportion(c.rejects[pos], t.sims);
            row("procedure_pair", k + std::string(kPairs[pairs[pos]].label), IntText(c.rejects[pos]), CsvNumber(e.p),
                e.se, e.lo, e.hi, std::nullopt, true);
        }
        count_row(k + "any", c.fw_any, std::nullopt);
        count_row(k + "one", c.fw_one, std::nullopt);
        count_row(k + "all", c.fw_all, std::nullopt);
        count_row(k + "false_any", c.false_any, f.exact.fwer);
        row("procedure", k + "fdr", std::string(), CsvNumber(f.fdr.mean), f.fdr.se, f.fdr.lo, f.fdr.hi, f.exact.fdr,
            true);
        if (f.has_effects)
            count_row(k + "all_effects", c.all_effects, f.exact.all_effects);
        else
            row("procedure", k + "all_effects", IntText(c.all_effects), std::string(), 0, 0, 0, std::nullopt, false);
        if (f.power)
            row("procedure", k + "power", std::string(), CsvNumber(f.power->mean), f.power->se, f.power->lo,
                f.power->hi, f.exact.power, true);
        else
            row("procedure", k + "power", std::string(), std::string(), 0, 0, 0, std::nullopt, false);
    }
    return ts.str();
}

std::string SingleSampleText(const SimulationState& s, int k) {
    return Fill("r=%1,p=%2", {Fixed(s.sample_r[k], 2), Fixed(s.sample_p[k], 3)});
}

std::string Text(const SimulationState& s, const std::vector<int>& pairs, const RunReportOptions& o,
                 const ProcedureTallies* procedures) {
    TextStream ts;
    ts << "RHOX: " << s.num_vars << " variables, sample size " << s.sample_size << ", ";
    if (s.sims_done < s.num_sims)  // stopped
        ts << s.num_sims << " simulations asked, " << s.sims_done << " completed";
    else
        ts << s.num_sims << (s.num_sims == 1 ? " simulation" : " simulations");
    ts << ", " << TailText(TailOf(s)) << ", seed " << s.seed << (o.random_seed ? " (random)" : "") << "\n";
    ts << "Adjusted Alpha: " << AdjustedAlphaText(s.alpha, s.num_tests) << " (Bonferroni adjustment)\n\n";
    if (s.num_sims == 1) {
        ts << "Single Sample Analysis (H0:Rho=0)\n";
        for (int k : pairs) {
            const bool sig = s.rejects[k] > 0;
            ts << Width(6) << Left << kPairs[k].label << Width(0) << SingleSampleText(s, k) << (sig ? "  *" : "")
               << "\n";
        }
        ts << "(* significant at alpha)\n";
    } else {
        ts << "Number of Rejections (H0:Rho=0)\n";
        ts << Left << Width(6) << "Pair" << Right << Width(12) << "Unadjusted"
           << "Proportion"
           << "Bonferroni"
           << "Proportion" << Width(0) << "\n";
        for (int k : pairs) {
            ts << Left << Width(6) << kPairs[k].label << Right << Width(12) << s.rejects[k]
               << Fixed(s.reject_prop[k], 4) << s.bonf_rejects[k] << Fixed(s.bonf_reject_prop[k], 4) << Width(0)
               << "\n";
        }
    }
    ts << "\nNumber of Samples in which                  Unadjusted  Proportion  Bonferroni  Proportion\n";
    for (const Family& f : Families(s)) {
        ts << Left << Width(40) << f.text << Right << Width(12) << f.count << Fixed(Prop(f.count, s.sims_done), 4)
           << f.bonf << Fixed(Prop(f.bonf, s.sims_done), 4) << Width(0) << "\n";
    }
    ts << "(out of " << s.sims_done << ")\n";
    if (s.num_sims > 1) ts << "(per test alpha = " << GeneralText(s.alpha) << ")\n";
    int verdicts = 0;
    if (o.details) ts << DetailsSection(s, pairs, verdicts);
    if (procedures) ts << ProceduresText(s, pairs, *procedures, o, verdicts);
    // Below the last table of verdicts, for all of them.
    if (verdicts > 0) ts << "\n" << std::string(VerdictNote(verdicts)) << "\n";
    return ts.str();
}

std::string Csv(const SimulationState& s, const std::vector<int>& pairs, const RunReportOptions& o,
                const ProcedureTallies* procedures) {
    TextStream ts;
    const std::string noDetails = o.details ? ",,,,,,,,,," : std::string();
    ts << "kind,name,count,bonf_count,proportion,bonf_proportion,r,p";
    if (o.details)
        ts << ",se,ci95_lo,ci95_hi,expected,expected_kind,bonf_se,bonf_ci95_lo,bonf_ci95_hi,bonf_expected,"
              "bonf_expected_kind";
    ts << "\n";
    ts << "run,seed," << s.seed << ",,,,," << noDetails << "\n";
    ts << "run,sims_done," << s.sims_done << ",,,,," << noDetails << "\n";
    ts << "run,num_tests," << s.num_tests << ",,,,," << noDetails << "\n";
    ts << "run,alternative," << TailName(TailOf(s)) << ",,,,," << noDetails << "\n";
    ts << "run,alpha,,," << CsvNumber(s.alpha) << "," << CsvNumber(s.bonf_alpha) << ",," << noDetails << "\n";
    for (int k : pairs) {
        ts << "pair," << kPairs[k].label << "," << s.rejects[k] << "," << s.bonf_rejects[k] << ","
           << CsvNumber(s.reject_prop[k]) << "," << CsvNumber(s.bonf_reject_prop[k]) << "," << CsvNumber(s.sample_r[k])
           << "," << CsvNumber(s.sample_p[k]);
        if (o.details) {
            const PairDetails d = DetailsOfPair(s, k);
            ts << CsvDetail(d.at_alpha) << CsvDetail(d.at_bonf);
        }
        ts << "\n";
    }
    const auto fams = o.details ? DetailsOfFamilies(s, pairs) : std::vector<FamilyDetails>{};
    int i = 0;
    for (const Family& f : Families(s)) {
        ts << "family," << f.key << "," << f.count << "," << f.bonf << "," << CsvNumber(Prop(f.count, s.sims_done))
           << "," << CsvNumber(Prop(f.bonf, s.sims_done)) << ",,";
        if (o.details) ts << CsvDetail(fams[i].at_alpha) << CsvDetail(fams[i].at_bonf);
        ts << "\n";
        ++i;
    }
    if (procedures) ts << ProceduresCsv(s, pairs, *procedures, o);
    return ts.str();
}

}  // namespace

std::string FormatReport(const SimulationState& s, const std::vector<int>& pairs, const RunReportOptions& o,
                         const ProcedureTallies* procedures) {
    switch (o.format) {
        case ReportFormat::Text: return Text(s, pairs, o, procedures);
        case ReportFormat::Csv: return Csv(s, pairs, o, procedures);
        case ReportFormat::Json: return RunJson(s, pairs, JsonStudy{o.scope, o.random_seed}, procedures);
    }
    return {};
}

}  // namespace rhox

/*
 * Lays out a run's results as aligned text tables or as CSV, and hands JSON over to RunJson. For
 * text and CSV, FormatReport first has BuildRunResults gather the figures, so the layout functions
 * do no statistics of their own. Text prints the run's tables, then their details, then the
 * procedures, and last a note on the verdicts shown. Csv writes rows that all have the same number
 * of cells, with empty cells where a column does not apply. The details option adds sections to
 * the text and ten columns to the CSV.
 */
#include "report/run_report.h"

#include <cmath>
#include <optional>

#include "report/run_json.h"
#include "report/run_results.h"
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

// Indexed by the same row number as RunResults::family, so the order has to follow the FamilyRow
// values.
const char* const kFamilyTexts[kFamilyRows] = {"At least one correlation significant",
                                               "Exactly one correlation significant", "All correlations significant"};

// A CSV cell: the JSON form of a number, or the word for a value that is not
// a finite number.
std::string CsvNumber(double v) { return std::isfinite(v) ? JsonNumber(v) : NonFiniteText(v); }

std::string Opt(const std::optional<double>& v, int d) { return v ? Fixed(*v, d) : "-"; }

// "estimate  SE  [lo, hi]  expected": the figure with its Monte Carlo error.
std::string FigureText(const Figure& f) {
    return Fill("%1  %2  [%3, %4]  %5", {Fixed(f.value, 4), Fixed(f.se, 4), Fixed(f.lo, 4), Fixed(f.hi, 4),
                                         Opt(f.expected, 6)});
}

std::string DetailText(const Figure& f) {
    // The label names the kind of theory, so a figure without an expected value gets none after
    // its dash.
    return FigureText(f) + (!f.expected        ? std::string()
                            : f.approximation ? " independent-tests approximation"
                                              : " exact") +
           (f.outside() ? "  outside" : std::string());
}

std::string DetailsSection(const RunResults& r) {
    TextStream ts;
    ts << "\nMonte Carlo error and theory (proportion  SE  95% Wilson interval  expected value: exact or "
          "approximation)\n";
    // Prints two lines for one name, the second with a blank name cell. The level words are padded
    // by hand because the width is back at 0 by then.
    auto rows = [&](const std::string& name, const LevelFigures& f) {
        ts << Left << Width(14) << name << Width(0) << "alpha       " << DetailText(f.alpha) << "\n";
        ts << Left << Width(14) << "" << Width(0) << "Bonferroni  " << DetailText(f.bonferroni) << "\n";
    };
    for (const PairResults& p : r.pairs) rows(std::string(kPairs[p.index].label), {p.alpha, p.bonferroni});
    const char* names[kFamilyRows] = {"At least one", "Exactly one", "All"};
    for (int i = 0; i < kFamilyRows; ++i) rows(names[i], r.family[i]);
    if (r.family_approximation) ts << kApproximationNote;
    return ts.str();
}

// Five cells, each with its comma in front, to append to a row. A missing expected value leaves an
// empty cell, so the later columns stay in place.
std::string CsvDetail(const Figure& f) {
    return Fill(",%1,%2,%3,%4,%5", {CsvNumber(f.se), CsvNumber(f.lo), CsvNumber(f.hi),
                                    f.expected ? CsvNumber(*f.expected) : std::string(), std::string(f.kind())});
}

std::string Key(const ProcedureResults& f) { return std::string(ProcedureKey(f.procedure)); }

// Reads r.procedures without testing it, so the caller must have checked that it is set, as Text
// does.
std::string ProceduresText(const RunResults& r, const RunReportOptions& o) {
    const ProceduresResults& t = *r.procedures;
    TextStream ts;
    ts << "\nMultiple-testing procedures at alpha = " << GeneralText(r.alpha) << " (" << t.num_tests
       << " tests: " << t.num_null << " true null (rho = 0), " << t.num_non_null << " non-null)\n";
    ts << "FWER: samples with a true null rejected; FDR: mean false discovery proportion V / max(R, 1);\n"
          "All effects: samples with every non-null pair rejected; Power: mean share of non-null pairs rejected\n";
    // A width holds for the columns after it until the next Width, so Any, One and All share one
    // setting, and Width(0) ends the padding before the newline.
    ts << Left << Width(12) << "Procedure" << Right << Width(9) << "Any"
       << "One"
       << "All" << Width(11) << "False any" << Width(9) << "FWER"
       << "FDR" << Width(12) << "All effects" << Width(9) << "Power" << Width(0) << "\n";
    // "False any" and "FWER" are the count and the proportion of the same figure: 50 samples of
    // 1000 print as 50 and 0.0500. All effects and Power show a dash when they are empty.
    for (const ProcedureResults& f : t.list) {
        ts << Left << Width(12) << Key(f) << Right << Width(9) << f.any.count << f.one.count << f.all.count
           << Width(11) << f.false_any.count << Width(9) << Fixed(f.false_any.value, 4) << Fixed(f.fdr.value, 4)
           << Width(12) << (f.all_effects ? IntText(f.all_effects->count) : "-") << Width(9)
           << (f.power ? Fixed(f.power->value, 4) : "-") << Width(0) << "\n";
    }
    ts << "\nRejections per pair\n" << Left << Width(6) << "Pair" << Right << Width(12);
    for (const ProcedureResults& f : t.list) ts << Key(f);
    ts << Width(0) << "\n";
    // f.pairs is indexed by position in r.pairs, not by the pair's index in kPairs.
    for (size_t pos = 0; pos < r.pairs.size(); ++pos) {
        ts << Left << Width(6) << kPairs[r.pairs[pos].index].label << Right << Width(12);
        for (const ProcedureResults& f : t.list) ts << f.pairs[pos].count;
        ts << Width(0) << "\n";
    }
    if (o.details) {
        ts << "\nProcedures: Monte Carlo error and exact theory (estimate  SE  95% interval  exact)\n";
        auto line = [&](const std::string& name, const char* what, const Figure& f) {
            ts << Left << Width(12) << name << Width(13) << what << Width(0) << FigureText(f)
               << (f.outside() ? "  outside" : "") << "\n";
        };
        for (const ProcedureResults& f : t.list) {
            line(Key(f), "FWER", f.false_any);
            line(std::string(), "FDR", f.fdr);
            if (f.all_effects) line(std::string(), "All effects", *f.all_effects);
            if (f.power) line(std::string(), "Power", *f.power);
        }
        // FDR equals FWER here because every rejection of a true null is false: V / max(R, 1) is 1
        // in a sample with any rejection and 0 in the others, so its mean is the share of samples
        // that the FWER counts.
        if (t.independent_null)
            ts << "Exact: the tests are independent and every tested pair is a true null, so each procedure's\n"
                  "FWER follows from the null distribution of p, and its FDR equals its FWER.\n";
    }
    return ts.str();
}

// Writes the same set of rows for each procedure: one per tested pair, then seven more, so three
// pairs give ten rows. Like ProceduresText, it needs r.procedures to be set.
std::string ProceduresCsv(const RunResults& r, const RunReportOptions& o) {
    TextStream ts;
    // Five empty cells for the bonf_ detail columns, which a procedure has no figures for.
    const std::string tail = o.details ? ",,,,," : std::string();
    // kind,name,count,,proportion,,,[,se,ci95_lo,ci95_hi,expected,expected_kind,,,,,]
    auto row = [&](const std::string& kind, const std::string& name, const std::string& count,
                   const Figure* f) {
        // Seven commas make the eight basic cells, of which bonf_count, bonf_proportion, r and p
        // stay empty. With details ten more commas follow, five from the figure and five from
        // tail, to match the header that Csv writes. A null figure leaves its cells empty but
        // keeps their number.
        ts << kind << "," << name << "," << count << ",," << (f ? CsvNumber(f->value) : std::string()) << ",,,";
        if (o.details) {
            if (f)
                ts << "," << CsvNumber(f->se) << "," << CsvNumber(f->lo) << "," << CsvNumber(f->hi) << ","
                   << (f->expected ? CsvNumber(*f->expected) : std::string()) << "," << f->kind();
            else
                ts << ",,,,,";
            ts << tail;
        }
        ts << "\n";
    };
    auto count_row = [&](const std::string& name, const Figure& f) { row("procedure", name, IntText(f.count), &f); };
    for (const ProcedureResults& f : r.procedures->list) {
        const std::string k = Key(f) + ':';
        for (size_t pos = 0; pos < r.pairs.size(); ++pos)
            row("procedure_pair", k + std::string(kPairs[r.pairs[pos].index].label), IntText(f.pairs[pos].count),
                &f.pairs[pos]);
        count_row(k + "any", f.any);
        count_row(k + "one", f.one);
        count_row(k + "all", f.all);
        count_row(k + "false_any", f.false_any);
        // FDR and power are means over samples, not counts of samples, so their count cell is
        // empty.
        row("procedure", k + "fdr", std::string(), &f.fdr);
        // Without a non-null pair no sample can find every effect.
        if (f.all_effects) count_row(k + "all_effects", *f.all_effects);
        else row("procedure", k + "all_effects", "0", nullptr);
        row("procedure", k + "power", std::string(), f.power ? &*f.power : nullptr);
    }
    return ts.str();
}

std::string Text(const RunResults& r, const RunReportOptions& o) {
    TextStream ts;
    ts << "RHOX: " << r.num_vars << " variables, sample size " << r.sample_size << ", ";
    if (r.stopped)
        ts << r.sims << " simulations asked, " << r.sims_done << " completed";
    else
        ts << r.sims << (r.sims == 1 ? " simulation" : " simulations");
    ts << ", " << TailText(r.tail) << ", seed " << r.seed << (o.random_seed ? " (random)" : "") << "\n";
    ts << "Adjusted Alpha: " << AdjustedAlphaText(r.alpha, r.num_tests) << " (Bonferroni adjustment)\n\n";
    // With one simulation a rejection rate could only be 0 or 1, so the pair table shows the
    // sample's own r and p instead. The star marks a rejection at alpha, before the Bonferroni
    // adjustment.
    if (r.single_sample) {
        ts << "Single Sample Analysis (H0:Rho=0)\n";
        for (const PairResults& p : r.pairs)
            ts << Width(6) << Left << kPairs[p.index].label << Width(0)
               << Fill("r=%1,p=%2", {Fixed(p.r, 2), Fixed(p.p, 3)}) << (p.significant ? "  *" : "") << "\n";
        ts << "(* significant at alpha)\n";
    } else {
        ts << "Number of Rejections (H0:Rho=0)\n";
        ts << Left << Width(6) << "Pair" << Right << Width(12) << "Unadjusted"
           << "Proportion"
           << "Bonferroni"
           << "Proportion" << Width(0) << "\n";
        for (const PairResults& p : r.pairs)
            ts << Left << Width(6) << kPairs[p.index].label << Right << Width(12) << p.alpha.count
               << Fixed(p.proportion, 4) << p.bonferroni.count << Fixed(p.bonf_proportion, 4) << Width(0) << "\n";
    }
    ts << "\nNumber of Samples in which                  Unadjusted  Proportion  Bonferroni  Proportion\n";
    for (int i = 0; i < kFamilyRows; ++i) {
        const LevelFigures& f = r.family[i];
        ts << Left << Width(40) << kFamilyTexts[i] << Right << Width(12) << f.alpha.count << Fixed(f.alpha.value, 4)
           << f.bonferroni.count << Fixed(f.bonferroni.value, 4) << Width(0) << "\n";
    }
    // The divisor is the number of completed simulations, not the number asked: a run stopped at
    // 400 of 1000 divides by 400.
    ts << "(out of " << r.sims_done << ")\n";
    if (!r.single_sample) ts << "(per test alpha = " << GeneralText(r.alpha) << ")\n";
    // Stays 0 without details, because the tables then print no verdict for the note to explain.
    int verdicts = 0;
    if (o.details) {
        ts << DetailsSection(r);
        verdicts += r.verdicts();
    }
    if (r.procedures) {
        ts << ProceduresText(r, o);
        if (o.details) verdicts += r.procedureVerdicts();
    }
    // Below the last table of verdicts, for all of them.
    if (verdicts > 0) ts << "\n" << std::string(VerdictNote(verdicts)) << "\n";
    return ts.str();
}

std::string Csv(const RunResults& r, const RunReportOptions& o) {
    TextStream ts;
    // Ten empty cells, one for each detail column, for the run rows, which have no error or theory
    // to show.
    const std::string noDetails = o.details ? ",,,,,,,,,," : std::string();
    ts << "kind,name,count,bonf_count,proportion,bonf_proportion,r,p";
    if (o.details)
        ts << ",se,ci95_lo,ci95_hi,expected,expected_kind,bonf_se,bonf_ci95_lo,bonf_ci95_hi,bonf_expected,"
              "bonf_expected_kind";
    ts << "\n";
    ts << "run,seed," << r.seed << ",,,,," << noDetails << "\n";
    ts << "run,sims_done," << r.sims_done << ",,,,," << noDetails << "\n";
    ts << "run,num_tests," << r.num_tests << ",,,,," << noDetails << "\n";
    ts << "run,alternative," << TailName(r.tail) << ",,,,," << noDetails << "\n";
    // The two levels go in the proportion columns, alpha under proportion and bonf_alpha under
    // bonf_proportion, and both count cells stay empty.
    ts << "run,alpha,,," << CsvNumber(r.alpha) << "," << CsvNumber(r.bonf_alpha) << ",," << noDetails << "\n";
    for (const PairResults& p : r.pairs) {
        ts << "pair," << kPairs[p.index].label << "," << p.alpha.count << "," << p.bonferroni.count << ","
           << CsvNumber(p.proportion) << "," << CsvNumber(p.bonf_proportion) << "," << CsvNumber(p.r) << ","
           << CsvNumber(p.p);
        // The alpha figure fills the first five detail columns and the Bonferroni figure the five
        // named bonf_, so the order of the two calls must follow the header.
        if (o.details) ts << CsvDetail(p.alpha) << CsvDetail(p.bonferroni);
        ts << "\n";
    }
    for (int i = 0; i < kFamilyRows; ++i) {
        const LevelFigures& f = r.family[i];
        ts << "family," << FamilyKey(static_cast<FamilyRow>(i)) << "," << f.alpha.count << "," << f.bonferroni.count
           << "," << CsvNumber(f.alpha.value) << "," << CsvNumber(f.bonferroni.value) << ",,";
        if (o.details) ts << CsvDetail(f.alpha) << CsvDetail(f.bonferroni);
        ts << "\n";
    }
    if (r.procedures) ts << ProceduresCsv(r, o);
    return ts.str();
}

}  // namespace

std::string FormatReport(const SimulationState& s, const std::vector<int>& pairs, const RunReportOptions& o,
                         const ProcedureTallies* procedures) {
    switch (o.format) {
        case ReportFormat::Text: return Text(BuildRunResults(s, pairs, procedures), o);
        case ReportFormat::Csv: return Csv(BuildRunResults(s, pairs, procedures), o);
        // RunJson takes the state itself and builds its own results. It is not given o.details,
        // since its figures carry error and theory either way.
        case ReportFormat::Json: return RunJson(s, pairs, JsonStudy{o.scope, o.random_seed}, procedures);
    }
    // Reached only when o.format holds none of the three values; the report is then empty.
    return {};
}

}  // namespace rhox

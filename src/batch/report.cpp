/*
 * Turns a finished or stopped simulation state into one report string, as a text table, CSV rows
 * or JSON. FormatReport picks the format; the text and CSV writers walk the tested pairs, then the
 * family counts, then the optional procedure tallies, while JSON is built elsewhere from the same
 * state. Estimates with intervals and expected values are computed once into small structs, which
 * the text and CSV writers then lay out. Pair results in the state are looked up by pair index,
 * but the procedure tallies by position in the list of pairs, so the two must not be mixed.
 */
#include "batch/report.h"

#include <QLocale>
#include <QTextStream>
#include <cmath>
#include <optional>

#include "report/run_json.h"
#include "report/sweep_report.h"
#include "report/verdict_note.h"
#include "stats/exact_power.h"
#include "stats/proportion_interval.h"
#include "state/number_text.h"
#include "state/pair_index.h"

namespace rhox::batch {

namespace {

// Numbers in the text report go through this one locale, so the decimal sign is a point whatever
// the user's system settings.
const QLocale& C() {
    static const QLocale c = QLocale::c();
    return c;
}

QString Fixed(double v, int d) { return FixedText(v, d, C()); }

// The cast makes this a floating-point division: 20 of 400 gives 0.05, not 0. With n = 0 the
// result is not a finite number, which CsvNumber writes as a word.
double Prop(int count, int n) { return static_cast<double>(count) / n; }

// One row of the family table. The key names the row in CSV and the text labels it in the text
// report; both counts are numbers of samples, at alpha and at the Bonferroni level.
struct Family {
    const char* key;
    const char* text;
    int count;
    int bonf;
};

// The order any, one, all is relied on by position: DetailsOfFamilies indexes the result 0 to 2,
// DetailsSection labels its rows from a parallel array, and Csv steps a counter alongside. Reorder
// all of them together.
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
    // False from outside() alone does not mean the value is inside: it is also false when nothing
    // is expected or the value is an approximation. Ask judged() first to count a verdict.
    bool judged() const { return expected && !approximation; }
    bool outside() const { return judged() && !est.contains(*expected); }
    // "exact", "approximation", or empty when nothing is expected.
    const char* kind() const { return !expected ? "" : approximation ? "approximation" : "exact"; }
};

struct PairDetails {
    Detail at_alpha, at_bonf;
};

// Here k is a pair index into the state's arrays, not a position in the list of tested pairs. Both
// estimates divide by the simulations completed, so a stopped run is judged on what it really
// drew.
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
        // The flag is set only where a value exists. A family rate for which theory gives nothing
        // stays plainly without expectation instead of becoming an approximation of nothing.
        return Detail{EstimateProportion(count, s.sims_done), v, approx && v.has_value()};
    };
    return {{detail(fam[0].count, ex.any), detail(fam[0].bonf, ex.bonf_any)},
            {detail(fam[1].count, ex.one), detail(fam[1].bonf, ex.bonf_one)},
            {detail(fam[2].count, ex.all), detail(fam[2].bonf, ex.bonf_all)}};
}

// A CSV cell: the JSON form of a number, or the word for a value that is not
// a finite number.
QString CsvNumber(double v) { return std::isfinite(v) ? JsonNumber(v) : NonFiniteText(v); }

QString Opt(const std::optional<double>& v, int d) { return v ? Fixed(*v, d) : QStringLiteral("-"); }

QString DetailText(const Detail& d) {
    return QStringLiteral("%1  %2  [%3, %4]  %5%6%7")
        .arg(Fixed(d.est.p, 4), Fixed(d.est.se, 4), Fixed(d.est.lo, 4), Fixed(d.est.hi, 4), Opt(d.expected, 6),
             !d.expected ? QString()
             : d.approximation ? QStringLiteral(" independent-tests approximation")
                               : QStringLiteral(" exact"),
             d.outside() ? QStringLiteral("  outside") : QString());
}

// `verdicts` counts the rows with an inside/outside verdict.
QString DetailsSection(const SimulationState& s, const std::vector<int>& pairs, int& verdicts) {
    QString out;
    QTextStream ts(&out);
    ts << "\nMonte Carlo error and theory (proportion  SE  95% Wilson interval  expected value: exact or "
          "approximation)\n";
    for (int k : pairs) {
        const PairDetails d = DetailsOfPair(s, k);
        // Each judged() adds 0 or 1, so a pair contributes up to two verdicts. The total is added
        // to the caller's counter, not reset here, because the procedures section may add more
        // before the note is printed.
        verdicts += d.at_alpha.judged() + d.at_bonf.judged();
        // A QTextStream field width stays in force for each later item, so it goes back to 0
        // before the free text; otherwise the detail text and the newline would be padded as well.
        ts << Qt::left << qSetFieldWidth(14) << QString::fromLatin1(kPairs[k].label) << qSetFieldWidth(0)
           << "alpha       " << DetailText(d.at_alpha) << "\n";
        ts << Qt::left << qSetFieldWidth(14) << "" << qSetFieldWidth(0) << "Bonferroni  " << DetailText(d.at_bonf)
           << "\n";
    }
    const auto fams = DetailsOfFamilies(s, pairs);
    const char* names[] = {"At least one", "Exactly one", "All"};
    for (int i = 0; i < 3; ++i) {
        verdicts += fams[i].at_alpha.judged() + fams[i].at_bonf.judged();
        ts << Qt::left << qSetFieldWidth(14) << names[i] << qSetFieldWidth(0) << "alpha       "
           << DetailText(fams[i].at_alpha) << "\n";
        ts << Qt::left << qSetFieldWidth(14) << "" << qSetFieldWidth(0) << "Bonferroni  "
           << DetailText(fams[i].at_bonf) << "\n";
    }
    if (ExactForFamily(s, pairs).approximation)
        ts << "The approximation for \"At least one\" is 1 - (1 - alpha)^k, the independent-tests approximation:\n"
              "tests that share a variable are dependent here, so it is not the exact rate and gets no verdict.\n";
    return out;
}

// Starts with a comma because it is appended to a row already written, and yields exactly five
// cells. With nothing expected the last two are empty but still present, which keeps the columns
// aligned.
QString CsvDetail(const Detail& d) {
    return QStringLiteral(",%1,%2,%3,%4,%5")
        .arg(CsvNumber(d.est.se), CsvNumber(d.est.lo), CsvNumber(d.est.hi),
             d.expected ? CsvNumber(*d.expected) : QString(), QString::fromLatin1(d.kind()));
}

// The figures of one procedure, with their intervals and exact values.
struct ProcedureFigures {
    Procedure procedure;
    // Points into the ProcedureTallies given to Figures, which must outlive these figures.
    const ProcedureCounts* counts;
    ProcedureExact exact;
    ProportionEstimate any, one, all, false_any, all_effects;
    MeanEstimate fdr;
    std::optional<MeanEstimate> power;
    bool has_effects;  // some tested pair is not a true null
};

// The result is in the numeric order of Procedure, and the exact values are taken by that same
// index. Proportions use the tallies' own number of simulations as denominator.
std::vector<ProcedureFigures> Figures(const SimulationState& s, const std::vector<int>& pairs,
                                      const ProcedureTallies& t) {
    const auto exact = ExactForProcedures(s, pairs);
    std::vector<ProcedureFigures> out;
    for (int i = 0; i < kNumProcedures; ++i) {
        const auto p = static_cast<Procedure>(i);
        const ProcedureCounts& c = t.of(p);
        // Filled by position. The five proportion estimates share one type, so swapping two of
        // them would still compile and put figures under the wrong heading.
        out.push_back({p, &c, exact[i], EstimateProportion(c.fw_any, t.sims), EstimateProportion(c.fw_one, t.sims),
                       EstimateProportion(c.fw_all, t.sims), EstimateProportion(c.false_any, t.sims),
                       EstimateProportion(c.all_effects, t.sims), t.fdr(p), t.power(p), t.numNonNull() > 0});
    }
    return out;
}

// Serves as row and column heading in the text tables and as the prefix of CSV row names, so a
// changed key also changes the names that CSV readers look up.
QString Key(const ProcedureFigures& f) { return QString::fromLatin1(ProcedureKey(f.procedure)); }

// The rejection tables are written in any case; the error and theory lines, and with them any
// increase of verdicts, come only with the details option.
QString ProceduresText(const SimulationState& s, const std::vector<int>& pairs, const ProcedureTallies& t,
                       const Options& o, int& verdicts) {
    QString out;
    QTextStream ts(&out);
    const auto figs = Figures(s, pairs, t);
    ts << "\nMultiple-testing procedures at alpha = " << GeneralText(s.alpha, C()) << " (" << t.num_tests
       << " tests: " << t.num_null << " true null (rho = 0), " << t.numNonNull() << " non-null)\n";
    ts << "FWER: samples with a true null rejected; FDR: mean false discovery proportion V / max(R, 1);\n"
          "All effects: samples with every non-null pair rejected; Power: mean share of non-null pairs rejected\n";
    ts << Qt::left << qSetFieldWidth(12) << "Procedure" << Qt::right << qSetFieldWidth(9) << "Any"
       << "One" << "All" << qSetFieldWidth(11) << "False any" << qSetFieldWidth(9) << "FWER"
       << "FDR" << qSetFieldWidth(12) << "All effects" << qSetFieldWidth(9) << "Power" << qSetFieldWidth(0) << "\n";
    for (const ProcedureFigures& f : figs) {
        const ProcedureCounts& c = *f.counts;
        // "False any" is the raw count of samples and FWER is the same count as a proportion. When
        // no tested pair is non-null, the last two columns show "-", since a rate of detecting
        // effects has no meaning there.
        ts << Qt::left << qSetFieldWidth(12) << Key(f) << Qt::right << qSetFieldWidth(9) << c.fw_any << c.fw_one
           << c.fw_all << qSetFieldWidth(11) << c.false_any << qSetFieldWidth(9) << Fixed(f.false_any.p, 4)
           << Fixed(f.fdr.mean, 4) << qSetFieldWidth(12)
           << (f.has_effects ? QString::number(c.all_effects) : QStringLiteral("-")) << qSetFieldWidth(9)
           << (f.power ? Fixed(f.power->mean, 4) : QStringLiteral("-")) << qSetFieldWidth(0) << "\n";
    }
    // The width of 12 set at the end is meant to carry over into the loop below, which writes one
    // heading per procedure.
    ts << "\nRejections per pair\n" << Qt::left << qSetFieldWidth(6) << "Pair" << Qt::right << qSetFieldWidth(12);
    for (const ProcedureFigures& f : figs) ts << Key(f);
    ts << qSetFieldWidth(0) << "\n";
    for (size_t pos = 0; pos < pairs.size(); ++pos) {
        ts << Qt::left << qSetFieldWidth(6) << kPairs[pairs[pos]].label << Qt::right << qSetFieldWidth(12);
        // Tallied rejections are indexed by pos, the place in pairs, while the label needs the
        // pair index pairs[pos]. If pairs holds 2 and 5, the second row reads rejects[1] and the
        // label of pair 5.
        for (const ProcedureFigures& f : figs) ts << f.counts->rejects[pos];
        ts << qSetFieldWidth(0) << "\n";
    }
    if (o.details) {
        ts << "\nProcedures: Monte Carlo error and exact theory (estimate  SE  95% interval  exact)\n";
        auto line = [&](const QString& name, const char* what, double v, double se, double lo, double hi,
                        const std::optional<double>& exact) {
            // Both ends count as inside: an exact 0.05 against an interval of 0.05 to 0.07 is not
            // outside. Without an exact value there is neither a mark nor a verdict.
            const bool outside = exact && !(lo <= *exact && *exact <= hi);
            verdicts += exact.has_value();
            ts << Qt::left << qSetFieldWidth(12) << name << qSetFieldWidth(13) << what << qSetFieldWidth(0)
               << QStringLiteral("%1  %2  [%3, %4]  %5%6")
                      .arg(Fixed(v, 4), Fixed(se, 4), Fixed(lo, 4), Fixed(hi, 4), Opt(exact, 6),
                           outside ? QStringLiteral("  outside") : QString())
               << "\n";
        };
        for (const ProcedureFigures& f : figs) {
            line(Key(f), "FWER", f.false_any.p, f.false_any.se, f.false_any.lo, f.false_any.hi, f.exact.fwer);
            line(QString(), "FDR", f.fdr.mean, f.fdr.se, f.fdr.lo, f.fdr.hi, f.exact.fdr);
            // This test also guards the use of f.power below, which is optional: it must hold a
            // value whenever some tested pair is non-null.
            if (f.has_effects) {
                line(QString(), "All effects", f.all_effects.p, f.all_effects.se, f.all_effects.lo, f.all_effects.hi,
                     f.exact.all_effects);
                line(QString(), "Power", f.power->mean, f.power->se, f.power->lo, f.power->hi, f.exact.power);
            }
        }
        // With every tested pair a true null, each rejection is false, so V = R. A sample with two
        // rejections has V / max(R, 1) = 2 / 2 = 1 and one with none has 0, so the mean is the
        // share of samples with any rejection, which is the FWER.
        if (IndependentNullTests(s, pairs))
            ts << "Exact: the tests are independent and every tested pair is a true null, so each procedure's\n"
                  "FWER follows from the null distribution of p, and its FDR equals its FWER.\n";
    }
    return out;
}

// These rows are appended under the header that Csv writes, so they must have its number of
// columns: 8, or 18 with details.
QString ProceduresCsv(const SimulationState& s, const std::vector<int>& pairs, const ProcedureTallies& t,
                      const Options& o) {
    QString out;
    QTextStream ts(&out);
    // Procedures have no separate Bonferroni figures, so the last five detail columns stay empty.
    const QString tail = o.details ? QStringLiteral(",,,,,") : QString();
    // kind,name,count,,proportion,,,[,se,ci95_lo,ci95_hi,expected,expected_kind,,,,,]
    auto row = [&](const QString& kind, const QString& name, const QString& count, const QString& value, double se,
                   double lo, double hi, const std::optional<double>& exact, bool known) {
        // Gives the 8 basic cells: kind, name, count, an empty bonf_count, the proportion, then
        // empty bonf_proportion, r and p. With details, five cells follow from the branch below
        // and five from tail, which makes 18.
        ts << kind << "," << name << "," << count << ",," << value << ",,,";
        if (o.details) {
            // When known is false the estimate does not exist, and the zeros passed for it must
            // not appear as data; the cells are left empty.
            if (known)
                ts << "," << CsvNumber(se) << "," << CsvNumber(lo) << "," << CsvNumber(hi) << ","
                   << (exact ? CsvNumber(*exact) : QString()) << "," << (exact ? "exact" : "");
            else
                ts << ",,,,,";
            ts << tail;
        }
        ts << "\n";
    };
    // For figures that are counts of samples. FDR and power are means over samples and have no
    // count, so they call row directly with that cell empty.
    auto count_row = [&](const QString& name, long long count, const std::optional<double>& exact) {
        const ProportionEstimate e = EstimateProportion(count, t.sims);
        row(QStringLiteral("procedure"), name, QString::number(count), CsvNumber(e.p), e.se, e.lo, e.hi, exact, true);
    };
    for (const ProcedureFigures& f : Figures(s, pairs, t)) {
        const QString k = Key(f) + QLatin1Char(':');
        const ProcedureCounts& c = *f.counts;
        for (size_t pos = 0; pos < pairs.size(); ++pos) {
            const ProportionEstimate e = EstimateProportion(c.rejects[pos], t.sims);
            // No exact value is given for a single pair under a procedure, so the expected cells
            // stay empty here.
            row(QStringLiteral("procedure_pair"), k + QLatin1String(kPairs[pairs[pos]].label),
                QString::number(c.rejects[pos]), CsvNumber(e.p), e.se, e.lo, e.hi, std::nullopt, true);
        }
        count_row(k + QStringLiteral("any"), c.fw_any, std::nullopt);
        count_row(k + QStringLiteral("one"), c.fw_one, std::nullopt);
        count_row(k + QStringLiteral("all"), c.fw_all, std::nullopt);
        // A sample with at least one true null rejected is what the family-wise error rate counts,
        // hence the exact FWER as the expected value.
        count_row(k + QStringLiteral("false_any"), c.false_any, f.exact.fwer);
        row(QStringLiteral("procedure"), k + QStringLiteral("fdr"), QString(), CsvNumber(f.fdr.mean), f.fdr.se,
            f.fdr.lo, f.fdr.hi, f.exact.fdr, true);
        // The row is written even without effects, with its count but no proportion, so the set of
        // row names does not depend on the correlations simulated. The power row below does the
        // same.
        if (f.has_effects) count_row(k + QStringLiteral("all_effects"), c.all_effects, f.exact.all_effects);
        else row(QStringLiteral("procedure"), k + QStringLiteral("all_effects"), QString::number(c.all_effects), QString(), 0, 0, 0, std::nullopt, false);
        if (f.power)
            row(QStringLiteral("procedure"), k + QStringLiteral("power"), QString(), CsvNumber(f.power->mean),
                f.power->se, f.power->lo, f.power->hi, f.exact.power, true);
        else
            row(QStringLiteral("procedure"), k + QStringLiteral("power"), QString(), QString(), 0, 0, 0, std::nullopt,
                false);
    }
    return out;
}


QString SingleSampleText(const SimulationState& s, int k) {
    return QStringLiteral("r=%1,p=%2").arg(Fixed(s.sample_r[k], 2), Fixed(s.sample_p[k], 3));
}

// A null procedures leaves out the procedures section. The entries of pairs are pair indexes,
// valid for both kPairs and the state's arrays.
QString Text(const SimulationState& s, const std::vector<int>& pairs, const Options& o,
             const ProcedureTallies* procedures) {
    QString out;
    QTextStream ts(&out);
    ts << "RHOX: " << s.num_vars << " variables, sample size " << s.sample_size << ", ";
    // Fewer simulations done than asked marks a stopped run. With 400 of 1000 done, the family
    // proportions below are out of 400.
    if (s.sims_done < s.num_sims)  // stopped
        ts << s.num_sims << " simulations asked, " << s.sims_done << " completed";
    else
        ts << s.num_sims << (s.num_sims == 1 ? " simulation" : " simulations");
    ts << ", " << TailText(TailOf(s)) << ", seed " << s.seed << (o.random_seed ? " (random)" : "") << "\n";
    ts << "Adjusted Alpha: " << AdjustedAlphaText(s.alpha, s.num_tests) << " (Bonferroni adjustment)\n\n";
    // Decided by the number asked for: one simulation shows the sample's own r and p, as rejection
    // rates would be only 0 or 1.
    if (s.num_sims == 1) {
        ts << "Single Sample Analysis (H0:Rho=0)\n";
        for (int k : pairs) {
            // With a single simulation the rejection count is 0 or 1, so it doubles as the
            // significance flag at the unadjusted alpha.
            const bool sig = s.rejects[k] > 0;
            ts << qSetFieldWidth(6) << Qt::left << kPairs[k].label << qSetFieldWidth(0) << SingleSampleText(s, k)
               << (sig ? "  *" : "") << "\n";
        }
        ts << "(* significant at alpha)\n";
    } else {
        ts << "Number of Rejections (H0:Rho=0)\n";
        ts << Qt::left << qSetFieldWidth(6) << "Pair" << Qt::right << qSetFieldWidth(12) << "Unadjusted"
           << "Proportion" << "Bonferroni" << "Proportion" << qSetFieldWidth(0) << "\n";
        for (int k : pairs) {
            ts << Qt::left << qSetFieldWidth(6) << kPairs[k].label << Qt::right << qSetFieldWidth(12) << s.rejects[k]
               << Fixed(s.reject_prop[k], 4) << s.bonf_rejects[k] << Fixed(s.bonf_reject_prop[k], 4)
               << qSetFieldWidth(0) << "\n";
        }
    }
    ts << "\nNumber of Samples in which                  Unadjusted  Proportion  Bonferroni  Proportion\n";
    for (const Family& f : Families(s)) {
        ts << Qt::left << qSetFieldWidth(40) << f.text << Qt::right << qSetFieldWidth(12) << f.count
           << Fixed(Prop(f.count, s.sims_done), 4) << f.bonf << Fixed(Prop(f.bonf, s.sims_done), 4)
           << qSetFieldWidth(0) << "\n";
    }
    ts << "(out of " << s.sims_done << ")\n";
    if (s.num_sims > 1) ts << "(per test alpha = " << GeneralText(s.alpha, C()) << ")\n";
    // Collects verdicts from both sections below. They must run before the note, which is left out
    // when no exact value was compared.
    int verdicts = 0;
    if (o.details) ts << DetailsSection(s, pairs, verdicts);
    if (procedures) ts << ProceduresText(s, pairs, *procedures, o, verdicts);
    // Below the last table of verdicts, for all of them.
    if (verdicts > 0) ts << "\n" << QString::fromStdString(VerdictNote(verdicts)) << "\n";
    return out;
}

QString Csv(const SimulationState& s, const std::vector<int>& pairs, const Options& o,
            const ProcedureTallies* procedures) {
    QString out;
    QTextStream ts(&out);
    // Ten empty cells for rows that have no detail figures, matching the ten columns added to the
    // header.
    const QString noDetails = o.details ? QStringLiteral(",,,,,,,,,,") : QString();
    ts << "kind,name,count,bonf_count,proportion,bonf_proportion,r,p";
    if (o.details) ts << ",se,ci95_lo,ci95_hi,expected,expected_kind,bonf_se,bonf_ci95_lo,bonf_ci95_hi,bonf_expected,"
                          "bonf_expected_kind";
    ts << "\n";
    ts << "run,seed," << s.seed << ",,,,," << noDetails << "\n";
    ts << "run,sims_done," << s.sims_done << ",,,,," << noDetails << "\n";
    ts << "run,num_tests," << s.num_tests << ",,,,," << noDetails << "\n";
    ts << "run,alternative," << TailName(TailOf(s)) << ",,,,," << noDetails << "\n";
    // The levels sit in the proportion and bonf_proportion columns, with both count columns empty,
    // so this row has a different comma pattern from the run rows above.
    ts << "run,alpha,,," << CsvNumber(s.alpha) << "," << CsvNumber(s.bonf_alpha) << ",," << noDetails << "\n";
    for (int k : pairs) {
        // The r and p cells are filled from the state whatever the number of simulations, unlike
        // in the text report, which shows them only for a single one.
        ts << "pair," << kPairs[k].label << "," << s.rejects[k] << "," << s.bonf_rejects[k] << ","
           << CsvNumber(s.reject_prop[k]) << "," << CsvNumber(s.bonf_reject_prop[k]) << ","
           << CsvNumber(s.sample_r[k]) << "," << CsvNumber(s.sample_p[k]);
        if (o.details) {
            const PairDetails d = DetailsOfPair(s, k);
            ts << CsvDetail(d.at_alpha) << CsvDetail(d.at_bonf);
        }
        ts << "\n";
    }
    // Empty without details; the loop below indexes it only under the same option, so the two
    // conditions must stay equal.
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
    return out;
}

}  // namespace

// The rhox:: qualifier is needed: an unqualified call would find this function itself and recurse
// without end.
QString JsonNumber(double v) { return rhox::JsonNumber(v); }

QString FormatReport(const SimulationState& s, const std::vector<int>& pairs, const Options& o,
                     const ProcedureTallies* procedures) {
    switch (o.format) {
        case Format::Text: return Text(s, pairs, o, procedures);
        case Format::Csv: return Csv(s, pairs, o, procedures);
        // JSON is handed the scope and the random-seed flag but not the details option, which
        // therefore changes only the text and CSV reports.
        case Format::Json: return RunJson(s, pairs, JsonStudy{o.scope, o.random_seed}, procedures);
    }
    // Reached only if the format holds a value outside the three cases; the result is then an
    // empty string.
    return {};
}

}  // namespace rhox::batch

#include "batch/report.h"

#include <QLocale>
#include <QTextStream>
#include <charconv>
#include <optional>

#include "stats/exact_power.h"
#include "stats/proportion_interval.h"
#include "state/number_text.h"
#include "state/pair_index.h"

namespace rhox::batch {

namespace {

const QLocale& C() {
    static const QLocale c = QLocale::c();
    return c;
}

QString Fixed(double v, int d) { return FixedText(v, d, C()); }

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
    bool outside() const { return expected && !approximation && !est.contains(*expected); }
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

QString Opt(const std::optional<double>& v, int d) { return v ? Fixed(*v, d) : QStringLiteral("-"); }

QString DetailText(const Detail& d) {
    return QStringLiteral("%1  %2  [%3, %4]  %5%6%7")
        .arg(Fixed(d.est.p, 4), Fixed(d.est.se, 4), Fixed(d.est.lo, 4), Fixed(d.est.hi, 4), Opt(d.expected, 6),
             !d.expected ? QString()
             : d.approximation ? QStringLiteral(" independent-tests approximation")
                               : QStringLiteral(" exact"),
             d.outside() ? QStringLiteral("  outside") : QString());
}

QString DetailsSection(const SimulationState& s, const std::vector<int>& pairs) {
    QString out;
    QTextStream ts(&out);
    ts << "\nMonte Carlo error and theory (proportion  SE  95% Wilson interval  expected value: exact or "
          "approximation)\n";
    for (int k : pairs) {
        const PairDetails d = DetailsOfPair(s, k);
        ts << Qt::left << qSetFieldWidth(14) << QString::fromLatin1(kPairs[k].label) << qSetFieldWidth(0)
           << "alpha       " << DetailText(d.at_alpha) << "\n";
        ts << Qt::left << qSetFieldWidth(14) << "" << qSetFieldWidth(0) << "Bonferroni  " << DetailText(d.at_bonf)
           << "\n";
    }
    const auto fams = DetailsOfFamilies(s, pairs);
    const char* names[] = {"At least one", "Exactly one", "All"};
    for (int i = 0; i < 3; ++i) {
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

QString JsonDetail(const Detail& d, const char* prefix) {
    const QString p = QString::fromLatin1(prefix);
    return QStringLiteral(", \"%1se\": %2, \"%1ci95\": [%3, %4], \"%1expected\": %5, \"%1expected_kind\": %6")
        .arg(p, JsonNumber(d.est.se), JsonNumber(d.est.lo), JsonNumber(d.est.hi),
             d.expected ? JsonNumber(*d.expected) : QStringLiteral("null"),
             d.expected ? QStringLiteral("\"%1\"").arg(QString::fromLatin1(d.kind())) : QStringLiteral("null"));
}

QString CsvDetail(const Detail& d) {
    return QStringLiteral(",%1,%2,%3,%4,%5")
        .arg(JsonNumber(d.est.se), JsonNumber(d.est.lo), JsonNumber(d.est.hi),
             d.expected ? JsonNumber(*d.expected) : QString(), QString::fromLatin1(d.kind()));
}

QString AdjustedAlphaLine(const SimulationState& s) {
    return QStringLiteral("(%1 / %2) = %3").arg(Fixed(s.alpha, 3)).arg(s.num_tests).arg(Fixed(s.bonf_alpha, 5));
}

QString SingleSampleText(const SimulationState& s, int k) {
    return QStringLiteral("r=%1,p=%2").arg(Fixed(s.sample_r[k], 2), Fixed(s.sample_p[k], 3));
}

QString Text(const SimulationState& s, const std::vector<int>& pairs, const Options& o) {
    QString out;
    QTextStream ts(&out);
    ts << "RHOX: " << s.num_vars << " variables, sample size " << s.sample_size << ", " << s.num_sims
       << (s.num_sims == 1 ? " simulation" : " simulations") << ", " << (s.two_tailed ? "two" : "one")
       << "-tailed, seed " << s.seed << (o.random_seed ? " (random)" : "") << "\n";
    ts << "Adjusted Alpha: " << AdjustedAlphaLine(s) << " (Bonferroni adjustment)\n\n";
    if (s.num_sims == 1) {
        ts << "Single Sample Analysis (H0:Rho=0)\n";
        for (int k : pairs) {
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
    if (o.details) ts << DetailsSection(s, pairs);
    return out;
}

QString Csv(const SimulationState& s, const std::vector<int>& pairs, const Options& o) {
    QString out;
    QTextStream ts(&out);
    const QString noDetails = o.details ? QStringLiteral(",,,,,,,,,,") : QString();
    ts << "kind,name,count,bonf_count,proportion,bonf_proportion,r,p";
    if (o.details) ts << ",se,ci95_lo,ci95_hi,expected,expected_kind,bonf_se,bonf_ci95_lo,bonf_ci95_hi,bonf_expected,"
                          "bonf_expected_kind";
    ts << "\n";
    ts << "run,seed," << s.seed << ",,,,," << noDetails << "\n";
    ts << "run,sims_done," << s.sims_done << ",,,,," << noDetails << "\n";
    ts << "run,num_tests," << s.num_tests << ",,,,," << noDetails << "\n";
    ts << "run,alpha,,," << JsonNumber(s.alpha) << "," << JsonNumber(s.bonf_alpha) << ",," << noDetails << "\n";
    for (int k : pairs) {
        ts << "pair," << kPairs[k].label << "," << s.rejects[k] << "," << s.bonf_rejects[k] << ","
           << JsonNumber(s.reject_prop[k]) << "," << JsonNumber(s.bonf_reject_prop[k]) << ","
           << JsonNumber(s.sample_r[k]) << "," << JsonNumber(s.sample_p[k]);
        if (o.details) {
            const PairDetails d = DetailsOfPair(s, k);
            ts << CsvDetail(d.at_alpha) << CsvDetail(d.at_bonf);
        }
        ts << "\n";
    }
    const auto fams = o.details ? DetailsOfFamilies(s, pairs) : std::vector<FamilyDetails>{};
    int i = 0;
    for (const Family& f : Families(s)) {
        ts << "family," << f.key << "," << f.count << "," << f.bonf << "," << JsonNumber(Prop(f.count, s.sims_done))
           << "," << JsonNumber(Prop(f.bonf, s.sims_done)) << ",,";
        if (o.details) ts << CsvDetail(fams[i].at_alpha) << CsvDetail(fams[i].at_bonf);
        ts << "\n";
        ++i;
    }
    return out;
}

QString Json(const SimulationState& s, const std::vector<int>& pairs, const Options& o) {
    QString out;
    QTextStream ts(&out);
    ts << "{\"seed\": " << s.seed << ", \"sims_done\": " << s.sims_done << ", \"num_tests\": " << s.num_tests
       << ", \"alpha\": " << JsonNumber(s.alpha) << ", \"bonf_alpha\": " << JsonNumber(s.bonf_alpha)
       << ", \"pairs\": [";
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int k = pairs[i];
        ts << (i ? ", " : "") << "{\"pair\": \"" << kPairs[k].label << "\", \"rejects\": " << s.rejects[k]
           << ", \"bonf_rejects\": " << s.bonf_rejects[k] << ", \"proportion\": " << JsonNumber(s.reject_prop[k])
           << ", \"bonf_proportion\": " << JsonNumber(s.bonf_reject_prop[k]);
        if (o.details) {
            const PairDetails d = DetailsOfPair(s, k);
            ts << JsonDetail(d.at_alpha, "") << JsonDetail(d.at_bonf, "bonf_");
        }
        ts << "}";
    }
    ts << "], \"family_wise\": {\"any\": " << s.fw_any << ", \"one\": " << s.fw_one << ", \"all\": " << s.fw_all
       << "}, \"bonf_family_wise\": {\"any\": " << s.bonf_fw_any << ", \"one\": " << s.bonf_fw_one
       << ", \"all\": " << s.bonf_fw_all << "}, \"last_sample\": [";
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int k = pairs[i];
        ts << (i ? ", " : "") << "{\"pair\": \"" << kPairs[k].label << "\", \"r\": " << JsonNumber(s.sample_r[k])
           << ", \"p\": " << JsonNumber(s.sample_p[k]) << "}";
    }
    ts << "]";
    if (o.details) {
        const auto fams = DetailsOfFamilies(s, pairs);
        const char* keys[] = {"any", "one", "all"};
        for (int level = 0; level < 2; ++level) {
            ts << (level == 0 ? ", \"family_wise_details\": {" : ", \"bonf_family_wise_details\": {");
            for (int i = 0; i < 3; ++i) {
                const Detail& d = level == 0 ? fams[i].at_alpha : fams[i].at_bonf;
                ts << (i ? ", " : "") << "\"" << keys[i] << "\": {\"proportion\": " << JsonNumber(d.est.p)
                   << JsonDetail(d, "") << "}";
            }
            ts << "}";
        }
    }
    ts << "}\n";
    return out;
}

}  // namespace

QString JsonNumber(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    QString t = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1Char('n')))
        t += QStringLiteral(".0");
    return t;
}

QString FormatReport(const SimulationState& s, const std::vector<int>& pairs, const Options& o) {
    switch (o.format) {
        case Format::Text: return Text(s, pairs, o);
        case Format::Csv: return Csv(s, pairs, o);
        case Format::Json: return Json(s, pairs, o);
    }
    return {};
}

}  // namespace rhox::batch

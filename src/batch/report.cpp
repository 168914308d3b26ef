#include "batch/report.h"

#include <QLocale>
#include <QTextStream>
#include <charconv>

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
    return out;
}

QString Csv(const SimulationState& s, const std::vector<int>& pairs) {
    QString out;
    QTextStream ts(&out);
    ts << "kind,name,count,bonf_count,proportion,bonf_proportion,r,p\n";
    ts << "run,seed," << s.seed << ",,,,,\n";
    ts << "run,sims_done," << s.sims_done << ",,,,,\n";
    ts << "run,num_tests," << s.num_tests << ",,,,,\n";
    ts << "run,alpha,,," << JsonNumber(s.alpha) << "," << JsonNumber(s.bonf_alpha) << ",,\n";
    for (int k : pairs) {
        ts << "pair," << kPairs[k].label << "," << s.rejects[k] << "," << s.bonf_rejects[k] << ","
           << JsonNumber(s.reject_prop[k]) << "," << JsonNumber(s.bonf_reject_prop[k]) << ","
           << JsonNumber(s.sample_r[k]) << "," << JsonNumber(s.sample_p[k]) << "\n";
    }
    for (const Family& f : Families(s)) {
        ts << "family," << f.key << "," << f.count << "," << f.bonf << "," << JsonNumber(Prop(f.count, s.sims_done))
           << "," << JsonNumber(Prop(f.bonf, s.sims_done)) << ",,\n";
    }
    return out;
}

QString Json(const SimulationState& s, const std::vector<int>& pairs) {
    QString out;
    QTextStream ts(&out);
    ts << "{\"seed\": " << s.seed << ", \"sims_done\": " << s.sims_done << ", \"num_tests\": " << s.num_tests
       << ", \"alpha\": " << JsonNumber(s.alpha) << ", \"bonf_alpha\": " << JsonNumber(s.bonf_alpha)
       << ", \"pairs\": [";
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int k = pairs[i];
        ts << (i ? ", " : "") << "{\"pair\": \"" << kPairs[k].label << "\", \"rejects\": " << s.rejects[k]
           << ", \"bonf_rejects\": " << s.bonf_rejects[k] << ", \"proportion\": " << JsonNumber(s.reject_prop[k])
           << ", \"bonf_proportion\": " << JsonNumber(s.bonf_reject_prop[k]) << "}";
    }
    ts << "], \"family_wise\": {\"any\": " << s.fw_any << ", \"one\": " << s.fw_one << ", \"all\": " << s.fw_all
       << "}, \"bonf_family_wise\": {\"any\": " << s.bonf_fw_any << ", \"one\": " << s.bonf_fw_one
       << ", \"all\": " << s.bonf_fw_all << "}, \"last_sample\": [";
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int k = pairs[i];
        ts << (i ? ", " : "") << "{\"pair\": \"" << kPairs[k].label << "\", \"r\": " << JsonNumber(s.sample_r[k])
           << ", \"p\": " << JsonNumber(s.sample_p[k]) << "}";
    }
    ts << "]}\n";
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
        case Format::Csv: return Csv(s, pairs);
        case Format::Json: return Json(s, pairs);
    }
    return {};
}

}  // namespace rhox::batch

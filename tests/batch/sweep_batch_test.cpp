// rhox-batch --sweep driven as a separate process: each point is the single
// run at its n, the three formats agree, the target search, refusals and
// Ctrl-C.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <optional>

#include "stats/exact_power.h"
#include "common/batch_process.h"

namespace {

using Result = rhox::test::BatchResult;
using rhox::test::RunBatch;

QJsonObject Json(const QByteArray& text) {
    QJsonParseError err;
    const auto doc = QJsonDocument::fromJson(text, &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << text.toStdString();
    return doc.object();
}

// 4 variables, all six pairs; correlations .4 among variables 1 to 3, 0 with
// variable 4: three effects among six tests.
const QStringList kStudy{"--vars", "4",   "--scope", "all", "--corr", "1-2=0.4", "--corr", "1-3=0.4",
                         "--corr", "2-3=0.4", "--sims", "1500", "--seed", "21", "--one-tailed"};

// The keys of a sweep point: those of a single run after its header.
const QStringList kPointKeys{"family_wise", "last_sample", "n",        "num_effects",
                             "pairs",       "procedures",  "sims_done", "verdict_note"};

// A sweep point is the single run at its n: the same keys with the same
// values, one schema for both.
void ExpectPointIsSingleRun(const QJsonObject& point, const QJsonObject& single) {
    EXPECT_EQ(point.keys(), kPointKeys);
    for (const QString& key : kPointKeys) EXPECT_EQ(point[key], single[key]) << key.toStdString();
    EXPECT_FALSE(single["stopped"].toBool());
}

TEST(BatchSweep, EachPointIsTheSingleRunWithThatN) {
    const auto r = RunBatch(kStudy + QStringList{"--sweep", "n=40,5,12", "--format", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    const auto o = Json(r.out);
    EXPECT_EQ(o["schema"].toString(), "rhox-batch/2");
    EXPECT_EQ(o["kind"].toString(), "sweep");
    EXPECT_TRUE(o["target"].isNull());
    EXPECT_EQ(o["sizes"].toArray(), (QJsonArray{5, 12, 40}));
    EXPECT_EQ(o["points_done"].toInt(), 3);
    EXPECT_FALSE(o["stopped"].toBool());
    const auto points = o["points"].toArray();
    ASSERT_EQ(points.size(), 3);
    for (const auto& v : points) {
        const auto point = v.toObject();
        const int n = point["n"].toInt();
        const auto single = RunBatch(kStudy + QStringList{"--n", QString::number(n), "--format", "json"});
        ASSERT_EQ(single.exit_code, 0);
        ExpectPointIsSingleRun(point, Json(single.out));
        EXPECT_EQ(point["num_effects"].toInt(), 3);
        // The exact power of a null pair is its level, alpha, one-tailed too.
        const auto pair14 = point["pairs"].toArray()[3].toObject();
        EXPECT_EQ(pair14["pair"].toString(), "1-4");
        EXPECT_DOUBLE_EQ(pair14["alpha"].toObject()["expected"].toDouble(), 0.05);
        const auto fw = point["family_wise"].toObject();
        for (const char* level : {"alpha", "bonferroni"})
            EXPECT_LE(fw["effect_all"].toObject()[level].toObject()["count"].toInt(),
                      fw["effect_any"].toObject()[level].toObject()["count"].toInt());
    }
    // Twice the same: the same bytes, in every format.
    for (const char* fmt : {"text", "csv", "json"}) {
        const QStringList args = kStudy + QStringList{"--sweep", "n=5:45:10", "--format", fmt, "--details"};
        EXPECT_EQ(RunBatch(args).out, RunBatch(args).out) << fmt;
    }
}

TEST(BatchSweep, ProceduresAreThoseOfTheSingleRun) {
    const auto r = RunBatch(kStudy + QStringList{"--sweep", "n=9,30", "--procedures", "--format", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    for (const auto& v : Json(r.out)["points"].toArray()) {
        const auto point = v.toObject();
        const auto single = Json(
            RunBatch(kStudy + QStringList{"--n", QString::number(point["n"].toInt()), "--procedures", "--format", "json"})
                .out);
        ExpectPointIsSingleRun(point, single);
        ASSERT_EQ(point["procedures"].toArray().size(), 6);
        // The unadjusted procedure is the run's own alpha level.
        const auto none = point["procedures"].toArray()[0].toObject()["family_wise"].toObject();
        EXPECT_EQ(none["effect_any"].toObject()["count"],
                  point["family_wise"].toObject()["effect_any"].toObject()["alpha"].toObject()["count"]);
    }
    // Text and CSV carry them too; without --procedures none are printed.
    const auto text = RunBatch(kStudy + QStringList{"--sweep", "n=9,30", "--procedures"}).out;
    EXPECT_EQ(text.count("Multiple-testing procedures"), 2);
    EXPECT_TRUE(text.contains("Benjamini"));
    const auto csv = RunBatch(kStudy + QStringList{"--sweep", "n=9,30", "--procedures", "--format", "csv"}).out;
    EXPECT_TRUE(csv.startsWith("n,sims_done,"));
    EXPECT_TRUE(csv.split('\n')[0].contains(",holm_pair12_rejects,holm_pair12_proportion,"));
    EXPECT_TRUE(csv.split('\n')[0].contains(",bh_power"));
    EXPECT_FALSE(RunBatch(kStudy + QStringList{"--sweep", "n=9,30", "--format", "csv"}).out.contains("holm"));
}

TEST(BatchSweep, FormatsCarryTheSameFigures) {
    const QStringList args = kStudy + QStringList{"--sweep", "n=10:30:10", "--details", "--target", "0.5"};
    const auto json = Json(RunBatch(args + QStringList{"--format", "json"}).out);
    const auto csv = RunBatch(args + QStringList{"--format", "csv"}).out;
    const auto text = RunBatch(args + QStringList{"--format", "text"}).out;
    const QList<QByteArray> lines = csv.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);  // header and one row per point
    const QList<QByteArray> header = lines[0].split(',');
    const auto points = json["points"].toArray();
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> row = lines[i + 1].split(',');
        ASSERT_EQ(row.size(), header.size());
        auto cell = [&](const char* name) { return row[header.indexOf(name)]; };
        const auto p = points[i].toObject();
        EXPECT_EQ(cell("n").toInt(), p["n"].toInt());
        const auto pair12 = p["pairs"].toArray()[0].toObject()["alpha"].toObject();
        EXPECT_EQ(cell("pair12_rejects").toInt(), pair12["count"].toInt());
        EXPECT_EQ(cell("pair12_exact").toDouble(), pair12["expected"].toDouble());
        EXPECT_EQ(cell("pair12_ci95_lo").toDouble(), pair12["ci95"].toArray()[0].toDouble());
        EXPECT_EQ(cell("bonf_effect_all").toInt(),
                  p["family_wise"].toObject()["effect_all"].toObject()["bonferroni"].toObject()["count"].toInt());
        EXPECT_FALSE(cell("effect_all_target").isEmpty());
        // The sweep's findings on every row, as the JSON has them.
        const auto findings = json["target"].toObject()["findings"].toArray();
        const auto exact = json["target"].toObject()["exact"].toArray();
        for (int c = 0; c < 4; ++c) {
            const auto f = findings[c].toObject();
            const QString key = (f["level"].toString() == "alpha" ? QString() : QStringLiteral("bonf_")) +
                                f["figure"].toString() + QStringLiteral("_target");
            EXPECT_EQ(row[header.indexOf((key + "_n").toUtf8())],
                      f["n"].isNull() ? QByteArray() : QByteArray::number(f["n"].toInt()));
            EXPECT_EQ(row[header.indexOf((key + "_status").toUtf8())], f["status"].toString().toUtf8());
        }
        ASSERT_EQ(exact.size(), 4);  // rho .4 and 0, at alpha and at Bonferroni
        const auto e12 = exact[1].toObject();  // rho .4 at Bonferroni: pair 1-2's
        EXPECT_EQ(e12["level"].toString(), "bonferroni");
        EXPECT_EQ(cell("bonf_pair12_exact_target_status"), e12["status"].toString().toUtf8());
        EXPECT_EQ(cell("bonf_pair12_exact_target_n"),
                  e12["n"].isNull() ? QByteArray() : QByteArray::number(e12["n"].toInt()));
        // The text block of the point.
        EXPECT_TRUE(text.contains(QStringLiteral("\nn = %1\n").arg(p["n"].toInt()).toUtf8()));
    }
    // Without effects (every tested correlation 0) the effect columns stay empty.
    const auto nulls = RunBatch({"--sweep", "n=10,20", "--sims", "200", "--seed", "1", "--format", "csv"}).out;
    const QList<QByteArray> nh = nulls.split('\n')[0].split(','), nrow = nulls.split('\n')[1].split(',');
    ASSERT_EQ(nh.size(), nrow.size());
    for (const char* col : {"effect_any", "effect_all_proportion", "bonf_effect_all"}) {
        ASSERT_GE(nh.indexOf(col), 0) << col;
        EXPECT_TRUE(nrow[nh.indexOf(col)].isEmpty()) << col;
    }
    EXPECT_FALSE(nrow[nh.indexOf("any")].isEmpty());
}

// The smallest n of the sweep that reaches a target, where every smaller n
// has completed; "at or below" the first n when that reaches it already; the
// exact power of one test over every n of the range. Text, JSON and CSV.
TEST(BatchSweep, TargetNamesTheSmallestNThatReachesIt) {
    const QStringList args{"--rho", "0.5", "--sims", "2000", "--seed", "3", "--sweep", "n=10:60:10"};
    for (double target : {0.8, 0.3, 0.9999}) {
        SCOPED_TRACE(target);
        const QString t = QString::number(target);
        const auto o = Json(RunBatch(args + QStringList{"--target", t, "--format", "json"}).out);
        const auto text = QString::fromUtf8(RunBatch(args + QStringList{"--target", t}).out);
        const auto points = o["points"].toArray();
        const auto findings = o["target"].toObject()["findings"].toArray();
        ASSERT_EQ(findings.size(), 4);
        const char* labels[] = {"All effects found, alpha", "All effects found, Bonferroni",
                                "At least one effect found, alpha", "At least one effect found, Bonferroni"};
        for (int c = 0; c < 4; ++c) {
            const auto f = findings[c].toObject();
            // The first point whose rate reaches the target.
            int first = -1;
            for (int i = 0; i < points.size() && first < 0; ++i)
                if (points[i].toObject()["family_wise"].toObject()[f["figure"].toString()].toObject()
                        [f["level"].toString()].toObject()["proportion"].toDouble() >= target)
                    first = i;
            const QString status = first < 0 ? "not_reached" : first == 0 ? "at_or_below" : "reached";
            EXPECT_EQ(f["status"].toString(), status) << c;
            EXPECT_EQ(f["n"], first < 0 ? QJsonValue() : points[first].toObject()["n"]) << c;
            EXPECT_TRUE(f["first_missing"].isNull());
            EXPECT_EQ(f["highest_at"].isNull(), first >= 0);
            EXPECT_TRUE(QStringList({"above", "reached", "short", "below"}).contains(f["verdict"].toString()));
            const QString line = QStringLiteral("\n%1").arg(QLatin1String(labels[c]), -40);
            const QString said = first < 0   ? QStringLiteral("not reached in this sweep; highest ")
                                 : first == 0 ? QStringLiteral("at or below n = 10: ")
                                              : QStringLiteral("n = %1: ").arg(points[first].toObject()["n"].toInt());
            EXPECT_TRUE(text.contains(line + said)) << text.toStdString();
        }
        // The exact lines: rho .5 at alpha and at the Bonferroni level of two tests.
        const auto exact = o["target"].toObject()["exact"].toArray();
        ASSERT_EQ(exact.size(), 2);
        for (int level = 0; level < 2; ++level) {
            const auto e = exact[level].toObject();
            const double a = level == 0 ? 0.05 : 0.025;
            std::optional<int> scan;
            for (int n = 10; n <= 60 && !scan; ++n)
                if (rhox::RejectionProbability(0.5, n, a, rhox::Tail::TwoSided) >= target) scan = n;
            EXPECT_EQ(e["level"].toString(), level == 0 ? "alpha" : "bonferroni");
            EXPECT_EQ(e["rho"].toDouble(), 0.5);
            EXPECT_EQ(e["status"].toString(), !scan ? "not_reached" : *scan == 10 ? "at_or_below" : "reached");
            EXPECT_EQ(e["n"], scan ? QJsonValue(*scan) : QJsonValue());
            const QString said = !scan        ? QStringLiteral("not reached by n = 60")
                                 : *scan == 10 ? QStringLiteral("at or below n = 10")
                                               : QStringLiteral("n = %1").arg(*scan);
            const QString label = QStringLiteral("rho = 0.50, ") + (level == 0 ? "alpha" : "Bonferroni");
            EXPECT_TRUE(text.contains(label.leftJustified(40) + said))
                << text.toStdString();
        }
    }
    // The smallest n with power .8 for rho = .5, alpha .05 two-tailed (exact theory).
    const auto o = Json(RunBatch(args + QStringList{"--target", "0.8", "--format", "json"}).out);
    EXPECT_EQ(o["target"].toObject()["exact"].toArray()[0].toObject()["n"].toInt(), 29);
    const auto far = Json(RunBatch(args + QStringList{"--target", "0.9999", "--format", "json"}).out);
    EXPECT_EQ(far["target"].toObject()["findings"].toArray()[1].toObject()["highest_at"].toInt(), 60);
}

TEST(BatchSweep, RefusalsExitTwoWithAClearMessage) {
    struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--sweep", "n=2:10:2"}, "--sweep: Every sample size must lie from 4 to 2000 with 3 variables; 2 does not."},
        {{"--vars", "6", "--sweep", "n=10,2500"}, "2500 does not"},
        {{"--sweep", "n=200:20:20"}, "--sweep: The sample-size range from 200 to 20 is empty."},
        {{"--sweep", "n=4:2000:1"}, "--sweep: A sweep takes at most 200 sample sizes; this one has 1997."},
        {{"--sweep", "n=20:200:0"}, "at least 1"},
        {{"--sweep", "20:200:20"}, "n=FROM:TO:STEP"},
        {{"--sweep", "n=20:200:20", "--n", "30"}, "leave out --n"},
        {{"--sweep", "n=20:200:20", "--histogram", "1-2"}, "--histogram is for a single run"},
        {{"--target", "0.8"}, "--target goes with --sweep"},
        {{"--sweep", "n=20:40:20", "--target", "1.5"}, "--target must be a power above 0 and at most 1"},
        {{"--sweep", "n=20:40:20", "--target", "0"}, "--target must be"},
    };
    for (const auto& c : cases) {
        const auto r = RunBatch(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // The validation of the other fields still applies.
    const auto alpha = RunBatch({"--sweep", "n=20:40:20", "--alpha", "2"});
    EXPECT_EQ(alpha.exit_code, 2);
    EXPECT_EQ(alpha.err, "You must enter an appropriate numeric value for alpha (0.0001 - 0.9999)\n");
}

TEST(BatchSweep, InterruptKeepsTheCompletedPoints) {
    // The largest point starts first and runs far longer than the small
    // ones, which the second core completes meanwhile (a fraction of a
    // second each, a few seconds even with the emulated arithmetic on a
    // busy machine; the largest takes tens of seconds).
    const QStringList study{"--vars", "7", "--scope", "all", "--rho", "0.2", "--sims", "40000", "--seed", "6"};
    QProcess p;
    p.start(QStringLiteral(RHOX_BATCH_PATH),
            study + QStringList{"--sweep", "n=8,9,10,2000", "--format", "json", "--target", "0.999"});
    ASSERT_TRUE(p.waitForStarted());
    QThread::msleep(4000);
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 130);
    const auto o = Json(p.readAllStandardOutput());
    EXPECT_TRUE(o["stopped"].toBool());
    const auto points = o["points"].toArray();
    EXPECT_EQ(o["points_done"].toInt(), points.size());
    EXPECT_LT(points.size(), 4);
    if (QThread::idealThreadCount() > 1) {
        EXPECT_GE(points.size(), 1);
    }
    // No target is reached by the small sizes, and n = 2000 (or a smaller
    // one) did not complete: the smallest n that reaches it is not known.
    int first_missing = 2000;
    for (int i = 0, n = 8; n <= 10; ++n) {
        if (i < points.size() && points[i].toObject()["n"].toInt() == n) {
            ++i;
        } else {
            first_missing = n;
            break;
        }
    }
    for (const auto& v : o["target"].toObject()["findings"].toArray()) {
        const auto f = v.toObject();
        EXPECT_EQ(f["status"].toString(), "not_determined") << f["figure"].toString().toStdString();
        EXPECT_TRUE(f["n"].isNull());
        EXPECT_EQ(f["first_missing"].toInt(), first_missing);
    }
    for (const auto& v : points) {
        const auto point = v.toObject();
        EXPECT_NE(point["n"].toInt(), 2000);
        const auto single =
            RunBatch(study + QStringList{"--n", QString::number(point["n"].toInt()), "--format", "json"});
        ExpectPointIsSingleRun(point, Json(single.out));
    }
}

TEST(BatchSweep, HelpDocumentsTheSweep) {
    const auto r = RunBatch({"--help"});
    EXPECT_TRUE(r.out.contains("--sweep <n=RANGE>"));
    EXPECT_TRUE(r.out.contains("--target <POWER>"));
}

}  // namespace

namespace {

// The exact rows name each population correlation as it was given, and a
// target of 1 is out of reach of every test with |rho| < 1, however close to
// 1 its power rounds.
TEST(BatchSweep, ExactTargetRowsSayTheCorrelationAndNeverReachOne) {
    const struct {
        const char* rho;
        const char* row;
    } cases[] = {
        {"0.2", "rho = 0.20, alpha"},
        {"0.015", "rho = 0.015, alpha"},
        {"0.021", "rho = 0.021, alpha"},
        {"0.999999", "rho = 0.999999, alpha"},
    };
    for (const auto& c : cases) {
        const auto r = rhox::test::RunBatch(
            {"--vars", "2", "--rho", c.rho, "--sweep", "n=10,20", "--target", "0.5", "--sims", "50", "--seed", "1"});
        ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.row)) << c.rho << "\n" << r.out.toStdString();
    }
    const auto one = rhox::test::RunBatch(
        {"--vars", "2", "--rho", "0.999999", "--sweep", "n=10,20", "--target", "1", "--sims", "50", "--seed", "1"});
    ASSERT_EQ(one.exit_code, 0) << one.err.toStdString();
    EXPECT_TRUE(one.out.contains("rho = 0.999999, alpha                   not reached by n = 20 (power 1.0000 there)"))
        << one.out.toStdString();
}

}  // namespace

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

namespace {

struct Result {
    int exit_code;
    QByteArray out, err;
};

Result RunBatch(const QStringList& args, int timeout_ms = 120000) {
    QProcess p;
    p.start(QStringLiteral(RHOX_BATCH_PATH), args);
    EXPECT_TRUE(p.waitForFinished(timeout_ms));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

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

// A sweep point's counts against the single run's JSON.
void ExpectPointIsSingleRun(const QJsonObject& point, const QJsonObject& single) {
    EXPECT_EQ(point["sims_done"].toInt(), single["sims_done"].toInt());
    const auto pp = point["pairs"].toArray(), sp = single["pairs"].toArray();
    ASSERT_EQ(pp.size(), sp.size());
    for (int i = 0; i < pp.size(); ++i) {
        const auto a = pp[i].toObject(), b = sp[i].toObject();
        EXPECT_EQ(a["pair"], b["pair"]);
        EXPECT_EQ(a["rejects"], b["rejects"]) << i;
        EXPECT_EQ(a["bonf_rejects"], b["bonf_rejects"]) << i;
        EXPECT_EQ(a["proportion"], b["proportion"]) << i;
    }
    for (const char* level : {"family_wise", "bonf_family_wise"}) {
        const auto pf = point[level].toObject(), sf = single[level].toObject();
        for (const char* key : {"any", "one", "all"})
            EXPECT_EQ(pf[key].toObject()["count"].toInt(), sf[key].toInt()) << level << " " << key;
    }
}

TEST(BatchSweep, EachPointIsTheSingleRunWithThatN) {
    const auto r = RunBatch(kStudy + QStringList{"--sweep", "n=40,5,12", "--format", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    const auto o = Json(r.out);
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
        EXPECT_DOUBLE_EQ(pair14["exact"].toDouble(), 0.05);
        const auto fw = point["family_wise"].toObject();
        EXPECT_LE(fw["effect_all"].toObject()["count"].toInt(), fw["effect_any"].toObject()["count"].toInt());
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
        const auto pp = point["procedures"].toArray(), sp = single["procedures"].toArray();
        ASSERT_EQ(pp.size(), 6);
        ASSERT_EQ(sp.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const auto a = pp[i].toObject(), b = sp[i].toObject();
            EXPECT_EQ(a["procedure"], b["procedure"]);
            EXPECT_EQ(a["rejects"], b["rejects"]) << i;
            const auto fa = a["family_wise"].toObject(), fb = b["family_wise"].toObject();
            for (const char* key : {"any", "one", "all"})
                EXPECT_EQ(fa[key].toObject()["count"].toInt(), fb[key].toInt()) << i << key;
            EXPECT_EQ(fa["effect_all"].toObject()["count"].toInt(), b["all_effects"].toInt()) << i;
            EXPECT_EQ(fa["false_any"].toObject()["count"].toInt(), b["false_any"].toInt()) << i;
            EXPECT_EQ(a["fdr"].toObject()["mean"].toDouble(), b["fdr"].toDouble()) << i;
            EXPECT_EQ(a["power"].toObject()["mean"].toDouble(), b["power"].toDouble()) << i;
        }
        // The unadjusted procedure is the run's own alpha level.
        const auto none = pp[0].toObject()["family_wise"].toObject();
        EXPECT_EQ(none["effect_any"], point["family_wise"].toObject()["effect_any"]);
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
        const auto pair12 = p["pairs"].toArray()[0].toObject();
        EXPECT_EQ(cell("pair12_rejects").toInt(), pair12["rejects"].toInt());
        EXPECT_EQ(cell("pair12_exact").toDouble(), pair12["exact"].toDouble());
        EXPECT_EQ(cell("pair12_ci95_lo").toDouble(), pair12["ci95"].toArray()[0].toDouble());
        EXPECT_EQ(cell("bonf_effect_all").toInt(),
                  p["bonf_family_wise"].toObject()["effect_all"].toObject()["count"].toInt());
        EXPECT_FALSE(cell("effect_all_target").isEmpty());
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

TEST(BatchSweep, TargetNamesTheSmallestNThatReachesIt) {
    const QStringList args{"--rho", "0.5", "--sims", "2000", "--seed", "3", "--sweep", "n=10:60:10"};
    const auto o = Json(RunBatch(args + QStringList{"--target", "0.8", "--format", "json"}).out);
    const auto points = o["points"].toArray();
    const auto findings = o["target"].toObject()["findings"].toArray();
    ASSERT_EQ(findings.size(), 4);
    for (const auto& v : findings) {
        const auto f = v.toObject();
        const QString level = f["level"].toString() == "alpha" ? "family_wise" : "bonf_family_wise";
        // The first point whose rate reaches 0.8.
        QJsonValue first = QJsonValue::Null;
        for (const auto& pv : points) {
            const auto p = pv.toObject();
            if (p[level].toObject()[f["figure"].toString()].toObject()["proportion"].toDouble() >= 0.8) {
                first = p["n"];
                break;
            }
        }
        EXPECT_EQ(f["n"], first) << f["figure"].toString().toStdString() << " " << level.toStdString();
        EXPECT_TRUE(QStringList({"above", "reached", "short", "below"}).contains(f["verdict"].toString()));
    }
    EXPECT_FALSE(findings[2].toObject()["n"].isNull());  // at least one of two effects, at alpha
    // Out of reach: said so, with the highest rate.
    const auto far = RunBatch(args + QStringList{"--target", "0.9999"});
    EXPECT_EQ(far.exit_code, 0);
    EXPECT_TRUE(far.out.contains("All effects found, Bonferroni")) << far.out.toStdString();
    EXPECT_EQ(far.out.count("not reached in this sweep; highest"), 4) << far.out.toStdString();
    const auto farJson = Json(RunBatch(args + QStringList{"--target", "0.9999", "--format", "json"}).out);
    const auto f1 = farJson["target"].toObject()["findings"].toArray()[1].toObject();
    EXPECT_TRUE(f1["n"].isNull());
    EXPECT_EQ(f1["highest_at"].toInt(), 60);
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
    p.start(QStringLiteral(RHOX_BATCH_PATH), study + QStringList{"--sweep", "n=8,9,10,2000", "--format", "json"});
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

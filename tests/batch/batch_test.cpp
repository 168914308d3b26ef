// rhox-batch driven as a separate process.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <cmath>

namespace {

struct Result {
    int exit_code;
    QByteArray out, err;
};

Result RunBatch(const QStringList& args, int timeout_ms = 60000) {
    QProcess p;
    p.start(QStringLiteral(RHOX_BATCH_PATH), args);
    EXPECT_TRUE(p.waitForFinished(timeout_ms));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(Batch, SameSeedGivesByteIdenticalOutput) {
    for (const char* fmt : {"text", "csv", "json"}) {
        const QStringList args{"--vars", "5", "--scope", "all", "--sims", "700", "--seed", "31", "--rho", "0.2",
                               "--format", fmt};
        const auto a = RunBatch(args), b = RunBatch(args);
        EXPECT_EQ(a.exit_code, 0);
        EXPECT_FALSE(a.out.isEmpty());
        EXPECT_EQ(a.out, b.out) << fmt;
    }
    // Another seed gives another run.
    EXPECT_NE(RunBatch({"--sims", "300", "--seed", "1", "--format", "json"}).out,
              RunBatch({"--sims", "300", "--seed", "2", "--format", "json"}).out);
}

TEST(Batch, JsonHasTheDocumentedShape) {
    const auto r = RunBatch({"--vars", "3", "--scope", "one", "--sims", "2000", "--seed", "1", "--format", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    QJsonParseError err;
    const auto doc = QJsonDocument::fromJson(r.out, &err);
    ASSERT_EQ(err.error, QJsonParseError::NoError) << r.out.toStdString();
    const auto o = doc.object();
    EXPECT_EQ(o.keys(), (QStringList{"alpha", "alternative", "bonf_alpha", "bonf_family_wise", "family_wise",
                                     "last_sample", "num_tests", "pairs", "seed", "sims_done"}));
    EXPECT_EQ(o["alternative"].toString(), "two-sided");
    EXPECT_EQ(o["seed"].toInt(), 1);
    EXPECT_EQ(o["sims_done"].toInt(), 2000);
    EXPECT_EQ(o["num_tests"].toInt(), 2);
    EXPECT_DOUBLE_EQ(o["alpha"].toDouble(), 0.05);
    EXPECT_DOUBLE_EQ(o["bonf_alpha"].toDouble(), 0.025);
    const auto pairs = o["pairs"].toArray();
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[0].toObject()["pair"].toString(), "1-2");
    EXPECT_EQ(pairs[1].toObject()["pair"].toString(), "1-3");
    for (const auto& v : pairs) {
        const auto p = v.toObject();
        EXPECT_EQ(p.keys(), (QStringList{"bonf_proportion", "bonf_rejects", "pair", "proportion", "rejects"}));
        EXPECT_DOUBLE_EQ(p["proportion"].toDouble(), p["rejects"].toInt() / 2000.0);
        EXPECT_LE(p["bonf_rejects"].toInt(), p["rejects"].toInt());
    }
    const auto fw = o["family_wise"].toObject();
    EXPECT_LE(fw["one"].toInt(), fw["any"].toInt());
    EXPECT_EQ(o["bonf_family_wise"].toObject().keys(), (QStringList{"all", "any", "one"}));
    const auto last = o["last_sample"].toArray();
    ASSERT_EQ(last.size(), 2);
    EXPECT_TRUE(last[0].toObject()["r"].isDouble());
    EXPECT_TRUE(last[0].toObject()["p"].isDouble());
    // Zero proportions stay JSON reals.
    const auto zero = RunBatch({"--sims", "2", "--seed", "3", "--alpha", "0.0001", "--format", "json"});
    EXPECT_TRUE(zero.out.contains("\"proportion\": 0.0")) << zero.out.toStdString();
}

TEST(Batch, TwentyScopeForcesSevenVariables) {
    const auto r = RunBatch({"--scope", "twenty", "--vars", "3", "--sims", "20", "--seed", "4", "--format", "json"});
    ASSERT_EQ(r.exit_code, 0);
    const auto o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["num_tests"].toInt(), 20);
    for (const auto& v : o["pairs"].toArray()) EXPECT_NE(v.toObject()["pair"].toString(), "6-7");
}

TEST(Batch, ValidationFailuresGoToStandardErrorWithStatusTwo) {
    struct {
        QStringList args;
        QByteArray message;
    } cases[] = {
        {{"--alpha", "1"}, "You must enter an appropriate numeric value for alpha (0.0001 - 0.9999)\n"},
        {{"--vars", "5", "--n", "5"}, "You must enter an appropriate INTEGER value for sample size (6-2000)\n"},
        {{"--sims", "ten"}, "You must enter an appropriate INTEGER value for Number of Simulations (1-1000000)\n"},
        {{"--seed", "x1"}, "You must enter an appropriate INTEGER value between -2147483647 and 2147483647\n"},
        {{"--sd", "1=0", "--sd", "3=0"},
         "All population SD values must be greater than 0 -- check Variable 1\n"
         "All population SD values must be greater than 0 -- check Variable 3\n"},
        {{"--corr", "1-2=abc"},
         "You must enter an appropriate numeric value for the Correlation between Variables 1 and 2\n"},
        {{"--mean", "2=?"}, "You must enter an appropriate numeric value for the Variable 2 mean\n"},
        // Accepted once, with r and p of NaN in the output and 0 rejections.
        {{"--seed", "1", "--sims", "1000", "--mean", "1=1e20", "--format", "json"},
         "You must enter a mean within 1e9 standard deviations of 0 for Variable 1 (|mean| / SD at most 1e9): "
         "further out the correlations lose their displayed digits\n"},
        {{"--sd", "3=1e200"},
         "You must enter a standard deviation of at most 1e60 for Variable 3: a larger one overflows the sums of "
         "squares of a sample\n"},
    };
    for (const auto& c : cases) {
        const auto r = RunBatch(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err, c.message);
    }
    const auto pd = RunBatch({"--corr", "1-2=0.9", "--corr", "1-3=0.9", "--corr", "2-3=-0.9", "--scope", "all"});
    EXPECT_EQ(pd.exit_code, 2);
    EXPECT_TRUE(pd.err.contains("not positive definite"));
}

TEST(Batch, UsageErrors) {
    for (const QStringList& args : {QStringList{"--vars", "8"}, QStringList{"--scope", "some"},
                                    QStringList{"--format", "xml"}, QStringList{"--corr", "3-2=0.1"},
                                    QStringList{"--mean", "9=1"}, QStringList{"stray"}}) {
        const auto r = RunBatch(args);
        EXPECT_EQ(r.exit_code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

// Options that would be taken for something else, or ignored, are refused.
TEST(Batch, MeaninglessOptionsAreRefused) {
    struct {
        QStringList args;
        QByteArray message;
    } cases[] = {
        {{"--histogram", "1-2=5"}, "--histogram takes a pair I-J with 1 <= I < J <= 7: 1-2=5"},
        {{"--vars", "3", "--corr", "5-6=0.3"}, "--corr 5-6=0.3 names variable 6, but there are 3 variables"},
        {{"--vars", "3", "--mean", "6=1"}, "--mean 6=1 names variable 6, but there are 3 variables"},
        {{"--vars", "3", "--sd", "7=2"}, "--sd 7=2 names variable 7, but there are 3 variables"},
        {{"--vars", "2", "--corr", "1-3=0.2"}, "--corr 1-3=0.2 names variable 3, but there are 2 variables"},
        {{"--frobnicate"}, "Unknown option 'frobnicate'"},
        {{"--sims"}, "Missing value after '--sims'"},
    };
    for (const auto& c : cases) {
        const auto r = RunBatch(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // The same variables within --vars, and --scope twenty's seven, are taken.
    EXPECT_EQ(RunBatch({"--vars", "3", "--corr", "2-3=0.3", "--mean", "3=1", "--sd", "3=2", "--sims", "5"}).exit_code,
              0);
    EXPECT_EQ(RunBatch({"--scope", "twenty", "--mean", "7=1", "--sims", "5"}).exit_code, 0);
}

TEST(Batch, HelpDocumentsEveryOption) {
    const auto r = RunBatch({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    for (const char* other : {"-h", "--help-all"}) EXPECT_EQ(RunBatch({other}).out, r.out) << other;
    // The one-letter option is listed as -n (and taken as --n too).
    EXPECT_TRUE(r.out.contains("-n <N>"));
    EXPECT_EQ(RunBatch({"--n", "3", "--vars", "3"}).exit_code, 2);
    for (const char* opt : {"--vars", "--scope", "--alpha", "--sims", "--seed", "--rho", "--corr", "--mean",
                            "--sd", "--alternative", "--one-tailed", "--format", "--procedures"})
        EXPECT_TRUE(r.out.contains(opt)) << opt;
}

TEST(Batch, TextReadsLikeTheResultArea) {
    const auto r = RunBatch({"--sims", "1000", "--seed", "7"});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.contains("Adjusted Alpha: (0.050 / 2) = 0.02500")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("(out of 1000)"));
    EXPECT_TRUE(r.out.contains("(per test alpha = 0.05)"));
    EXPECT_TRUE(r.out.contains("1-2 "));
    EXPECT_TRUE(r.out.contains("1-3 "));
    EXPECT_FALSE(r.out.contains("2-3 "));
}

TEST(Batch, SingleSampleShowsRAndP) {
    const auto r = RunBatch({"--sims", "1", "--seed", "11", "--vars", "4", "--scope", "all"});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.contains("Single Sample Analysis (H0:Rho=0)"));
    EXPECT_EQ(r.out.count("r="), 6);
    EXPECT_EQ(r.out.count(",p="), 6);
    EXPECT_TRUE(r.out.contains("(out of 1)"));
}

TEST(Batch, EmptySeedDrawsAndPrintsOne) {
    const auto r = RunBatch({"--sims", "10", "--format", "json"});
    ASSERT_EQ(r.exit_code, 0);
    const int seed = QJsonDocument::fromJson(r.out).object()["seed"].toInt(-1);
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, 10000000);
    const auto t = RunBatch({"--sims", "10"});
    EXPECT_TRUE(t.out.contains("(random)"));
}

// Ctrl-C, kill and a closed terminal: the run stops after the current
// simulation, the completed ones are reported, the status is 128 + signal.
TEST(Batch, StopSignalsStopAndStillReport) {
    struct {
        int sig;
        const char* format;
    } cases[] = {{SIGINT, "json"}, {SIGTERM, "text"}, {SIGHUP, "csv"}};
    for (const auto& c : cases) {
        QProcess p;
        p.start(QStringLiteral(RHOX_BATCH_PATH), {"--vars", "7", "--scope", "all", "--n", "2000", "--sims", "1000000",
                                                  "--seed", "5", "--format", c.format});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(1000);
        ::kill(static_cast<pid_t>(p.processId()), c.sig);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.sig;
        EXPECT_EQ(p.exitCode(), 128 + c.sig);
        const QByteArray out = p.readAllStandardOutput();
        int done = 0;
        if (c.sig == SIGINT) {
            const auto o = QJsonDocument::fromJson(out).object();
            done = o["sims_done"].toInt();
            const auto pairs = o["pairs"].toArray();
            ASSERT_EQ(pairs.size(), 21);
            EXPECT_DOUBLE_EQ(pairs[0].toObject()["proportion"].toDouble(),
                             pairs[0].toObject()["rejects"].toInt() / double(done));
        } else if (c.sig == SIGTERM) {
            // The header tells how many were asked and how many completed.
            const QRegularExpression head("^RHOX: 7 variables, sample size 2000, 1000000 simulations asked, (\\d+) "
                                          "completed, two-tailed, seed 5\n");
            const auto m = head.match(QString::fromUtf8(out));
            ASSERT_TRUE(m.hasMatch()) << out.left(200).toStdString();
            done = m.captured(1).toInt();
            EXPECT_TRUE(out.contains(QStringLiteral("(out of %1)").arg(done).toUtf8()));
        } else {
            const QRegularExpression row("\nrun,sims_done,(\\d+),");
            const auto m = row.match(QString::fromUtf8(out));
            ASSERT_TRUE(m.hasMatch()) << out.left(200).toStdString();
            done = m.captured(1).toInt();
        }
        EXPECT_GE(done, 1) << c.sig;
        EXPECT_LT(done, 1000000) << c.sig;
    }
}

// A finished run's header names the simulations once.
TEST(Batch, HeaderOfAFinishedRun) {
    const auto r = RunBatch({"--sims", "200", "--seed", "3"});
    EXPECT_TRUE(r.out.startsWith("RHOX: 3 variables, sample size 28, 200 simulations, two-tailed, seed 3\n"))
        << r.out.left(200).toStdString();
}

}  // namespace

namespace {

TEST(BatchDetails, JsonCarriesIntervalsAndExactValues) {
    const auto r = RunBatch({"--vars", "2", "--sims", "5000", "--seed", "21", "--rho", "0.5", "--format", "json",
                             "--details"});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    const auto o = QJsonDocument::fromJson(r.out).object();
    const auto pair = o["pairs"].toArray()[0].toObject();
    const double prop = pair["proportion"].toDouble();
    const auto ci = pair["ci95"].toArray();
    ASSERT_EQ(ci.size(), 2);
    EXPECT_LT(ci[0].toDouble(), prop);
    EXPECT_GT(ci[1].toDouble(), prop);
    EXPECT_NEAR(pair["se"].toDouble(), std::sqrt(prop * (1 - prop) / 5000), 1e-12);
    // n = 28, rho = .5, alpha = .05: the exact power.
    EXPECT_NEAR(pair["expected"].toDouble(), 0.799241, 5e-7);
    EXPECT_EQ(pair["expected_kind"].toString(), "exact");
    EXPECT_TRUE(pair["bonf_expected"].isDouble());
    const auto fam = o["family_wise_details"].toObject()["any"].toObject();
    EXPECT_DOUBLE_EQ(fam["proportion"].toDouble(), o["family_wise"].toObject()["any"].toInt() / 5000.0);
    EXPECT_TRUE(fam["ci95"].isArray());
    // Without --details the documented shape stays as it is.
    const auto plain = RunBatch({"--vars", "2", "--sims", "50", "--seed", "21", "--format", "json"});
    EXPECT_FALSE(plain.out.contains("ci95"));
}

TEST(BatchDetails, TextAndCsvToo) {
    const auto t = RunBatch({"--sims", "3000", "--seed", "4", "--details"});
    EXPECT_TRUE(t.out.contains("95% Wilson interval"));
    EXPECT_TRUE(t.out.contains("0.050000"));
    const auto c = RunBatch({"--sims", "300", "--seed", "4", "--details", "--format", "csv"});
    const auto lines = c.out.split('\n');
    EXPECT_TRUE(lines[0].endsWith("bonf_expected,bonf_expected_kind"));
    const int columns = lines[0].count(',');
    for (const auto& line : lines)
        if (!line.isEmpty()) {
            EXPECT_EQ(line.count(','), columns) << line.toStdString();
        }
}

// With all rho = 0, the pairs with variable 1 are mutually independent tests:
// all six family-wise values are exact. All pairs of three or more variables
// are dependent: "at least one" is only the independent-tests approximation,
// without a verdict, and the other two are unknown. Text, CSV and JSON say so.
TEST(BatchDetails, FamilyValuesSayExactOrApproximation) {
    struct Case {
        const char* scope;
        const char* any_kind;
        bool one_known;
    };
    for (const Case& c : {Case{"one", "exact", true}, Case{"all", "approximation", false}}) {
        SCOPED_TRACE(c.scope);
        const QStringList base{"--vars", "4", "--scope", c.scope, "--sims", "2000", "--seed", "3", "--details"};
        const auto j = RunBatch(base + QStringList{"--format", "json"});
        ASSERT_EQ(j.exit_code, 0) << j.err.toStdString();
        const auto o = QJsonDocument::fromJson(j.out).object();
        EXPECT_FALSE(o.contains("independent_rate"));
        for (const char* level : {"family_wise_details", "bonf_family_wise_details"}) {
            const auto fam = o[level].toObject();
            EXPECT_EQ(fam["any"].toObject()["expected_kind"].toString(), c.any_kind);
            EXPECT_TRUE(fam["any"].toObject()["expected"].isDouble());
            for (const char* w : {"one", "all"}) {
                EXPECT_EQ(fam[w].toObject()["expected"].isDouble(), c.one_known) << w;
                EXPECT_EQ(fam[w].toObject()["expected_kind"].toString(), c.one_known ? "exact" : "") << w;
            }
        }
        if (c.one_known) {
            const auto fam = o["family_wise_details"].toObject();
            EXPECT_NEAR(fam["one"].toObject()["expected"].toDouble(), 3 * 0.05 * 0.95 * 0.95, 1e-15);
            EXPECT_NEAR(fam["all"].toObject()["expected"].toDouble(), 0.05 * 0.05 * 0.05, 1e-17);
        }

        const auto csv = RunBatch(base + QStringList{"--format", "csv"});
        const auto lines = csv.out.split('\n');
        const auto header = lines[0].split(',');
        const int kind = header.indexOf("expected_kind"), bonf_kind = header.indexOf("bonf_expected_kind");
        ASSERT_GT(kind, 0);
        for (const auto& line : lines) {
            const auto f = line.split(',');
            if (f.value(0) != "family") continue;
            const QString expect = f[1] == "any" ? c.any_kind : c.one_known ? "exact" : "";
            EXPECT_EQ(f[kind], expect) << line.toStdString();
            EXPECT_EQ(f[bonf_kind], expect) << line.toStdString();
        }

        const auto text = RunBatch(base).out;
        EXPECT_EQ(text.contains("independent-tests approximation"), !c.one_known);
        for (const auto& line : text.split('\n')) {
            if (line.contains("approximation") && line.contains("[")) {
                EXPECT_FALSE(line.contains("outside"));
            }
        }
    }
}

TEST(BatchHistogram, BinsCountEveryTestOfThePair) {
    const auto r = RunBatch({"--sims", "1500", "--seed", "9", "--histogram", "1-3", "--bins", "50"});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    const auto lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 51);
    EXPECT_EQ(lines[0], "bin_lo,bin_hi,count");
    EXPECT_TRUE(lines[1].startsWith("-1,"));
    EXPECT_TRUE(lines[50].contains(",1,"));
    long long total = 0;
    for (int i = 1; i <= 50; ++i) total += lines[i].split(',')[2].toLongLong();
    EXPECT_EQ(total, 1500);
    // A pair outside the tested list is refused.
    const auto untested = RunBatch({"--sims", "10", "--histogram", "2-3"});
    EXPECT_EQ(untested.exit_code, 2);
    EXPECT_TRUE(untested.out.isEmpty());
    EXPECT_EQ(RunBatch({"--sims", "10", "--histogram", "1-3", "--bins", "33"}).exit_code, 2);
}

}  // namespace

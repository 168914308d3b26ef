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
#include <string>
#include <vector>
#if defined(__linux__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "common/batch_process.h"

namespace {

using Result = rhox::test::BatchResult;
using rhox::test::RunBatch;

// Runs rhox-batch as a child process and judges it from outside: by exit status, by what reaches
// standard output and standard error, and by the figures in its text, CSV and JSON reports. Status
// 0 goes with a report, 2 with a refusal that leaves standard output empty, and 128 plus the
// signal number with a stopped run that still reports. The tests share no state and can run in any
// order; nearly all simulating runs fix the seed, so their figures repeat. Linux-only parts spawn
// the child directly, to set its signal mask or measure its memory.
TEST(Batch, SameSeedGivesByteIdenticalOutput) {
    for (const char* fmt : {"text", "csv", "json"}) {
        const QStringList args{"--vars", "5", "--scope", "all", "--sims", "700", "--seed", "31", "--rho", "0.2",
                               "--format", fmt};
        // Two separate processes get the same arguments, so anything taken from the clock, from
        // memory addresses or from thread timing would show up as a difference.
        const auto a = RunBatch(args), b = RunBatch(args);
        EXPECT_EQ(a.exit_code, 0);
        // Two empty outputs would also be equal, so the comparison below means something only if
        // there is output.
        EXPECT_FALSE(a.out.isEmpty());
        EXPECT_EQ(a.out, b.out) << fmt;
    }
    // Another seed gives another run.
    EXPECT_NE(RunBatch({"--sims", "300", "--seed", "1", "--format", "json"}).out,
              RunBatch({"--sims", "300", "--seed", "2", "--format", "json"}).out);
}

// The keys of a figure: a count (or mean) with its Monte Carlo error and
// what theory expects of it.
const QStringList kFigureKeys{"ci95", "count", "expected", "expected_kind", "outside", "proportion", "se"};

TEST(Batch, JsonHasTheDocumentedShape) {
    const auto r = RunBatch({"--vars", "3", "--scope", "one", "--sims", "2000", "--seed", "1", "--format", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    QJsonParseError err;
    const auto doc = QJsonDocument::fromJson(r.out, &err);
    ASSERT_EQ(err.error, QJsonParseError::NoError) << r.out.toStdString();
    const auto o = doc.object();
    // QJsonObject gives its keys in sorted order, so this list must stay alphabetical. The whole
    // list is compared: a key added to or dropped from the report fails here until the list
    // follows it.
    EXPECT_EQ(o.keys(), (QStringList{"alpha", "alternative", "bonf_alpha", "correlations", "family_wise", "kind",
                                     "last_sample", "means", "n", "num_effects", "num_tests", "num_vars", "pairs",
                                     "procedures", "random_seed", "schema", "scope", "sds", "seed", "sims",
                                     "sims_done", "stopped", "tested_pairs", "two_tailed", "verdict_note"}));
    EXPECT_EQ(o["schema"].toString(), "rhox-batch/2");
    EXPECT_EQ(o["kind"].toString(), "run");
    EXPECT_EQ(o["alternative"].toString(), "two-sided");
    EXPECT_EQ(o["scope"].toString(), "one");
    // Scope "one" tests the pairs that contain variable 1, so 2-3 is part of the population but
    // not of the tests.
    EXPECT_EQ(o["tested_pairs"].toArray(), (QJsonArray{"1-2", "1-3"}));
    EXPECT_EQ(o["seed"].toInt(), 1);
    EXPECT_FALSE(o["random_seed"].toBool());
    EXPECT_EQ(o["sims"].toInt(), 2000);
    EXPECT_EQ(o["sims_done"].toInt(), 2000);
    EXPECT_FALSE(o["stopped"].toBool());
    EXPECT_EQ(o["n"].toInt(), 28);
    EXPECT_EQ(o["num_vars"].toInt(), 3);
    EXPECT_EQ(o["num_tests"].toInt(), 2);
    EXPECT_EQ(o["num_effects"].toInt(), 0);
    EXPECT_TRUE(o["two_tailed"].toBool());
    EXPECT_DOUBLE_EQ(o["alpha"].toDouble(), 0.05);
    // The Bonferroni level is alpha over the number of tests: 0.05 / 2 = 0.025.
    EXPECT_DOUBLE_EQ(o["bonf_alpha"].toDouble(), 0.025);
    EXPECT_EQ(o["means"].toArray(), (QJsonArray{0.0, 0.0, 0.0}));
    EXPECT_EQ(o["sds"].toArray(), (QJsonArray{1.0, 1.0, 1.0}));
    const auto corr = o["correlations"].toArray();
    ASSERT_EQ(corr.size(), 3);  // every pair of the population, tested or not
    EXPECT_EQ(corr[2].toObject()["pair"].toString(), "2-3");
    // The key stays in the object with a null value when --procedures was not given, so the set of
    // keys does not depend on the options.
    EXPECT_TRUE(o["procedures"].isNull());
    const auto pairs = o["pairs"].toArray();
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[0].toObject()["pair"].toString(), "1-2");
    EXPECT_EQ(pairs[1].toObject()["pair"].toString(), "1-3");
    // Counts the figures that carry a verdict, to be compared with the note further down: 2 pairs
    // at 2 levels give 4, and 3 family-wise rows at 2 levels give 6, so 10 in all.
    int verdicts = 0;
    for (const auto& v : pairs) {
        const auto p = v.toObject();
        EXPECT_EQ(p.keys(), (QStringList{"alpha", "bonferroni", "pair", "rho"}));
        for (const char* level : {"alpha", "bonferroni"}) {
            const auto f = p[level].toObject();
            EXPECT_EQ(f.keys(), kFigureKeys);
            // Proportions are taken over the 2000 simulations, and the exact comparison shows that
            // the printed digits lose nothing of the quotient.
            EXPECT_DOUBLE_EQ(f["proportion"].toDouble(), f["count"].toInt() / 2000.0);
            EXPECT_EQ(f["expected_kind"].toString(), "exact");
            // The comparison goes through std::string because level is a char pointer, and
            // comparing two pointers would not compare their text. With rho 0 the chance of
            // rejecting is the level itself.
            EXPECT_DOUBLE_EQ(f["expected"].toDouble(), level == std::string("alpha") ? 0.05 : 0.025);
            const auto ci = f["ci95"].toArray();
            // The verdict is worked out again from the printed interval, whose two ends count as
            // inside.
            EXPECT_EQ(f["outside"].toBool(), !(ci[0].toDouble() <= f["expected"].toDouble() &&
                                               f["expected"].toDouble() <= ci[1].toDouble()));
            ++verdicts;
        }
        // A sample rejected at 0.025 is also rejected at 0.05, so the Bonferroni count can never
        // be the larger one.
        EXPECT_LE(p["bonferroni"].toObject()["count"].toInt(), p["alpha"].toObject()["count"].toInt());
    }
    const auto fw = o["family_wise"].toObject();
    EXPECT_EQ(fw.keys(), (QStringList{"all", "any", "effect_all", "effect_any", "one"}));
    EXPECT_TRUE(fw["effect_any"].isNull());  // no effect to find: every rho is 0
    for (const char* key : {"any", "one", "all"}) {
        EXPECT_EQ(fw[key].toObject().keys(), (QStringList{"alpha", "bonferroni"}));
        EXPECT_EQ(fw[key].toObject()["bonferroni"].toObject().keys(), kFigureKeys);
        verdicts += 2;  // independent tests of true nulls: every value exact
    }
    // "one" counts the samples with exactly one rejection, which are among those with at least
    // one.
    EXPECT_LE(fw["one"].toObject()["alpha"].toObject()["count"].toInt(),
              fw["any"].toObject()["alpha"].toObject()["count"].toInt());
    EXPECT_EQ(o["verdict_note"].toString(),
              QStringLiteral("%1 rows checked, each at 95 %: about 1 in 20 falls outside by chance even when the "
                             "theory is right.")
                  .arg(verdicts));
    const auto last = o["last_sample"].toArray();
    ASSERT_EQ(last.size(), 2);
    EXPECT_TRUE(last[0].toObject()["r"].isDouble());
    EXPECT_TRUE(last[0].toObject()["p"].isDouble());
    // Zero proportions stay JSON reals.
    const auto zero = RunBatch({"--sims", "2", "--seed", "3", "--alpha", "0.0001", "--format", "json"});
    // This looks at the raw text, since a parser would read 0 and 0.0 as the same number. Two
    // simulations at alpha 0.0001 with a fixed seed give the zero count that is needed.
    EXPECT_TRUE(zero.out.contains("\"proportion\": 0.0,")) << zero.out.toStdString();
}

TEST(Batch, TwentyScopeForcesSevenVariables) {
    // The 3 given for --vars is overridden, not refused: this scope always works with seven
    // variables.
    const auto r = RunBatch({"--scope", "twenty", "--vars", "3", "--sims", "20", "--seed", "4", "--format", "json"});
    ASSERT_EQ(r.exit_code, 0);
    const auto o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["num_tests"].toInt(), 20);
    // Seven variables have 7 x 6 / 2 = 21 pairs; the twenty tests are those without 6-7.
    for (const auto& v : o["pairs"].toArray()) EXPECT_NE(v.toObject()["pair"].toString(), "6-7");
}

TEST(Batch, ValidationFailuresGoToStandardErrorWithStatusTwo) {
    // The sample size must exceed the number of variables, so with 5 variables the range starts at
    // 6 and 5 is just outside it. The row with two zero SDs expects two messages in variable
    // order: checking goes on after the first bad field.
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
        // Standard error is compared whole. These messages about field values stand without the
        // "rhox-batch: " prefix that the messages about options carry.
        EXPECT_EQ(r.err, c.message);
    }
    // Each correlation is possible alone, but not the three together: variables that both follow
    // variable 1 at 0.9 cannot be at -0.9 with each other. The determinant is 1 +
    // 2(0.9)(0.9)(-0.9) - 3(0.81) = -2.888, below zero. Scope "all" is given, yet the check
    // concerns the population and not one test.
    const auto pd = RunBatch({"--corr", "1-2=0.9", "--corr", "1-3=0.9", "--corr", "2-3=-0.9", "--scope", "all"});
    EXPECT_EQ(pd.exit_code, 2);
    EXPECT_TRUE(pd.err.contains("not positive definite"));
}

// A seed is taken only as written: whole and within the seed range. Seeds k
// and -k draw the same samples (the generator starts from -|k|).
TEST(Batch, SeedsOutsideTheRangeOrNotWholeAreRefused) {
    // The first two lie one step beyond either end of the range, and 4294967296 is 2^32, which a
    // 32-bit conversion would wrap to 0. The fractions would become 1 and -7 if they were cut off
    // silently.
    for (const char* seed : {"2147483648", "-2147483648", "4294967296", "1.9", "-7.5", "1e10"}) {
        const auto r = RunBatch({"--sims", "10", "--seed", seed});
        EXPECT_EQ(r.exit_code, 2) << seed;
        EXPECT_TRUE(r.out.isEmpty()) << seed;
        EXPECT_EQ(r.err, "You must enter an appropriate INTEGER value between -2147483647 and 2147483647\n") << seed;
        // A sweep takes its seed under the same rule, so it must refuse the same texts.
        EXPECT_EQ(RunBatch({"--sweep", "n=10,20", "--sims", "10", "--seed", seed}).exit_code, 2) << seed;
    }
    // Both ends of the range and 0 are valid. "1e3" passes because its value is whole, whatever
    // its notation.
    for (const char* seed : {"2147483647", "-2147483647", "0", "1e3"}) {
        const auto r = RunBatch({"--sims", "10", "--seed", seed});
        EXPECT_EQ(r.exit_code, 0) << seed;
        // The header shows the number and not the typed text, so "1e3" is expected as ", seed
        // 1000". Going through a double with no decimals gives that form.
        EXPECT_TRUE(r.out.contains(QByteArray(", seed ") + QByteArray::number(QByteArray(seed).toDouble(), 'f', 0) +
                                   "\n"))
            << r.out.left(100).toStdString();
    }
    // The same samples for k and -k, other samples for k + 1.
    auto without_seed = [](QByteArray csv) {
        QList<QByteArray> lines = csv.split('\n');
        // The row naming the seed must differ between k and -k, so only that row is dropped and
        // the rest is compared line for line.
        lines.removeIf([](const QByteArray& l) { return l.startsWith("run,seed,"); });
        return lines;
    };
    // The largest seed is included because its negative is the other end of the range and must
    // still be accepted.
    for (const char* k : {"5", "123456", "2147483647"}) {
        const QStringList study{"--vars", "4", "--scope", "all", "--rho", "0.3", "--sims", "500", "--format", "csv"};
        const auto plus = RunBatch(study + QStringList{"--seed", k});
        const auto minus = RunBatch(study + QStringList{"--seed", QStringLiteral("-") + k});
        EXPECT_EQ(without_seed(plus.out), without_seed(minus.out)) << k;
        EXPECT_NE(plus.out, minus.out) << k;  // each names its own seed
    }
    EXPECT_NE(RunBatch({"--sims", "500", "--seed", "5", "--format", "csv"}).out.mid(20),
              RunBatch({"--sims", "500", "--seed", "6", "--format", "csv"}).out.mid(20));
    EXPECT_TRUE(RunBatch({"--help"}).out.simplified().contains("the seeds k and -k draw the same samples"));
}

TEST(Batch, UsageErrors) {
    // Each value is just wrong for its option: 8 variables where 7 is the most, a pair written
    // with the larger index first, a variable number above 7, and an argument that belongs to no
    // option.
    for (const QStringList& args : {QStringList{"--vars", "8"}, QStringList{"--scope", "some"},
                                    QStringList{"--format", "xml"}, QStringList{"--corr", "3-2=0.1"},
                                    QStringList{"--mean", "9=1"}, QStringList{"stray"}}) {
        const auto r = RunBatch(args);
        EXPECT_EQ(r.exit_code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // The wording is left free here; what counts is that the user is told something and that
        // nothing lands in a redirected output file.
        EXPECT_FALSE(r.err.isEmpty());
    }
}

// Options that would be taken for something else, or ignored, are refused.
TEST(Batch, MeaninglessOptionsAreRefused) {
    // A pair such as 5-6 with three variables has two bad indices, and the message names the
    // larger. Indices within 1 to 7 pass the parsing of the option, so their refusal depends on
    // the number of variables in the same command.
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
        // Only part of the message is compared, because a prefix stands before it and further text
        // may follow.
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // The same variables within --vars, and --scope twenty's seven, are taken.
    EXPECT_EQ(RunBatch({"--vars", "3", "--corr", "2-3=0.3", "--mean", "3=1", "--sd", "3=2", "--sims", "5"}).exit_code,
              0);
    // No --vars is needed for variable 7, because the scope itself sets seven variables.
    EXPECT_EQ(RunBatch({"--scope", "twenty", "--mean", "7=1", "--sims", "5"}).exit_code, 0);
}

// A '%' in an argument is quoted as it is: no message reads the user's text
// as a pattern of its own.
TEST(Batch, MessagesQuoteTheUsersTextVerbatim) {
    // %1, %2 and %L1 are place markers of QString::arg. If the user's text were inserted first and
    // arg called again on the result, "%2%1" would be replaced or would swallow the next value;
    // the expected messages show the text untouched.
    struct {
        QStringList args;
        QByteArray err;
    } cases[] = {
        {{"--vars", "3", "--corr", "1-7=%1"},
         "rhox-batch: --corr 1-7=%1 names variable 7, but there are 3 variables (--vars)\n"},
        {{"--vars", "2", "--mean", "5=%2%1"},
         "rhox-batch: --mean 5=%2%1 names variable 5, but there are 2 variables (--vars)\n"},
        {{"--vars", "4", "--sd", "6=%L1"}, "rhox-batch: --sd 6=%L1 names variable 6, but there are 4 variables (--vars)\n"},
        {{"--sd", "%1=2"}, "rhox-batch: --sd takes K=VALUE with K from 1 to 7: %1=2\n"},
        {{"--corr", "%1-%2=0.5"}, "rhox-batch: --corr takes I-J=VALUE with 1 <= I < J <= 7: %1-%2=0.5\n"},
        {{"%1%2"}, "rhox-batch: unexpected argument: %1%2\n"},
        {{"--histogram", "%1-2"}, "rhox-batch: --histogram takes a pair I-J with 1 <= I < J <= 7: %1-2\n"},
        {{"--%1"}, "rhox-batch: Unknown option '%1'.\n"},
        {{"--alternative", "%1%2"}, "rhox-batch: --alternative must be two-sided, greater or less: %1%2\n"},
        {{"--corr", "1-2=%1"},
         "You must enter an appropriate numeric value for the Correlation between Variables 1 and 2\n"},
        {{"--mean", "3=%1"}, "You must enter an appropriate numeric value for the Variable 3 mean\n"},
    };
    for (const auto& c : cases) {
        const auto r = RunBatch(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // Compares the first line with its line break, and leaves out whatever follows it. If
        // there is no line break, indexOf gives -1 and left(0) is empty, so the comparison fails
        // as it should.
        EXPECT_EQ(r.err.left(r.err.indexOf('\n') + 1), c.err) << c.args.join(' ').toStdString();
    }
}

TEST(Batch, HelpDocumentsEveryOption) {
    const auto r = RunBatch({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    // The short form and --help-all must print the same bytes as --help, so there is a single help
    // text to keep up to date.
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
    // The defaults are 3 variables and scope "one", hence two tests and 0.050 / 2.
    EXPECT_TRUE(r.out.contains("Adjusted Alpha: (0.050 / 2) = 0.02500")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("(out of 1000)"));
    EXPECT_TRUE(r.out.contains("(per test alpha = 0.05)"));
    EXPECT_TRUE(r.out.contains("1-2 "));
    EXPECT_TRUE(r.out.contains("1-3 "));
    // The trailing space makes the pair match as a row label. Pair 2-3 is not tested under the
    // default scope, so it must not get a row.
    EXPECT_FALSE(r.out.contains("2-3 "));
}

TEST(Batch, SingleSampleShowsRAndP) {
    // One simulation is the case in which the text report adds the r and p of the sample itself.
    const auto r = RunBatch({"--sims", "1", "--seed", "11", "--vars", "4", "--scope", "all"});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.contains("Single Sample Analysis (H0:Rho=0)"));
    // Four variables under scope "all" make 4 x 3 / 2 = 6 tests, each with one r and one p. The
    // comma in ",p=" ties the p to the r before it.
    EXPECT_EQ(r.out.count("r="), 6);
    EXPECT_EQ(r.out.count(",p="), 6);
    EXPECT_TRUE(r.out.contains("(out of 1)"));
}

TEST(Batch, EmptySeedDrawsAndPrintsOne) {
    const auto r = RunBatch({"--sims", "10", "--format", "json"});
    ASSERT_EQ(r.exit_code, 0);
    // The default of -1 keeps a missing or non-numeric seed apart from a drawn seed of 0, which is
    // valid.
    const int seed = QJsonDocument::fromJson(r.out).object()["seed"].toInt(-1);
    EXPECT_GE(seed, 0);
    // Drawn seeds lie from 0 to 9999999, well inside the accepted range, so a printed seed can be
    // given back through --seed to repeat the run.
    EXPECT_LT(seed, 10000000);
    const auto t = RunBatch({"--sims", "10"});
    EXPECT_TRUE(t.out.contains("(random)"));
}

// Ctrl-C, kill and a closed terminal: the run stops after the current
// simulation, the completed ones are reported, the status is 128 + signal.
TEST(Batch, StopSignalsStopAndStillReport) {
    // Each signal is paired with another format, so three runs cover both the three signals and
    // the three ways to report a stopped run.
    struct {
        int sig;
        const char* format;
    } cases[] = {{SIGINT, "json"}, {SIGTERM, "text"}, {SIGHUP, "csv"}};
    for (const auto& c : cases) {
        QProcess p;
        // The study is as large as the limits allow, n 2000 and a million simulations of 21 tests,
        // so that it is still running when the signal arrives.
        p.start(QStringLiteral(RHOX_BATCH_PATH), {"--vars", "7", "--scope", "all", "--n", "2000", "--sims", "1000000",
                                                  "--seed", "5", "--format", c.format});
        ASSERT_TRUE(p.waitForStarted());
        // Gives the child time to set up its handlers and complete some simulations. A signal at
        // the very start is the subject of the next test.
        QThread::msleep(1000);
        ::kill(static_cast<pid_t>(p.processId()), c.sig);
        ASSERT_TRUE(p.waitForFinished(30000));
        // NormalExit means that the program ended by itself after handling the signal; a process
        // killed by the signal would be reported as crashed.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.sig;
        // The shell's convention: 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP.
        EXPECT_EQ(p.exitCode(), 128 + c.sig);
        const QByteArray out = p.readAllStandardOutput();
        int done = 0;
        if (c.sig == SIGINT) {
            const auto o = QJsonDocument::fromJson(out).object();
            done = o["sims_done"].toInt();
            // A stopped run says so, in the shape of a finished one.
            EXPECT_TRUE(o["stopped"].toBool());
            EXPECT_EQ(o["sims"].toInt(), 1000000);
            const auto pairs = o["pairs"].toArray();
            // 7 x 6 / 2 = 21 pairs: stopping early shortens the simulation, not the list of
            // results.
            ASSERT_EQ(pairs.size(), 21);
            const auto at_alpha = pairs[0].toObject()["alpha"].toObject();
            // The rate is taken over the completed simulations. Dividing by the million asked for
            // would make each rate far too small.
            EXPECT_DOUBLE_EQ(at_alpha["proportion"].toDouble(), at_alpha["count"].toInt() / double(done));
        } else if (c.sig == SIGTERM) {
            // The header tells how many were asked and how many completed.
            const QRegularExpression head("^RHOX: 7 variables, sample size 2000, 1000000 simulations asked, (\\d+) "
                                          "completed, two-tailed, seed 5\n");
            // The captured group is the completed count, and the same number must appear in the
            // "(out of ...)" text below.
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
        // At least one simulation is completed, so no rate is divided by zero; reaching the full
        // million would mean that the run ended before the signal and tested nothing.
        EXPECT_GE(done, 1) << c.sig;
        EXPECT_LT(done, 1000000) << c.sig;
    }
}

#if defined(__linux__)
// A stop that comes before the program has even started to run still ends
// in a report: here the signal is sent at once, to a child started with the
// stop signals blocked (so that it is pending, not lost, until rhox-batch
// lets it through to its handler).
TEST(Batch, AStopAtStartStillReports) {
    const QByteArray path = RHOX_BATCH_PATH;
    // These byte arrays own the argument text and argv only points into them, so they must stay
    // unchanged until the child has been spawned.
    std::vector<QByteArray> held{path, "--vars", "7", "--scope", "all", "-n", "2000", "--sims", "1000000", "--seed", "5"};
    std::vector<char*> argv;
    for (QByteArray& a : held) argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and the next action closes
    // the read end, which the child does not use.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    // The child starts with SIGTERM blocked. A signal sent before its handler is ready then waits,
    // where by default it would end the process without a report.
    posix_spawnattr_setsigmask(&attr, &blocked);
    // Without this flag posix_spawn ignores the mask set above and the child inherits the mask of
    // the test process.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.constData(), &actions, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    ::kill(pid, SIGTERM);
    std::string text;
    char buf[4096];
    // Reads until the end of the pipe, which comes only when no process holds its write end; that
    // is why the parent's copy is closed first. Reading also has to come before waitpid, because a
    // child that filled the pipe would block and never exit.
    for (ssize_t got; (got = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(got));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Separates a program that handled the signal and exited from one that the signal ended; only
    // the first has an exit status to check.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    // rfind from position 0 is a test for the start of the text. One completed simulation is
    // expected: the pending signal is noticed early, yet the current simulation is finished, so
    // the report has data.
    EXPECT_EQ(text.rfind("RHOX: 7 variables, sample size 2000, 1000000 simulations asked, 1 completed", 0), 0u)
        << text.substr(0, 200);
}
#endif

// The Bonferroni level keeps its digits in the header of a run and of a
// sweep, however small it is.
TEST(Batch, HeadersShowTinyLevelsWithSignificantDigits) {
    // Small levels switch to exponent form below 0.00001: 0.0002 / 21 is shown as 9.52e-06, though
    // five decimals would round it to 0.00001, the value of 0.0002 / 20. Above that, five decimals
    // are kept, so 0.001 / 21 = 0.0000476 reads 0.00005.
    struct {
        QStringList args;
        const char* line;
    } cases[] = {
        {{}, "Adjusted Alpha: (0.050 / 2) = 0.02500 (Bonferroni adjustment)\n"},
        {{"--vars", "7", "--scope", "all", "--alpha", "0.0001"},
         "Adjusted Alpha: (0.0001 / 21) = 4.76e-06 (Bonferroni adjustment)\n"},
        {{"--vars", "7", "--scope", "twenty", "--alpha", "0.0002"},
         "Adjusted Alpha: (0.0002 / 20) = 0.00001 (Bonferroni adjustment)\n"},
        {{"--vars", "5", "--scope", "all", "--alpha", "0.0001"},
         "Adjusted Alpha: (0.0001 / 10) = 0.00001 (Bonferroni adjustment)\n"},
        {{"--vars", "7", "--scope", "all", "--alpha", "0.0002"},
         "Adjusted Alpha: (0.0002 / 21) = 9.52e-06 (Bonferroni adjustment)\n"},
        {{"--vars", "7", "--scope", "all", "--alpha", "0.001"},
         "Adjusted Alpha: (0.001 / 21) = 0.00005 (Bonferroni adjustment)\n"},
    };
    for (const auto& c : cases) {
        // A run and a sweep must show the same line, since the level depends on alpha and the
        // number of tests and not on the sample size.
        for (const QStringList& mode : {QStringList{"--n", "30"}, QStringList{"--sweep", "n=30,40"}}) {
            const auto r = RunBatch(c.args + mode + QStringList{"--sims", "20", "--seed", "1"});
            ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
            EXPECT_TRUE(r.out.contains(c.line)) << r.out.left(400).toStdString();
        }
    }
}

// A finished run's header names the simulations once.
TEST(Batch, HeaderOfAFinishedRun) {
    const auto r = RunBatch({"--sims", "200", "--seed", "3"});
    // The match runs up to the line break, so the "asked, ... completed" wording of a stopped run
    // cannot stand in this header.
    EXPECT_TRUE(r.out.startsWith("RHOX: 3 variables, sample size 28, 200 simulations, two-tailed, seed 3\n"))
        << r.out.left(200).toStdString();
}

}  // namespace

namespace {

TEST(BatchDetails, JsonCarriesIntervalsAndExactValues) {
    const QStringList args{"--vars", "2", "--sims", "5000", "--seed", "21", "--rho", "0.5", "--format", "json"};
    const auto r = RunBatch(args + QStringList{"--details"});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    const auto o = QJsonDocument::fromJson(r.out).object();
    const auto pair = o["pairs"].toArray()[0].toObject()["alpha"].toObject();
    const double prop = pair["proportion"].toDouble();
    const auto ci = pair["ci95"].toArray();
    ASSERT_EQ(ci.size(), 2);
    // The rate must lie strictly inside its own interval, which holds here because the power is
    // far from both 0 and 1.
    EXPECT_LT(ci[0].toDouble(), prop);
    EXPECT_GT(ci[1].toDouble(), prop);
    // The Monte Carlo error is sqrt(p(1 - p) / sims), with the observed rate for p and not the
    // expected one.
    EXPECT_NEAR(pair["se"].toDouble(), std::sqrt(prop * (1 - prop) / 5000), 1e-12);
    // n = 28, rho = .5, alpha = .05: the exact power.
    EXPECT_NEAR(pair["expected"].toDouble(), 0.799241, 5e-7);
    EXPECT_EQ(pair["expected_kind"].toString(), "exact");
    // With a real effect the value expected at the Bonferroni level is still a number, not null.
    EXPECT_TRUE(o["pairs"].toArray()[0].toObject()["bonferroni"].toObject()["expected"].isDouble());
    const auto fam = o["family_wise"].toObject()["any"].toObject()["alpha"].toObject();
    EXPECT_DOUBLE_EQ(fam["proportion"].toDouble(), fam["count"].toInt() / 5000.0);
    EXPECT_TRUE(fam["ci95"].isArray());
    // JSON always carries every figure: --details changes text and CSV only.
    EXPECT_EQ(RunBatch(args).out, r.out);
}

TEST(BatchDetails, TextAndCsvToo) {
    const auto t = RunBatch({"--sims", "3000", "--seed", "4", "--details"});
    EXPECT_TRUE(t.out.contains("95% Wilson interval"));
    EXPECT_TRUE(t.out.contains("0.050000"));
    const auto c = RunBatch({"--sims", "300", "--seed", "4", "--details", "--format", "csv"});
    const auto lines = c.out.split('\n');
    // The Bonferroni columns for the expected value and its kind close the header, so new columns
    // placed after them would fail here.
    EXPECT_TRUE(lines[0].endsWith("bonf_expected,bonf_expected_kind"));
    // The header's comma count is the measure for every row: empty cells must still be written, or
    // the later cells of that row would shift to the left.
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
    // With 4 variables, scope "one" has 3 tests and scope "all" has 6. The last field says whether
    // the values for exactly one and for all tests are known.
    for (const Case& c : {Case{"one", "exact", true}, Case{"all", "approximation", false}}) {
        SCOPED_TRACE(c.scope);
        const QStringList base{"--vars", "4", "--scope", c.scope, "--sims", "2000", "--seed", "3", "--details"};
        const auto j = RunBatch(base + QStringList{"--format", "json"});
        ASSERT_EQ(j.exit_code, 0) << j.err.toStdString();
        const auto o = QJsonDocument::fromJson(j.out).object();
        EXPECT_FALSE(o.contains("independent_rate"));
        const auto fw = o["family_wise"].toObject();
        for (const char* level : {"alpha", "bonferroni"}) {
            // Looks up one family-wise figure at the level of the enclosing loop, which the lambda
            // captures by reference.
            auto fam = [&](const char* w) { return fw[w].toObject()[level].toObject(); };
            EXPECT_EQ(fam("any")["expected_kind"].toString(), c.any_kind);
            EXPECT_TRUE(fam("any")["expected"].isDouble());
            // No verdict on an approximation.
            EXPECT_EQ(fam("any")["outside"].isBool(), c.one_known);
            // Without independence there is no approximation for these two, so value and verdict
            // are both missing and the kind is blank.
            for (const char* w : {"one", "all"}) {
                EXPECT_EQ(fam(w)["expected"].isDouble(), c.one_known) << w;
                EXPECT_EQ(fam(w)["expected_kind"].toString(), c.one_known ? "exact" : "") << w;
                EXPECT_EQ(fam(w)["outside"].isBool(), c.one_known) << w;
            }
        }
        if (c.one_known) {
            auto at_alpha = [&](const char* w) { return fw[w].toObject()["alpha"].toObject(); };
            // Exactly one of three independent tests rejects with chance 3 x 0.05 x 0.95^2 =
            // 0.135375, and all three with 0.05^3 = 0.000125.
            EXPECT_NEAR(at_alpha("one")["expected"].toDouble(), 3 * 0.05 * 0.95 * 0.95, 1e-15);
            EXPECT_NEAR(at_alpha("all")["expected"].toDouble(), 0.05 * 0.05 * 0.05, 1e-17);
        }

        const auto csv = RunBatch(base + QStringList{"--format", "csv"});
        const auto lines = csv.out.split('\n');
        const auto header = lines[0].split(',');
        const int kind = header.indexOf("expected_kind"), bonf_kind = header.indexOf("bonf_expected_kind");
        // The columns are found by name, so the test does not depend on their position. A missing
        // column would give -1, which must not be used as an index in the loop.
        ASSERT_GT(kind, 0);
        for (const auto& line : lines) {
            const auto f = line.split(',');
            // value(0) is safe on a short list, and rows of other kinds, like the empty text after
            // the last line break, are skipped before their later cells are read.
            if (f.value(0) != "family") continue;
            // "any" has a kind in both scopes; the other rows have one only where the tests are
            // independent.
            const QString expect = f[1] == "any" ? c.any_kind : c.one_known ? "exact" : "";
            EXPECT_EQ(f[kind], expect) << line.toStdString();
            EXPECT_EQ(f[bonf_kind], expect) << line.toStdString();
        }

        const auto text = RunBatch(base).out;
        // The phrase must appear for dependent tests and must be absent for independent ones,
        // where it would cast doubt on exact values.
        EXPECT_EQ(text.contains("independent-tests approximation"), !c.one_known);
        for (const auto& line : text.split('\n')) {
            if (line.contains("approximation") && line.contains("[")) {
                EXPECT_FALSE(line.contains("outside"));
            }
        }
    }
}

// Beside the verdicts, the note says how many rows were checked: the rows of
// the text that have an exact value (an approximation gets no verdict), as
// many as the JSON's figures with a verdict.
TEST(BatchDetails, TheNoteCountsTheRowsWithAVerdict) {
    // The studies mix independent and dependent tests, no effects and some, with and without
    // --procedures, because each of these changes which rows have an exact value.
    const QStringList studies[] = {
        {"--vars", "3", "--scope", "one"},
        {"--vars", "4", "--scope", "all"},
        {"--vars", "2", "--rho", "0.5", "--procedures"},
        {"--vars", "5", "--scope", "one", "--procedures"},
        {"--vars", "4", "--scope", "all", "--corr", "1-2=0.4", "--procedures"},
    };
    // Matches a line that ends in a number with six decimals, optionally followed by " exact" and
    // by the mark "  outside". A row ending in any other word, such as one with an approximation,
    // does not count.
    const QRegularExpression verdict("\\d\\.\\d{6}( exact)?(  outside)?$");
    for (const QStringList& study : studies) {
        SCOPED_TRACE(study.join(' ').toStdString());
        const QStringList run = study + QStringList{"--sims", "400", "--seed", "12", "--details"};
        const auto text = QString::fromUtf8(RunBatch(run).out);
        int rows = 0;
        // hasMatch() adds 0 or 1, so the sum is the number of rows with a verdict, counted from
        // the printed text and not taken from the program.
        for (const QString& line : text.split('\n')) rows += verdict.match(line).hasMatch();
        ASSERT_GT(rows, 1);
        const QString note = QStringLiteral("%1 rows checked, each at 95 %: about 1 in 20 falls outside by chance even "
                                            "when the theory is right.")
                                 .arg(rows);
        // The note closes the report, set apart by a blank line.
        EXPECT_TRUE(text.endsWith("\n\n" + note + "\n")) << text.right(300).toStdString();
        const auto json = QJsonDocument::fromJson(RunBatch(run + QStringList{"--format", "json"}).out).object();
        // The JSON has to reach the same count from its own figures, so the two formats cannot
        // drift apart.
        EXPECT_EQ(json["verdict_note"].toString(), note);
    }
    // Without --details the text has no verdicts and no note.
    EXPECT_FALSE(RunBatch({"--sims", "400", "--seed", "12"}).out.contains("rows checked"));
}

TEST(BatchHistogram, BinsCountEveryTestOfThePair) {
    const auto r = RunBatch({"--sims", "1500", "--seed", "9", "--histogram", "1-3", "--bins", "50"});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    const auto lines = r.out.trimmed().split('\n');
    // Fifty bins and the header line.
    ASSERT_EQ(lines.size(), 51);
    EXPECT_EQ(lines[0], "bin_lo,bin_hi,count");
    // Correlations run from -1 to 1, so the first bin starts at -1 and the last one ends at 1,
    // whatever values occurred.
    EXPECT_TRUE(lines[1].startsWith("-1,"));
    EXPECT_TRUE(lines[50].contains(",1,"));
    long long total = 0;
    for (int i = 1; i <= 50; ++i) total += lines[i].split(',')[2].toLongLong();
    // Each simulation gives one r for the pair, so the bins add up to the number of simulations.
    // An r lost at an edge, or counted in two neighbouring bins, would change the sum.
    EXPECT_EQ(total, 1500);
    // A pair outside the tested list is refused.
    const auto untested = RunBatch({"--sims", "10", "--histogram", "2-3"});
    EXPECT_EQ(untested.exit_code, 2);
    EXPECT_TRUE(untested.out.isEmpty());
    // Only certain numbers of bins are accepted: 20 and 50 work in these tests, 33 does not.
    EXPECT_EQ(RunBatch({"--sims", "10", "--histogram", "1-3", "--bins", "33"}).exit_code, 2);
}

// JSON gives the same bins as the CSV, under the header of every output.
TEST(BatchHistogram, JsonHasTheBinsOfTheCsv) {
    const QStringList args{"--sims", "1500", "--seed", "9", "--histogram", "1-3", "--bins", "20"};
    const auto csv = RunBatch(args);
    const auto json = RunBatch(args + QStringList{"--format", "json"});
    ASSERT_EQ(json.exit_code, 0) << json.err.toStdString();
    QJsonParseError err;
    const auto o = QJsonDocument::fromJson(json.out, &err).object();
    ASSERT_EQ(err.error, QJsonParseError::NoError) << json.out.toStdString();
    EXPECT_EQ(o["schema"].toString(), "rhox-batch/2");
    EXPECT_EQ(o["kind"].toString(), "histogram");
    EXPECT_EQ(o["pair"].toString(), "1-3");
    EXPECT_EQ(o["sims_done"].toInt(), 1500);
    EXPECT_FALSE(o["stopped"].toBool());
    EXPECT_EQ(o["seed"].toInt(), 9);
    const auto bins = o["bins"].toArray();
    const auto lines = csv.out.trimmed().split('\n');
    ASSERT_EQ(bins.size(), 20);
    ASSERT_EQ(lines.size(), 21);
    for (int i = 0; i < 20; ++i) {
        // The CSV has a header line that the JSON lacks, so bin i stands on line i + 1.
        const auto cells = lines[i + 1].split(',');
        const auto b = bins[i].toObject();
        // Exact equality on purpose: both formats must print enough digits for an edge to read
        // back as the same double.
        EXPECT_EQ(b["lo"].toDouble(), cells[0].toDouble()) << i;
        EXPECT_EQ(b["hi"].toDouble(), cells[1].toDouble()) << i;
        EXPECT_EQ(b["count"].toInt(), cells[2].toInt()) << i;
    }
}

// The histogram is the whole output: options that would add to it, or that
// it would silently drop, are refused.
TEST(BatchHistogram, DetailsAndProceduresAreRefused) {
    for (const char* other : {"--details", "--procedures"}) {
        const auto r = RunBatch({"--sims", "10", "--histogram", "1-2", other});
        EXPECT_EQ(r.exit_code, 2) << other;
        EXPECT_TRUE(r.out.isEmpty());
        // The message must open the error output and name the option at fault, up to the end of
        // its line.
        EXPECT_TRUE(r.err.startsWith(QByteArray("rhox-batch: --histogram prints the histogram alone; leave out ") +
                                     other + "\n"))
            << r.err.toStdString();
    }
}

#if defined(__linux__)
// The largest resident size of a child run of rhox-batch, in kilobytes.
long MaxResidentKb(const QStringList& args) {
    // The child is spawned directly and not through QProcess, because wait4 must collect it here
    // to get the resource usage of this one process.
    const QByteArray path = RHOX_BATCH_PATH;
    std::vector<QByteArray> held{path};
    for (const QString& a : args) held.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : held) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The report is thrown away at the system level, so no pipe has to be emptied while the child
    // runs.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The result is kept in a variable so that the file actions are released before either way out
    // of the function.
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    // A run that failed or was killed gives -1, since its memory figure would say nothing about a
    // full simulation. The caller checks for values above 0 before it compares.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    // Linux gives ru_maxrss in kilobytes, the unit of the limits below.
    return usage.ru_maxrss;
}

// A histogram of many simulations takes no more memory than the run itself
// (it used to keep every r: 8 bytes per test and simulation).
TEST(BatchHistogram, MemoryStaysFlat) {
    // Both runs use the same study and seed, so the histogram is the only difference between the
    // two memory figures.
    const QStringList run{"--vars", "7", "--scope", "all", "--sims", "200000", "--seed", "1"};
    const long plain = MaxResidentKb(run);
    const long with_histogram = MaxResidentKb(run + QStringList{"--histogram", "3-5"});
    ASSERT_GT(plain, 0);
    ASSERT_GT(with_histogram, 0);
    // 21 tests x 200000 simulations of r would take 33600 kB.
    EXPECT_LT(with_histogram, plain + 4000) << plain << " kB without the histogram";
}
#endif

}  // namespace

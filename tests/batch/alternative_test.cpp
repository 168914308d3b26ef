// rhox-batch's --alternative (and --one-tailed): parsing, refusals, what the
// reports say, and that one-tailed runs are directional.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>

#include "study/options.h"
#include "common/batch_process.h"

using namespace rhox;

namespace {

using Result = rhox::test::BatchResult;
using rhox::test::RunBatch;

// Checks the choice of tail from the command line down to the reported rejection rates. The first
// test calls the option reader in-process; the others start rhox-batch as a child and judge its
// status, its two output streams and its figures, with JSON replies read through the small helper
// here. Text that does not parse gives an empty object, so a later lookup finds no value instead
// of failing at the parse. Seeds are fixed wherever a simulation is meant to run, so the
// statistical limits are met or missed the same way each time.
QJsonObject Json(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

TEST(BatchAlternative, OptionsGiveTheTail) {
    // --one-tailed is shorthand for greater, so giving both together is an agreement and is
    // accepted. Both ways of attaching a value, with a space and with '=', are tried.
    const struct {
        QStringList args;
        Tail tail;
    } cases[] = {
        {{}, Tail::TwoSided},
        {{"--alternative", "two-sided"}, Tail::TwoSided},
        {{"--alternative", "greater"}, Tail::Greater},
        {{"--alternative", "less"}, Tail::Less},
        {{"--alternative=less"}, Tail::Less},
        {{"--one-tailed"}, Tail::Greater},
        {{"--one-tailed", "--alternative", "greater"}, Tail::Greater},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const QString& a : c.args) args.push_back(a.toStdString());
        const OptionsRead r = ReadCommandLine(args);
        // An assertion rather than an expectation, because the next line dereferences the options,
        // which are absent when reading failed.
        ASSERT_TRUE(r.options) << c.args.join(' ').toStdString() << ": " << r.error;
        EXPECT_EQ(r.options->tail, c.tail) << c.args.join(' ').toStdString();
    }
}

// Anything but the three names, and --one-tailed with another alternative,
// is a usage error: status 2, a message naming the option, no output.
TEST(BatchAlternative, InvalidValuesExitTwoWithAMessage) {
    // The names are matched in lower case and in full, and the two contradictory rows show that
    // the order of the options does not matter.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--alternative", "two.sided"}, "--alternative must be two-sided, greater or less: two.sided"},
        {{"--alternative", "Greater"}, "--alternative must be two-sided, greater or less: Greater"},
        {{"--alternative", ""}, "--alternative must be two-sided, greater or less: "},
        {{"--alternative", "one-tailed"}, "--alternative must be two-sided, greater or less: one-tailed"},
        {{"--one-tailed", "--alternative", "less"}, "--one-tailed means --alternative greater, not less"},
        {{"--alternative", "two-sided", "--one-tailed"}, "--one-tailed means --alternative greater, not two-sided"},
        {{"--alternative"}, "Missing value after '--alternative'"},
    };
    for (const auto& c : cases) {
        // The case's own arguments come last, so that the bare --alternative ends the command line
        // and has no value after it.
        const auto r = RunBatch(QStringList{"--sims", "10", "--seed", "1"} + c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
    }
}

// Every format says which alternative a run and a sweep used.
TEST(BatchAlternative, ReportsNameTheAlternative) {
    // The text column is the end of the header line with its line break, for example ",
    // two-tailed, seed 3" for a plain run.
    const struct {
        QStringList args;
        const char* name;
        const char* text;
    } cases[] = {
        {{}, "two-sided", ", two-tailed, seed 3\n"},
        {{"--one-tailed"}, "greater", ", one-tailed (alternative greater: rho > 0), seed 3\n"},
        {{"--alternative", "less"}, "less", ", one-tailed (alternative less: rho < 0), seed 3\n"},
    };
    const QStringList run{"--sims", "200", "--seed", "3"};
    const QStringList sweep{"--sims", "50", "--seed", "3", "--sweep", "n=10,20"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Json(RunBatch(run + c.args + QStringList{"--format", "json"}).out)["alternative"].toString(), c.name);
        EXPECT_EQ(Json(RunBatch(sweep + c.args + QStringList{"--format", "json"}).out)["alternative"].toString(),
                  c.name);
        // Splitting at line breaks has removed the break from the first line, so chopped(1) takes
        // it off the expected text as well.
        EXPECT_TRUE(RunBatch(run + c.args).out.split('\n')[0].endsWith(QByteArray(c.text).chopped(1)));
        EXPECT_TRUE(RunBatch(sweep + c.args).out.split('\n')[0].endsWith(QByteArray(c.text).chopped(1)));
        const auto csv = RunBatch(run + c.args + QStringList{"--format", "csv"}).out;
        // The leading line break ties the match to the start of a row, and the closing comma makes
        // the name fill its whole cell.
        EXPECT_TRUE(csv.contains(QByteArray("\nrun,alternative,") + c.name + ",")) << csv.toStdString();
        const QList<QByteArray> lines =
            RunBatch(sweep + c.args + QStringList{"--format", "csv"}).out.trimmed().split('\n');
        // A header and one row for each of the sample sizes 10 and 20. Without trimmed(), the
        // final line break would add an empty fourth line.
        ASSERT_EQ(lines.size(), 3);
        const int column = lines[0].split(',').indexOf("alternative");
        // indexOf gives -1 for a missing column, which must not reach the indexing below.
        ASSERT_GE(column, 0);
        for (int i = 1; i < 3; ++i) EXPECT_EQ(lines[i].split(',')[column], c.name);
    }
}

// The mended fault: --one-tailed halved p whatever the sign of r, so that
// with two variables it rejected about 10 % of null samples at alpha .05 and
// every sample at alpha .6. Now each direction rejects in about alpha of
// them, and the two directions together are the two-tailed test at 2 alpha.
TEST(BatchAlternative, OneTailedRunsAreDirectional) {
    // Two variables give a single test, and rho is left at 0, so every rejection is a false one
    // and the rate should equal alpha.
    const QStringList study{"--vars", "2", "--sims", "40000", "--seed", "2024", "--format", "json"};
    for (const char* alpha : {"0.05", "0.3", "0.6"}) {
        SCOPED_TRACE(alpha);
        const double a = std::atof(alpha);
        // Standard error of a proportion over 40000 samples: at alpha .05 it is about 0.00109, so
        // four of them accept roughly 0.0456 to 0.0544.
        const double se = std::sqrt(a * (1 - a) / 40000);
        int both = 0;
        for (const char* alt : {"greater", "less"}) {
            const auto o = Json(RunBatch(study + QStringList{"--alpha", alpha, "--alternative", alt}).out);
            const auto pair = o["pairs"].toArray()[0].toObject()["alpha"].toObject();
            EXPECT_NEAR(pair["proportion"].toDouble(), a, 4 * se) << alt;
            both += pair["count"].toInt();
        }
        // Doubling needs alpha below one half: 0.05 and 0.3 become 0.1 and 0.6, but 0.6 would
        // become 1.2, which is no level. Above one half the two directions can also both reject
        // the same sample, so their counts no longer add up to a two-tailed count.
        if (a < 0.5) {
            const auto two = Json(RunBatch(study + QStringList{"--alpha", QString::number(2 * a)}).out);
            // The counts must agree exactly, not just nearly, because the same seed gives the
            // three runs the same samples.
            EXPECT_EQ(both, two["pairs"].toArray()[0].toObject()["alpha"].toObject()["count"].toInt());
        }
    }
    // An effect is found in its own direction only.
    const QStringList effect{"--vars", "2", "--rho", "0.5", "--sims", "4000", "--seed", "5", "--format", "json"};
    const auto greater = Json(RunBatch(effect + QStringList{"--alternative", "greater"}).out);
    const auto less = Json(RunBatch(effect + QStringList{"--alternative", "less"}).out);
    auto rate = [](const QJsonObject& o) {
        return o["pairs"].toArray()[0].toObject()["alpha"].toObject()["proportion"].toDouble();
    };
    // The default n of 28 gives a two-tailed power near 0.799 here, so a rate above 0.85 also
    // shows the gain from testing one side.
    EXPECT_GT(rate(greater), 0.85);
    // Below 0.001 of 4000 samples means at most three rejections in the wrong direction.
    EXPECT_LT(rate(less), 0.001);
}

TEST(BatchAlternative, HelpExplainsIt) {
    const auto r = RunBatch({"--help"});
    ASSERT_EQ(r.exit_code, 0);
    // simplified() turns line breaks and runs of spaces into single spaces, so a phrase is found
    // even where the help wraps it.
    const QString help = QString::fromUtf8(r.out).simplified();
    for (const char* text : {"--alternative <ALTERNATIVE>", "two-sided", "greater (rho > 0)", "less (rho < 0)",
                             "cor.test", "--one-tailed", "The same as --alternative greater."})
        EXPECT_TRUE(help.contains(QLatin1String(text))) << text;
}

}  // namespace

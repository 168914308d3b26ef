// A study from its options to its report, as rhox-batch and the bindings run
// it: stops, refusals and progress.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "stats/significance.h"
#include "study/options.h"
#include "study/study_run.h"

namespace rhox {
namespace {

// Each test writes a study as a command line, turns it into options, runs it in-process and checks
// the returned result: status, stopped flag, refusal, error texts and the JSON report. Hooks
// passed to the run let a test stop it or record its progress. Where two runs should agree, both
// start from the same seed, so counts and samples are compared for equality rather than within a
// tolerance. The last test takes the first sample on its own and recomputes the reported
// statistics from it.
StudyOptions Read(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> args;
    // Arguments split at whitespace only, with no quoting, so no single argument in these lines
    // can contain a space.
    for (std::string w; in >> w;) args.push_back(w);
    const OptionsRead read = ReadCommandLine(args);
    EXPECT_TRUE(read.options.has_value()) << line << ": " << read.error;
    // EXPECT_TRUE records a failure but does not return, so the fallback avoids reading an empty
    // optional.
    return read.options.value_or(StudyOptions{});
}

// Text that does not parse gives an empty object, whose missing keys then read as false, 0 or an
// empty array.
QJsonObject Json(const std::string& text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

// Counts keep the order of the report's pairs, so comparing two arrays also compares the pair
// order.
QJsonArray AlphaCounts(const QJsonObject& run) {
    QJsonArray counts;
    for (const auto& p : run["pairs"].toArray()) counts.append(p.toObject()["alpha"].toObject()["count"]);
    return counts;
}

// A run asked to stop before simulation m reports m simulations: the same
// tallies as a run of m simulations from the same seed.
TEST(StudyRun, AStoppedRunReportsTheSimulationsCompleted) {
    for (int m : {1, 7, 250}) {
        StudyOptions o = Read("--vars 4 --scope all --rho 0.3 --sims 1000 --seed 11 --format json");
        int polls = 0;
        StudyRunHooks hooks;
        // The counter makes the m-th poll the first to return true. With m = 1 the very first poll
        // stops the run, yet one simulation must be reported, so that poll has to come after a
        // completed simulation.
        hooks.stop = [&] { return ++polls >= m; };
        const StudyRunResult stopped = RunStudyReport(o, hooks);
        EXPECT_TRUE(stopped.stopped);
        EXPECT_EQ(stopped.status, 130);
        const QJsonObject a = Json(stopped.output);
        EXPECT_TRUE(a["stopped"].toBool());
        EXPECT_EQ(a["sims_done"].toInt(), m);

        StudyOptions whole = Read("--vars 4 --scope all --rho 0.3 --seed 11 --format json --sims " + std::to_string(m));
        const StudyRunResult full = RunStudyReport(whole);
        EXPECT_FALSE(full.stopped);
        EXPECT_EQ(full.status, 0);
        EXPECT_EQ(AlphaCounts(a), AlphaCounts(Json(full.output))) << m;
        // Equal last samples show that both runs had reached the same simulation, which equal
        // tallies alone would not prove.
        EXPECT_EQ(a["last_sample"], Json(full.output)["last_sample"]) << m;
    }
}

// A host's run: the same report as a run on the caller's thread, and an
// interrupt stops it with what completed.
TEST(StudyRun, APolledRunIsTheRunOrStopsWhenInterrupted) {
    const std::string line = "--vars 3 --scope all --rho 0.2 --seed 5 --format json --sims ";
    // Each run gets its own options object, so nothing one run might change in them can reach the
    // other.
    StudyOptions direct = Read(line + "3000"), polled = Read(line + "3000");
    const PolledRun whole = RunStudyReportPolled(polled, [] { return false; });
    EXPECT_FALSE(whole.interrupted);
    EXPECT_EQ(whole.result.output, RunStudyReport(direct).output);

    // The shared line ends in --sims, so the number must come first. The size keeps the run from
    // finishing before the interrupt is noticed.
    StudyOptions big = Read(line + "1000000 --n 2000");
    const PolledRun stopped = RunStudyReportPolled(big, [] { return true; });
    EXPECT_TRUE(stopped.interrupted);
    EXPECT_TRUE(stopped.result.stopped);
    const int done = Json(stopped.result.output)["sims_done"].toInt();
    // How far the run gets depends on timing, so only bounds are checked, and zero completed
    // simulations is acceptable.
    EXPECT_GE(done, 0);
    EXPECT_LT(done, 1000000);
}

TEST(StudyRun, AStoppedSweepKeepsWhatCompleted) {
    StudyOptions o = Read("--vars 7 --scope all --rho 0.1 --sims 100000 --seed 3 --sweep n=100:2000:100 --format json");
    StudyRunHooks hooks;
    hooks.stop = [] { return true; };
    const StudyRunResult r = RunStudyReport(o, hooks);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.status, 130);
    const QJsonObject j = Json(r.output);
    EXPECT_TRUE(j["stopped"].toBool());
    // The sweep from 100 to 2000 in steps of 100 has 20 points, so a stopped sweep must report
    // fewer.
    EXPECT_LT(j["points_done"].toInt(), 20);
}

TEST(StudyRun, RefusalsSayWhy) {
    const struct {
        const char* args;
        StudyRunResult::Refusal refusal;
        const char* says;  // part of the message
    } cases[] = {
        {"--vars 3 --alpha 2", StudyRunResult::Refusal::Parameters, "alpha"},
        {"--vars 3 --sims 0", StudyRunResult::Refusal::Parameters, "simulations"},
        {"--vars 3 -n 3", StudyRunResult::Refusal::Parameters, "sample size"},
        {"--vars 3 --scope one --histogram 2-3", StudyRunResult::Refusal::Option, "pair 2-3 is not tested"},
    };
    for (const auto& c : cases) {
        StudyOptions o = Read(c.args);
        // Read has already accepted these lines, so the refusal comes from the run and not from
        // parsing.
        const StudyRunResult r = RunStudyReport(o);
        EXPECT_EQ(r.refusal, c.refusal) << c.args;
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_TRUE(r.output.empty()) << c.args;
        ASSERT_FALSE(r.errors.empty()) << c.args;
        std::string all;
        for (const std::string& e : r.errors) all += e + "\n";
        std::string lower = all;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(lower.find(c.says), std::string::npos) << c.args << ": " << all;
    }
}

TEST(StudyRun, ProgressCountsTheWork) {
    const struct {
        const char* args;
        long long total;
        // The cases with 999 and 1000 simulations sit on either side of the point where progress
        // becomes worth showing.
        bool worth_showing;
        int points_total;
    } cases[] = {
        {"--vars 3 --sims 999 --seed 1", 999, false, 0},
        {"--vars 3 --sims 1000 --seed 1", 1000, true, 0},
        {"--vars 3 --sims 50 --seed 1 --histogram 1-2", 50, false, 0},
        // Rows simulated: sample size times simulations at every point.
        {"--vars 3 --sims 2000 --seed 1 --sweep n=10,30", (10 + 30) * 2000LL, true, 2},
    };
    for (const auto& c : cases) {
        StudyOptions o = Read(c.args);
        std::vector<StudyProgress> seen;
        StudyRunHooks hooks;
        hooks.progress = [&](const StudyProgress& p) { seen.push_back(p); };
        const StudyRunResult r = RunStudyReport(o, hooks);
        EXPECT_EQ(r.status, 0) << c.args;
        ASSERT_FALSE(seen.empty()) << c.args;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].total, c.total) << c.args;
            EXPECT_EQ(seen[i].worth_showing, c.worth_showing) << c.args;
            EXPECT_EQ(seen[i].points_total, c.points_total) << c.args;
            EXPECT_LE(seen[i].done, c.total) << c.args;
            if (i > 0) {
                EXPECT_GE(seen[i].done, seen[i - 1].done) << c.args;
            }
        }
        // A run hears of every simulation before it starts.
        if (c.points_total == 0) {
            EXPECT_EQ(seen.size(), static_cast<size_t>(c.total)) << c.args;
            // The last call comes before the last simulation, so done ends one short of the total:
            // 998 for 999 simulations. Sweeps are left out because their total counts rows.
            EXPECT_EQ(seen.back().done, c.total - 1) << c.args;
        }
    }
}

// The first sample is the one a run of one simulation tests: its columns
// give the report's r and p of every pair.
TEST(StudyRun, TheFirstSampleIsTheOneASingleRunTests) {
    for (const char* alternative : {"two-sided", "greater", "less"}) {
        const std::string study = std::string("--vars 4 --scope all -n 25 --seed 77 --corr 1-2=0.5 --corr 2-3=-0.3 "
                                              "--mean 2=100 --sd 3=15 --alternative ") + alternative;
        StudyOptions o = Read(study);
        const StudySample sample = FirstSample(o);
        ASSERT_TRUE(sample.errors.empty());
        ASSERT_EQ(sample.rows, 25);
        ASSERT_EQ(sample.columns, 4);
        StudyOptions single = Read(study + " --sims 1 --format json");
        const QJsonArray last = Json(RunStudyReport(single).output)["last_sample"].toArray();
        // Four variables make 4 * 3 / 2 = 6 pairs.
        ASSERT_EQ(last.size(), 6);
        for (const auto& entry : last) {
            const QJsonObject e = entry.toObject();
            const std::string pair = e["pair"].toString().toStdString();
            // Single-digit variable numbers sit at positions 0 and 2, so "2-3" gives the
            // zero-based columns 1 and 2.
            const int i = pair[0] - '1', j = pair[2] - '1';
            std::vector<double> x, y;
            for (int row = 0; row < sample.rows; ++row) {
                // Values are stored row by row, four to a row: row 2, column 1 is at index 2 * 4 +
                // 1 = 9.
                x.push_back(sample.values[static_cast<size_t>(row) * 4 + i]);
                y.push_back(sample.values[static_cast<size_t>(row) * 4 + j]);
            }
            double r = 0.0, p = 0.0;
            PearsonTest(x.data(), y.data(), sample.rows, *TailFromName(alternative), r, p);
            // Exact equality requires the same sample, the same arithmetic and a report that
            // writes doubles without losing digits.
            EXPECT_EQ(r, e["r"].toDouble()) << pair << " " << alternative;
            EXPECT_EQ(p, e["p"].toDouble()) << pair << " " << alternative;
        }
    }
    StudyOptions bad = Read("--vars 3 --alpha 2");
    EXPECT_FALSE(FirstSample(bad).errors.empty());
}

}  // namespace
}  // namespace rhox

// rhox-batch --procedures: the multiple-testing procedures' figures in every
// format.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Drives rhox-batch with --procedures and checks its JSON, text and CSV against each other and
// against known statistical theory. Batch runs the executable and captures its output; Json builds
// on it, asks for JSON and parses the result, and Count and PairCount pick single tallies out of a
// procedure's object. The tests rely on the fixed order of the procedures array, which the first
// test pins down, and on a fixed seed, which makes repeated runs comparable to the last count.
struct Output {
    int exit_code;
    QByteArray out, err;
};

Output Batch(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(RHOX_BATCH_PATH), args);
    // A timeout only marks the test as failed and execution goes on; the QProcess destructor kills
    // a child that is still running.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// The expectations here don't stop the caller. If parsing fails the returned object is empty, and
// later lookups give defaults such as 0 or an empty array.
QJsonObject Json(const QStringList& args) {
    const Output r = Batch(args + QStringList{"--format", "json"});
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    QJsonParseError err;
    const auto doc = QJsonDocument::fromJson(r.out, &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << r.out.toStdString();
    return doc.object();
}

// Four variables, all pairs: 1-2 and 1-3 correlated, the other four pairs null.
const QStringList kMixed{"--vars", "4", "--scope", "all", "--corr", "1-2=0.4", "--corr", "1-3=0.3",
                         "--sims", "4000", "--seed", "3", "--procedures"};

// A procedure's count of one figure, and its proportion.
int Count(const QJsonObject& proc, const char* figure) {
    // A missing or null figure reads as 0, because each step of the chain falls back to an empty
    // object and toInt to 0.
    return proc["family_wise"].toObject()[figure].toObject()["count"].toInt();
}
int PairCount(const QJsonObject& proc, int pos) {
    return proc["pairs"].toArray()[pos].toObject()["rejects"].toObject()["count"].toInt();
}

TEST(BatchProcedures, JsonHasOneObjectPerProcedureInOrder) {
    const QJsonObject o = Json(kMixed);
    const QJsonArray procs = o["procedures"].toArray();
    ASSERT_EQ(procs.size(), 6);
    // These positions are used as bare indices further down: 0 is unadjusted, 1 Bonferroni, 2
    // Sidak, 3 Holm, 4 Hochberg and 5 Benjamini-Hochberg.
    const char* keys[] = {"none", "bonferroni", "sidak", "holm", "hochberg", "bh"};
    const char* names[] = {"None (unadjusted)", "Bonferroni", "\u0160id\u00e1k", "Holm", "Hochberg",
                           "Benjamini\u2013Hochberg"};
    for (int i = 0; i < 6; ++i) {
        const QJsonObject p = procs[i].toObject();
        EXPECT_EQ(p["procedure"].toString(), keys[i]);
        EXPECT_EQ(p["name"].toString(), QString::fromUtf8(names[i]));
        // QJsonObject returns its keys sorted, so the expected list is alphabetical, and an added
        // key fails the test as much as a lost one.
        EXPECT_EQ(p.keys(), (QStringList{"family_wise", "fdr", "name", "pairs", "power", "procedure"}));
        EXPECT_EQ(p["family_wise"].toObject().keys(),
                  (QStringList{"all", "any", "effect_all", "effect_any", "false_any", "one"}));
        ASSERT_EQ(p["pairs"].toArray().size(), 6);
        // An order by the first variable would put 1-4 at position 2. Position 3 fits an order by
        // the second variable: 1-2, 1-3, 2-3, 1-4.
        EXPECT_EQ(p["pairs"].toArray()[3].toObject()["pair"].toString(), "1-4");
        EXPECT_TRUE(p["power"].toObject()["mean"].isDouble());
        EXPECT_GE(p["fdr"].toObject()["mean"].toDouble(), 0.0);
        EXPECT_LE(p["fdr"].toObject()["mean"].toDouble(), 1.0);
        EXPECT_LE(Count(p, "false_any"), Count(p, "any"));
        EXPECT_LE(Count(p, "effect_all"), Count(p, "effect_any"));
        EXPECT_LE(Count(p, "effect_all"), 4000);
    }
    // none and bonferroni are the run's own tallies.
    const QJsonArray pairs = o["pairs"].toArray();
    for (int pos = 0; pos < pairs.size(); ++pos) {
        const auto pair = pairs[pos].toObject();
        EXPECT_EQ(PairCount(procs[0].toObject(), pos), pair["alpha"].toObject()["count"].toInt());
        EXPECT_EQ(PairCount(procs[1].toObject(), pos), pair["bonferroni"].toObject()["count"].toInt());
    }
    const auto fw = o["family_wise"].toObject();
    for (const char* key : {"any", "one", "all", "effect_any", "effect_all"}) {
        const auto none = procs[0].toObject()["family_wise"].toObject()[key].toObject();
        const auto bonf = procs[1].toObject()["family_wise"].toObject()[key].toObject();
        EXPECT_EQ(none["count"], fw[key].toObject()["alpha"].toObject()["count"]) << key;
        EXPECT_EQ(bonf["count"], fw[key].toObject()["bonferroni"].toObject()["count"]) << key;
    }
    // Each procedure rejects, pair by pair, at least as often as the one before
    // it that it contains: Bonferroni <= Holm <= Hochberg <= BH, Bonferroni <= Sidak.
    for (int pos = 0; pos < 6; ++pos) {
        // The procedures judge the same simulated samples, so containment holds sample by sample
        // and the counts can be compared without a sampling tolerance. Sidak and Holm are not
        // compared, since neither contains the other: with six tests at alpha .05 Sidak rejects up
        // to about .00851, while Holm's first step stops at .05/6, about .00833.
        auto at = [&](int i) { return PairCount(procs[i].toObject(), pos); };
        EXPECT_LE(at(1), at(3));
        EXPECT_LE(at(3), at(4));
        EXPECT_LE(at(4), at(5));
        EXPECT_LE(at(1), at(2));
        // The most lenient Benjamini-Hochberg threshold is alpha itself, so it can't reject a pair
        // that the unadjusted test keeps.
        EXPECT_LE(at(5), at(0));
    }
    // More power from Benjamini-Hochberg than from Bonferroni here.
    EXPECT_GT(procs[5].toObject()["power"].toObject()["mean"].toDouble(),
              procs[1].toObject()["power"].toObject()["mean"].toDouble());
}

TEST(BatchProcedures, AskingForThemChangesNothingElse) {
    QJsonObject with = Json(kMixed);
    QStringList args = kMixed;
    args.removeAll("--procedures");
    QJsonObject without = Json(args);
    EXPECT_TRUE(without["procedures"].isNull());
    // The note counts the procedures' verdicts too.
    for (QJsonObject* o : {&with, &without}) {
        o->remove("procedures");
        o->remove("verdict_note");
    }
    // Comparing the whole objects shows that the procedures leave the random draws and every other
    // figure of the run untouched.
    EXPECT_EQ(with, without);
    // And the same seed gives the same bytes.
    EXPECT_EQ(Batch(kMixed).out, Batch(kMixed).out);
}

TEST(BatchProcedures, PowerIsNullWithoutNonNullPairs) {
    const QJsonObject o = Json({"--vars", "3", "--sims", "500", "--seed", "2", "--procedures"});
    for (const auto& v : o["procedures"].toArray()) {
        const auto p = v.toObject();
        // Since p is const, a missing key would read as undefined and fail isNull; the key must be
        // present and hold JSON null.
        EXPECT_TRUE(p["power"].isNull());
        EXPECT_TRUE(p["family_wise"].toObject()["effect_all"].isNull());
        EXPECT_TRUE(p["family_wise"].toObject()["effect_any"].isNull());
        // Every rejection is false: the false discovery proportion is 1 or 0.
        EXPECT_EQ(Count(p, "false_any"), Count(p, "any"));
        // The mean of proportions that are each 1 or 0 is the share of samples with a rejection:
        // 25 such samples out of 500 would give 0.05. The divisor must match --sims.
        EXPECT_DOUBLE_EQ(p["fdr"].toObject()["mean"].toDouble(), Count(p, "false_any") / 500.0);
    }
}

TEST(BatchProcedures, DetailsGiveIntervalsAndExactValuesWhereTheyExist) {
    // Independent tests of true nulls: scope one, every rho 0.
    const QJsonObject o = Json({"--vars", "5", "--sims", "20000", "--seed", "8", "--procedures", "--details"});
    const QJsonArray procs = o["procedures"].toArray();
    ASSERT_EQ(procs.size(), 6);
    auto fwer = [](const QJsonValue& p) { return p.toObject()["family_wise"].toObject()["false_any"].toObject(); };
    auto fdr = [](const QJsonValue& p) { return p.toObject()["fdr"].toObject(); };
    for (const auto& v : procs) {
        const QJsonObject p = v.toObject();
        SCOPED_TRACE(p["procedure"].toString().toStdString());
        ASSERT_TRUE(fwer(p)["expected"].isDouble());
        EXPECT_EQ(fwer(p)["expected_kind"].toString(), "exact");
        // When every null is true, one rejection already makes the false discovery proportion 1,
        // so the two error rates coincide.
        EXPECT_EQ(fdr(p)["expected"].toDouble(), fwer(p)["expected"].toDouble());
        EXPECT_TRUE(p["power"].isNull());
        const QJsonArray ci = fwer(p)["ci95"].toArray();
        ASSERT_EQ(ci.size(), 2);
        EXPECT_LE(ci[0].toDouble(), fwer(p)["proportion"].toDouble());
        EXPECT_GE(ci[1].toDouble(), fwer(p)["proportion"].toDouble());
        // The flag is worked out again from the reported interval. Both ends count as inside, so
        // an expected value equal to an end is not outside.
        EXPECT_EQ(fwer(p)["outside"].toBool(),
                  !(ci[0].toDouble() <= fwer(p)["expected"].toDouble() &&
                    fwer(p)["expected"].toDouble() <= ci[1].toDouble()));
        EXPECT_EQ(p["pairs"].toArray().size(), 4);
        EXPECT_TRUE(p["pairs"].toArray()[0].toObject()["rejects"].toObject()["ci95"].isArray());
    }
    // Benjamini-Hochberg's FDR under the complete null is alpha; Holm's FWER
    // is Bonferroni's; Sidak's is alpha.
    EXPECT_NEAR(fdr(procs[5])["expected"].toDouble(), 0.05, 1e-12);
    // Holm rejects something only if the smallest p passes its first step, alpha/m, which is
    // Bonferroni's level. For four independent tests both give 1 - (1 - .0125)^4, about .0491.
    EXPECT_EQ(fwer(procs[3])["expected"].toDouble(), fwer(procs[1])["expected"].toDouble());
    // Sidak's level per test is 1 - .95^(1/4), about .0127, chosen so that four independent tests
    // together give exactly .05.
    EXPECT_NEAR(fwer(procs[2])["expected"].toDouble(), 0.05, 1e-12);
    // Tests that share variables in every direction have no exact value.
    const QJsonObject all = Json({"--vars", "4", "--scope", "all", "--sims", "300", "--seed", "8", "--procedures",
                                  "--details"});
    for (const auto& v : all["procedures"].toArray()) {
        EXPECT_TRUE(fwer(v)["expected"].isNull());
        EXPECT_TRUE(fwer(v)["outside"].isNull());
    }
}

TEST(BatchProcedures, TextAndCsv) {
    const Output t = Batch(kMixed);
    EXPECT_TRUE(t.out.contains("Multiple-testing procedures"));
    EXPECT_TRUE(t.out.contains("Rejections per pair"));
    for (const QStringList& extra : {QStringList{}, QStringList{"--details"}}) {
        const Output c = Batch(kMixed + extra + QStringList{"--format", "csv"});
        const auto lines = c.out.split('\n');
        // The header's comma count sets the width for every row. Commas are counted raw, so a
        // quoted field containing one would fail the check.
        const int columns = lines[0].count(',');
        int rows = 0;
        for (const auto& line : lines) {
            if (line.isEmpty()) continue;
            EXPECT_EQ(line.count(','), columns) << line.toStdString();
            rows += line.startsWith("procedure");
        }
        // Per procedure: 6 pairs, any, one, all, false_any, fdr, all_effects, power.
        EXPECT_EQ(rows, 6 * 13);
        EXPECT_TRUE(c.out.contains("\nprocedure,bh:fdr,"));
    }
}

TEST(BatchProcedures, CorrelationsOutsideTheRangeAreRefused) {
    const Output r = Batch({"--corr", "1-3=1.2"});
    EXPECT_EQ(r.exit_code, 2);
    // The comparison is exact, so the refusal must be the only thing written to standard error.
    EXPECT_EQ(r.err, "The population correlation between Variables 1 and 3 must lie between -1 and 1\n");
}

}  // namespace

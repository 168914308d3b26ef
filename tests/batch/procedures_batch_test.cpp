// rhox-batch --procedures: the multiple-testing procedures' figures in every
// format.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

struct Output {
    int exit_code;
    QByteArray out, err;
};

Output Batch(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(RHOX_BATCH_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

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

TEST(BatchProcedures, JsonHasOneObjectPerProcedureInOrder) {
    const QJsonObject o = Json(kMixed);
    const QJsonArray procs = o["procedures"].toArray();
    ASSERT_EQ(procs.size(), 6);
    const char* keys[] = {"none", "bonferroni", "sidak", "holm", "hochberg", "bh"};
    for (int i = 0; i < 6; ++i) {
        const QJsonObject p = procs[i].toObject();
        EXPECT_EQ(p["procedure"].toString(), keys[i]);
        EXPECT_EQ(p.keys(), (QStringList{"all_effects", "false_any", "family_wise", "fdr", "power", "procedure",
                                         "rejects"}));
        EXPECT_EQ(p["rejects"].toArray().size(), 6);
        EXPECT_TRUE(p["power"].isDouble());
        EXPECT_GE(p["fdr"].toDouble(), 0.0);
        EXPECT_LE(p["fdr"].toDouble(), 1.0);
        EXPECT_LE(p["false_any"].toInt(), p["family_wise"].toObject()["any"].toInt());
        EXPECT_LE(p["all_effects"].toInt(), 4000);
    }
    // none and bonferroni are the run's own tallies.
    const QJsonArray pairs = o["pairs"].toArray();
    for (int pos = 0; pos < pairs.size(); ++pos) {
        EXPECT_EQ(procs[0].toObject()["rejects"].toArray()[pos].toInt(), pairs[pos].toObject()["rejects"].toInt());
        EXPECT_EQ(procs[1].toObject()["rejects"].toArray()[pos].toInt(),
                  pairs[pos].toObject()["bonf_rejects"].toInt());
    }
    EXPECT_EQ(procs[0].toObject()["family_wise"].toObject(), o["family_wise"].toObject());
    EXPECT_EQ(procs[1].toObject()["family_wise"].toObject(), o["bonf_family_wise"].toObject());
    // Each procedure rejects, pair by pair, at least as often as the one before
    // it that it contains: Bonferroni <= Holm <= Hochberg <= BH, Bonferroni <= Sidak.
    for (int pos = 0; pos < 6; ++pos) {
        auto at = [&](int i) { return procs[i].toObject()["rejects"].toArray()[pos].toInt(); };
        EXPECT_LE(at(1), at(3));
        EXPECT_LE(at(3), at(4));
        EXPECT_LE(at(4), at(5));
        EXPECT_LE(at(1), at(2));
        EXPECT_LE(at(5), at(0));
    }
    // More power from Benjamini-Hochberg than from Bonferroni here.
    EXPECT_GT(procs[5].toObject()["power"].toDouble(), procs[1].toObject()["power"].toDouble());
}

TEST(BatchProcedures, AskingForThemChangesNothingElse) {
    QJsonObject with = Json(kMixed);
    QStringList args = kMixed;
    args.removeAll("--procedures");
    const QJsonObject without = Json(args);
    with.remove("procedures");
    EXPECT_EQ(with, without);
    // And the same seed gives the same bytes.
    EXPECT_EQ(Batch(kMixed).out, Batch(kMixed).out);
}

TEST(BatchProcedures, PowerIsNullWithoutNonNullPairs) {
    const QJsonObject o = Json({"--vars", "3", "--sims", "500", "--seed", "2", "--procedures"});
    for (const auto& v : o["procedures"].toArray()) {
        EXPECT_TRUE(v.toObject()["power"].isNull());
        EXPECT_EQ(v.toObject()["all_effects"].toInt(), 0);
        // Every rejection is false: the false discovery proportion is 1 or 0.
        EXPECT_EQ(v.toObject()["false_any"].toInt(), v.toObject()["family_wise"].toObject()["any"].toInt());
        EXPECT_DOUBLE_EQ(v.toObject()["fdr"].toDouble(), v.toObject()["false_any"].toInt() / 500.0);
    }
}

TEST(BatchProcedures, DetailsGiveIntervalsAndExactValuesWhereTheyExist) {
    // Independent tests of true nulls: scope one, every rho 0.
    const QJsonObject o = Json({"--vars", "5", "--sims", "20000", "--seed", "8", "--procedures", "--details"});
    const QJsonArray procs = o["procedures"].toArray();
    ASSERT_EQ(procs.size(), 6);
    for (const auto& v : procs) {
        const QJsonObject p = v.toObject();
        SCOPED_TRACE(p["procedure"].toString().toStdString());
        ASSERT_TRUE(p["fwer_exact"].isDouble());
        EXPECT_EQ(p["fdr_exact"].toDouble(), p["fwer_exact"].toDouble());
        EXPECT_TRUE(p["power_exact"].isNull());
        EXPECT_TRUE(p["power_ci95"].isNull());
        const QJsonArray ci = p["fwer_ci95"].toArray();
        ASSERT_EQ(ci.size(), 2);
        EXPECT_LE(ci[0].toDouble(), p["fwer"].toDouble());
        EXPECT_GE(ci[1].toDouble(), p["fwer"].toDouble());
        EXPECT_EQ(p["rejects_ci95"].toArray().size(), 4);
    }
    // Benjamini-Hochberg's FDR under the complete null is alpha; Holm's FWER
    // is Bonferroni's; Sidak's is alpha.
    EXPECT_NEAR(procs[5].toObject()["fdr_exact"].toDouble(), 0.05, 1e-12);
    EXPECT_EQ(procs[3].toObject()["fwer_exact"].toDouble(), procs[1].toObject()["fwer_exact"].toDouble());
    EXPECT_NEAR(procs[2].toObject()["fwer_exact"].toDouble(), 0.05, 1e-12);
    // Tests that share variables in every direction have no exact value.
    const QJsonObject all = Json({"--vars", "4", "--scope", "all", "--sims", "300", "--seed", "8", "--procedures",
                                  "--details"});
    for (const auto& v : all["procedures"].toArray()) EXPECT_TRUE(v.toObject()["fwer_exact"].isNull());
}

TEST(BatchProcedures, TextAndCsv) {
    const Output t = Batch(kMixed);
    EXPECT_TRUE(t.out.contains("Multiple-testing procedures"));
    EXPECT_TRUE(t.out.contains("Rejections per pair"));
    for (const QStringList& extra : {QStringList{}, QStringList{"--details"}}) {
        const Output c = Batch(kMixed + extra + QStringList{"--format", "csv"});
        const auto lines = c.out.split('\n');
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
    EXPECT_EQ(r.err, "The population correlation between Variables 1 and 3 must lie between -1 and 1\n");
}

}  // namespace

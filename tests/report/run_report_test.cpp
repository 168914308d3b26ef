// The reports of a run never carry NaN or infinity: JSON writes null, CSV
// and text say what the value is.
#include "report/run_report.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

#include "common/study.h"
#include "report/run_json.h"
#include "state/number_text.h"
#include "state/pair_index.h"

using namespace rhox;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberTexts, NonFiniteValuesAreNamed) {
    // The two formats differ only in the decimal point. A non-finite value becomes a word, so
    // neither the comma nor the number of decimals asked for shows in it.
    const NumberFormat c, de{.decimal_point = ","};
    EXPECT_EQ(FixedText(kNaN, 2, c), "undefined");
    EXPECT_EQ(FixedText(kInf, 4, de), "infinite");
    EXPECT_EQ(FixedText(-kInf, 3, c), "-infinite");
    EXPECT_EQ(GeneralText(kNaN, c), "undefined");
    // JSON has no literal for NaN or infinity, so both become null and the sign of an infinity is
    // lost.
    EXPECT_EQ(JsonNumber(kNaN), "null");
    EXPECT_EQ(JsonNumber(-kInf), "null");
    EXPECT_EQ(JsonNumber(0.25), "0.25");
}

// A finished run whose last sample had no r, and whose proportions had no
// simulations to divide by: every format still says so in its own terms.
TEST(Report, UndefinedValuesInEveryFormat) {
    auto s = test::Validated({.vars = 3, .scope = Scope::All, .sims = "2"});
    ASSERT_TRUE(s);
    const auto pairs = TestedPairs(Scope::All, 3);
    // The run comes first because it fills the fields spoiled below; everything left alone stays
    // as a real run leaves it.
    RunSimulations(*s, pairs);
    s->sample_r[PairIndex(1, 2)] = kNaN;
    s->sample_p[PairIndex(1, 2)] = kNaN;
    s->sample_r[PairIndex(1, 3)] = kInf;
    s->sims_done = 0;
    // The proportions are stored in the state, so zeroing sims_done alone would leave the finite
    // ones the run computed.
    for (int k : pairs) s->reject_prop[k] = s->bonf_reject_prop[k] = kNaN;

    RunReportOptions o;
    o.scope = Scope::All;
    for (bool details : {false, true}) {
        o.details = details;
        o.format = ReportFormat::Json;
        const QByteArray json = QByteArray::fromStdString(FormatReport(*s, pairs, o));
        QJsonParseError err;
        // A bare nan or inf in the output would make the parse fail here, before any value is
        // looked up.
        const auto doc = QJsonDocument::fromJson(json, &err);
        ASSERT_EQ(err.error, QJsonParseError::NoError) << json.toStdString();
        const auto last = doc.object()["last_sample"].toArray();
        EXPECT_TRUE(last[0].toObject()["r"].isNull());
        EXPECT_TRUE(last[0].toObject()["p"].isNull());
        EXPECT_TRUE(last[1].toObject()["r"].isNull());
        // Pair 2-3 was not overwritten, so its r must still be a number: null is for the undefined
        // values alone.
        EXPECT_TRUE(last[2].toObject()["r"].isDouble());
        const auto at_alpha = doc.object()["pairs"].toArray()[0].toObject()["alpha"].toObject();
        EXPECT_TRUE(at_alpha["proportion"].isNull());
        EXPECT_TRUE(at_alpha["ci95"].toArray()[0].isNull());
        EXPECT_TRUE(at_alpha["outside"].isNull());  // no verdict without an interval

        for (auto format : {ReportFormat::Csv, ReportFormat::Text}) {
            o.format = format;
            const QString out = QString::fromStdString(FormatReport(*s, pairs, o));
            EXPECT_FALSE(out.contains("nan", Qt::CaseInsensitive)) << out.toStdString();
            // The word "infinite" itself contains "inf", so the search includes the separator that
            // would follow a raw printed infinity.
            EXPECT_FALSE(out.contains("inf ") || out.contains("inf,") || out.contains("inf\n"))
                << out.toStdString();
            EXPECT_TRUE(out.contains("undefined")) << out.toStdString();
        }
        o.format = ReportFormat::Csv;
        EXPECT_TRUE(QString::fromStdString(FormatReport(*s, pairs, o)).contains("pair,1-2,")) ;
        EXPECT_TRUE(QString::fromStdString(FormatReport(*s, pairs, o)).contains(",undefined,undefined"));
        // The commas on both sides make this a whole field, so "-infinite" would not match.
        EXPECT_TRUE(QString::fromStdString(FormatReport(*s, pairs, o)).contains(",infinite,"));
    }
}

}  // namespace

// The results model decides every figure's interval and verdict once; the
// writers only show what it decided.
#include "report/run_results.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <functional>
#include <string>

#include "common/study.h"
#include "report/run_report.h"
#include "state/pair_index.h"

using namespace rhox;

namespace {

struct FigureCase {
    long long count, trials;
    std::optional<double> expected;
    bool approximation;
    bool judged, outside;
    const char* kind;
};

TEST(RunResults, FigureVerdicts) {
    // 50 of 1000: Wilson 95 % interval about [0.0381, 0.0653].
    const FigureCase cases[] = {
        {50, 1000, 0.05, false, true, false, "exact"},
        {50, 1000, 0.08, false, true, true, "exact"},
        {50, 1000, 0.02, false, true, true, "exact"},
        {50, 1000, 0.08, true, false, false, "approximation"},  // an approximation gets no verdict
        {50, 1000, std::nullopt, false, false, false, ""},
        {50, 1000, std::nullopt, true, false, false, ""},      // nothing to approximate
        {0, 0, 0.05, false, false, false, "exact"},              // no sample: no interval, no verdict
        {1000, 1000, 1.0, false, true, false, "exact"},         // the interval's end
    };
    for (const FigureCase& c : cases) {
        const Figure f = ProportionFigure(c.count, c.trials, c.expected, c.approximation);
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.trials));
        EXPECT_EQ(f.judged(), c.judged);
        EXPECT_EQ(f.outside(), c.outside);
        EXPECT_STREQ(f.kind(), c.kind);
    }
}

int Count(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// Every "outside" the model decides, and only those, appear in the text and
// the JSON, for the pairs, the family and the procedures.
TEST(RunResults, WritersShowTheModelsVerdicts) {
    auto s = test::Validated({.vars = 4, .scope = Scope::One, .sims = "400", .rho = "0.00", .seed = "12"});
    ASSERT_TRUE(s);
    const auto pairs = TestedPairs(Scope::One, 4);
    ProcedureTallies procedures;
    RunSimulations(*s, pairs, {}, nullptr, &procedures);
    // Far too many rejections at alpha for pair 1-2, and for Holm's FWER.
    s->rejects[PairIndex(1, 2)] = 200;
    procedures.counts[static_cast<int>(Procedure::Holm)].false_any = 300;

    const RunResults r = BuildRunResults(*s, pairs, &procedures);
    int outside = 0, judged = 0;
    auto add = [&](const Figure& f) {
        outside += f.outside();
        judged += f.judged();
    };
    for (const PairResults& p : r.pairs) add(p.alpha), add(p.bonferroni);
    for (const LevelFigures& f : r.family) add(f.alpha), add(f.bonferroni);
    for (const ProcedureResults& p : r.procedures->list) {
        add(p.false_any);
        add(p.fdr);
        if (p.power) add(*p.power);
        if (p.all_effects) add(*p.all_effects);
    }
    EXPECT_TRUE(r.pairs[0].alpha.outside());
    EXPECT_TRUE(r.procedures->list[static_cast<int>(Procedure::Holm)].false_any.outside());
    EXPECT_GE(outside, 2);
    EXPECT_EQ(judged, r.verdicts() + r.procedureVerdicts());

    RunReportOptions o;
    o.details = true;
    const std::string text = FormatReport(*s, pairs, o, &procedures);
    o.format = ReportFormat::Json;
    const std::string json = FormatReport(*s, pairs, o, &procedures);
    EXPECT_EQ(Count(text, "  outside"), outside) << text;
    EXPECT_EQ(Count(json, "\"outside\": true"), outside);
    EXPECT_EQ(Count(json, "\"outside\": false"), judged - outside);
    // The note counts the same verdicts in both.
    const std::string note =
        QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["verdict_note"].toString().toStdString();
    EXPECT_NE(text.find(note), std::string::npos) << note;
}

// The family's expected values are the independent-tests approximation when
// the tests of true nulls are dependent, and theory gives none when some
// pair is not a null; effects exist only with a non-null pair.
TEST(RunResults, FamilyAndEffects) {
    struct Case {
        Scope scope;
        const char* rho;
        bool approximation, effects;
    };
    for (const Case c : {Case{Scope::One, "0.00", false, false}, Case{Scope::All, "0.00", true, false},
                         Case{Scope::All, "0.30", false, true}}) {
        auto s = test::Validated({.vars = 3, .scope = c.scope, .sims = "50", .rho = c.rho});
        ASSERT_TRUE(s);
        const auto pairs = TestedPairs(c.scope, 3);
        RunSimulations(*s, pairs);
        const RunResults r = BuildRunResults(*s, pairs, nullptr);
        EXPECT_EQ(r.family_approximation, c.approximation);
        EXPECT_EQ(r.effect_any.has_value(), c.effects);
        EXPECT_EQ(r.effect_all.has_value(), c.effects);
        EXPECT_FALSE(r.procedures.has_value());
        EXPECT_EQ(r.familyRow(FamilyRow::Any).alpha.count, s->fw_any);
        EXPECT_EQ(r.familyRow(FamilyRow::All).bonferroni.count, s->bonf_fw_all);
        ASSERT_EQ(r.pairs.size(), pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(r.pairs[i].alpha.count, s->rejects[pairs[i]]);
            EXPECT_EQ(r.pairs[i].alpha.value, s->reject_prop[pairs[i]]);
            ASSERT_TRUE(r.pairs[i].alpha.expected);
        }
        if (c.approximation) {
            EXPECT_STREQ(r.familyRow(FamilyRow::Any).alpha.kind(), "approximation");
            EXPECT_FALSE(r.familyRow(FamilyRow::Any).alpha.judged());
        }
    }
}

// A run that ended before its first sample (as the page's run can) has
// nothing to judge: no verdict, and the text says nothing is outside.
TEST(RunResults, NoSampleNoVerdict) {
    auto s = test::Validated({.vars = 3, .sims = "100"});
    ASSERT_TRUE(s);
    const auto pairs = TestedPairs(Scope::One, 3);
    RunSimulations(*s, pairs);
    s->sims_done = 0;
    const RunResults r = BuildRunResults(*s, pairs, nullptr);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.verdicts(), 0);
    RunReportOptions o;
    o.details = true;
    EXPECT_EQ(FormatReport(*s, pairs, o).find("outside"), std::string::npos);
}

}  // namespace

// Layouts of 2 to 7 variables under each correlation scope, "Use 20
// correlations", Reset, and the parameter presets.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>
#include <algorithm>
#include <iterator>
#include <set>

#include "state/pair_index.h"
#include "state/simulation_state.h"
#include "ui/common/message_box.h"
#include "ui/main/main_form.h"

#include "main_window_fixture.h"

using rhox::ui::TForm1;

namespace {

using Pair = std::pair<int, int>;

// Adds layout and result checks to the main window fixture. The checks use QVERIFY2 and QCOMPARE,
// which on failure return from the helper alone: the test is marked as failed, yet the slot that
// called the helper carries on with its next line.
struct Window : rhox::test::MainWindow {
    // Everything a layout governs must be exactly L(p, pairs).
    void checkLayout(int p, const std::set<Pair>& pairs) {
        // Runs through all seven variables rather than the first p, so a field left visible by a
        // larger layout fails just as a missing one does. With p = 3, the entries for 4 to 7 must
        // be hidden.
        for (int v = 1; v <= 7; ++v)
            for (const char* prefix : {"lbl_v", "txt_m", "txt_s"})
                QVERIFY2(shown(QString("%1%2").arg(prefix).arg(v)) == (v <= p),
                         qPrintable(QString("%1%2").arg(prefix).arg(v)));
        // Visits the 21 pairs with i < j, which is also how the cell names are built: pair 2-5 is
        // txt_25 and txt_h25. The input cell and the result cell of a pair must appear and vanish
        // together.
        for (int i = 1; i <= 6; ++i) {
            for (int j = i + 1; j <= 7; ++j) {
                const bool in = pairs.count({i, j}) > 0;
                QVERIFY2(shown(QString("txt_%1%2").arg(i).arg(j)) == in, qPrintable(QString("txt_%1%2").arg(i).arg(j)));
                QVERIFY2(shown(QString("txt_h%1%2").arg(i).arg(j)) == in,
                         qPrintable(QString("txt_h%1%2").arg(i).arg(j)));
            }
        }
        // Headers follow from the pairs, not from p. A column header belongs to the first variable
        // of a pair (1 to 6), a row header to the second (2 to 7), hence c and c + 1. For the
        // pairs 1-2 and 1-3 only column 1 and rows 2 and 3 may show; without 6-7, column 6 must go
        // while row 7 stays.
        for (int c = 1; c <= 6; ++c) {
            bool column = false, row = false;
            for (const auto& [i, j] : pairs) {
                column = column || i == c;
                row = row || j == c + 1;
            }
            QVERIFY2(shown(QString("lbl_%1a").arg(c)) == column, qPrintable(QString("lbl_%1a").arg(c)));
            QVERIFY2(shown(QString("lbl_%1c").arg(c)) == column, qPrintable(QString("lbl_%1c").arg(c)));
            QVERIFY2(shown(QString("lbl_%1b").arg(c + 1)) == row, qPrintable(QString("lbl_%1b").arg(c + 1)));
            QVERIFY2(shown(QString("lbl_%1d").arg(c + 1)) == row, qPrintable(QString("lbl_%1d").arg(c + 1)));
        }
    }

    // The result area as every layout command leaves it: nothing of the last
    // run stays beside the new study.
    void checkResultsCleared() {
        checkNoResults();
        QVERIFY(!form->view().help2_open);
    }
    // Nothing of a run on screen, and the grid's caption without results.
    void checkNoResults(const QString& caption = QStringLiteral("Number of Rejections (H0:Rho=0)")) {
        // Hidden cells are checked as well as visible ones, so a count or mark from the last run
        // cannot reappear when a later layout uncovers its cell.
        for (int i = 1; i <= 6; ++i)
            for (int j = i + 1; j <= 7; ++j) {
                const QString cell = QString("txt_h%1%2").arg(i).arg(j);
                QVERIFY2(text(cell).isEmpty(), qPrintable(cell));
                QVERIFY2(colour(cell) == QColor(255, 255, 0), qPrintable(cell));  // no lime marks
            }
        // These boxes must lose both the text and any colour a run gave them; an empty box in
        // another colour still fails.
        for (const char* name : {"txt_o2", "txt_o3", "txt_o4", "txt_b2", "txt_b3", "txt_b4"}) {
            QVERIFY2(text(name).isEmpty(), name);
            QVERIFY2(colour(name) == QColor(0, 255, 255), name);
        }
        for (const char* name : {"lbl_out", "lbl_per"}) QVERIFY2(text(name).isEmpty(), name);
        QCOMPARE(text("GroupBox4"), caption);
        for (const char* name : {"lbl_b", "txt_b", "lbl_b2", "Panel2", "Panel3", "btn_h", "btn_b", "btn_help",
                                 "btn_calc", "btn_details", "lbl_sims", "lbl_fin"})
            QVERIFY2(!shown(name), name);
    }
};

// Gives p(p - 1) / 2 pairs, smaller number first, the order in which the cell names and the lookup
// in checkLayout expect them. For p = 3: 1-2, 1-3 and 2-3.
std::set<Pair> AllPairs(int p) {
    std::set<Pair> s;
    for (int i = 1; i <= p; ++i)
        for (int j = i + 1; j <= p; ++j) s.insert({i, j});
    return s;
}

// Gives p - 1 pairs. For p = 2 that is just 1-2, the same set as AllPairs(2), so at two variables
// both scopes must produce the same layout.
std::set<Pair> WithVar1(int p) {
    std::set<Pair> s;
    for (int j = 2; j <= p; ++j) s.insert({1, j});
    return s;
}

// The 21 pairs of seven variables less 6-7, which leaves 20. Variable 6 then never comes first in
// a pair, while 7 is still second in five of them.
std::set<Pair> Twenty() {
    auto s = AllPairs(7);
    s.erase({6, 7});
    return s;
}

}  // namespace

// Lets the set travel through the QVariant behind addColumn and QFETCH. The macro specialises a Qt
// template, so it stands at global scope and ahead of the first use. Writing Pair instead of
// std::pair<int, int> matters here: the comma in the latter would split the macro's argument.
Q_DECLARE_METATYPE(std::set<Pair>)

class MainLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots, so that numbers compared as text, such as "0.050", have a
    // decimal point whatever the machine's locale is.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Pins the state other tests start from: three variables, with only the pairs 1-2 and 1-3.
    void startLayout() {
        Window w;
        w.checkLayout(3, WithVar1(3));
    }

    // Thirteen rows: two scopes for each of the six counts, and the twenty. The expected number of
    // tests is worked out apart from the set of pairs; four variables give 6 tests for all and 3
    // with variable 1.
    void everyLayout_data() {
        QTest::addColumn<int>("vars");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<int>("tests");
        QTest::addColumn<std::set<Pair>>("pairs");
        for (int p = 2; p <= 7; ++p) {
            QTest::addRow("%d variables, all", p) << p << "rdo_all" << p * (p - 1) / 2 << AllPairs(p);
            QTest::addRow("%d variables, with 1", p) << p << "rdo_one" << p - 1 << WithVar1(p);
        }
        QTest::addRow("7 variables, twenty") << 7 << "rdo_20" << 20 << Twenty();
    }
    void everyLayout() {
        QFETCH(int, vars);
        QFETCH(QString, scope);
        QFETCH(int, tests);
        QFETCH(std::set<Pair>, pairs);
        Window w;
        w.run("20", "1");  // something to clear
        // Goes by way of another count so that the selection after it is a real change. The window
        // starts with three variables, and choosing the count already selected does nothing, which
        // would leave rdo_one on for the rows with three.
        w.select(vars == 2 ? "rdo_7" : "rdo_2");
        w.select(QString("rdo_%1").arg(vars));
        // A change of the number of variables selects all correlations.
        QVERIFY(w.selected("rdo_all"));
        // Checked before the scope is chosen, because the change of count has already set the
        // tests to all pairs. In the row for twenty this is 21 here and 20 after the next
        // selection.
        QCOMPARE(w.state->num_tests, vars * (vars - 1) / 2);
        w.select(scope);
        QCOMPARE(w.state->num_vars, vars);
        QCOMPARE(w.state->num_tests, tests);
        QVERIFY(w.selected(QString("rdo_%1").arg(vars)));
        QVERIFY(w.selected(scope));
        QCOMPARE(w.form->scope() == rhox::Scope::All, scope == "rdo_all");
        w.checkLayout(vars, pairs);
        w.checkResultsCleared();
        // A run under this layout tests num_tests pairs.
        w.run("5", "2");
        // Compares only the start of the text, cut to the length of the expected part, so the
        // quotient after the equals sign is not tested. With four variables and all pairs the text
        // must begin "(0.050 / 6) = ".
        QCOMPARE(QString("(0.050 / %1) = ").arg(tests), w.text("txt_b").left(QString("(0.050 / %1) = ").arg(tests).size()));
    }

    void fiveVariablesFromTheStart() {
        Window w;
        w.select("rdo_5");
        QVERIFY(w.selected("rdo_all"));
        QCOMPARE(w.state->num_tests, 10);
        w.checkLayout(5, AllPairs(5));
    }

    // The run supplies something that could be lost: a new layout would empty txt_h12, hide Panel2
    // and move the scope to rdo_all with 3 tests instead of 2.
    void clickingTheSelectedCountChangesNothing() {
        Window w;
        w.run("30", "5");
        const QString h12 = w.text("txt_h12");
        w.get<QRadioButton>("rdo_3")->click();
        QCOMPARE(w.text("txt_h12"), h12);
        QVERIFY(w.selected("rdo_one"));
        QCOMPARE(w.state->num_tests, 2);
        QVERIFY(w.shown("Panel2"));
    }

    // Going to two or three variables zeroes the correlations of that layout, while going to four
    // or six leaves the texts alone. So txt_12 still reads 0.00 at four variables, beside cells
    // that kept the 0.20 of the preset.
    void correlationTextsOnCountChanges() {
        Window w;
        w.click("btn_2");
        w.select("rdo_2");
        QCOMPARE(w.text("txt_12"), QString("0.00"));
        w.select("rdo_4");
        QCOMPARE(w.text("txt_12"), QString("0.00"));
        for (const char* name : {"txt_13", "txt_14", "txt_23", "txt_24", "txt_34"})
            QCOMPARE(w.text(name), QString("0.20"));
        // The preset also writes the cells hidden at four variables, so all 15 cells read 0.50
        // once six variables show them.
        w.click("btn_5");
        w.select("rdo_6");
        for (int i = 1; i <= 5; ++i)
            for (int j = i + 1; j <= 6; ++j) QCOMPARE(w.text(QString("txt_%1%2").arg(i).arg(j)), QString("0.50"));
        w.select("rdo_3");
        for (const char* name : {"txt_12", "txt_13", "txt_23"}) QCOMPARE(w.text(name), QString("0.00"));
        QCOMPARE(w.text("txt_45"), QString("0.50"));  // hidden cells keep their texts
    }

    // Variable 5 is hidden by the change to two variables and shown again; its entries must come
    // back as typed, not with default values.
    void hiddenEntriesKeepTheirTexts() {
        Window w;
        w.select("rdo_5");
        w.set("txt_m5", "3.5");
        w.set("txt_s5", "2.0");
        w.select("rdo_2");
        w.select("rdo_5");
        QCOMPARE(w.text("txt_m5"), QString("3.5"));
        QCOMPARE(w.text("txt_s5"), QString("2.0"));
    }

    // Every command that changes the study takes the last run off the
    // screen, whichever view of it was shown; the grid keeps the caption of
    // the kind of run to come. The tallies and the view flags stay until the
    // next run.
    void studyChangeClearsTheLastRun_data() {
        QTest::addColumn<QString>("sims");     // of the run before the command
        QTest::addColumn<QString>("views");    // view buttons clicked after the run
        QTest::addColumn<QString>("command");  // control selected or clicked, or the Reset menu entry
        QTest::addColumn<QString>("caption");  // of the empty grid
        // The caption expected depends on the number of simulations now entered, not on the run
        // being cleared. After a single sample, a change of variables keeps the single caption,
        // but "Set 100" brings back the one for counts.
        const QString counts = "Number of Rejections (H0:Rho=0)", single = "Single Sample Analysis (H0:Rho=0)";
        QTest::newRow("variables, Bonferroni") << "60" << "btn_b" << "rdo_4" << counts;
        QTest::newRow("variables, proportions") << "60" << "btn_h" << "rdo_2" << counts;
        QTest::newRow("scope all") << "60" << "btn_h btn_b" << "rdo_all" << counts;
        QTest::newRow("scope twenty") << "60" << "btn_b" << "rdo_20" << counts;
        QTest::newRow("Reset") << "60" << "btn_b" << "Reset1" << counts;
        QTest::newRow("Set to 1") << "60" << "btn_b" << "Button1" << single;
        // Columns views and command may hold several control names separated by spaces, used from
        // left to right. Here the caption has to change to the single one and back.
        QTest::newRow("Set 100 after Set to 1") << "60" << "" << "Button1 Button5" << counts;
        QTest::newRow("Set 10000") << "60" << "btn_h btn_b" << "Button4" << counts;
        QTest::newRow("Set 100000") << "60" << "" << "Button2" << counts;
        QTest::newRow("single, then variables") << "1" << "btn_b" << "rdo_5" << single;
        QTest::newRow("single, then Reset") << "1" << "" << "Reset1" << single;
        QTest::newRow("single, then Set 100") << "1" << "btn_b" << "Button5" << counts;
    }
    void studyChangeClearsTheLastRun() {
        QFETCH(QString, sims);
        QFETCH(QString, views);
        QFETCH(QString, command);
        QFETCH(QString, caption);
        Window w;
        w.click("btn_5");
        w.run(sims, "6");
        // SkipEmptyParts matters for rows with no views: splitting an empty string would otherwise
        // yield one empty name to click.
        for (const QString& view : views.split(' ', Qt::SkipEmptyParts)) w.click(view);
        // Makes sure that there is a run on screen to clear; without this the checks for empty
        // fields could pass on a window that never showed results.
        QVERIFY(!w.text("txt_o2").isEmpty() && !w.text("lbl_out").isEmpty() && w.shown("lbl_fin"));
        const bool bonferroniShown = w.shown("txt_b2");
        // A copy, not a reference: the tallies are compared with it after the command, and a
        // reference would compare the state with itself.
        const rhox::SimulationState before = *w.state;
        const bool bonferroniBefore = w.form->view().show_bonf;
        for (const QString& c : command.split(' ')) {
            if (c == "Reset1")
                w.get<QAction>("Reset1")->trigger();
            else if (c.startsWith("rdo_"))
                w.select(c);
            else
                w.click(c);
        }
        w.checkNoResults(caption);
        QCOMPARE(w.shown("txt_b2"), bonferroniShown);  // the column, once shown, stays
        QCOMPARE(w.shown("Label2"), bonferroniShown);
        QCOMPARE(w.form->view().show_bonf, bonferroniBefore);  // until the next run
        QCOMPARE(w.state->fw_any, before.fw_any);
        QVERIFY(std::equal(std::begin(before.rejects), std::end(before.rejects), std::begin(w.state->rejects)));
        // The next run fills the area again.
        w.run("20", "7");
        QVERIFY(!w.text("txt_o2").isEmpty());
        QCOMPARE(w.text("lbl_out"), QString("(out of 20)"));
        // The caption is the unadjusted one in every row, also where the Bonferroni view was on
        // before the command, so a run has to put the view back.
        QCOMPARE(w.text("GroupBox4"), QString("Number of Rejections (H0:Rho=0) ---- UNADJUSTED ALPHA"));
        QVERIFY(w.shown("lbl_fin") && w.shown("lbl_sims"));
    }

    // One click has to change the count as well as the scope. Since a change of count by itself
    // selects all correlations, rdo_20 must still be the selected scope at the end, and
    // scope20_busy must be down again.
    void twentyFromThreeVariables() {
        Window w;
        w.set("txt_m2", "1.5");
        w.select("rdo_20");
        QVERIFY(w.selected("rdo_20"));
        QVERIFY(w.selected("rdo_7"));
        QCOMPARE(w.state->num_vars, 7);
        QCOMPARE(w.state->num_tests, 20);
        QVERIFY(!w.form->view().scope20_busy);
        w.checkLayout(7, Twenty());
        QCOMPARE(w.text("txt_m2"), QString("1.5"));
        w.checkResultsCleared();
    }

    void twentyWithSevenSelected() {
        Window w;
        w.select("rdo_7");
        w.click("btn_2");  // rdo_7Click would not rewrite these anyway; they must stay
        w.select("rdo_20");
        QVERIFY(w.selected("rdo_7") && w.selected("rdo_20"));
        QCOMPARE(w.state->num_tests, 20);
        w.checkLayout(7, Twenty());
        QCOMPARE(w.text("txt_12"), QString("0.20"));
        // Back to all, or pairs with variable 1.
        w.select("rdo_all");
        QCOMPARE(w.state->num_tests, 21);
        w.checkLayout(7, AllPairs(7));
        w.select("rdo_20");
        w.select("rdo_one");
        QCOMPARE(w.state->num_tests, 6);
        w.checkLayout(7, WithVar1(7));
        // Another count from "Use 20" selects all correlations.
        w.select("rdo_20");
        // Leaving the twenty by a change of count must not keep its scope: six variables give 6 *
        // 5 / 2 = 15 tests.
        w.select("rdo_6");
        QVERIFY(w.selected("rdo_all"));
        QCOMPARE(w.state->num_tests, 15);
        w.checkLayout(6, AllPairs(6));
    }

    void resetFromTheStart() {
        Window w;
        w.click("btn_5");
        w.set("txt_m3", "7.0");
        w.run("40", "9");
        w.get<QAction>("Reset1")->trigger();
        QVERIFY(w.selected("rdo_2"));
        QVERIFY(w.selected("rdo_all"));
        QCOMPARE(w.state->num_vars, 2);
        QCOMPARE(w.state->num_tests, 1);
        w.checkLayout(2, AllPairs(2));
        w.checkResultsCleared();
        // Goes through kPairs rather than the visible cells, since only txt_12 is visible after
        // Reset and the hidden ones must be zeroed too.
        for (const auto& pr : rhox::kPairs)
            QCOMPARE(w.text(QStringLiteral("txt_") + QLatin1String(pr.digits)), QString("0.00"));
        // Left alone.
        QCOMPARE(w.text("txt_i"), QString("40"));
        QCOMPARE(w.text("txt_seed"), QString("9"));
        // Brings variable 3 back to show both sides of Reset: its typed entry survived, its
        // correlation did not.
        w.select("rdo_3");
        QCOMPARE(w.text("txt_m3"), QString("7.0"));
        QCOMPARE(w.text("txt_13"), QString("0.00"));
    }

    // With two variables already selected, Reset changes no count, so nothing lays the window out
    // again: the results, the scope and Panel2 stay, unlike in resetFromTheStart.
    void resetWithTwoVariablesOnlyZeroesCorrelations() {
        Window w;
        w.select("rdo_2");
        w.select("rdo_one");
        w.click("btn_2");
        w.run("40", "10");
        const QString h12 = w.text("txt_h12");
        w.form->Reset1Click();
        QCOMPARE(w.text("txt_h12"), h12);
        QVERIFY(w.selected("rdo_one"));
        QVERIFY(w.shown("Panel2"));
        for (const auto& pr : rhox::kPairs)
            QCOMPARE(w.text(QStringLiteral("txt_") + QLatin1String(pr.digits)), QString("0.00"));
    }

    void resetFromTwenty() {
        Window w;
        w.click("btn_2");
        w.select("rdo_20");
        w.run("20", "11");
        w.form->Reset1Click();
        QVERIFY(w.selected("rdo_2") && w.selected("rdo_all"));
        QCOMPARE(w.state->num_tests, 1);
        w.checkLayout(2, AllPairs(2));
        w.checkResultsCleared();
        for (const auto& pr : rhox::kPairs)
            QCOMPARE(w.text(QStringLiteral("txt_") + QLatin1String(pr.digits)), QString("0.00"));
    }

    void correlationPresetsWriteHiddenCells_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("r=0") << "btn_0" << "0.00";
        QTest::newRow("r=.2") << "btn_2" << "0.20";
        QTest::newRow("r=.5") << "btn_5" << "0.50";
    }
    void correlationPresetsWriteHiddenCells() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        Window w;
        // Fills the cells with 0.50 first, as a button that did nothing would pass if they already
        // held 0.00.
        if (button == "btn_0") w.click("btn_5");
        w.click(button);
        for (const auto& pr : rhox::kPairs)
            QCOMPARE(w.text(QStringLiteral("txt_") + QLatin1String(pr.digits)), text);
        w.select("rdo_7");
        QCOMPARE(w.text("txt_67"), text);
    }

    void alphaPresets_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow(".01") << "btn_01" << "0.01";
        QTest::newRow(".05") << "btn_05" << "0.05";
        QTest::newRow(".10") << "Button6" << "0.10";
    }
    void alphaPresets() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        Window w;
        w.run("10", "12");
        QVERIFY(w.shown("lbl_b") && w.shown("txt_b") && w.shown("lbl_b2"));
        // 0.2 differs from all three presets, so the comparison after the click cannot pass on a
        // value that was there before.
        w.set("txt_a", "0.2");  // typing hides nothing
        QVERIFY(w.shown("txt_b"));
        w.click(button);
        QCOMPARE(w.text("txt_a"), text);
        // The line shown by txt_b is worked out from alpha, so it goes once a preset replaces the
        // alpha of the run.
        QVERIFY(!w.shown("lbl_b") && !w.shown("txt_b") && !w.shown("lbl_b2"));
    }

    void simulationPresets_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("100") << "Button5" << "100";
        QTest::newRow("10000") << "Button4" << "10000";
        QTest::newRow("100000") << "Button2" << "100000";
    }
    void simulationPresets() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        Window w;
        w.run("30", "13");
        // Switches to proportions and Bonferroni first, so that the plain caption checkNoResults
        // expects has to be restored by the preset.
        w.click("btn_h");
        w.click("btn_b");
        const QString h12 = w.text("txt_h12");
        QCOMPARE(w.text("GroupBox4"), QString("Proportion Rejected (H0:Rho=0) ---- BONFERRONI ADJUSTED"));
        w.click(button);
        QCOMPARE(w.text("txt_i"), text);
        // The grid's new caption does not name the last run's results: they go.
        QVERIFY(!h12.isEmpty());
        w.checkNoResults();
    }

    // The buttons are not shown in the window, so their handlers are called directly.
    void hiddenTailButtons() {
        Window w;
        QVERIFY(!w.shown("btn_1t") && !w.shown("btn_2t"));
        // "1-tail" is the alternative rho > 0, whatever direction was set before.
        rhox::SetTail(*w.state, rhox::Tail::Less);
        w.form->btn_1tClick();
        QVERIFY(!w.state->two_tailed);
        QCOMPARE(rhox::TailOf(*w.state), rhox::Tail::Greater);
        QCOMPARE(w.text("lbl_a"), QString("Alpha (1-tailed)"));
        w.form->btn_2tClick();
        QVERIFY(w.state->two_tailed);
        QCOMPARE(rhox::TailOf(*w.state), rhox::Tail::TwoSided);
        QCOMPARE(w.text("lbl_a"), QString("Alpha (2-tailed)"));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainLayoutTest)
#include "main_layout_test.moc"

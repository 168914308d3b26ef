// The result views: counts and proportions, unadjusted and Bonferroni, the
// stored-results redisplay, and the two-test help following the family.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <array>
#include <memory>

#include "ui/common/locale_numbers.h"
#include "state/pair_index.h"
#include "state/simulation_state.h"
#include "ui/common/message_box.h"
#include "ui/help/help_form.h"
#include "ui/main/main_form.h"

#include "main_window_fixture.h"

using rhox::ui::TForm1;

namespace {

// After a toggle yellow marks the family-wise fields of the test in force and silver those of the
// other one. Aqua is their colour right after a run, and lime marks significance in a single
// sample.
const QColor kYellow(255, 255, 0), kSilver(192, 192, 192), kAqua(0, 255, 255), kLime(0, 255, 0);

using Window = rhox::test::MainWindow;

// Pairs are numbered with variable 1 first: indices 0 to 5 are the cells 12 to 17, and index 6 is
// the cell 23. The literal indices in the tests below depend on this order.
QString Cell(const rhox::PairInfo& pr) { return QStringLiteral("txt_h") + QLatin1String(pr.digits); }

// Stored tallies of a made-up run of 10000 simulations with seven variables.
void FillTallies(rhox::SimulationState& s, int simsDone) {
    // Stored together with the tallies, because the proportions below are fractions of this
    // number.
    s.sims_done = simsDone;
    for (int k = 0; k < rhox::kNumPairs; ++k) {
        // The unadjusted counts run up to 840 for the last pair and the Bonferroni counts only
        // from 5 to 25. No value occurs in both families, so a view that picks the wrong one
        // cannot pass unnoticed.
        s.rejects[k] = 100 + 37 * k;
        s.bonf_rejects[k] = 5 + k;
        // The cast is needed because dividing two integers would cut a proportion below 1 down to
        // 0.
        s.reject_prop[k] = static_cast<double>(s.rejects[k]) / simsDone;
        s.bonf_reject_prop[k] = static_cast<double>(s.bonf_rejects[k]) / simsDone;
    }
    // Replaces what the loop stored for the first pair. Count and proportion must change together,
    // or the two views would disagree; of 10000 simulations 137 give 0.0137.
    s.rejects[0] = 137;
    s.reject_prop[0] = 137.0 / simsDone;
    s.fw_any = 4000, s.fw_one = 2500, s.fw_all = 3;
    // The zero count has its own purpose: as a proportion it must appear as "0.0000", not as "0"
    // or an empty field.
    s.bonf_fw_any = 480, s.bonf_fw_one = 470, s.bonf_fw_all = 0;
}

}  // namespace

// Two flags make four views: counts or proportions, unadjusted or Bonferroni. Some tests write
// tallies into the state and call ShowStoredResults() directly; the others make a run and switch
// the views with "btn_h" and "btn_b". What a cell should show is worked out from the counts in the
// state.
class MainViewsTest : public QObject {
    Q_OBJECT
private slots:
    // The expected numbers are written with a decimal point, so the default locale is fixed before
    // the first window is built.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void storedResultsInFourViews_data() {
        QTest::addColumn<bool>("proportions");
        QTest::addColumn<bool>("bonferroni");
        QTest::addColumn<QString>("caption");
        QTest::newRow("counts, unadjusted") << false << false
                                            << "Number of Rejections (H0:Rho=0) ---- UNADJUSTED ALPHA";
        QTest::newRow("counts, Bonferroni") << false << true
                                            << "Number of Rejections (H0:Rho=0) ---- BONFERRONI ADJUSTED";
        QTest::newRow("proportions, unadjusted") << true << false
                                                 << "Proportion Rejected (H0:Rho=0) ---- UNADJUSTED ALPHA";
        QTest::newRow("proportions, Bonferroni") << true << true
                                                 << "Proportion Rejected (H0:Rho=0) ---- BONFERRONI ADJUSTED";
    }
    void storedResultsInFourViews() {
        QFETCH(bool, proportions);
        QFETCH(bool, bonferroni);
        QFETCH(QString, caption);
        Window w;
        // The tallies go straight into the state, so the redisplay is tested without a run and
        // with numbers known beforehand.
        FillTallies(*w.state, 10000);
        w.form->ShowStoredResults(proportions, bonferroni);
        QCOMPARE(w.text("GroupBox4"), caption);
        const rhox::SimulationState& s = *w.state;
        for (const auto& pr : rhox::kPairs) {  // all 21, in use or not
            const int k = pr.index;
            const int count = bonferroni ? s.bonf_rejects[k] : s.rejects[k];
            // Worked out from the count and not from the stored proportion, so the two have to
            // agree. The third pair has 100 + 37 * 2 = 174 rejections, shown as "174" or "0.0174".
            const QString expected =
                proportions ? QString::number(count / 10000.0, 'f', 4) : QString::number(count);
            QCOMPARE(w.text(Cell(pr)), expected);
        }
        if (proportions && !bonferroni) QCOMPARE(w.text("txt_h12"), QString("0.0137"));
        // Both families in the family-wise fields, in every view.
        const QList<std::pair<const char*, int>> fw = {{"txt_o2", 4000}, {"txt_o3", 2500}, {"txt_o4", 3},
                                                       {"txt_b2", 480},  {"txt_b3", 470},  {"txt_b4", 0}};
        // These six fields are independent of the bonferroni flag. Only the choice between counts
        // and proportions changes their text.
        for (const auto& [name, count] : fw)
            QCOMPARE(w.text(name), proportions ? QString::number(count / 10000.0, 'f', 4) : QString::number(count));
        if (proportions) {
            QCOMPARE(w.text("txt_o2"), QString("0.4000"));
            QCOMPARE(w.text("txt_b4"), QString("0.0000"));
        }
        // No colour, visibility, lbl_per or lbl_out changes.
        QCOMPARE(w.colour("txt_h12"), kYellow);
        QVERIFY(!w.shown("txt_b2"));
        QVERIFY(w.text("lbl_per").isEmpty());
        QVERIFY(w.text("lbl_out").isEmpty());
    }

    void proportionsOfAllAndNone() {
        Window w;
        FillTallies(*w.state, 250);
        // Index 3 is the pair (1, 5) and index 4 the pair (1, 6). They take the two ends of the
        // range, 250 of 250 and 0 of 250, and both must keep four decimals.
        w.state->rejects[3] = 250;
        w.state->reject_prop[3] = 1.0;
        w.state->rejects[4] = 0;
        w.state->reject_prop[4] = 0.0;
        w.form->ShowStoredResults(true, false);
        QCOMPARE(w.text("txt_h15"), QString("1.0000"));
        QCOMPARE(w.text("txt_h16"), QString("0.0000"));
    }

    void togglesAfterARun() {
        Window w;
        w.click("btn_0");
        w.select("rdo_all");
        // The first value is the number of simulations, the second the seed. The expected
        // proportions below therefore divide by 400.
        w.run("400", "61");
        const rhox::SimulationState& s = *w.state;
        // Right after the run: counts, unadjusted, aqua family-wise fields.
        QCOMPARE(w.colour("txt_o2"), kAqua);
        QCOMPARE(w.text("btn_h"), QString("Show Proportions"));
        QCOMPARE(w.text("btn_b"), QString("Show Bonferroni"));

        w.click("btn_h");  // proportions, unadjusted
        QVERIFY(w.form->view().show_props && !w.form->view().show_bonf);
        QCOMPARE(w.text("btn_h"), QString("Show Rejections"));
        QCOMPARE(w.text("GroupBox4"), QString("Proportion Rejected (H0:Rho=0) ---- UNADJUSTED ALPHA"));
        QCOMPARE(w.text("txt_h12"), rhox::FixedText(s.rejects[0] / 400.0, 4, QLocale()));
        QCOMPARE(w.colour("txt_o2"), kAqua);  // the view toggle keeps the run's colours

        w.click("btn_b");  // proportions, Bonferroni: proportions kept
        QVERIFY(w.form->view().show_props && w.form->view().show_bonf);
        QCOMPARE(w.text("btn_b"), QString("Show Unadjusted"));
        QCOMPARE(w.text("GroupBox4"), QString("Proportion Rejected (H0:Rho=0) ---- BONFERRONI ADJUSTED"));
        // Index 6 is the pair (2, 3), the first one after the six pairs with variable 1.
        QCOMPARE(w.text("txt_h23"), rhox::FixedText(s.bonf_rejects[6] / 400.0, 4, QLocale()));
        QCOMPARE(w.text("lbl_per"), "(per test alpha = " + rhox::FixedText(s.bonf_alpha, 5, QLocale()) + ")");
        // Three variables with all correlations give three tests, and 0.05 / 3 rounds to 0.01667.
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0.01667)"));
        for (const char* name : {"Label2", "txt_b2", "txt_b3", "txt_b4"}) QVERIFY2(w.shown(name), name);
        for (const char* name : {"txt_b2", "txt_b3", "txt_b4"}) QCOMPARE(w.colour(name), kYellow);
        // The unadjusted fields keep their numbers but turn silver, as they do not belong to the
        // test that the grid now shows.
        for (const char* name : {"txt_o2", "txt_o3", "txt_o4"}) QCOMPARE(w.colour(name), kSilver);

        w.click("btn_h");  // counts, Bonferroni: family kept
        QVERIFY(!w.form->view().show_props && w.form->view().show_bonf);
        QCOMPARE(w.text("GroupBox4"), QString("Number of Rejections (H0:Rho=0) ---- BONFERRONI ADJUSTED"));
        QCOMPARE(w.text("txt_h13"), QString::number(s.bonf_rejects[1]));
        QCOMPARE(w.text("txt_o2"), QString::number(s.fw_any));

        // Back at the starting view, but not at the starting look: the colours are now yellow and
        // silver instead of aqua.
        w.click("btn_b");  // counts, unadjusted; the Bonferroni column stays, silver
        QVERIFY(!w.form->view().show_bonf);
        QCOMPARE(w.text("GroupBox4"), QString("Number of Rejections (H0:Rho=0) ---- UNADJUSTED ALPHA"));
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0.05)"));
        for (const char* name : {"Label2", "txt_b2", "txt_b3", "txt_b4"}) QVERIFY2(w.shown(name), name);
        for (const char* name : {"txt_o2", "txt_o3", "txt_o4"}) QCOMPARE(w.colour(name), kYellow);
        for (const char* name : {"txt_b2", "txt_b3", "txt_b4"}) QCOMPARE(w.colour(name), kSilver);
        QCOMPARE(w.text("txt_h12"), QString::number(s.rejects[0]));

        // lbl_per names the last run's alpha, not the field's.
        w.click("btn_01");
        // Two clicks lead to Bonferroni and back, so "lbl_per" is written anew after the alpha
        // field has changed. The view is the same as before.
        w.click("btn_b");
        w.click("btn_b");
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0.05)"));

        // The next run starts in counts, unadjusted, and keeps the column shown.
        w.run("50", "62");
        // The run before ended in the unadjusted counts, so here the captions and flags must
        // simply not have moved, while the family-wise colours return to aqua.
        QVERIFY(!w.form->view().show_props && !w.form->view().show_bonf);
        QCOMPARE(w.text("btn_b"), QString("Show Bonferroni"));
        QCOMPARE(w.text("btn_h"), QString("Show Proportions"));
        QVERIFY(w.shown("txt_b2"));
        QCOMPARE(w.colour("txt_b2"), kAqua);
        w.click("btn_h");
        QCOMPARE(w.text("GroupBox4"), QString("Proportion Rejected (H0:Rho=0) ---- UNADJUSTED ALPHA"));
    }

    void stoppedRunProportionsUseSimsDone() {
        Window w;
        w.set("txt_i", "1000000");
        w.set("txt_seed", "63");
        // Checks the running counts and queues itself again until three rejections are in, then
        // presses Stop. It is a std::function because it has to refer to itself. A cell that is
        // still empty converts to 0, so the wait just goes on.
        std::function<void()> watch = [&] {
            if (w.text("txt_h12").toInt() + w.text("txt_h13").toInt() < 3)  // the running counts
                QTimer::singleShot(0, w.form.get(), watch);
            else
                w.click("btn_stop");
        };
        // Queued before the run starts, so that it takes its turn when the run lets events
        // through. The form as context object keeps the timer from firing after the window is
        // gone.
        QTimer::singleShot(0, w.form.get(), watch);
        w.runClick();
        const rhox::SimulationState& s = *w.state;
        // The stop has to take effect long before the million is reached, or the test could not
        // tell the two divisors apart.
        QVERIFY(s.sims_done < 1000000);
        w.click("btn_h");
        const QLocale loc;
        // The divisor is the number of simulations done, not the number asked for: 3 rejections in
        // 60 samples are 0.0500, while divided by 1000000 they would show as 0.0000.
        QCOMPARE(w.text("txt_h12"), rhox::FixedText(double(s.rejects[0]) / s.sims_done, 4, loc));
        QCOMPARE(w.text("txt_h13"), rhox::FixedText(double(s.rejects[1]) / s.sims_done, 4, loc));
        QCOMPARE(w.text("txt_o2"), rhox::FixedText(double(s.fw_any) / s.sims_done, 4, loc));
        // With no rejections at all, every divisor would give 0.0000 and the comparisons would
        // prove nothing.
        QVERIFY(s.rejects[0] + s.rejects[1] > 0);
    }

    // After a single sample the family toggle keeps that sample's r and p
    // and judges them at the level it names: a pair is lime exactly when its
    // p lies below alpha, or below the Bonferroni level, whichever is shown;
    // so are the family-wise fields in force, the others silver.
    void bonferroniAfterASingleSample() {
        Window w;
        w.click("btn_2");
        w.select("rdo_7");
        w.click("btn_2");
        w.click("Button1");
        w.set("txt_i", "1");
        // A sample with a p between the two levels: its pair changes colour.
        const rhox::SimulationState& s = *w.state;
        // True if some p is significant at alpha but not at the Bonferroni level, such as 0.01
        // between 0.00238 and 0.05. Only a pair like that changes colour when the family is
        // switched.
        auto between = [&] {
            for (const auto& pr : rhox::kPairs)
                if (s.sample_p[pr.index] < s.alpha && s.sample_p[pr.index] >= s.bonf_alpha) return true;
            return false;
        };
        bool found = false;
        // The loop ends without a further run once a sample fits, so the window still shows that
        // sample in the steps below.
        for (int seed = 1; seed <= 60 && !found; ++seed) {
            w.set("txt_seed", QString::number(seed));
            w.runClick();
            found = between();
        }
        QVERIFY(found);
        QStringList texts;
        // Kept in the order of kPairs and later read by pair index, so the two orders have to be
        // the same.
        for (const auto& pr : rhox::kPairs) texts << w.text(Cell(pr));
        QVERIFY(texts[0].startsWith("r="));
        const QString bonf = "(per test alpha = " + rhox::FixedText(s.bonf_alpha, 5, QLocale()) + ")";
        // Seven variables have 21 pairs, and 0.05 / 21 rounds to 0.00238.
        QCOMPARE(bonf, QString("(per test alpha = 0.00238)"));

        struct Step {
            bool bonferroni;
            QString per;
        };
        // The run leaves the unadjusted test in force, so the first click leads to Bonferroni. The
        // third step comes back to it and shows that the way through the unadjusted view left
        // nothing behind.
        for (const Step& step : {Step{true, bonf}, Step{false, "(per test alpha = 0.05)"}, Step{true, bonf}}) {
            w.click("btn_b");
            QCOMPARE(w.text("btn_b"), step.bonferroni ? QString("Show Unadjusted") : QString("Show Bonferroni"));
            QCOMPARE(w.text("GroupBox4"), QString("Single Sample Analysis (H0:Rho=0)"));
            QCOMPARE(w.text("lbl_per"), step.per);
            const double level = step.bonferroni ? s.bonf_alpha : s.alpha;
            int lime = 0;
            for (const auto& pr : rhox::kPairs) {
                QCOMPARE(w.text(Cell(pr)), texts[pr.index]);  // r and p stay
                const bool significant = s.sample_p[pr.index] < level;
                // For one sample each count is 0 or 1, so the stored rejection and the comparison
                // of p with the level must say the same.
                QCOMPARE(significant, (step.bonferroni ? s.bonf_rejects : s.rejects)[pr.index] > 0);
                // Compares two truth values, so it fails both for a significant pair without lime
                // and for a lime pair that is not significant.
                QVERIFY2((w.colour(Cell(pr)) == kLime) == significant, qPrintable(Cell(pr) + " " + texts[pr.index]));
                if (!significant) QCOMPARE(w.colour(Cell(pr)), kYellow);
                lime += significant;
                QCOMPARE(w.edit(Cell(pr))->font().pointSize(), 12);
            }
            // The family-wise fields: counts of this one sample.
            using Fields = std::array<std::pair<const char*, int>, 3>;
            const Fields unadjusted{{{"txt_o2", s.fw_any}, {"txt_o3", s.fw_one}, {"txt_o4", s.fw_all}}};
            const Fields adjusted{{{"txt_b2", s.bonf_fw_any}, {"txt_b3", s.bonf_fw_one}, {"txt_b4", s.bonf_fw_all}}};
            // The family in force is judged: lime if the event happened in this sample, yellow if
            // not. The loop after it expects silver for the other family even where its count is
            // 1.
            for (const auto& [name, count] : step.bonferroni ? adjusted : unadjusted) {
                QCOMPARE(w.text(name), QString::number(count));
                QCOMPARE(w.colour(name), count > 0 ? kLime : kYellow);
            }
            for (const auto& [name, count] : step.bonferroni ? unadjusted : adjusted) {
                QCOMPARE(w.text(name), QString::number(count));
                QCOMPARE(w.colour(name), kSilver);
            }
            // At least one lime pair and a family-wise count above zero are the same event, seen
            // in the grid and in the state.
            QCOMPARE(lime > 0, (step.bonferroni ? s.bonf_fw_any : s.fw_any) > 0);
        }
        // Proportions of a single sample could only be 0 or 1, and the button that shows them
        // stays hidden.
        QVERIFY(!w.shown("btn_h"));
    }

    void openTwoTestHelpFollowsTheFamily() {
        Window w;
        // Declared after the window, so it is destroyed before the form that holds a pointer to
        // it. It is built on the form's own view, which tells it the family in force.
        rhox::ui::THelpForm help(w.form->view());
        w.form->setSecondaryWindows(&help, nullptr, nullptr, nullptr);
        w.click("btn_0");
        // Three variables with only the correlations of variable 1 give two tests, the case for
        // which the help button appears.
        w.run("100", "64");
        QVERIFY(w.shown("btn_help"));

        // Closed help: the view toggle leaves it alone.
        w.click("btn_b");
        QVERIFY(!help.isVisible());
        QVERIFY(!w.form->view().help2_open);

        // The family was switched to Bonferroni while the help was closed, so it must open with
        // that family and not with the one in force after the run.
        w.click("btn_help");
        QVERIFY(w.form->view().help2_open);
        QVERIFY(help.isVisible());
        QVERIFY(help.windowTitle().contains("Bonferroni"));
        w.click("btn_b");  // back to unadjusted: the help recomputes
        QVERIFY(help.windowTitle().contains("Nominal"));
        w.click("btn_b");
        QVERIFY(help.windowTitle().contains("Bonferroni"));

        // Hidden by its close box, the flag stays and the next toggle shows it again.
        help.hide();
        // Hiding the window leaves help2_open set, and the toggle goes by that flag and not by
        // what is visible. The same click also changes the family, so the help comes back with the
        // nominal level.
        w.click("btn_b");
        QVERIFY(help.isVisible());
        QVERIFY(help.windowTitle().contains("Nominal"));

        // A layout change clears the flag.
        help.hide();
        // With four variables the results of the two-test layout no longer apply, so from here on
        // a toggle has no reason to bring the help back.
        w.select("rdo_4");
        QVERIFY(!w.form->view().help2_open);
    }
};

QTEST_MAIN(MainViewsTest)
#include "main_views_test.moc"

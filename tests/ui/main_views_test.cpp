// The result views: counts and proportions, unadjusted and Bonferroni, the
// stored-results redisplay, and the two-test help following the family.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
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

const QColor kYellow(255, 255, 0), kSilver(192, 192, 192), kAqua(0, 255, 255), kLime(0, 255, 0);

using Window = rhox::test::MainWindow;

QString Cell(const rhox::PairInfo& pr) { return QStringLiteral("txt_h") + QLatin1String(pr.digits); }

// Stored tallies of a made-up run of 10000 simulations with seven variables.
void FillTallies(rhox::SimulationState& s, int simsDone) {
    s.sims_done = simsDone;
    for (int k = 0; k < rhox::kNumPairs; ++k) {
        s.rejects[k] = 100 + 37 * k;
        s.bonf_rejects[k] = 5 + k;
        s.reject_prop[k] = static_cast<double>(s.rejects[k]) / simsDone;
        s.bonf_reject_prop[k] = static_cast<double>(s.bonf_rejects[k]) / simsDone;
    }
    s.rejects[0] = 137;
    s.reject_prop[0] = 137.0 / simsDone;
    s.fw_any = 4000, s.fw_one = 2500, s.fw_all = 3;
    s.bonf_fw_any = 480, s.bonf_fw_one = 470, s.bonf_fw_all = 0;
}

}  // namespace

class MainViewsTest : public QObject {
    Q_OBJECT
private slots:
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
        FillTallies(*w.state, 10000);
        w.form->ShowStoredResults(proportions, bonferroni);
        QCOMPARE(w.text("GroupBox4"), caption);
        const rhox::SimulationState& s = *w.state;
        for (const auto& pr : rhox::kPairs) {  // all 21, in use or not
            const int k = pr.index;
            const int count = bonferroni ? s.bonf_rejects[k] : s.rejects[k];
            const QString expected =
                proportions ? QString::number(count / 10000.0, 'f', 4) : QString::number(count);
            QCOMPARE(w.text(Cell(pr)), expected);
        }
        if (proportions && !bonferroni) QCOMPARE(w.text("txt_h12"), QString("0.0137"));
        // Both families in the family-wise fields, in every view.
        const QList<std::pair<const char*, int>> fw = {{"txt_o2", 4000}, {"txt_o3", 2500}, {"txt_o4", 3},
                                                       {"txt_b2", 480},  {"txt_b3", 470},  {"txt_b4", 0}};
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
        w.run("400", "61");
        const rhox::SimulationState& s = *w.state;
        // Right after the run: counts, unadjusted, aqua family-wise fields.
        QCOMPARE(w.colour("txt_o2"), kAqua);
        QCOMPARE(w.text("btn_h"), QString("Show Proportions"));
        QCOMPARE(w.text("btn_b"), QString("Show Bonferroni"));

        w.click("btn_h");  // proportions, unadjusted
        QVERIFY(s.show_props && !s.show_bonf);
        QCOMPARE(w.text("btn_h"), QString("Show Rejections"));
        QCOMPARE(w.text("GroupBox4"), QString("Proportion Rejected (H0:Rho=0) ---- UNADJUSTED ALPHA"));
        QCOMPARE(w.text("txt_h12"), rhox::FixedText(s.rejects[0] / 400.0, 4, QLocale()));
        QCOMPARE(w.colour("txt_o2"), kAqua);  // the view toggle keeps the run's colours

        w.click("btn_b");  // proportions, Bonferroni: proportions kept
        QVERIFY(s.show_props && s.show_bonf);
        QCOMPARE(w.text("btn_b"), QString("Show Unadjusted"));
        QCOMPARE(w.text("GroupBox4"), QString("Proportion Rejected (H0:Rho=0) ---- BONFERRONI ADJUSTED"));
        QCOMPARE(w.text("txt_h23"), rhox::FixedText(s.bonf_rejects[6] / 400.0, 4, QLocale()));
        QCOMPARE(w.text("lbl_per"), "(per test alpha = " + rhox::FixedText(s.bonf_alpha, 5, QLocale()) + ")");
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0.01667)"));
        for (const char* name : {"Label2", "txt_b2", "txt_b3", "txt_b4"}) QVERIFY2(w.shown(name), name);
        for (const char* name : {"txt_b2", "txt_b3", "txt_b4"}) QCOMPARE(w.colour(name), kYellow);
        for (const char* name : {"txt_o2", "txt_o3", "txt_o4"}) QCOMPARE(w.colour(name), kSilver);

        w.click("btn_h");  // counts, Bonferroni: family kept
        QVERIFY(!s.show_props && s.show_bonf);
        QCOMPARE(w.text("GroupBox4"), QString("Number of Rejections (H0:Rho=0) ---- BONFERRONI ADJUSTED"));
        QCOMPARE(w.text("txt_h13"), QString::number(s.bonf_rejects[1]));
        QCOMPARE(w.text("txt_o2"), QString::number(s.fw_any));

        w.click("btn_b");  // counts, unadjusted; the Bonferroni column stays, silver
        QVERIFY(!s.show_bonf);
        QCOMPARE(w.text("GroupBox4"), QString("Number of Rejections (H0:Rho=0) ---- UNADJUSTED ALPHA"));
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0.05)"));
        for (const char* name : {"Label2", "txt_b2", "txt_b3", "txt_b4"}) QVERIFY2(w.shown(name), name);
        for (const char* name : {"txt_o2", "txt_o3", "txt_o4"}) QCOMPARE(w.colour(name), kYellow);
        for (const char* name : {"txt_b2", "txt_b3", "txt_b4"}) QCOMPARE(w.colour(name), kSilver);
        QCOMPARE(w.text("txt_h12"), QString::number(s.rejects[0]));

        // lbl_per names the last run's alpha, not the field's.
        w.click("btn_01");
        w.click("btn_b");
        w.click("btn_b");
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0.05)"));

        // The next run starts in counts, unadjusted, and keeps the column shown.
        w.run("50", "62");
        QVERIFY(!s.show_props && !s.show_bonf);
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
        std::function<void()> watch = [&] {
            if (w.state->rejects[0] + w.state->rejects[1] < 3)
                QTimer::singleShot(0, w.form.get(), watch);
            else
                w.click("btn_stop");
        };
        QTimer::singleShot(0, w.form.get(), watch);
        w.form->btn_runClick();
        const rhox::SimulationState& s = *w.state;
        QVERIFY(s.sims_done < 1000000);
        w.click("btn_h");
        const QLocale loc;
        QCOMPARE(w.text("txt_h12"), rhox::FixedText(double(s.rejects[0]) / s.sims_done, 4, loc));
        QCOMPARE(w.text("txt_h13"), rhox::FixedText(double(s.rejects[1]) / s.sims_done, 4, loc));
        QCOMPARE(w.text("txt_o2"), rhox::FixedText(double(s.fw_any) / s.sims_done, 4, loc));
        QVERIFY(s.rejects[0] + s.rejects[1] > 0);
    }

    void bonferroniAfterASingleSample() {
        Window w;
        w.click("btn_5");
        w.select("rdo_4");
        w.click("btn_5");
        w.click("Button1");
        w.run("1", "4711");
        const rhox::SimulationState& s = *w.state;
        QVERIFY(w.text("txt_h12").startsWith("r="));
        QStringList lime;
        for (const auto& pr : rhox::kPairs)
            if (w.colour(Cell(pr)) == kLime) lime << Cell(pr);
        QVERIFY(!lime.isEmpty());

        w.click("btn_b");
        QCOMPARE(w.text("GroupBox4"), QString("Number of Rejections (H0:Rho=0) ---- BONFERRONI ADJUSTED"));
        for (const auto& pr : rhox::kPairs) {
            QCOMPARE(w.text(Cell(pr)), QString::number(s.bonf_rejects[pr.index]));
            QVERIFY(s.bonf_rejects[pr.index] == 0 || s.bonf_rejects[pr.index] == 1);
            QCOMPARE(w.colour(Cell(pr)) == kLime, lime.contains(Cell(pr)));  // marks stay
            QCOMPARE(w.edit(Cell(pr))->font().pointSize(), 12);
        }
        QVERIFY(!w.text("lbl_per").isEmpty());
        w.click("btn_b");
        QCOMPARE(w.text("GroupBox4"), QString("Number of Rejections (H0:Rho=0) ---- UNADJUSTED ALPHA"));
        for (const auto& pr : rhox::kPairs) QCOMPARE(w.text(Cell(pr)), QString::number(s.rejects[pr.index]));
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0.05)"));
    }

    void openTwoTestHelpFollowsTheFamily() {
        Window w;
        rhox::ui::THelpForm help(*w.state);
        w.form->setSecondaryWindows(&help, nullptr, nullptr, nullptr);
        w.click("btn_0");
        w.run("100", "64");
        QVERIFY(w.shown("btn_help"));

        // Closed help: the view toggle leaves it alone.
        w.click("btn_b");
        QVERIFY(!help.isVisible());
        QVERIFY(!w.state->help2_open);

        w.click("btn_help");
        QVERIFY(w.state->help2_open);
        QVERIFY(help.isVisible());
        QVERIFY(help.windowTitle().contains("Bonferroni"));
        w.click("btn_b");  // back to unadjusted: the help recomputes
        QVERIFY(help.windowTitle().contains("Nominal"));
        w.click("btn_b");
        QVERIFY(help.windowTitle().contains("Bonferroni"));

        // Hidden by its close box, the flag stays and the next toggle shows it again.
        help.hide();
        w.click("btn_b");
        QVERIFY(help.isVisible());
        QVERIFY(help.windowTitle().contains("Nominal"));

        // A layout change clears the flag.
        help.hide();
        w.select("rdo_4");
        QVERIFY(!w.state->help2_open);
    }
};

QTEST_MAIN(MainViewsTest)
#include "main_views_test.moc"

// The help windows driven from the main window: the two-test help following
// the Bonferroni switch while open and not after Close, the calculator
// reading "Use 20 correlations", the About box's title line, and the alpha
// per test of both helps agreeing with one-tailed runs.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "state/simulation_state.h"
#include "stats/proportion_interval.h"
#include "ui/common/message_box.h"
#include "ui/help/about_box.h"
#include "ui/help/help_form.h"
#include "ui/help/help_form2.h"
#include "ui/main/main_form.h"

using namespace rhox::ui;

namespace {

const QString kNominalCaption = QStringLiteral("RHOX Help for 2 Independent Hypothesis Tests (using Nominal alpha)");
const QString kBonferroniCaption =
    QStringLiteral("RHOX Help for 2 Independent Hypothesis Tests (using Bonferroni alpha)");

// The five windows as the program creates them.
struct Program {
    rhox::SimulationState state;
    std::unique_ptr<TForm1> form1;
    TAboutBox* aboutBox = nullptr;
    TForm2* form2 = nullptr;
    THelpForm* helpForm = nullptr;
    THelpform2* helpform2 = nullptr;

    Program() {
        rhox::ResetToStartup(state);
        form1 = std::make_unique<TForm1>(state);
        aboutBox = new TAboutBox(form1.get());
        form2 = new TForm2(form1.get());
        helpForm = new THelpForm(form1->view(), form1.get());
        helpform2 = new THelpform2([this] { return form1->scope() == rhox::Scope::Twenty; }, form1.get());
        form1->setSecondaryWindows(helpForm, helpform2, aboutBox, form2);
        form1->show();
    }

    template <typename T>
    T* find(const char* name) {
        T* w = form1->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QString helpText(const char* name) { return helpForm->findChild<QLabel*>(QLatin1String(name))->text(); }
    QLineEdit* calcEdit(const char* name) { return helpform2->findChild<QLineEdit*>(QLatin1String(name)); }

    // A short run with the start-up settings (two tests, population
    // correlations zero), after which the view buttons and btn_help are on
    // offer.
    void shortRun() {
        find<QLineEdit>("txt_i")->setText(QStringLiteral("20"));
        find<QLineEdit>("txt_seed")->setText(QStringLiteral("12345"));
        find<QPushButton>("btn_run")->click();
        waitRun();
    }
    // Until the Run command has ended (its run goes on a thread of its own).
    void waitRun() { QTRY_VERIFY_WITH_TIMEOUT(!form1->running(), 300000); }
};

}  // namespace

class HelpIntegrationTest : public QObject {
    Q_OBJECT
    QStringList messages_;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() {
        messages_.clear();
        SetMessageHook([this](const QString& text) { messages_ << text; });
    }
    void cleanup() { SetMessageHook({}); }

    void helpFollowsBonferroniSwitchWhileOpen();
    void noRefreshAfterClose_data();
    void noRefreshAfterClose();
    void calculatorKeepsTwentyTests();
    void calculatorRefusesNonNumericAlpha();
    void aboutShowsMainCaption();
    void alphaPerTestHoldsForOneTailedRuns();
};

void HelpIntegrationTest::helpFollowsBonferroniSwitchWhileOpen() {
    Program p;
    p.shortRun();
    QVERIFY(messages_.isEmpty());
    auto* help = p.find<QPushButton>("btn_help");
    auto* bonf = p.find<QPushButton>("btn_b");
    QVERIFY(help->isVisible() && help->isEnabled());
    QVERIFY(bonf->isVisible() && bonf->isEnabled());
    QCOMPARE(p.state.num_tests, 2);

    QTest::mouseClick(help, Qt::LeftButton);
    QVERIFY(p.form1->view().help2_open);
    QVERIFY(p.helpForm->isVisible());
    QCOMPARE(p.helpForm->windowTitle(), kNominalCaption);
    QCOMPARE(p.helpText("lbl_cella"), QStringLiteral("0.00250"));

    QTest::mouseClick(bonf, Qt::LeftButton);
    QVERIFY(p.helpForm->isVisible());
    QCOMPARE(p.helpForm->windowTitle(), kBonferroniCaption);
    QCOMPARE(p.helpText("pnl_row1"), QStringLiteral("0.025"));
    QCOMPARE(p.helpText("pnl_row2"), QStringLiteral("0.975"));

    QTest::mouseClick(bonf, Qt::LeftButton);
    QCOMPARE(p.helpForm->windowTitle(), kNominalCaption);
    QCOMPARE(p.helpText("lbl_cella"), QStringLiteral("0.00250"));
}

void HelpIntegrationTest::noRefreshAfterClose_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Close button: stays closed") << false;
    QTest::newRow("title-bar close box: comes back") << true;
}

void HelpIntegrationTest::noRefreshAfterClose() {
    QFETCH(bool, closeBox);
    Program p;
    p.shortRun();
    QTest::mouseClick(p.find<QPushButton>("btn_help"), Qt::LeftButton);
    QVERIFY(p.helpForm->isVisible());
    if (closeBox)
        p.helpForm->close();
    else
        QTest::mouseClick(p.helpForm->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    QVERIFY(!p.helpForm->isVisible());
    QCOMPARE(p.form1->view().help2_open, closeBox);

    QTest::mouseClick(p.find<QPushButton>("btn_b"), Qt::LeftButton);
    QVERIFY(p.form1->view().show_bonf);
    QCOMPARE(p.helpForm->isVisible(), closeBox);
    QCOMPARE(p.helpForm->windowTitle(), closeBox ? kBonferroniCaption : kNominalCaption);
    QCOMPARE(p.helpText("pnl_row1"), closeBox ? QStringLiteral("0.025") : QStringLiteral("0.050"));
}

void HelpIntegrationTest::calculatorKeepsTwentyTests() {
    Program p;
    QTest::mouseClick(p.find<QRadioButton>("rdo_7"), Qt::LeftButton);
    QTest::mouseClick(p.find<QRadioButton>("rdo_20"), Qt::LeftButton);
    QVERIFY(p.find<QRadioButton>("rdo_20")->isChecked());
    QCOMPARE(p.state.num_vars, 7);

    p.find<QAction>("CalculateFamilywiseTypeIerrorrate1")->trigger();
    QVERIFY(p.helpform2->isVisible());
    QCOMPARE(p.calcEdit("Edit4")->text(), QStringLiteral("0.05"));
    QCOMPARE(p.calcEdit("Edit1")->text(), QStringLiteral("7"));
    QCOMPARE(p.calcEdit("Edit2")->text(), QStringLiteral("20"));

    auto* calculate = p.helpform2->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    p.calcEdit("Edit1")->setText(QStringLiteral("3"));
    QTest::mouseClick(calculate, Qt::LeftButton);
    QCOMPARE(p.calcEdit("Edit2")->text(), QStringLiteral("20"));
    QCOMPARE(p.calcEdit("Edit3")->text(), QStringLiteral("0.641514"));

    // Calculate looks at the main window's scope when it runs.
    QTest::mouseClick(p.find<QRadioButton>("rdo_all"), Qt::LeftButton);
    QTest::mouseClick(calculate, Qt::LeftButton);
    QCOMPARE(p.calcEdit("Edit2")->text(), QStringLiteral("3"));
    QCOMPARE(p.calcEdit("Edit3")->text(), QStringLiteral("0.142625"));
    QVERIFY(messages_.isEmpty());
}

void HelpIntegrationTest::calculatorRefusesNonNumericAlpha() {
    Program p;
    p.find<QLineEdit>("txt_a")->setText(QStringLiteral("0.o5"));
    p.find<QAction>("CalculateFamilywiseTypeIerrorrate1")->trigger();
    QCOMPARE(messages_, QStringList{QStringLiteral("'0.o5' is not a valid number")});
    QVERIFY(!p.helpform2->isVisible());
    QCOMPARE(p.calcEdit("Edit4")->text(), QStringLiteral("0.o5"));
    // The two-test help says nothing and stays closed.
    p.find<QAction>("ProbabilityHelp1")->trigger();
    QVERIFY(!p.helpForm->isVisible());
    QCOMPARE(messages_.size(), 1);
}

void HelpIntegrationTest::aboutShowsMainCaption() {
    Program p;
    QString seen;
    QMetaObject::invokeMethod(
        p.aboutBox,
        [&] {
            seen = p.aboutBox->findChild<QLabel*>(QStringLiteral("Panel11"))->text();
            QTest::keyClick(p.aboutBox, Qt::Key_Escape);
            if (p.aboutBox->isVisible()) p.aboutBox->done(-1);
        },
        Qt::QueuedConnection);
    p.find<QAction>("About1")->trigger();
    QVERIFY(!p.aboutBox->isVisible());
    QCOMPARE(seen, p.form1->windowTitle());
    QVERIFY(!seen.contains(QStringLiteral("X.XX")));
}

// The helps take alpha as the chance that one test of a true null rejects.
// That holds for the tail setting: a one-tailed test ("1-tail", the
// alternative rho > 0) rejects in alpha of the samples, not in 2 alpha, so
// the run's rates agree with the helps' per-test and family-wise figures.
void HelpIntegrationTest::alphaPerTestHoldsForOneTailedRuns() {
    Program p;
    p.find<QPushButton>("btn_1t")->click();
    QCOMPARE(rhox::TailOf(p.state), rhox::Tail::Greater);
    p.find<QLineEdit>("txt_i")->setText(QStringLiteral("20000"));
    p.find<QLineEdit>("txt_seed")->setText(QStringLiteral("4321"));
    p.find<QPushButton>("btn_run")->click();
    p.waitRun();
    QCOMPARE(p.state.sims_done, 20000);
    QCOMPARE(p.state.num_tests, 2);

    QTest::mouseClick(p.find<QPushButton>("btn_help"), Qt::LeftButton);
    QVERIFY(p.helpForm->isVisible());
    const double per_test = p.helpText("pnl_row1").toDouble();
    QCOMPARE(per_test, 0.05);
    p.find<QAction>("CalculateFamilywiseTypeIerrorrate1")->trigger();
    QVERIFY(p.helpform2->isVisible());
    QCOMPARE(p.calcEdit("Edit4")->text().toDouble(), per_test);
    QTest::mouseClick(p.helpform2->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    const double any = p.calcEdit("Edit3")->text().toDouble();
    QCOMPARE(any, 0.0975);

    // Wilson intervals at z = 4: a right value falls outside 6 times in
    // 100000; a test working at 2 alpha would be 20 standard errors away.
    auto covers = [&](int count, double value) {
        double lo, hi;
        rhox::WilsonInterval(count, p.state.sims_done, 4.0, lo, hi);
        return lo <= value && value <= hi;
    };
    for (int k : {0, 1})  // pairs 1-2 and 1-3
        QVERIFY2(covers(p.state.rejects[k], per_test), qPrintable(QString::number(p.state.rejects[k])));
    QVERIFY2(covers(p.state.fw_any, any), qPrintable(QString::number(p.state.fw_any)));
    QVERIFY(messages_.isEmpty());
}

QTEST_MAIN(HelpIntegrationTest)
#include "help_integration_test.moc"

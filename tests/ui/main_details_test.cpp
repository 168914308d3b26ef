// The Simulation Details window reached from the main window: offered after a
// run of several simulations, refreshed by each such run, not offered after a
// single sample or once the layout changes; a single sample never replaces
// any part of the run it shows.
#include <QAction>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "ui/common/locale_numbers.h"
#include "state/simulation_state.h"
#include "ui/common/message_box.h"
#include "ui/details/details_form.h"
#include "ui/main/main_form.h"

#include "main_window_fixture.h"

using rhox::ui::TDetailsForm;
using rhox::ui::TForm1;

namespace {

struct Window : rhox::test::MainWindow {
    bool detailsOffered() {
        return shown("btn_details") && get<QAction>("SimulationDetails1")->isEnabled();
    }
};

}  // namespace

class MainDetailsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void offeredAfterARunAndShowsItsRows() {
        Window w;
        QVERIFY(!w.get("btn_details")->isVisibleTo(w.form.get()));
        QVERIFY(!w.get<QAction>("SimulationDetails1")->isEnabled());
        w.run("2000", "17");
        QVERIFY(w.messages.isEmpty());
        QVERIFY(w.detailsOffered());
        TDetailsForm* details = w.form->detailsForm();
        QVERIFY(!details->isVisible());
        w.get<QPushButton>("btn_details")->click();
        QVERIFY(details->isVisible());
        auto* table = details->findChild<QTableWidget*>(QStringLiteral("tbl_details"));
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);  // pairs 1-2 and 1-3; the family has a table of its own
        QCOMPARE(details->familyTable()->rowCount(), 3);
        QVERIFY(table->verticalHeaderItem(0)->text().contains(QStringLiteral("1-2")));
        QVERIFY(table->verticalHeaderItem(1)->text().contains(QStringLiteral("1-3")));
        // Observed proportions are those of the run.
        QCOMPARE(table->item(0, TDetailsForm::ColObserved)->text(),
                 rhox::FixedText(w.state->reject_prop[0], 4, QLocale::c()));
        QVERIFY(details->findChild<QChartView*>(QStringLiteral("chart_r")));
        QCOMPARE(details->findChild<QComboBox*>(QStringLiteral("cbo_pair"))->count(), 2);
        details->hide();
        // The menu entry opens it too.
        w.get<QAction>("SimulationDetails1")->trigger();
        QVERIFY(details->isVisible());
    }

    void refreshedByTheNextRunWhileOpen() {
        Window w;
        w.run("500", "3");
        w.form->SimulationDetails1Click();
        TDetailsForm* details = w.form->detailsForm();
        auto* table = details->findChild<QTableWidget*>(QStringLiteral("tbl_details"));
        QCOMPARE(table->rowCount(), 2);
        // Four variables, all pairs: six tested pairs.
        w.get<QRadioButton>("rdo_4")->setChecked(true);
        QVERIFY(!w.get("btn_details")->isVisibleTo(w.form.get()));
        w.run("500", "3");
        QVERIFY(details->isVisible());
        QCOMPARE(table->rowCount(), 6);
        QCOMPARE(details->findChild<QComboBox*>(QStringLiteral("cbo_pair"))->count(), 6);
    }

    void showsTheRunEvenAfterTheLayoutChanged() {
        Window w;
        w.run("400", "8");
        const double observed = w.state->reject_prop[1];
        // Another count of variables before the window is first opened: it
        // still shows the run that was made.
        w.select("rdo_5");
        QCOMPARE(w.state->num_tests, 10);
        w.get<QAction>("SimulationDetails1")->trigger();
        auto* table = w.form->detailsForm()->findChild<QTableWidget*>(QStringLiteral("tbl_details"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, TDetailsForm::ColObserved)->text(), rhox::FixedText(observed, 4, QLocale::c()));
    }

    // Details shows one run, the last of several simulations, whole: a
    // single sample after it changes neither the heading, the tables nor
    // the histogram, whether the window was open or opened afterwards.
    void showsTheLastRunOfSeveralThroughSingleSamples() {
        Window w;
        w.run("3000", "17");
        const double observed = w.state->reject_prop[0];
        const int fw_any = w.state->fw_any;
        w.click("Button1");  // "Set to 1"
        w.run("1", "5");
        QCOMPARE(w.state->sims_done, 1);
        // Opened after the single sample: all of it is the 3000 run.
        w.get<QAction>("SimulationDetails1")->trigger();
        TDetailsForm* details = w.form->detailsForm();
        QVERIFY(details->isVisible());
        auto shows3000Run = [&] {
            const QString heading = details->findChild<QLabel*>(QStringLiteral("lbl_params"))->text();
            QVERIFY2(heading.startsWith(QStringLiteral("<b>The last run of several simulations</b>")),
                     qPrintable(heading));
            QVERIFY2(heading.contains(QStringLiteral("3000 simulations of samples of n = 28, seed 17;")),
                     qPrintable(heading));
            QCOMPARE(details->pairTable()->item(0, TDetailsForm::ColObserved)->text(),
                     rhox::FixedText(observed, 4, QLocale::c()));
            QCOMPARE(details->familyTable()->item(0, TDetailsForm::ColObserved)->toolTip(),
                     QStringLiteral("%1 of 3000").arg(fw_any));
            auto* combo = details->findChild<QComboBox*>(QStringLiteral("cbo_pair"));
            for (int pos = 0; pos < combo->count(); ++pos) {
                combo->setCurrentIndex(pos);
                const QString title = details->findChild<QChartView*>(QStringLiteral("chart_r"))->chart()->title();
                QVERIFY2(title.contains(QStringLiteral(": 3000 simulations,")), qPrintable(title));
                // The histogram's bars hold all 3000 r of the pair.
                QLineSeries* outline = nullptr;
                for (QAbstractSeries* series : details->findChild<QChartView*>(QStringLiteral("chart_r"))->chart()->series())
                    if (auto* area = qobject_cast<QAreaSeries*>(series); area && area->name() == QStringLiteral("Sample r"))
                        outline = area->upperSeries();
                QVERIFY(outline);
                double total = 0.0;
                for (int i = 0; i + 3 < outline->count(); i += 4) total += outline->at(i + 1).y();
                QCOMPARE(total, 3000.0);
            }
        };
        shows3000Run();
        if (QTest::currentTestFailed()) return;
        // A second single sample with the window open: still the 3000 run.
        w.runClick();
        QVERIFY(w.messages.isEmpty());
        QCOMPARE(w.state->sims_done, 1);
        QVERIFY(details->isVisible());
        shows3000Run();
        if (QTest::currentTestFailed()) return;
        // The next run of several simulations replaces it, all of it (the
        // automatic seed, still on, draws its seed).
        w.run("500", "9");
        const QString heading = details->findChild<QLabel*>(QStringLiteral("lbl_params"))->text();
        QVERIFY2(heading.contains(QStringLiteral("500 simulations of samples of n = 28, seed %1;").arg(w.text("txt_seed"))),
                 qPrintable(heading));
        QVERIFY(details->findChild<QChartView*>(QStringLiteral("chart_r"))->chart()->title().contains(
            QStringLiteral(": 500 simulations,")));
    }

    // While a run is in progress the window, open or opened then, says that
    // it shows the previous run; the notice goes when the run ends, and a
    // run of several simulations, stopped or not, then replaces what it shows.
    void noticeWhileARunIsInProgress_data() {
        QTest::addColumn<QString>("sims");
        QTest::addColumn<bool>("openBefore");  // else opened from the menu during the run
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("notice");  // words of the notice
        QTest::addColumn<QString>("after");   // in the heading once the run has ended
        QTest::newRow("open, several") << "2000" << true << false << "previous run" << "2000 simulations of samples";
        QTest::newRow("opened during the run") << "2000" << false << false << "previous run"
                                               << "2000 simulations of samples";
        QTest::newRow("open, stopped") << "100000" << true << true << "previous run" << "(stopped)";
        QTest::newRow("opened during a stopped run") << "100000" << false << true << "previous run" << "(stopped)";
        QTest::newRow("open, single sample") << "1" << true << false << "one simulation"
                                             << "400 simulations of samples of n = 28, seed 17;";
    }
    void noticeWhileARunIsInProgress() {
        QFETCH(QString, sims);
        QFETCH(bool, openBefore);
        QFETCH(bool, stop);
        QFETCH(QString, notice);
        QFETCH(QString, after);
        Window w;
        w.run("400", "17");
        TDetailsForm* details = w.form->detailsForm();
        auto* heading = details->findChild<QLabel*>(QStringLiteral("lbl_params"));
        auto* running = details->findChild<QLabel*>(QStringLiteral("lbl_running"));
        QVERIFY(running);
        if (openBefore) w.form->SimulationDetails1Click();
        QVERIFY(!details->runNoticeShown());
        const QString previous = QStringLiteral("400 simulations of samples of n = 28, seed 17;");

        // Looked at while the run lets pending events through.
        bool looked = false, visible = false, shown = false;
        QString noticeText, headingThen;
        QTimer::singleShot(0, w.form.get(), [&] {
            looked = w.form->running();
            if (!openBefore) w.get<QAction>("SimulationDetails1")->trigger();
            visible = details->isVisible();
            shown = details->runNoticeShown() && running->isVisibleTo(details);
            noticeText = running->text();
            headingThen = heading->text();
            if (stop) w.form->btn_stopClick();
        });
        w.run(sims, "23");
        QVERIFY(looked);
        QVERIFY(visible);
        QVERIFY(shown);
        QVERIFY2(noticeText.contains(QStringLiteral("in progress")) && noticeText.contains(notice),
                 qPrintable(noticeText));
        QVERIFY2(headingThen.contains(previous), qPrintable(headingThen));
        // Ended: no notice, and the heading names the run it shows.
        QVERIFY(!details->runNoticeShown());
        QVERIFY(!running->isVisibleTo(details));
        QVERIFY2(heading->text().contains(after), qPrintable(heading->text()));
        if (stop) QVERIFY(w.state->sims_done < 100000);
    }

    void notOfferedForASingleSample() {
        Window w;
        w.get<QPushButton>("Button1")->click();  // "Set to 1"
        w.run("1", "5");
        QVERIFY(!w.get("btn_details")->isVisibleTo(w.form.get()));
        // A later run of several simulations offers it again.
        w.run("100", "5");
        QVERIFY(w.detailsOffered());
    }
};

QTEST_MAIN(MainDetailsTest)
#include "main_details_test.moc"

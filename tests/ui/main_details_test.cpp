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
        w.form->btn_runClick();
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

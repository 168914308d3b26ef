// The multiple-testing procedures in the window: the Options command that lets
// the population correlations be typed, and the Procedures table of the
// Simulation Details, filled from the run itself.
#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QtTest>

#include "ui/common/locale_numbers.h"
#include "stats/multiple_testing.h"
#include "ui/details/details_form.h"

#include "main_window_fixture.h"

using rhox::ui::TDetailsForm;

namespace {

QAction* EditCommand(rhox::test::MainWindow& w) { return w.get<QAction>("EditPopulationCorrelations1"); }

// Cells of the pairs in use that accept typing.
int WritableCells(rhox::test::MainWindow& w) {
    int n = 0;
    for (const auto& pr : rhox::kPairs) {
        QLineEdit* e = w.edit(QStringLiteral("txt_") + QLatin1String(pr.digits));
        if (e->isVisibleTo(w.form.get()) && !e->isReadOnly()) ++n;
    }
    return n;
}

QJsonObject BatchJson(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(RHOX_BATCH_PATH), args + QStringList{"--procedures", "--format", "json"});
    if (!p.waitForFinished(60000)) return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QString Fixed4(double v) { return rhox::FixedText(v, 4, QLocale::c()); }

}  // namespace

class ProceduresWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void editCommandMakesTheCellsTypeable() {
        rhox::test::MainWindow w;
        QAction* edit = EditCommand(w);
        QVERIFY(edit->isCheckable());
        QVERIFY(!edit->isChecked());
        QCOMPARE(WritableCells(w), 0);
        QTest::keyClicks(w.edit("txt_12"), "9");
        QCOMPARE(w.text("txt_12"), QStringLiteral("0.00"));  // read-only: typing does nothing

        edit->trigger();
        QVERIFY(edit->isChecked());
        QCOMPARE(WritableCells(w), 2);  // three variables, pairs 1-2 and 1-3 shown
        w.edit("txt_13")->clear();
        QTest::keyClicks(w.edit("txt_13"), "0.35");
        QCOMPARE(w.text("txt_13"), QStringLiteral("0.35"));
        // The layout can change while it is on: every shown cell accepts typing.
        w.select("rdo_5");
        QCOMPARE(WritableCells(w), 10);
        // The presets still write every cell.
        w.click("btn_5");
        for (const auto& pr : rhox::kPairs)
            QCOMPARE(w.text(QStringLiteral("txt_") + QLatin1String(pr.digits)), QStringLiteral("0.50"));

        // Reset turns it off.
        w.form->Reset1Click();
        QVERIFY(!edit->isChecked());
        QCOMPARE(WritableCells(w), 0);
        edit->trigger();
        edit->trigger();  // and the command itself
        QVERIFY(!edit->isChecked());
        QCOMPARE(WritableCells(w), 0);
    }

    void typedCorrelationsAreValidated() {
        struct {
            const char* cell;
            const char* text;
            QString message;
        } cases[] = {
            {"txt_13", "1.2", QStringLiteral("The population correlation between Variables 1 and 3 must lie between -1 and 1")},
            {"txt_12", "-3", QStringLiteral("The population correlation between Variables 1 and 2 must lie between -1 and 1")},
            {"txt_12", "abc", QStringLiteral("You must enter an appropriate numeric value for the Correlation between "
                                             "Variables 1 and 2")},
        };
        for (const auto& c : cases) {
            rhox::test::MainWindow w;
            EditCommand(w)->trigger();
            w.set(c.cell, c.text);
            w.set("txt_i", "100");
            w.set("txt_seed", "1");
            w.runClick();
            QCOMPARE(w.messages, QStringList{c.message});
        }
        // Three correlations that no population has together.
        rhox::test::MainWindow w;
        EditCommand(w)->trigger();
        w.select("rdo_3");
        w.select("rdo_all");
        w.set("txt_12", "0.9");
        w.set("txt_13", "0.9");
        w.set("txt_23", "-0.9");
        w.set("txt_i", "100");
        w.set("txt_seed", "1");
        w.runClick();
        QCOMPARE(w.messages, QStringList{QString::fromUtf8(rhox::kNotPositiveDefiniteMessage)});
    }

    void proceduresTableShowsTheRun() {
        rhox::test::MainWindow w;
        EditCommand(w)->trigger();
        w.select("rdo_4");
        w.select("rdo_all");
        w.set("txt_12", "0.4");
        w.set("txt_13", "0.3");
        w.run("3000", "11");
        w.form->SimulationDetails1Click();
        auto* table = w.form->detailsForm()->findChild<QTableWidget*>(QStringLiteral("tbl_procedures"));
        QVERIFY(table);
        QCOMPARE(table->rowCount(), rhox::kNumProcedures);
        // The same figures as the batch tool's run of the same study.
        const QJsonObject o = BatchJson({"--vars", "4", "--scope", "all", "--corr", "1-2=0.4", "--corr", "1-3=0.3",
                                         "--sims", "3000", "--seed", "11"});
        const QJsonArray procs = o["procedures"].toArray();
        QCOMPARE(procs.size(), rhox::kNumProcedures);
        for (int i = 0; i < rhox::kNumProcedures; ++i) {
            const QJsonObject p = procs[i].toObject();
            QCOMPARE(table->verticalHeaderItem(i)->text(),
                     QString::fromUtf8(rhox::ProcedureName(static_cast<rhox::Procedure>(i))));
            const QJsonObject fw = p["family_wise"].toObject();
            QVERIFY(table->item(i, TDetailsForm::ProcFwer)
                        ->text()
                        .startsWith(Fixed4(fw["false_any"].toObject()["proportion"].toDouble())));
            QVERIFY(table->item(i, TDetailsForm::ProcFdr)->text().startsWith(Fixed4(p["fdr"].toObject()["mean"].toDouble())));
            QVERIFY(table->item(i, TDetailsForm::ProcPower)
                        ->text()
                        .startsWith(Fixed4(p["power"].toObject()["mean"].toDouble())));
            QVERIFY(table->item(i, TDetailsForm::ProcAllEffects)
                        ->text()
                        .startsWith(Fixed4(fw["effect_all"].toObject()["proportion"].toDouble())));
            // Each with its interval.
            QVERIFY(table->item(i, TDetailsForm::ProcFdr)->text().contains(QStringLiteral("\u2013")));
            // Tests sharing variables with effects among them: no exact values.
            QVERIFY(table->item(i, TDetailsForm::ProcFwerExact)->text().isEmpty());
            QVERIFY(table->item(i, TDetailsForm::ProcPowerExact)->text().isEmpty());
        }
        QCOMPARE(table->item(0, TDetailsForm::ProcControls)->text(), QStringLiteral("\u2014"));
        QCOMPARE(table->item(1, TDetailsForm::ProcControls)->text(), QStringLiteral("FWER"));
        QCOMPARE(table->item(3, TDetailsForm::ProcControls)->text(), QStringLiteral("FWER"));
        QVERIFY(table->item(2, TDetailsForm::ProcControls)->text().startsWith(QStringLiteral("FWER")));
        QVERIFY(table->item(4, TDetailsForm::ProcControls)->text().startsWith(QStringLiteral("FWER")));
        QVERIFY(table->item(5, TDetailsForm::ProcControls)->text().startsWith(QStringLiteral("FDR")));
    }

    void exactValuesForIndependentNullTests() {
        rhox::test::MainWindow w;
        w.select("rdo_5");
        w.select("rdo_one");
        w.run("4000", "5");
        w.form->SimulationDetails1Click();
        auto* table = w.form->detailsForm()->findChild<QTableWidget*>(QStringLiteral("tbl_procedures"));
        for (int i = 0; i < rhox::kNumProcedures; ++i) {
            QVERIFY(!table->item(i, TDetailsForm::ProcFwerExact)->text().isEmpty());
            QVERIFY(!table->item(i, TDetailsForm::ProcFdrExact)->text().isEmpty());
            // No non-null pair: no power to show.
            QVERIFY(table->item(i, TDetailsForm::ProcPower)->text().isEmpty());
            QVERIFY(table->item(i, TDetailsForm::ProcAllEffects)->text().isEmpty());
        }
        // Benjamini-Hochberg's FDR under the complete null is alpha; so is Sidak's FWER.
        QVERIFY(table->item(5, TDetailsForm::ProcFdrExact)->text().startsWith(QStringLiteral("0.0500")));
        QVERIFY(table->item(2, TDetailsForm::ProcFwerExact)->text().startsWith(QStringLiteral("0.0500")));
        // Beside those verdicts, how many values were checked at 95 % each.
        int exact = 0;
        for (int i = 0; i < table->rowCount(); ++i)
            for (int col : {TDetailsForm::ProcFwerExact, TDetailsForm::ProcFdrExact, TDetailsForm::ProcPowerExact,
                            TDetailsForm::ProcAllEffectsExact})
                if (!table->item(i, col)->text().isEmpty()) ++exact;
        QCOMPARE(exact, 2 * rhox::kNumProcedures);
        auto* note = w.form->detailsForm()->findChild<QLabel*>(QStringLiteral("lbl_procedures_verdicts"));
        QVERIFY(note && !note->isHidden());  // on the Procedures tab, not the one shown
        QCOMPARE(note->text(), QStringLiteral("%1 rows checked, each at 95 %: about 1 in 20 falls outside by chance "
                                              "even when the theory is right.")
                                   .arg(exact));
    }

    // Green marks the rate a procedure keeps, and only a cell that shows a
    // rate: with no true null among the tests (every rho .2) there is no
    // FWER to keep, and its empty cells are left unmarked.
    void nothingEmptyIsMarked_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("nulls");  // some tested pair has rho 0
        QTest::newRow("every rho 0") << "btn_0" << true;
        QTest::newRow("every rho .2") << "btn_2" << false;
        QTest::newRow("every rho .5") << "btn_5" << false;
        QTest::newRow("rho .4 and 0") << "typed" << true;
    }
    void nothingEmptyIsMarked() {
        QFETCH(QString, preset);
        QFETCH(bool, nulls);
        rhox::test::MainWindow w;
        w.select("rdo_4");
        w.select("rdo_all");
        if (preset == QLatin1String("typed")) {
            EditCommand(w)->trigger();
            w.set("txt_12", "0.4");
        } else {
            w.click(preset);
        }
        w.run("500", "3");
        w.form->SimulationDetails1Click();
        auto* table = w.form->detailsForm()->findChild<QTableWidget*>(QStringLiteral("tbl_procedures"));
        int marked = 0;
        for (int i = 0; i < table->rowCount(); ++i)
            for (int col = 0; col < table->columnCount(); ++col) {
                const QTableWidgetItem* item = table->item(i, col);
                QVERIFY(item);
                if (item->background().style() == Qt::NoBrush) continue;
                ++marked;
                QVERIFY2(!item->text().isEmpty(), qPrintable(QStringLiteral("row %1, column %2").arg(i).arg(col)));
            }
        for (int i = 0; i < table->rowCount(); ++i)
            QCOMPARE(table->item(i, TDetailsForm::ProcFwer)->text().isEmpty(), !nulls);
        // Bonferroni, Sidak, Holm and Hochberg keep the FWER, where there is one;
        // Benjamini-Hochberg keeps the FDR.
        QCOMPARE(marked, nulls ? 5 : 1);
    }
};

QTEST_MAIN(ProceduresWindowTest)
#include "procedures_window_test.moc"

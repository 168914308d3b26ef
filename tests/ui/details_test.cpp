// The Simulation Details window after real runs.
#include <QtTest/QtTest>

#include <QAbstractSeries>
#include <QAreaSeries>
#include <QLineSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QTabWidget>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QValueAxis>
#include <memory>

#include "run/r_record.h"
#include "run/run.h"
#include "ui/common/locale_numbers.h"
#include "state/validation.h"
#include "ui/details/details_form.h"

#include "common/study.h"

using namespace rhox;
using rhox::ui::TDetailsForm;

namespace {

// Three variables, only the correlations with variable 1 tested, the
// window's default texts and all correlations `rho`.
std::unique_ptr<SimulationState> Run(const char* rho, RRecord& record, const char* sims = "10000", int vars = 3,
                                     Scope scope = Scope::One) {
    auto s = rhox::test::Validated({.vars = vars, .scope = scope, .sims = sims, .rho = rho});
    if (!s) qFatal("validation failed");
    RunSimulations(*s, TestedPairs(scope, vars), {}, &record);
    return s;
}

QString Cell(QTableWidget* t, int row, int col) {
    const QTableWidgetItem* item = t->item(row, col);
    return item ? item->text() : QStringLiteral("<none>");
}

QValueAxis* CountAxis(TDetailsForm& form) {
    const QChart* chart = form.findChild<QChartView*>(QStringLiteral("chart_r"))->chart();
    const auto axes = chart->axes(Qt::Vertical);
    return axes.size() == 1 ? qobject_cast<QValueAxis*>(axes[0]) : nullptr;
}

}  // namespace

class DetailsTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsShowRowsChartAndNoMarks();
    void allHalfLeavesFamilyBlank();
    void markShowsWhereExactIsOutside();
    void histogramFallbackDrawsToo();
    void localeDecimalSeparator();
    void singleTestFamilyIsThatTest();
    void dependentTestsGetTheApproximationWithoutVerdict();
    void familyRowsVisibleWithTwentyOneTests();
    void axisNeverShowsMinusZero();
    void oneTailedRegionsLieOnOneSide_data();
    void oneTailedRegionsLieOnOneSide();
    void countAxisHasWholeDistinctTicks_data();
    void countAxisHasWholeDistinctTicks();
    void stoppedRunSaysHowFarItCame();
    void verdictNoteCountsTheCheckedValues_data();
    void verdictNoteCountsTheCheckedValues();
};

void DetailsTest::defaultsShowRowsChartAndNoMarks() {
    RRecord record;
    auto s = Run("0.00", record);
    TDetailsForm form(*s, nullptr, QLocale::c());
    QCOMPARE(form.objectName(), QStringLiteral("DetailsForm"));
    QVERIFY(!form.isModal());
    form.refresh(record);
    form.showDetails();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto* table = form.findChild<QTableWidget*>(QStringLiteral("tbl_details"));
    auto* family = form.findChild<QTableWidget*>(QStringLiteral("tbl_family"));
    QVERIFY(table && family);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(family->rowCount(), 3);
    QVERIFY(table->verticalHeaderItem(0)->text().contains(QStringLiteral("1-2")));
    QVERIFY(table->verticalHeaderItem(1)->text().contains(QStringLiteral("1-3")));
    QVERIFY(family->verticalHeaderItem(form.familyRow(0))->text().contains(QStringLiteral("At least one")));
    QVERIFY(family->verticalHeaderItem(form.familyRow(1))->text().contains(QStringLiteral("Exactly one")));
    QVERIFY(family->verticalHeaderItem(form.familyRow(2))->text().contains(QStringLiteral("All")));

    // Pairs: observed count over 10000 and the exact Type I error rates.
    for (int pos = 0; pos < 2; ++pos) {
        const int k = TestedPairs(Scope::One, 3)[pos];
        QCOMPARE(Cell(table, pos, TDetailsForm::ColObserved), FixedText(s->rejects[k] / 10000.0, 4, QLocale::c()));
        QCOMPARE(Cell(table, pos, TDetailsForm::ColExact), QStringLiteral("0.0500"));
        QCOMPARE(Cell(table, pos, TDetailsForm::ColBonfExact), QStringLiteral("0.0250"));
    }
    // Family: the two tests with variable 1 are independent when every rho
    // is 0, so all six values are exact: 1-(1-a)^2, 2a(1-a), a^2 at a = .05
    // and at a = .025.
    const char* expected[3][2] = {{"0.0975", "0.0494"}, {"0.0950", "0.0488"}, {"0.0025", "0.0006"}};
    for (int w = 0; w < 3; ++w) {
        QCOMPARE(Cell(family, form.familyRow(w), TDetailsForm::ColExact), QString(expected[w][0]));
        QCOMPARE(Cell(family, form.familyRow(w), TDetailsForm::ColBonfExact), QString(expected[w][1]));
        QVERIFY(family->item(w, TDetailsForm::ColExact)->toolTip().startsWith(QStringLiteral("Exact")));
    }
    auto* note = form.findChild<QLabel*>(QStringLiteral("lbl_note"));
    QVERIFY(note && !note->isVisible());

    // With seed 1 every exact value lies inside its interval.
    QCOMPARE(form.outsideCount(), 0);
    for (QTableWidget* t : {table, family})
        for (int row = 0; row < t->rowCount(); ++row) {
            QCOMPARE(Cell(t, row, TDetailsForm::ColMark), QString());
            QCOMPARE(Cell(t, row, TDetailsForm::ColBonfMark), QString());
        }

    auto* view = form.findChild<QChartView*>(QStringLiteral("chart_r"));
    QVERIFY(view && view->chart());
    QVERIFY(view->chart()->title().contains(QStringLiteral("1-2")));
    // Two regions per level, the histogram, the exact curve and the rho line.
    QCOMPARE(view->chart()->series().size(), 7);
    auto* combo = form.findChild<QComboBox*>(QStringLiteral("cbo_pair"));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    combo->setCurrentIndex(1);
    QVERIFY(view->chart()->title().contains(QStringLiteral("1-3")));

    const QByteArray dir = qgetenv("RHOX_WRITE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        combo->setCurrentIndex(0);
        if (auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("tab_tables"))) tabs->setCurrentIndex(2);
        QTest::qWait(200);  // let the chart lay out its axes, labels and legend
        QVERIFY(form.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("details-window.png"))));
    }
}

void DetailsTest::allHalfLeavesFamilyBlank() {
    RRecord record;
    auto s = Run("0.50", record);
    TDetailsForm form(*s, nullptr, QLocale::c());
    form.refresh(record);
    auto* table = form.findChild<QTableWidget*>(QStringLiteral("tbl_details"));
    QCOMPARE(table->rowCount(), 2);
    // Power of n = 28, rho = .5 at alpha .05.
    QCOMPARE(Cell(table, 0, TDetailsForm::ColExact), QStringLiteral("0.7992"));
    for (int w = 0; w < 3; ++w) {
        QCOMPARE(Cell(form.familyTable(), form.familyRow(w), TDetailsForm::ColExact), QString());
        QCOMPARE(Cell(form.familyTable(), form.familyRow(w), TDetailsForm::ColBonfExact), QString());
    }
    QVERIFY(!form.findChild<QLabel*>(QStringLiteral("lbl_note"))->isVisibleTo(&form));
    QCOMPARE(form.outsideCount(), 0);
}

void DetailsTest::markShowsWhereExactIsOutside() {
    RRecord record;
    auto s = Run("0.00", record, "2000");
    s->rejects[1] = 0;  // pair 1-3 never rejected: 0.05 lies far outside [0, 0.0019]
    TDetailsForm form(*s, nullptr, QLocale::c());
    form.refresh(record);
    auto* table = form.findChild<QTableWidget*>(QStringLiteral("tbl_details"));
    QCOMPARE(Cell(table, 1, TDetailsForm::ColMark), TDetailsForm::kOutsideMark);
    QCOMPARE(Cell(table, 1, TDetailsForm::ColInterval), QStringLiteral("0.0000 \u2013 0.0019"));
    QCOMPARE(Cell(table, 0, TDetailsForm::ColMark), QString());
    QVERIFY(form.outsideCount() >= 1);
}

void DetailsTest::histogramFallbackDrawsToo() {
    RRecord record(0);  // no room for values: fixed bins
    auto s = Run("0.50", record, "3000");
    QVERIFY(!record.keepsValues());
    TDetailsForm form(*s, nullptr, QLocale::c());
    form.refresh(record);
    auto* view = form.findChild<QChartView*>(QStringLiteral("chart_r"));
    QCOMPARE(view->chart()->series().size(), 7);
    QVERIFY(view->chart()->title().contains(QStringLiteral("1-2")));
}

void DetailsTest::localeDecimalSeparator() {
    RRecord record;
    auto s = Run("0.00", record, "500");
    TDetailsForm form(*s, nullptr, QLocale(QLocale::German, QLocale::Germany));
    form.refresh(record);
    auto* table = form.findChild<QTableWidget*>(QStringLiteral("tbl_details"));
    QCOMPARE(Cell(table, 0, TDetailsForm::ColExact), QStringLiteral("0,0500"));
}

void DetailsTest::singleTestFamilyIsThatTest() {
    auto s = std::make_unique<SimulationState>();
    ResetToStartup(*s);
    s->num_vars = 2;
    s->num_tests = 1;
    FieldTexts t;
    for (int k = 0; k < kMaxVars; ++k) t.mean[k] = "0.0", t.sd[k] = "1.0";
    for (auto& c : t.corr) c = "0.50";
    t.n = "28";
    t.alpha = "0.05";
    t.sims = "1000";
    t.seed = "1";
    QVERIFY(ValidateParameters(*s, t).ok);
    RRecord record;
    RunSimulations(*s, TestedPairs(Scope::One, 2), {}, &record);
    TDetailsForm form(*s, nullptr, QLocale::c());
    form.refresh(record);
    auto* table = form.findChild<QTableWidget*>(QStringLiteral("tbl_details"));
    QCOMPARE(table->rowCount(), 1);
    for (int w = 0; w < 3; ++w) {
        QCOMPARE(Cell(form.familyTable(), form.familyRow(w), TDetailsForm::ColExact), QStringLiteral("0.7992"));
        QCOMPARE(Cell(form.familyTable(), form.familyRow(w), TDetailsForm::ColObserved),
                 Cell(table, 0, TDetailsForm::ColObserved));
    }
    QVERIFY(!form.findChild<QLabel*>(QStringLiteral("lbl_note"))->isVisibleTo(&form));
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("cbo_pair"))->count(), 1);
}

// All pairs of four variables share variables: the tests are dependent, so
// 1-(1-a)^6 is only an approximation. It is named so, gets no verdict even
// far from the observed rate, and the other two family figures stay blank.
void DetailsTest::dependentTestsGetTheApproximationWithoutVerdict() {
    RRecord record;
    auto s = Run("0.00", record, "2000", 4, Scope::All);
    s->fw_any = 0;  // far below 0.2649: an exact value would be marked outside
    TDetailsForm form(*s, nullptr, QLocale::c());
    form.refresh(record);
    QTableWidget* family = form.familyTable();
    QCOMPARE(Cell(family, 0, TDetailsForm::ColExact), QStringLiteral("0.2649"));
    for (int col : {TDetailsForm::ColMark, TDetailsForm::ColBonfMark}) {
        QCOMPARE(Cell(family, 0, col), TDetailsForm::kApproximationMark);
        QVERIFY(!family->item(0, col)->toolTip().contains(QStringLiteral("1 case in 20")));
    }
    QVERIFY(!family->item(0, TDetailsForm::ColExact)->toolTip().contains(QStringLiteral("Exact")));
    for (int w = 1; w < 3; ++w) {
        QCOMPARE(Cell(family, w, TDetailsForm::ColExact), QString());
        QCOMPARE(Cell(family, w, TDetailsForm::ColMark), QString());
    }
    QCOMPARE(form.outsideCount(), 0);
    auto* note = form.findChild<QLabel*>(QStringLiteral("lbl_note"));
    QVERIFY(note->isVisibleTo(&form));
    QVERIFY(note->text().contains(QStringLiteral("approximation")));
}

// 21 tests: the window as it opens fits a laptop screen and shows the three
// family rows whole, above the pairs, without scrolling.
void DetailsTest::familyRowsVisibleWithTwentyOneTests() {
    RRecord record;
    // rho = 0: "at least one" is an approximation, and says so on two lines.
    auto s = Run("0.00", record, "500", 7, Scope::All);
    TDetailsForm form(*s, nullptr, QLocale::c());
    form.refresh(record);
    form.showDetails();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.width() <= 1366 - 16 && form.height() <= 700 - 40);
    QTableWidget* family = form.familyTable();
    QCOMPARE(family->rowCount(), 3);
    QVERIFY(family->isVisible());
    QVERIFY(family->mapTo(&form, QPoint(0, 0)).y() < form.pairTable()->mapTo(&form, QPoint(0, 0)).y());
    for (int w = 0; w < 3; ++w) {
        for (int col : {int(TDetailsForm::ColObserved), int(TDetailsForm::ColMark), int(TDetailsForm::ColBonfMark)}) {
            const QRect cell = family->visualItemRect(family->item(w, col));
            QVERIFY2(family->viewport()->rect().contains(cell), qPrintable(QStringLiteral("%1 %2").arg(w).arg(col)));
        }
    }
    QCOMPARE(family->item(0, TDetailsForm::ColMark)->text(), TDetailsForm::kApproximationMark);
    QCOMPARE(form.pairTable()->rowCount(), 21);
}

// The r axis labels its ticks with rounded values: 0 reads 0.0, never -0.0,
// whatever the range (ranges that straddle 0 from several runs and pairs).
void DetailsTest::axisNeverShowsMinusZero() {
    const QRegularExpression minusZero(QStringLiteral("^-0([.,]0*)?$"));
    for (const char* rho : {"0.00", "0.20"}) {
        for (const char* sims : {"300", "10000"}) {
            RRecord record;
            auto s = Run(rho, record, sims);
            for (const QLocale& loc : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
                TDetailsForm form(*s, nullptr, loc);
                form.refresh(record);
                const QStringList labels = form.axisLabels();
                QVERIFY(labels.size() >= 3);
                const QString zero = loc.decimalPoint() == QStringLiteral(",") ? QStringLiteral("0,0") : QStringLiteral("0.0");
                QVERIFY2(std::any_of(labels.begin(), labels.end(), [&](const QString& l) { return l.startsWith(zero); }),
                         qPrintable(labels.join(' ')));
                for (const QString& l : labels) QVERIFY2(!minusZero.match(l).hasMatch(), qPrintable(labels.join(' ')));
            }
        }
    }
}


// A one-tailed run: null pairs keep alpha as their exact rate, and the
// histogram shades one rejection region per level, on the alternative's
// side, from the one-tailed critical r (n = 28: .317 at .05, .374 at .025).
void DetailsTest::oneTailedRegionsLieOnOneSide_data() {
    QTest::addColumn<int>("tail");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("caption");
    QTest::newRow("greater") << static_cast<int>(Tail::Greater)
                             << QStringList{"r > 0.317 (alpha)", "r > 0.374 (Bonferroni)"}
                             << QStringLiteral("one-tailed (\u03C1 > 0)");
    QTest::newRow("less") << static_cast<int>(Tail::Less)
                          << QStringList{"r < -0.317 (alpha)", "r < -0.374 (Bonferroni)"}
                          << QStringLiteral("one-tailed (\u03C1 < 0)");
}

void DetailsTest::oneTailedRegionsLieOnOneSide() {
    QFETCH(int, tail);
    QFETCH(QStringList, names);
    QFETCH(QString, caption);
    RRecord record;
    auto s = rhox::test::Validated({.vars = 3, .scope = Scope::One, .sims = "2000", .tail = static_cast<Tail>(tail)});
    QVERIFY(s);
    RunSimulations(*s, TestedPairs(Scope::One, 3), {}, &record);
    TDetailsForm form(*s, nullptr, QLocale::c());
    form.refresh(record);
    QVERIFY(form.findChild<QLabel*>(QStringLiteral("lbl_params"))->text().contains(caption));
    auto* table = form.findChild<QTableWidget*>(QStringLiteral("tbl_details"));
    QCOMPARE(Cell(table, 0, TDetailsForm::ColExact), QStringLiteral("0.0500"));
    QCOMPARE(Cell(table, 0, TDetailsForm::ColBonfExact), QStringLiteral("0.0250"));
    QCOMPARE(Cell(form.familyTable(), form.familyRow(0), TDetailsForm::ColExact), QStringLiteral("0.0975"));

    auto* view = form.findChild<QChartView*>(QStringLiteral("chart_r"));
    QVERIFY(view && view->chart());
    QStringList seen;
    for (QAbstractSeries* series : view->chart()->series()) {
        auto* area = qobject_cast<QAreaSeries*>(series);
        if (!area || !area->name().startsWith(QLatin1Char('r'))) continue;
        seen << area->name();
        const double x0 = area->upperSeries()->at(0).x(), x1 = area->upperSeries()->at(1).x();
        // Greater: from the critical r upwards; Less: up to it.
        if (static_cast<Tail>(tail) == Tail::Greater)
            QVERIFY2(x0 > 0.3 && x1 > x0, qPrintable(area->name()));
        else
            QVERIFY2(x1 < -0.3 && x0 < x1, qPrintable(area->name()));
    }
    QCOMPARE(seen, names);
    // One region per level, the histogram, the exact curve and the rho line.
    QCOMPARE(view->chart()->series().size(), 5);
}

// However few simulations, the count axis reads whole numbers from 0, each
// once, and reaches the highest bin (one simulation: 0, 1, 2; never 0, 1, 1, 2).
void DetailsTest::countAxisHasWholeDistinctTicks_data() {
    QTest::addColumn<QString>("sims");
    QTest::addColumn<QString>("rho");
    QTest::addColumn<QString>("counted");  // the count as the texts write it
    QTest::newRow("1") << "1" << "0.00" << "1 simulation,";
    QTest::newRow("2") << "2" << "0.50" << "2 simulations,";
    QTest::newRow("3") << "3" << "0.00" << "3 simulations,";
    QTest::newRow("7") << "7" << "0.20" << "7 simulations,";
    QTest::newRow("40") << "40" << "0.00" << "40 simulations,";
    QTest::newRow("10000") << "10000" << "0.50" << "10000 simulations,";
}

void DetailsTest::countAxisHasWholeDistinctTicks() {
    QFETCH(QString, sims);
    QFETCH(QString, rho);
    QFETCH(QString, counted);
    RRecord record(0);
    const QByteArray sims_text = sims.toLatin1(), rho_text = rho.toLatin1();
    auto s = Run(rho_text.constData(), record, sims_text.constData());
    TDetailsForm form(*s, nullptr, QLocale::c());
    form.refresh(record);
    for (int pos = 0; pos < 2; ++pos) {
        form.findChild<QComboBox*>(QStringLiteral("cbo_pair"))->setCurrentIndex(pos);
        const QChart* chart = form.findChild<QChartView*>(QStringLiteral("chart_r"))->chart();
        QVERIFY2(chart->title().contains(QStringLiteral(": ") + counted), qPrintable(chart->title()));
        const QValueAxis* axis = CountAxis(form);
        QVERIFY(axis);
        QCOMPARE(axis->min(), 0.0);
        QVERIFY(axis->tickCount() >= 2);
        const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
        QVERIFY2(step >= 1.0 && step == std::floor(step), qPrintable(QString::number(step)));
        // The labels as the axis writes them: distinct whole numbers.
        QStringList labels;
        for (int i = 0; i < axis->tickCount(); ++i)
            labels << QString::asprintf(qPrintable(axis->labelFormat()), axis->min() + i * step);
        QCOMPARE(static_cast<qsizetype>(QSet<QString>(labels.begin(), labels.end()).size()), labels.size());
        // The tallest bin fits under the axis, with no more than 8 steps.
        const RHistogram h = record.histogram(pos, RRecord::kFineBins);
        const long long tallest = *std::max_element(h.counts.begin(), h.counts.end());
        QVERIFY(tallest >= 1);
        QVERIFY(axis->max() >= static_cast<double>(tallest));
        QVERIFY(axis->tickCount() <= 9);
    }
    const QString heading = form.findChild<QLabel*>(QStringLiteral("lbl_params"))->text();
    QVERIFY2(heading.contains(counted.chopped(1) + QStringLiteral(" of samples of n = 28, seed 1;")),
             qPrintable(heading));
}

// A run stopped early: the window says how many of how many were made.
void DetailsTest::stoppedRunSaysHowFarItCame() {
    auto s = rhox::test::Validated({.sims = "10000"});
    QVERIFY(s);
    RRecord record;
    RunSimulations(*s, TestedPairs(Scope::One, 3), [&](int sim) { s->stop_requested = sim >= 2; }, &record);
    QCOMPARE(s->sims_done, 2);
    TDetailsForm form(*s, nullptr, QLocale::c());
    form.refresh(record);
    const QString heading = form.findChild<QLabel*>(QStringLiteral("lbl_params"))->text();
    QVERIFY2(heading.contains(QStringLiteral("2 of 10000 simulations (stopped) of samples")), qPrintable(heading));
    QVERIFY(heading.contains(QStringLiteral("2 tests, two-tailed")));
    QVERIFY(form.findChild<QChartView*>(QStringLiteral("chart_r"))->chart()->title().contains(
        QStringLiteral(": 2 simulations,")));
    // Proportions are of the simulations made.
    QCOMPARE(Cell(form.pairTable(), 0, TDetailsForm::ColObserved), FixedText(s->rejects[0] / 2.0, 4, QLocale::c()));
}

// Beside the verdicts, the note says how many exact values were checked,
// each at 95 %: every exact value with a verdict counts, once per level; an
// approximation (no verdict) does not.
void DetailsTest::verdictNoteCountsTheCheckedValues_data() {
    QTest::addColumn<int>("vars");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("rho");
    QTest::addColumn<int>("checked");
    // 2 pairs + 3 family rows, each at two levels.
    QTest::newRow("3 variables, pairs with 1, rho 0") << 3 << int(Scope::One) << "0.00" << 10;
    // rho .5: the family rows have no exact value.
    QTest::newRow("3 variables, pairs with 1, rho .5") << 3 << int(Scope::One) << "0.50" << 4;
    // One test: the family is that test.
    QTest::newRow("2 variables") << 2 << int(Scope::One) << "0.00" << 8;
    // Dependent tests: the approximation gets no verdict; 6 pairs do.
    QTest::newRow("4 variables, all pairs, rho 0") << 4 << int(Scope::All) << "0.00" << 12;
    QTest::newRow("7 variables, 20 pairs, rho .2") << 7 << int(Scope::Twenty) << "0.20" << 40;
}

void DetailsTest::verdictNoteCountsTheCheckedValues() {
    QFETCH(int, vars);
    QFETCH(int, scope);
    QFETCH(QString, rho);
    QFETCH(int, checked);
    RRecord record;
    const QByteArray rho_text = rho.toLatin1();
    auto s = Run(rho_text.constData(), record, "300", vars, static_cast<Scope>(scope));
    TDetailsForm form(*s, nullptr, QLocale::c());
    form.refresh(record);
    // The count the note gives is the count of exact values with a verdict
    // column of their own in the two tables.
    int cells = 0;
    for (QTableWidget* t : {form.familyTable(), form.pairTable()})
        for (int row = 0; row < t->rowCount(); ++row)
            for (int level : {int(TDetailsForm::ColExact), int(TDetailsForm::ColBonfExact)})
                if (!Cell(t, row, level).isEmpty() && Cell(t, row, level + 1) != TDetailsForm::kApproximationMark)
                    ++cells;
    QCOMPARE(cells, checked);
    QCOMPARE(form.checkedCount(), checked);
    auto* note = form.findChild<QLabel*>(QStringLiteral("lbl_verdicts"));
    QVERIFY(note && note->isVisibleTo(&form));
    QCOMPARE(note->text(), QStringLiteral("%1 rows checked, each at 95 %: about 1 in 20 falls outside by chance even "
                                          "when the theory is right.")
                               .arg(checked));
}

QTEST_MAIN(DetailsTest)
#include "details_test.moc"

/*
 * Shows the last run's observed rates beside the values theory gives, and draws the histogram of
 * the sample r of a chosen pair. A refresh copies the run's figures into members, then fills the
 * family and pair tables, the procedures table and the pair list, and draws the first pair.
 * Choosing another pair redraws from those copies and not from the simulation state, so a later
 * run cannot mix into what is shown before the next refresh. The notice of a run in progress is
 * separate and leaves the tables alone.
 */
#include "ui/details/details_form.h"

#include <QAreaSeries>
#include <QBrush>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QCategoryAxis>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTabWidget>
#include <QTableWidgetItem>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "report/verdict_note.h"
#include "ui/common/locale_numbers.h"
#include "state/pair_index.h"
#include "stats/exact_power.h"
#include "stats/proportion_interval.h"
#include "ui/common/tail_text.h"

namespace rhox::ui {

const QString TDetailsForm::kOutsideMark = QStringLiteral("\u2717 outside");
// The line break keeps the mark's column narrow, since columns are sized to their contents.
const QString TDetailsForm::kApproximationMark = QStringLiteral("independent-tests\napproximation");

namespace {

constexpr int kPropDecimals = 4;
// The widest the window makes itself: a 1366-pixel screen less its frame.
constexpr int kMaxWidth = 1340;

// Bin counts whose edges fall on round values: the divisors of the recorder's
// fixed bin count, which either way of keeping r can give.
int RoundBinCount(double wish) {
    // The floor: a wish below 10 still gives 10 bins.
    int best = 10;
    // Goes upward, so the last divisor that does not exceed the wish stands.
    for (int b = 10; b <= RRecord::kFineBins; ++b)
        if (RRecord::kFineBins % b == 0 && b <= wish) best = b;
    return best;
}

// "1 simulation", "2 simulations": a count with its noun.
QString Counted(long long n, const QString& one, const QString& many) {
    // A count of 0 takes the plural. The number is written without the locale's digits or group
    // separators.
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString Simulations(long long n) { return Counted(n, QStringLiteral("simulation"), QStringLiteral("simulations")); }

// The note beside the inside/outside verdicts: with many values checked at
// 95 % each, some lie outside by chance alone. The batch tool's words.
QString VerdictNoteText(int rows) { return QString::fromStdString(VerdictNote(rows)); }

// Makes a centred cell that can be selected but not edited, as the flags leave out ItemIsEditable.
// The item has no owner until setItem hands it to a table.
QTableWidgetItem* Cell(const QString& text, const QString& tip = {}) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignCenter);
    if (!tip.isEmpty()) item->setToolTip(tip);
    return item;
}

// The scale of an axis of counts from 0 up to at least `top`: a step of
// 1, 2 or 5 times a power of 10, the smallest that needs at most 8 steps.
// Every tick is then a whole number and no two ticks read alike.
struct CountScale {
    // A whole multiple of the step, so the last tick falls on the end of the axis.
    double max;
    // Counts the tick at 0 too, hence one more than the steps.
    int ticks;
};
CountScale CountAxisScale(double top) {
    constexpr double kMaxSteps = 8.0;
    double step = 1.0;
    // For a top of 108 the steps 1, 2, 5 and 10 reach only 8, 16, 40 and 80, and 20 reaches 160.
    // So the step is 20, ceil(108 / 20) = 6 steps are needed, and the axis ends at 120 with 7
    // ticks.
    for (double decade = 1.0; step * kMaxSteps < top; decade *= 10.0) {
        for (double m : {1.0, 2.0, 5.0}) {
            step = m * decade;
            if (step * kMaxSteps >= top) break;
        }
    }
    // At least one step, so a top of 0 still gives an axis from 0 to 1.
    const double steps = std::max(1.0, std::ceil(top / step));
    return {steps * step, static_cast<int>(steps) + 1};
}

// A filled rectangle from x0 to x1, 0 to height.
QAreaSeries* Band(double x0, double x1, double height, const QColor& colour, const QString& name) {
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    upper->append(x0, height);
    upper->append(x1, height);
    lower->append(x0, 0.0);
    lower->append(x1, 0.0);
    auto* area = new QAreaSeries(upper, lower);
    // An area series does not own its two lines; as its children they are deleted with it.
    upper->setParent(area);
    lower->setParent(area);
    area->setName(name);
    area->setBrush(colour);
    area->setPen(Qt::NoPen);
    return area;
}

}  // namespace

// Builds the widgets once and puts no results in them; that is left to refresh. The signals are
// connected last, when the widgets their handlers use exist.
TDetailsForm::TDetailsForm(SimulationState& state, QWidget* parent, const QLocale& loc)
    : QDialog(parent), state_(state), loc_(loc) {
    setObjectName(QStringLiteral("DetailsForm"));
    setWindowTitle(QStringLiteral("Simulation Details"));
    setModal(false);
    // Fits a 1366 x 768 screen with its frame and a taskbar.
    resize(1000, 650);

    lbl_running_ = new QLabel(this);
    lbl_running_->setObjectName(QStringLiteral("lbl_running"));
    lbl_running_->setWordWrap(true);
    lbl_running_->setMargin(4);
    lbl_running_->setStyleSheet(QStringLiteral("QLabel { background: #fff3b0; color: #7a0000; font-weight: bold; }"));
    lbl_running_->hide();

    lbl_params_ = new QLabel(this);
    lbl_params_->setObjectName(QStringLiteral("lbl_params"));
    lbl_params_->setWordWrap(true);
    // The paragraph set by refresh carries bold markup, so the format is fixed and not left to
    // detection.
    lbl_params_->setTextFormat(Qt::RichText);

    // The family-wise rows, the figures that matter most, in a table of
    // their own that never scrolls; the pairs below it.
    auto makeTable = [this](const char* name) {
        // The family and pair tables have the same columns, which lets setLevelCells fill either
        // one and AlignColumns line them up.
        auto* t = new QTableWidget(0, ColumnCount, this);
        t->setObjectName(QLatin1String(name));
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Rows grow with their contents, because the approximation mark takes two lines.
        t->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        return t;
    };
    tbl_family_ = makeTable("tbl_family");
    // Without scroll bars a row or column that does not fit could not be reached, so fillTable
    // fixes the height to all rows and widens the window for the columns.
    tbl_family_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tbl_family_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tbl_family_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tbl_details_ = makeTable("tbl_details");

    lbl_note_ = new QLabel(this);
    lbl_note_->setObjectName(QStringLiteral("lbl_note"));
    lbl_note_->setWordWrap(true);
    lbl_note_->hide();
    lbl_verdicts_ = new QLabel(this);
    lbl_verdicts_->setObjectName(QStringLiteral("lbl_verdicts"));
    lbl_verdicts_->setWordWrap(true);
    lbl_verdicts_->setToolTip(QStringLiteral("Counted as rhox-batch --details counts them: the alpha and the "
                                             "Bonferroni value of a row are checked separately."));
    lbl_verdicts_->hide();

    lbl_procedures_ = new QLabel(QStringLiteral("Procedures"), this);
    lbl_procedures_->setObjectName(QStringLiteral("lbl_procedures"));
    QFont heading = lbl_procedures_->font();
    heading.setBold(true);
    lbl_procedures_->setFont(heading);
    tbl_procedures_ = new QTableWidget(kNumProcedures, ProcedureColumnCount, this);
    tbl_procedures_->setObjectName(QStringLiteral("tbl_procedures"));
    // Labels go to columns by position, so their order must match the Proc column constants that
    // fillProcedures writes to.
    tbl_procedures_->setHorizontalHeaderLabels(
        {QStringLiteral("Controls"), QStringLiteral("FWER among\ntrue nulls"), QStringLiteral("Exact"),
         QStringLiteral("FDR"), QStringLiteral("Exact"), QStringLiteral("Average\npower"), QStringLiteral("Exact"),
         QStringLiteral("All effects\nfound"), QStringLiteral("Exact")});
    // Row i is named after the procedure whose enum value is i. The results must list the
    // procedures in the same order, as fillProcedures writes entry i to row i.
    for (int i = 0; i < kNumProcedures; ++i)
        tbl_procedures_->setVerticalHeaderItem(
            i, new QTableWidgetItem(QString::fromUtf8(ProcedureName(static_cast<Procedure>(i)))));
    tbl_procedures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_procedures_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tbl_procedures_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The table is given its full height in fillProcedures, and the scroll area around the page
    // does the scrolling.
    tbl_procedures_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tbl_procedures_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbl_procedures_note_ = new QLabel(
        QStringLiteral("Green: the rate a procedure keeps at or below alpha. Bonferroni and Holm keep the FWER "
                       "whatever the dependence; * \u0160id\u00e1k, Hochberg (FWER) and Benjamini\u2013Hochberg (FDR) "
                       "for independent or positively dependent tests. Observed value over its 95 % interval; exact "
                       "values where theory gives them."),
        this);
    lbl_procedures_note_->setObjectName(QStringLiteral("lbl_procedures_note"));
    lbl_procedures_note_->setWordWrap(true);
    lbl_procedures_verdicts_ = new QLabel(this);
    lbl_procedures_verdicts_->setObjectName(QStringLiteral("lbl_procedures_verdicts"));
    lbl_procedures_verdicts_->setWordWrap(true);
    lbl_procedures_verdicts_->hide();
    tbl_procedures_->setToolTip(QStringLiteral(
        "Each sample decided under every procedure at the run's alpha. FWER: share of samples with a true null "
        "(\u03C1 = 0) rejected. FDR: mean share of false ones among the rejections (0 when none). Average power: "
        "mean share of the non-null pairs rejected. All effects found: share of samples with every non-null pair "
        "rejected. Each observed value with its 95 % interval."));

    auto* lbl_pair = new QLabel(QStringLiteral("Histogram of the sample r of pair:"), this);
    lbl_pair->setObjectName(QStringLiteral("lbl_pair"));
    cbo_pair_ = new QComboBox(this);
    cbo_pair_->setObjectName(QStringLiteral("cbo_pair"));
    lbl_pair->setBuddy(cbo_pair_);

    chart_r_ = new QChartView(this);
    chart_r_->setObjectName(QStringLiteral("chart_r"));
    chart_r_->setRenderHint(QPainter::Antialiasing);
    chart_r_->setMinimumHeight(210);

    btn_close_ = new QPushButton(QStringLiteral("Close"), this);
    btn_close_->setObjectName(QStringLiteral("btn_close"));

    // The pairs, the procedures and the histogram take a tab each below the
    // family-wise table, so that each has the window's height and the window
    // stays within a laptop screen.
    auto* procedures = new QWidget(this);
    auto* procedures_layout = new QVBoxLayout(procedures);
    procedures_layout->addWidget(lbl_procedures_);
    procedures_layout->addWidget(tbl_procedures_);
    procedures_layout->addWidget(lbl_procedures_note_);
    procedures_layout->addWidget(lbl_procedures_verdicts_);
    // Takes the spare height, so the table and its notes stay together at the top of the page.
    procedures_layout->addStretch(1);
    auto* procedures_scroll = new QScrollArea(this);
    procedures_scroll->setWidget(procedures);
    // The page follows the width of the tab, which lets its wrapped notes flow again when the
    // window is resized.
    procedures_scroll->setWidgetResizable(true);
    procedures_scroll->setFrameShape(QFrame::NoFrame);

    auto* histogram = new QWidget(this);
    auto* histogram_layout = new QVBoxLayout(histogram);
    auto* pick = new QHBoxLayout;
    pick->addWidget(lbl_pair);
    pick->addWidget(cbo_pair_);
    pick->addStretch(1);
    histogram_layout->addLayout(pick);
    histogram_layout->addWidget(chart_r_, 1);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tab_tables"));
    tabs->addTab(tbl_details_, QStringLiteral("Pairs"));
    tabs->addTab(procedures_scroll, QStringLiteral("Procedures"));
    tabs->addTab(histogram, QStringLiteral("Histogram"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_close_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl_running_);
    layout->addWidget(lbl_params_);
    layout->addWidget(tbl_family_);
    layout->addWidget(lbl_verdicts_);
    layout->addWidget(lbl_note_);
    // The tabs are the one part with a stretch, so extra height goes to them.
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    connect(cbo_pair_, &QComboBox::currentIndexChanged, this, &TDetailsForm::cbo_pairChange);
    connect(btn_close_, &QPushButton::clicked, this, &TDetailsForm::btn_closeClick);
}

// Raising and activating also bring forward a window that is already open behind others.
void TDetailsForm::showDetails() {
    show();
    raise();
    activateWindow();
}

// Hides the window and keeps its contents, so showDetails can bring back the same run.
void TDetailsForm::btn_closeClick() { hide(); }

// Shows or clears the notice above the tables. `several` chooses between its two texts and has no
// effect when `on` is false: a run of several simulations will replace what is shown, a single
// sample will not.
void TDetailsForm::setRunInProgress(bool on, bool several) {
    if (!on) {
        lbl_running_->clear();
        lbl_running_->hide();
        return;
    }
    lbl_running_->setText(
        several ? QStringLiteral("A new run is in progress. What this window shows is the previous run; it is "
                                 "replaced by the new run when that ends.")
                : QStringLiteral("A run of one simulation is in progress. Single samples are not shown here; "
                                 "what this window shows is the previous run of several simulations."));
    lbl_running_->show();
}

// Asks whether the notice would be visible within the form, so the answer is right while the form
// itself is hidden.
bool TDetailsForm::runNoticeShown() const { return lbl_running_->isVisibleTo(this); }

// Takes over a run: the members are set first, because fillTable, fillProcedures and drawChart
// read them and not the state. `procedures` may be null; whether the procedures table is filled
// then depends on what the results hold.
void TDetailsForm::refresh(const RRecord& record, const ProcedureTallies* procedures) {
    const SimulationState& s = state_;
    // One position means the same pair in the record, in pair_index_, in pairs_ and in the pair
    // list. Reordering one of them alone would show the figures of one pair under the name of
    // another.
    pair_index_ = record.pairs();
    results_ = BuildRunResults(s, pair_index_, procedures);
    sample_size_ = s.sample_size;
    sims_done_ = s.sims_done;
    alpha_ = s.alpha;
    bonf_alpha_ = s.bonf_alpha;
    tail_ = TailOf(s);

    pairs_.clear();
    for (int pos = 0; pos < static_cast<int>(pair_index_.size()); ++pos) {
        PairData d;
        d.pair_index = pair_index_[pos];
        d.rho = s.pop_r[d.pair_index];
        d.seen = record.count(pos);
        d.min_r = record.minR(pos);
        d.max_r = record.maxR(pos);
        // Bins of about a fiftieth of the range the picture shows.
        const double crit = CriticalR(sample_size_, bonf_alpha_, tail_);
        // A one-sided test has one critical value, so `edge` repeats it and does not stretch the
        // range to the other side.
        const double edge = tail_ == Tail::TwoSided ? -crit : crit;
        // The same range drawChart starts from, taken with the Bonferroni value, before it is
        // rounded to ticks. The two must agree for the bins to suit the picture.
        double lo = std::min({d.min_r, edge, crit, d.rho}), hi = std::max({d.max_r, edge, crit, d.rho});
        // Without a range of positive width all of -1 to 1 is used. This also keeps the division
        // below from a width of 0.
        if (!(hi > lo)) lo = -1.0, hi = 1.0;
        // The bins cover all of -1 to 1, not just the range shown. A range of 0.8 asks for bins of
        // 0.8 / 50 = 0.016, which is 2 / 0.016 = 125 of them; that wish is rounded down to a
        // divisor and then fitted to what the record can give.
        d.hist = record.histogram(pos, record.fittingBins(RoundBinCount(2.0 / ((hi - lo) / 50.0))));
        pairs_.push_back(std::move(d));
    }

    // A stopped run says how far it came.
    const QString simulations =
        sims_done_ < s.num_sims
            ? QStringLiteral("%1 of %2 (stopped)").arg(QString::number(sims_done_), Simulations(s.num_sims))
            : Simulations(sims_done_);
    const long long tests = static_cast<long long>(pair_index_.size());
    // All seven values go in with a single arg call, so text inserted for one is not searched for
    // the placeholder of another. The "%" of "95 %" is left as it is, as no digit follows it.
    lbl_params_->setText(
        QStringLiteral("<b>The last run of several simulations</b> (single samples are not shown here): %1 of "
                       "samples of n = %2, seed %3; %4, %5; alpha = %6, Bonferroni alpha = %7. "
                       "Observed proportions with their standard error and 95 % Wilson interval, beside the "
                       "value theory expects from the distribution of r under bivariate normality (exact, or an "
                       "approximation where marked).")
            .arg(simulations, QString::number(sample_size_), QString::number(s.seed),
                 Counted(tests, QStringLiteral("test"), QStringLiteral("tests")),
                 TailCaption(tail_),
                 GeneralText(alpha_, loc_), FixedText(bonf_alpha_, 5, loc_)));

    fillTable();
    fillProcedures();

    // Filling an empty combo box selects its first item and would signal a change, drawing the
    // chart in the middle of the rebuild. The signals stay blocked to the end of the method, so
    // the chart is drawn by the direct call below.
    const QSignalBlocker block(cbo_pair_);
    cbo_pair_->clear();
    for (const PairData& d : pairs_)
        cbo_pair_->addItem(QStringLiteral("%1 (\u03C1 = %2)")
                               .arg(QLatin1String(kPairs[d.pair_index].label), FixedText(d.rho, 2, loc_)),
                           d.pair_index);
    // With no pairs the index is -1, for which drawChart shows its empty chart.
    cbo_pair_->setCurrentIndex(pairs_.empty() ? -1 : 0);
    drawChart(pairs_.empty() ? -1 : 0);
}

// Writes five cells from `first_col` on: observed value, standard error, interval, expected value
// and verdict. A row needs two calls, one for alpha and one for Bonferroni. A count of 512 in
// 10000 simulations reads 0.0512, with "512 of 10000" as its tip.
void TDetailsForm::setLevelCells(QTableWidget* table, int row, int first_col, const Figure& f,
                                 const QString& expected_tip) {
    table->setItem(row, first_col,
                   Cell(FixedText(f.value, kPropDecimals, loc_),
                        QStringLiteral("%1 of %2").arg(QString::number(f.count), QString::number(sims_done_))));
    table->setItem(row, first_col + 1, Cell(FixedText(f.se, kPropDecimals, loc_)));
    table->setItem(row, first_col + 2,
                   Cell(QStringLiteral("%1 \u2013 %2")
                            .arg(FixedText(f.lo, kPropDecimals, loc_), FixedText(f.hi, kPropDecimals, loc_))));
    // Without an expected value the cell stays empty, and its tip is dropped too.
    const QString text = f.expected ? FixedText(*f.expected, kPropDecimals, loc_) : QString();
    table->setItem(row, first_col + 3, Cell(text, f.expected ? expected_tip : QString()));
    // Only an exact value gets a verdict; an approximation says what it is.
    QTableWidgetItem* mark = nullptr;
    // Tested before the interval, so an approximation that falls outside it is neither marked nor
    // counted.
    if (f.approximation) {
        mark = Cell(kApproximationMark,
                    QStringLiteral("1 \u2212 (1 \u2212 alpha)^k is the rate of k independent tests. Tests that "
                                   "share a variable are dependent here, so the true rate differs and no verdict "
                                   "is given."));
        mark->setForeground(QColor(90, 90, 90));
    } else if (f.outside()) {
        mark = Cell(kOutsideMark, QStringLiteral("The exact value lies outside the 95 % interval of the observed "
                                                 "proportion (expected in about 1 case in 20)."));
        mark->setForeground(QColor(200, 0, 0));
        // Counted by cell, so a row outside at both levels adds 2. fillTable sets the count back
        // to 0 before it fills the rows.
        ++outside_;
    } else {
        mark = Cell(QString());
    }
    table->setItem(row, first_col + 4, mark);
}

namespace {

// Header labels of both tables; `expected` names the theory column.
QStringList HeaderLabels(const QString& alpha, const QString& bonf_alpha, const QString& expected) {
    // Two groups of five labels, in the order in which setLevelCells writes its cells. The verdict
    // columns have no heading.
    return {QStringLiteral("Observed\n(alpha %1)").arg(alpha), QStringLiteral("SE"), QStringLiteral("95 % interval"),
            expected, QString(), QStringLiteral("Observed\n(Bonferroni %1)").arg(bonf_alpha), QStringLiteral("SE"),
            QStringLiteral("95 % interval"), expected, QString()};
}

// Both tables get the same column widths, so their columns line up.
void AlignColumns(QTableWidget* a, QTableWidget* b) {
    // The row headers differ in length between the tables. Unless both get the wider one, the
    // columns would start at different places even with equal widths.
    const int header = std::max(a->verticalHeader()->sizeHint().width(), b->verticalHeader()->sizeHint().width());
    a->verticalHeader()->setFixedWidth(header);
    b->verticalHeader()->setFixedWidth(header);
    // Both tables are first fitted to their own contents, then each column takes the wider of the
    // two: 62 and 70 pixels become 70 in both.
    a->resizeColumnsToContents();
    b->resizeColumnsToContents();
    for (int c = 0; c < a->columnCount(); ++c) {
        const int w = std::max(a->columnWidth(c), b->columnWidth(c));
        a->setColumnWidth(c, w);
        b->setColumnWidth(c, w);
    }
}

// The height that shows the header and every row.
int RowsHeight(QTableWidget* t) {
    // The rows must have their final heights before they are added up.
    t->resizeRowsToContents();
    int height = t->horizontalHeader()->sizeHint().height() + 2 * t->frameWidth() + 4;
    for (int row = 0; row < t->rowCount(); ++row) height += t->rowHeight(row);
    return height;
}

// The width that shows the row headers and every column.
int ColumnsWidth(QTableWidget* t) {
    // Reads the header's actual width, so AlignColumns has to fix that width before this is
    // called.
    int width = t->verticalHeader()->width() + 2 * t->frameWidth() + 2;
    for (int c = 0; c < t->columnCount(); ++c) width += t->columnWidth(c);
    return width;
}

}  // namespace

// Fills both tables before it measures them: the column widths depend on the contents of both, and
// the window's width depends on the columns.
void TDetailsForm::fillTable() {
    const RunResults& r = results_;
    const int m = static_cast<int>(r.pairs.size());
    // setLevelCells adds to this count, so a refresh has to start it again from 0.
    outside_ = 0;
    checked_ = r.verdicts();
    const QString alpha = GeneralText(alpha_, loc_), bonf = FixedText(bonf_alpha_, 5, loc_);

    // Removes the old cells but keeps the headers, which are set anew below.
    tbl_details_->clearContents();
    tbl_details_->setRowCount(m);
    tbl_details_->setHorizontalHeaderLabels(HeaderLabels(alpha, bonf, QStringLiteral("Exact")));
    for (int pos = 0; pos < m; ++pos) {
        const PairResults& p = r.pairs[pos];
        tbl_details_->setVerticalHeaderItem(
            pos, new QTableWidgetItem(QStringLiteral("r %1 (\u03C1 = %2)")
                                          .arg(QLatin1String(kPairs[p.index].label), FixedText(p.rho, 2, loc_))));
        const QString tip = p.rho == 0.0 ? QStringLiteral("Exact Type I error rate of this test")
                                         : QStringLiteral("Exact power of this test");
        setLevelCells(tbl_details_, pos, ColObserved, p.alpha, tip);
        setLevelCells(tbl_details_, pos, ColBonfObserved, p.bonferroni, tip);
    }

    tbl_family_->clearContents();
    tbl_family_->setRowCount(3);
    tbl_family_->setHorizontalHeaderLabels(HeaderLabels(alpha, bonf, QStringLiteral("Expected")));
    // The approximation is asked about first; a single test and independent tests are the two
    // exact cases, each with its own reason in the tip.
    const QString family_tip =
        r.family_approximation ? QStringLiteral("Independent-tests approximation, not the exact rate")
        : m == 1        ? QStringLiteral("Exact: with one test the family is that test")
                        : QStringLiteral("Exact: the tests are mutually independent when every rho among their variables is 0");
    // Row w shows r.family[w] under names[w], so the names, the row count set above and
    // kFamilyRows have to agree.
    const QString names[3] = {QStringLiteral("At least one rejected"), QStringLiteral("Exactly one rejected"),
                              QStringLiteral("All rejected")};
    for (int w = 0; w < kFamilyRows; ++w) {
        tbl_family_->setVerticalHeaderItem(w, new QTableWidgetItem(names[w]));
        setLevelCells(tbl_family_, w, ColObserved, r.family[w].alpha, family_tip);
        setLevelCells(tbl_family_, w, ColBonfObserved, r.family[w].bonferroni, family_tip);
    }
    AlignColumns(tbl_family_, tbl_details_);
    // Set after the contents are in, because a row with the two-line approximation mark is taller.
    tbl_family_->setFixedHeight(RowsHeight(tbl_family_));
    // Wide enough for every column (the family table has no scroll bars),
    // within the width of a laptop screen.
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    // Leaves room for the pair table's vertical scroll bar as well. Columns that need 1500 pixels
    // still give a minimum of 1340.
    setMinimumWidth(std::min(ColumnsWidth(tbl_details_) + tbl_details_->verticalScrollBar()->sizeHint().width() +
                                 margins,
                             kMaxWidth));
    // Widens a window that is too narrow but leaves one the user has made wider as it is.
    if (width() < minimumWidth()) resize(minimumWidth(), height());
    // The pairs' table no taller than its rows, so the chart gets the rest.
    tbl_details_->setMaximumHeight(std::max(RowsHeight(tbl_details_), 80));

    // Every exact value is checked against its own 95 % interval: with many
    // of them, a few lie outside by chance alone.
    lbl_verdicts_->setText(checked_ > 0 ? VerdictNoteText(checked_) : QString());
    lbl_verdicts_->setVisible(checked_ > 0);

    if (r.family_approximation) {
        // The placeholder %1 stands in the text twice and one arg call fills both. For 3 tests at
        // an alpha of 0.05 the formula gives 1 - 0.95^3 = 0.1426.
        lbl_note_->setText(
            QStringLiteral("Independent-tests approximation: 1 \u2212 (1 \u2212 alpha)^%1 is the family-wise rate "
                           "%1 independent tests would give. The tested pairs share variables around a cycle, or "
                           "their variables are correlated, so the tests are dependent and the true rate differs; "
                           "no inside/outside verdict is given.")
                .arg(QString::number(m)));
        lbl_note_->show();
    } else {
        lbl_note_->clear();
        lbl_note_->hide();
    }
}

// Clears the cells and the note before anything else, so a run without tallies does not leave the
// previous run's figures on show. The headers and procedure names stay.
void TDetailsForm::fillProcedures() {
    tbl_procedures_->clearContents();
    lbl_procedures_verdicts_->clear();
    lbl_procedures_verdicts_->hide();
    if (!results_.procedures || results_.procedures->sims <= 0) return;
    const ProceduresResults& t = *results_.procedures;
    const QColor controlled(200, 240, 200);
    auto interval = [&](const Figure& f) {
        // The estimate stands on one line and its interval below it, which keeps nine columns
        // narrow enough to sit side by side.
        return QStringLiteral("%1\n%2 \u2013 %3")
            .arg(FixedText(f.value, kPropDecimals, loc_), FixedText(f.lo, kPropDecimals, loc_),
                 FixedText(f.hi, kPropDecimals, loc_));
    };
    // An exact value beside its estimate, marked when outside the interval.
    auto exact_cell = [&](const std::optional<Figure>& f) {
        // Covers both a figure that is absent and one for which no exact value is known.
        if (!f || !f->expected) return Cell(QString());
        // Unlike setLevelCells this leaves outside_ alone, as the note below this table has a
        // count of its own.
        const bool outside = f->outside();
        auto* c = Cell(FixedText(*f->expected, kPropDecimals, loc_) + (outside ? QStringLiteral(" \u2717") : QString()),
                       outside ? QStringLiteral("The exact value lies outside the 95 % interval of the observed "
                                                "value (expected in about 1 case in 20).")
                               : QStringLiteral("Exact value for independent tests"));
        if (outside) c->setForeground(QColor(200, 0, 0));
        return c;
    };
    const QString samples = Counted(t.sims, QStringLiteral("sample"), QStringLiteral("samples"));
    for (int i = 0; i < static_cast<int>(t.list.size()); ++i) {
        const ProcedureResults& p = t.list[i];
        QString promise;
        // The text chosen here also decides the colouring below, by its first letters: "FWER*" is
        // treated like "FWER". A new wording has to keep that start or the green goes.
        switch (ProcedurePromise(p.procedure)) {
            case Promise::Nothing: promise = QStringLiteral("\u2014"); break;
            case Promise::Fwer: promise = QStringLiteral("FWER"); break;
            case Promise::FwerIndependent: promise = QStringLiteral("FWER*"); break;
            case Promise::FdrIndependent: promise = QStringLiteral("FDR*"); break;
        }
        tbl_procedures_->setItem(i, ProcControls, Cell(promise));
        // Without a true null among the tests there is nothing to reject falsely. The cell then
        // stays empty, and so gets no green either.
        auto* fwer_cell = Cell(t.num_null > 0 ? interval(p.false_any) : QString(),
                               QStringLiteral("%1 of %2").arg(QString::number(p.false_any.count), samples));
        auto* fdr_cell = Cell(interval(p.fdr));
        // Green marks a rate the procedure keeps; a cell without a rate (no
        // true null among the tests: no FWER) is marked nothing.
        if (promise.startsWith(QLatin1String("FWER")) && !fwer_cell->text().isEmpty())
            fwer_cell->setBackground(controlled);
        if (promise.startsWith(QLatin1String("FDR")) && !fdr_cell->text().isEmpty())
            fdr_cell->setBackground(controlled);
        tbl_procedures_->setItem(i, ProcFwer, fwer_cell);
        tbl_procedures_->setItem(i, ProcFwerExact, exact_cell(p.false_any));
        tbl_procedures_->setItem(i, ProcFdr, fdr_cell);
        tbl_procedures_->setItem(i, ProcFdrExact, exact_cell(p.fdr));
        // The optional figure is empty when there is no power to show, and the cell is then blank
        // instead of reading 0.
        tbl_procedures_->setItem(i, ProcPower, Cell(p.power ? interval(*p.power) : QString()));
        tbl_procedures_->setItem(i, ProcPowerExact, exact_cell(p.power));
        tbl_procedures_->setItem(
            i, ProcAllEffects,
            Cell(p.all_effects ? interval(*p.all_effects) : QString(),
                 QStringLiteral("%1 of %2").arg(QString::number(p.all_effects ? p.all_effects->count : 0), samples)));
        tbl_procedures_->setItem(i, ProcAllEffectsExact, exact_cell(p.all_effects));
    }
    tbl_procedures_->resizeColumnsToContents();
    tbl_procedures_->resizeRowsToContents();
    // Added up after the rows have been resized; the fixed height makes up for the scroll bars
    // that are turned off.
    int height = tbl_procedures_->horizontalHeader()->sizeHint().height() + 2 * tbl_procedures_->frameWidth() + 2;
    for (int row = 0; row < tbl_procedures_->rowCount(); ++row) height += tbl_procedures_->rowHeight(row);
    tbl_procedures_->setFixedHeight(height);
    // The note appears when at least one exact value was checked, and stays hidden as set at the
    // top otherwise.
    if (const int checked = results_.procedureVerdicts(); checked > 0) {
        lbl_procedures_verdicts_->setText(VerdictNoteText(checked));
        lbl_procedures_verdicts_->show();
    }
}

// The index in the list is the position in pairs_, which drawChart expects; an index of -1 is
// handled there.
void TDetailsForm::cbo_pairChange(int index) { drawChart(index); }

// Gives the tick texts of the r axis as drawn, from the first category axis found. The list is
// empty when the chart has no such axis, as before the first run.
QStringList TDetailsForm::axisLabels() const {
    const QChart* chart = chart_r_->chart();
    if (!chart) return {};
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
        if (auto* categories = qobject_cast<QCategoryAxis*>(axis)) return categories->categoriesLabels();
    return {};
}

// Builds a new chart for every drawing, so nothing of the previous pair can remain. The order
// matters: the range and the top of the count axis are settled first, because the shaded bands and
// the rho line are drawn to that height.
void TDetailsForm::drawChart(int list_pos) {
    auto* chart = new QChart;
    chart->setLocalizeNumbers(true);
    chart->setLocale(loc_);
    chart->legend()->setAlignment(Qt::AlignBottom);
    QChart* old = chart_r_->chart();
    // The view takes over the new chart and gives up the old one without deleting it, so the old
    // one is deleted here, after the swap.
    chart_r_->setChart(chart);
    delete old;
    // Also the way out when there are no pairs: the chart then has a title but no axes or series.
    if (list_pos < 0 || list_pos >= static_cast<int>(pairs_.size())) {
        chart->setTitle(QStringLiteral("No run yet"));
        return;
    }
    const PairData& d = pairs_[list_pos];
    const RHistogram& h = d.hist;
    const int n = sample_size_;
    const double crit = CriticalR(n, alpha_, tail_);
    const double bonf_crit = CriticalR(n, bonf_alpha_, tail_);

    // Shown range: the r seen, the Bonferroni critical r (on both sides for
    // a two-sided test) and rho.
    const double bonf_edge = tail_ == Tail::TwoSided ? -bonf_crit : bonf_crit;
    double lo = std::min({d.min_r, bonf_edge, bonf_crit, d.rho}),
           hi = std::max({d.max_r, bonf_edge, bonf_crit, d.rho});
    if (!(hi > lo)) lo = -1.0, hi = 1.0;
    // Ends on round multiples of a tick step that gives at most 12 steps.
    double step = 0.25;
    // The steps are tried from the finest up and the first that suits is kept. A range of 0.97 is
    // 19.4 steps of 0.05 but 9.7 steps of 0.1, so 0.1 is taken.
    for (double st : {0.01, 0.02, 0.05, 0.1, 0.2, 0.25})
        if ((hi - lo) / st <= 12.0) {
            step = st;
            break;
        }
    // Rounds outward: with a step of 0.1, -0.42 becomes -0.5 and 0.55 becomes 0.6. The small 1e-9
    // pushes a value already on a tick one step further out, so it does not lie on the edge of the
    // picture. Each step divides 1 evenly, so an end held at -1 or 1 is still a tick.
    lo = std::max(-1.0, std::floor(lo / step - 1e-9) * step);
    hi = std::min(1.0, std::ceil(hi / step + 1e-9) * step);
    // Rounded and not cut off, since a quotient such as 1.1 / 0.1 may come out just below 11. From
    // -0.5 to 0.6 there are 11 steps and so 12 ticks.
    const int ticks = static_cast<int>(std::lround((hi - lo) / step)) + 1;

    // Expected counts of each bin from the exact distribution of r.
    std::vector<double> expected(h.bins(), 0.0);
    // Starts at 1, so the count axis has a height even when the bins are empty.
    double top = 1.0;
    for (int i = 0; i < h.bins(); ++i) {
        top = std::max(top, static_cast<double>(h.counts[i]));
        // A bin wholly outside the range is not drawn, so its probability is not computed and
        // stays 0.
        if (h.edge(i + 1) < lo || h.edge(i) > hi) continue;
        // The probability of the bin times the number of r values seen, which puts the curve in
        // the same unit as the bars: 10000 values and a probability of 0.031 give 310.
        expected[i] = static_cast<double>(d.seen) * CorrelationProbability(h.edge(i), h.edge(i + 1), d.rho, n);
        top = std::max(top, expected[i]);
    }
    // Some headroom above the highest bar or curve point: 250 becomes 270, which CountAxisScale
    // turns into an axis to 300 with 7 ticks.
    top *= 1.08;

    // The r axis labels its ticks with texts of its own: each tick value
    // rounded to the step, so that the tick at 0 reads 0.0 and never -0.0.
    auto* axis_x = new QCategoryAxis;
    axis_x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // A category reaches from the end of the one before it to its own value. Starting one step
    // below `lo` gives the first category, which ends at `lo`, a width of its own.
    axis_x->setStartValue(lo - step);
    // Steps such as 0.05 need two decimals, or neighbouring ticks would read alike.
    const int decimals = step < 0.1 ? 2 : 1;
    for (int i = 0; i < ticks; ++i) {
        // Each tick is computed from its whole-number multiple of the step, so rounding errors do
        // not add up along the axis.
        double v = std::round(lo / step + i) * step;
        if (std::abs(v) < step / 2) v = 0.0;
        axis_x->append(FixedText(v, decimals, loc_), v);
    }
    axis_x->setRange(lo, hi);
    axis_x->setTitleText(QStringLiteral("Sample r"));
    // Counts on whole-number ticks, none repeated, however few simulations.
    auto* axis_y = new QValueAxis;
    const CountScale scale = CountAxisScale(top);
    // From here on `top` is the end of the axis, so the bands and the rho line fill the plot's
    // full height.
    top = scale.max;
    axis_y->setRange(0.0, top);
    axis_y->setTickCount(scale.ticks);
    axis_y->setMinorTickCount(0);
    axis_y->setTitleText(QStringLiteral("Simulations"));
    axis_y->setLabelFormat(QStringLiteral("%.0f"));
    // The axes join the chart before any series, because a series can be attached only to an axis
    // its chart already has.
    chart->addAxis(axis_x, Qt::AlignBottom);
    chart->addAxis(axis_y, Qt::AlignLeft);

    auto add = [&](QAbstractSeries* series) {
        // The chart takes ownership of the series here, and the series must belong to it before
        // the axes are attached.
        chart->addSeries(series);
        series->attachAxis(axis_x);
        series->attachAxis(axis_y);
    };
    // Rejection regions, the one at alpha under the narrower Bonferroni one:
    // both tails two-sided, r > c for Greater, r < c for Less.
    auto regions = [&](double c, const QColor& colour, const QString& name) {
        bool first = true;
        // An unused side becomes a span of no width: Greater gives -1 to -1 and c to 1, Less gives
        // -1 to c and 1 to 1. A two-sided test uses both, -1 to -c and c to 1.
        const double spans[2][2] = {{-1.0, tail_ == Tail::TwoSided ? -c : (tail_ == Tail::Less ? c : -1.0)},
                                    {tail_ == Tail::Less ? 1.0 : c, 1.0}};
        for (const auto& sp : spans) {
            // Cut to the range shown. The test below then drops a span that is empty or lies
            // wholly outside it.
            const double x0 = std::max(sp[0], lo), x1 = std::min(sp[1], hi);
            if (!(x1 > x0)) continue;
            auto* band = Band(x0, x1, top, colour, name);
            add(band);
            // Both tails carry the same name, so the marker of the second band is hidden and the
            // legend names the region once. The marker exists only after the band has been added.
            if (!first)
                for (QLegendMarker* marker : chart->legend()->markers(band)) marker->setVisible(false);
            first = false;
        }
    };
    // For a two-sided test with n = 28 and an alpha of 0.05 the legend reads "|r| > 0.374
    // (alpha)".
    const QString region = tail_ == Tail::TwoSided ? QStringLiteral("|r| > %1 (%2)")
                           : tail_ == Tail::Greater ? QStringLiteral("r > %1 (%2)")
                                                    : QStringLiteral("r < %1 (%2)");
    regions(crit, QColor(255, 200, 120, 110), region.arg(FixedText(crit, 3, loc_), QStringLiteral("alpha")));
    regions(bonf_crit, QColor(235, 120, 60, 110),
            region.arg(FixedText(bonf_crit, 3, loc_), QStringLiteral("Bonferroni")));

    // The histogram as a filled step outline.
    auto* steps = new QLineSeries;
    for (int i = 0; i < h.bins(); ++i) {
        if (h.edge(i + 1) < lo || h.edge(i) > hi) continue;
        // Four points to a bin: up from 0, across, and down to 0 again. A bin from 0.10 to 0.12
        // with 40 values goes through (0.10, 0), (0.10, 40), (0.12, 40) and (0.12, 0).
        steps->append(h.edge(i), 0.0);
        steps->append(h.edge(i), static_cast<double>(h.counts[i]));
        steps->append(h.edge(i + 1), static_cast<double>(h.counts[i]));
        steps->append(h.edge(i + 1), 0.0);
    }
    // With no lower line given, the area is filled down to a count of 0. The outline becomes its
    // child below, as in Band.
    auto* bars = new QAreaSeries(steps);
    steps->setParent(bars);
    bars->setName(QStringLiteral("Sample r"));
    bars->setBrush(QColor(70, 130, 180, 150));
    bars->setPen(QPen(QColor(40, 80, 120), 1.0));
    add(bars);

    auto* curve = new QLineSeries;
    curve->setName(QStringLiteral("Exact distribution"));
    for (int i = 0; i < h.bins(); ++i) {
        const double mid = 0.5 * (h.edge(i) + h.edge(i + 1));
        // Each expected count stands at the middle of its bin. A bin that only partly overlaps the
        // range is left out when its middle lies beyond the ends.
        if (mid >= lo && mid <= hi) curve->append(mid, expected[i]);
    }
    curve->setPen(QPen(QColor(20, 20, 20), 2.0));
    add(curve);

    auto* rho_line = new QLineSeries;
    rho_line->setName(QStringLiteral("Population \u03C1 = %1").arg(FixedText(d.rho, 2, loc_)));
    // Two points with the same r make the vertical line, from 0 to the end of the count axis.
    rho_line->append(d.rho, 0.0);
    rho_line->append(d.rho, top);
    rho_line->setPen(QPen(QColor(200, 0, 0), 2.0, Qt::DashLine));
    add(rho_line);

    // The bin width follows from bins that cover -1 to 1: 200 of them are 2 / 200 = 0.010 wide.
    // The count is the number of r values recorded for this pair.
    chart->setTitle(QStringLiteral("Sample r of pair %1: %2, bins of %3; shaded: rejected at alpha %4 "
                                   "and at Bonferroni alpha %5")
                        .arg(QLatin1String(kPairs[d.pair_index].label), Simulations(d.seen),
                             FixedText(2.0 / h.bins(), 3, loc_), GeneralText(alpha_, loc_),
                             FixedText(bonf_alpha_, 5, loc_)));
}

}  // namespace rhox::ui

/*
 * Runs a study at a range of sample sizes and shows the power found against n. Start checks the
 * input, builds a sweep and starts two background jobs, one for the simulations and one for the
 * exact curves. A timer polls both jobs, and the polling method collects their results, redraws
 * the chart and stops the timer when both are done. The chart is rebuilt each time from the sweep,
 * the exact lines and the target. The sweep must outlive the job that runs it, so it is replaced
 * only when none is running, and the destructor waits for the job.
 */
#include "ui/power/power_form.h"

#include <QChart>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QStringList>
#include <QSvgGenerator>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "report/sweep_report.h"
#include "report/time_left.h"
#include "study/options.h"
#include "ui/common/locale_numbers.h"
#include "state/pair_index.h"
#include "state/sweep_sizes.h"
#include "stats/exact_power.h"
#include "ui/common/file_dialog.h"
#include "ui/common/message_box.h"
#include "ui/common/tail_text.h"
#include "ui/power/power_chart.h"

namespace rhox::ui {

namespace {

constexpr int kPollMs = 50;
constexpr int kProgressSteps = 1000;

// The simulated curves: colour, marker and legend text.
struct CurveStyle {
    QColor colour;
    QScatterSeries::MarkerShape shape;
    const char* text;
};

// The colour tells what counts as a success and the marker's shape tells the level: circles for
// the plain alpha, rectangles for Bonferroni. The text is the same for both levels, so the callers
// append the level themselves.
CurveStyle StyleOf(PowerCurve c) {
    switch (c) {
        case PowerCurve::AllEffects:
            return {QColor(0, 90, 181), QScatterSeries::MarkerShapeCircle, "All effects found"};
        case PowerCurve::AllEffectsBonf:
            return {QColor(0, 90, 181), QScatterSeries::MarkerShapeRectangle, "All effects found"};
        case PowerCurve::AnyEffect:
            return {QColor(0, 140, 70), QScatterSeries::MarkerShapeCircle, "At least one effect found"};
        case PowerCurve::AnyEffectBonf:
            return {QColor(0, 140, 70), QScatterSeries::MarkerShapeRectangle, "At least one effect found"};
    }
    return {};
}

// Colours of the exact lines, one per distinct population correlation.
const QColor kExactColours[] = {QColor(60, 60, 60), QColor(150, 60, 160), QColor(170, 110, 30),
                                QColor(200, 40, 40), QColor(40, 150, 160)};
const QColor kTargetColour(200, 0, 0);

// A font of the chart, `pixels` high, so that a saved SVG can place its
// text as the chart does: named by the family the system actually uses (not
// an alias such as "Sans Serif" that each program resolves its own way), in
// whole pixels (a size in points is laid out rounded to whole pixels but
// written unrounded), and laid out without hinting, at the glyphs' own
// advances as an SVG renderer places them.
QFont ChartFont(const QFont& base, int pixels) {
    QFont font = base;
    font.setFamily(QFontInfo(base).family());
    font.setPixelSize(pixels);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QLineEdit* Field(QWidget* parent, const char* name, const QString& text, int width) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// "1 sample size", "9 sample sizes": a count with its noun.
QString Counted(long long n, const QString& one, const QString& many) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString SampleSizes(long long n) { return Counted(n, QStringLiteral("sample size"), QStringLiteral("sample sizes")); }

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

}  // namespace

// The study source is only stored here and is called at each Start, so a change in the main window
// counts from the next Start on. Until then there is no sweep, and the last step draws the empty
// chart with its hint.
TPowerForm::TPowerForm(StudySource source, QWidget* parent, const QLocale& loc)
    : QDialog(parent), source_(std::move(source)), loc_(loc) {
    setObjectName(QStringLiteral("PowerForm"));
    setWindowTitle(QStringLiteral("Power Curve"));
    setModal(false);
    // A window of its own (not a dialog kept above the main window).
    setWindowFlags(Qt::Window);
    resize(1220, 650);

    auto* box = new QGroupBox(QStringLiteral("Sample sizes and simulations"), this);
    box->setObjectName(QStringLiteral("GroupBoxSweep"));
    txt_from_ = Field(box, "txt_from", QStringLiteral("20"), 60);
    txt_to_ = Field(box, "txt_to", QStringLiteral("200"), 60);
    txt_step_ = Field(box, "txt_step", QStringLiteral("20"), 60);
    txt_sims_ = Field(box, "txt_sims", QStringLiteral("10000"), 80);
    txt_target_ = Field(box, "txt_target", FixedText(0.8, 2, loc_), 60);
    btn_start_ = Button(box, "btn_start", QStringLiteral("Start"));
    btn_start_->setDefault(true);
    btn_stop_ = Button(box, "btn_stop", QStringLiteral("Stop"));
    btn_stop_->setEnabled(false);
    auto* row = new QHBoxLayout(box);
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, box);
        l->setBuddy(buddy);
        row->addWidget(l);
        row->addWidget(buddy);
    };
    label(QStringLiteral("n from"), txt_from_);
    label(QStringLiteral("to"), txt_to_);
    label(QStringLiteral("step"), txt_step_);
    row->addSpacing(16);
    label(QStringLiteral("Simulations per n"), txt_sims_);
    row->addSpacing(16);
    label(QStringLiteral("Target power"), txt_target_);
    row->addSpacing(16);
    row->addWidget(btn_start_);
    row->addWidget(btn_stop_);
    row->addStretch(1);

    lbl_study_ = new QLabel(
        QStringLiteral("Start runs the main window's study (population, tested correlations, alpha, seed) at each "
                       "sample size of the range; every point is the Run the main window makes with that sample "
                       "size and seed."),
        this);
    lbl_study_->setObjectName(QStringLiteral("lbl_study"));
    lbl_study_->setWordWrap(true);

    prg_sweep_ = new QProgressBar(this);
    prg_sweep_->setObjectName(QStringLiteral("prg_sweep"));
    prg_sweep_->setRange(0, kProgressSteps);
    prg_sweep_->setValue(0);
    prg_sweep_->setTextVisible(false);
    prg_sweep_->setFixedWidth(260);
    lbl_status_ = new QLabel(this);
    lbl_status_->setObjectName(QStringLiteral("lbl_status"));
    auto* progress = new QHBoxLayout;
    progress->addWidget(prg_sweep_);
    progress->addWidget(lbl_status_, 1);

    chart_ = new TPowerChartView(this);
    chart_->setObjectName(QStringLiteral("chart_power"));
    chart_->setMinimumHeight(360);

    lbl_reach_ = new QLabel(this);
    lbl_reach_->setObjectName(QStringLiteral("lbl_reach"));
    lbl_reach_->setWordWrap(true);
    lbl_reach_->setTextFormat(Qt::RichText);

    btn_savechart_ = Button(this, "btn_savechart", QStringLiteral("Save Chart\u2026"));
    btn_savedata_ = Button(this, "btn_savedata", QStringLiteral("Save Data\u2026"));
    btn_close_ = Button(this, "btn_close", QStringLiteral("Close"));
    btn_savechart_->setToolTip(QStringLiteral("Save the chart as a PNG picture or an SVG drawing"));
    btn_savedata_->setToolTip(QStringLiteral("Save every point's figures as CSV (the same as rhox-batch --sweep "
                                             "--format csv --details --procedures --target)"));
    btn_savechart_->setEnabled(false);
    btn_savedata_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_savechart_);
    buttons->addWidget(btn_savedata_);
    buttons->addStretch(1);
    buttons->addWidget(btn_close_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(lbl_study_);
    layout->addLayout(progress);
    layout->addWidget(chart_, 1);
    layout->addWidget(lbl_reach_);
    layout->addLayout(buttons);

    timer_ = new QTimer(this);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, &TPowerForm::poll);
    connect(btn_start_, &QPushButton::clicked, this, &TPowerForm::btn_startClick);
    connect(btn_stop_, &QPushButton::clicked, this, &TPowerForm::btn_stopClick);
    connect(btn_savechart_, &QPushButton::clicked, this, &TPowerForm::btn_savechartClick);
    connect(btn_savedata_, &QPushButton::clicked, this, &TPowerForm::btn_savedataClick);
    connect(btn_close_, &QPushButton::clicked, this, &TPowerForm::btn_closeClick);
    // A new target redraws the last sweep's chart; no new run is needed.
    connect(txt_target_, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the field just loses the focus, so an unchanged target
        // starts nothing. Input that can't be read is passed over without a message, and the last
        // good target stays in force.
        if (running() || !sweep_) return;
        if (const auto t = readTarget(false); t && *t != target_) {
            target_ = *t;
            // target_ has to be set first, because the job takes a copy of it. This call empties
            // the exact lines, so the chart drawn next lacks them until poll brings the new ones.
            startExact();
            drawChart();
            showFindings();
        }
    });
    drawChart();
}

TPowerForm::~TPowerForm() {
    // Both jobs use members of the window, so they must have ended before those are destroyed. A
    // request to stop only asks; the wait is what makes it certain.
    stopExact();
    if (runner_.active()) {
        sweep_->requestStop();
        runner_.wait();
    }
}

// Gives one line per distinct correlation at alpha and, with several tests, a second one at the
// Bonferroni level; with a single test the two would coincide. It works on its arguments alone, so
// it can run in the background while the window goes on. A cancelled call returns an empty list,
// not the lines finished so far.
std::vector<TPowerForm::ExactLine> TPowerForm::ExactLines(const SimulationState& base, const std::vector<int>& pairs,
                                                          int first, int last, double target,
                                                          const std::atomic<bool>& cancel) {
    // Each value is a numerical integration: a few dozen n per line draw a
    // smooth curve.
    constexpr int kGridSteps = 40;
    // There is never more than one step per n, so no n is repeated. A range of 20 to 30 takes 10
    // steps and visits each n; 20 to 200 takes 40 steps of 4.5, rounded to 20, 25, 29 and so on. A
    // range of a single n has 0 steps, which the loop below handles apart, as it would divide by
    // zero.
    const int steps = std::min(last - first, kGridSteps);
    std::vector<ExactLine> lines;
    for (double rho : DistinctRhos(base, pairs)) {
        for (int level = 0; level < (base.num_tests > 1 ? 2 : 1); ++level) {
            ExactLine line;
            line.rho = rho;
            line.bonferroni = level == 1;
            const double a = level == 0 ? base.alpha : BonferroniAlpha(base.alpha, base.num_tests);
            for (int i = 0; i <= steps; ++i) {
                if (cancel.load(std::memory_order_relaxed)) return {};
                const int n = steps == 0 ? first
                                         : first + static_cast<int>(std::lround(static_cast<double>(i) *
                                                                                (last - first) / steps));
                line.points.emplace_back(n, RejectionProbability(rho, n, a, TailOf(base)));
            }
            line.reach = ExactReach(rho, a, TailOf(base), first, last, target);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// Ends the job and drops its result: exact_pending_ is not taken over here. The flag stays set
// until startExact clears it for the next job.
void TPowerForm::stopExact() {
    if (!exact_runner_.active()) return;
    exact_cancel_.store(true);
    exact_runner_.wait();
}

void TPowerForm::startExact() {
    // The old job must have ended before the flag is cleared, or it would carry on, and two jobs
    // would write to exact_pending_.
    stopExact();
    exact_lines_.clear();
    if (!sweep_) return;
    exact_cancel_.store(false);
    const auto& points = sweep_->points();
    // The job gets its own copies of the study, the pairs and the target, so sweep_ can be
    // replaced and target_ changed while it works. Only exact_pending_ and the flag are shared,
    // and the window reads the first only after waiting for the job.
    exact_runner_.start([this, base = sweep_->base(), pairs = sweep_->pairs(), first = points.front().n,
                         last = points.back().n, target = target_] {
        exact_pending_ = ExactLines(base, pairs, first, last, target, exact_cancel_);
    });
    // Needed here too: after a new target no sweep is running, and the timer may have stopped.
    timer_->start();
}

void TPowerForm::showPower() {
    show();
    raise();
    activateWindow();
}

void TPowerForm::closeEvent(QCloseEvent* event) {
    // Closing hides the window; a sweep in progress goes on and is shown when
    // the window is opened again.
    hide();
    event->accept();
}

void TPowerForm::btn_closeClick() { close(); }

std::optional<double> TPowerForm::readTarget(bool complain) {
    const auto t = ReadReal(txt_target_->text(), loc_);
    if (t && *t > 0.0 && *t <= 1.0) return t;
    if (complain) ShowMessage(this, QStringLiteral("You must enter a target power above 0 and at most 1 (e.g. %1)")
                                        .arg(FixedText(0.8, 2, loc_)));
    return std::nullopt;
}

// All input is checked before anything of the last sweep is touched, so a return on bad input
// leaves its chart, findings and data as they were.
void TPowerForm::btn_startClick() {
    if (running()) return;
    const auto from = ReadInt(txt_from_->text(), loc_), to = ReadInt(txt_to_->text(), loc_),
               step = ReadInt(txt_step_->text(), loc_);
    if (!from || !to || !step) {
        ShowMessage(this, QStringLiteral("You must enter whole numbers for the sample sizes (from, to and step)"));
        return;
    }
    const auto target = readTarget(true);
    if (!target) return;

    SweepStudy study = source_();
    const SweepSizes sizes = SweepRange(*from, *to, *step, study.num_vars);
    if (!sizes.ok()) {
        ShowMessage(this, QString::fromStdString(sizes.error));
        return;
    }
    // The main window's fields through the validation of a Run, with this
    // window's sample size and number of simulations.
    study.texts.n = std::to_string(sizes.sizes.front());
    study.texts.sims = txt_sims_->text().toStdString();
    auto base = std::make_unique<SimulationState>();
    // Each Start begins from the start-up state, so nothing of an earlier sweep gets into this
    // one. Validation sees only the first size as n; with 20 to 200 in steps of 20 that is 20, and
    // the other nine come from SweepRange.
    ResetToStartup(*base);
    StudyOptions options;
    options.vars = study.num_vars;
    options.scope = study.scope;
    options.tail = study.tail;
    options.texts = study.texts;
    const ValidationResult checked = ValidateStudy(*base, options, NumberFormatOf(loc_));
    for (const std::string& m : checked.messages) ShowMessage(this, QString::fromStdString(m));
    if (!checked.ok) return;

    // From here on the new sweep takes the place of the old one. That is possible because the
    // method returned at once if a sweep was running, and because the exact job works on copies.
    target_ = *target;
    step_ = *step;
    const std::vector<int> pairs = TestedPairs(study.scope, study.num_vars);
    // The procedures as the main window decides them in every run, so that
    // the saved data carry them too.
    sweep_ = std::make_unique<Sweep>(*base, pairs, sizes.sizes, true);

    QStringList tested;
    const std::vector<double> rhos = DistinctRhos(*base, pairs);
    if (rhos.size() == 1 && pairs.size() > 1)
        tested << QStringLiteral("%1 pairs, all with \u03C1 = %2")
                      .arg(QString::number(static_cast<long long>(pairs.size())), FixedText(rhos[0], 2, loc_));
    else
        for (int k : pairs)
            tested << QStringLiteral("%1 (\u03C1 = %2)")
                          .arg(QLatin1String(kPairs[k].label), FixedText(base->pop_r[k], 2, loc_));
    lbl_study_->setText(
        QStringLiteral("From the main window: %1 variables; tested: %2; \u03B1 = %3 %4, Bonferroni \u03B1 = %5; "
                       "seed %6. %7 at each of %8.")
            .arg(QString::number(base->num_vars), tested.join(QStringLiteral(", ")), GeneralText(base->alpha, loc_),
                 TailCaption(TailOf(*base)),
                 LevelText(BonferroniAlpha(base->alpha, base->num_tests), loc_), QString::number(base->seed),
                 Counted(base->num_sims, QStringLiteral("simulation"), QStringLiteral("simulations")),
                 SampleSizes(static_cast<long long>(sizes.sizes.size()))));
    lbl_reach_->clear();
    points_drawn_ = 0;
    startExact();
    drawChart();  // the target at once, the exact lines and the points when they are worked out

    setRunning(true);
    // runningText reads both the bar and the clock, so they are reset before it is called.
    prg_sweep_->setValue(0);
    sweepClock_.start();
    lbl_status_->setText(runningText());
    // The job is given the sweep and not the window. The pointer stays good because no Start
    // replaces the sweep while it runs and the destructor waits for the job.
    Sweep* sweep = sweep_.get();
    runner_.start([sweep] { sweep->run(); });
    timer_->start();
}

// Only asks the sweep to stop. The fields stay locked until poll sees that the job has ended and
// calls finishSweep, which keeps the points completed by then.
void TPowerForm::btn_stopClick() {
    if (running()) sweep_->requestStop();
}

// Locks the target as well, so the one the sweep started with holds until it ends. Save Chart is
// not in the list, because drawChart sets it by what the chart shows, and a chart can be saved
// during a sweep.
void TPowerForm::setRunning(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(txt_from_), static_cast<QWidget*>(txt_to_),
                       static_cast<QWidget*>(txt_step_), static_cast<QWidget*>(txt_sims_),
                       static_cast<QWidget*>(txt_target_), static_cast<QWidget*>(btn_start_),
                       static_cast<QWidget*>(btn_savedata_)})
        w->setEnabled(!on);
    btn_stop_->setEnabled(on);
}

// Called by the timer in the window's own thread, so it may change widgets, which the jobs must
// not do. A finished job stays active until it is waited for here, in finishSweep or in stopExact.
void TPowerForm::poll() {
    if (runner_.active()) {
        // At least 1, so that a total of 0 can't divide by zero. Multiplying first matters in
        // whole numbers: 250 of 400 units give 250 * 1000 / 400 = 625, where dividing first would
        // give 0.
        const long long total = std::max(1LL, sweep_->workTotal());
        prg_sweep_->setValue(static_cast<int>(sweep_->workDone() * kProgressSteps / total));
        lbl_status_->setText(runningText());
        // finishSweep draws the final chart itself. Otherwise the chart is rebuilt only when the
        // number of completed points has changed, not on each tick.
        if (runner_.finished())
            finishSweep();
        else if (sweep_->pointsDone() != points_drawn_)
            drawChart();  // the points completed so far
    }
    if (exact_runner_.active() && exact_runner_.finished()) {
        // Waiting first makes sure that the job has written exact_pending_ in full before it is
        // moved out.
        exact_runner_.wait();
        exact_lines_ = std::move(exact_pending_);
        drawChart();
    }
    if (!busy()) timer_->stop();
}

void TPowerForm::finishSweep() {
    // The wait comes first: after it the runner is no longer active, so drawChart can add where
    // each curve reaches the target, and the completed points are final. The signal goes out last,
    // when labels and chart are up to date.
    runner_.wait();
    setRunning(false);
    const int done = sweep_->pointsDone(), all = static_cast<int>(sweep_->points().size());
    prg_sweep_->setValue(done == all ? kProgressSteps : prg_sweep_->value());
    lbl_status_->setText(done == all ? QStringLiteral("Finished: %1").arg(SampleSizes(all))
                                     : QStringLiteral("Stopped: %1 of %2 completed")
                                           .arg(QString::number(done), SampleSizes(all)));
    drawChart();
    showFindings();
    emit sweepEnded();
}

// Takes the share from the bar, so the bar has to be set first. 625 steps read as 62 %, cut and
// not rounded, so 100 % appears only when the bar is full.
QString TPowerForm::runningText() const {
    // The share the bar shows, in the same steps; the points complete
    // largest n first, so the count of them lags behind the share.
    QString text = QStringLiteral("Running: %1 % done (largest n first); %2 of %3 completed")
                       .arg(QString::number(prg_sweep_->value() * 100 / kProgressSteps),
                            QString::number(sweep_->pointsDone()),
                            SampleSizes(static_cast<long long>(sweep_->points().size())));
    const std::string left = TimeLeftText(SecondsLeft(sweepClock_.elapsed() / 1000.0,
                                                      static_cast<double>(sweep_->workDone()),
                                                      static_cast<double>(sweep_->workTotal())));
    if (!left.empty()) text += QStringLiteral("; ") + QString::fromStdString(left);
    return text;
}

// Builds a new chart from sweep_, exact_lines_ and target_ and carries nothing over from the old
// one, so it can be called whenever one of them changes. During a sweep it shows the points done
// so far.
void TPowerForm::drawChart() {
    auto* chart = new QChart;
    chart->setLocalizeNumbers(true);
    chart->setLocale(loc_);
    chart->legend()->setFont(ChartFont(chart->legend()->font(), 13));
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setShowToolTips(true);
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    // The overlays point to series of the old chart, so they are emptied before it goes. setChart
    // hands the old chart back to the caller, who has to delete it, and does so only after the
    // view has let go of it.
    QChart* old = chart_->chart();
    chart_->setOverlays({}, {});
    chart_->setChart(chart);
    delete old;
    if (!sweep_) {
        chart_->setWrappedTitle(QStringLiteral("Press Start: the chart shows power against the sample size n"));
        btn_savechart_->setEnabled(false);
        return;
    }
    const SimulationState& b = sweep_->base();
    const std::vector<int>& pairs = sweep_->pairs();
    const auto& points = sweep_->points();
    const int first = points.front().n, last = points.back().n;
    const QString target_text = FixedText(target_, 2, loc_);

    // Half a step of room on each side: 20 to 200 in steps of 20 gives an axis from 10 to 210. A
    // single n has no step and gets 5 % of itself, so 100 gives 95 to 105. The pad is at least 1,
    // so the axis never has zero width, and its left end never goes below 0.
    const double pad = std::max(1.0, points.size() > 1 ? 0.5 * step_ : 0.05 * first);
    auto* axis_x = new QValueAxis;
    axis_x->setRange(std::max(0.0, first - pad), last + pad);
    axis_x->setTitleText(QStringLiteral("Sample size n"));
    axis_x->setLabelFormat(QStringLiteral("%.0f"));
    // Ticks at the sample sizes of the sweep (every other one, or sparser,
    // when there are many).
    axis_x->setTickType(QValueAxis::TicksDynamic);
    axis_x->setTickAnchor(first);
    // The number of points over 11, rounded up, so at most 11 sample sizes are ticked: 10 points
    // give 1, 12 give 2 and 30 give 3. A single n has no step, so the interval is the pad.
    const int every = (static_cast<int>(points.size()) + 10) / 11;
    axis_x->setTickInterval(points.size() > 1 ? static_cast<double>(every) * step_ : pad);
    auto* axis_y = new QValueAxis;
    // A little room beyond 0 and 1, so that points there are drawn whole;
    // ticks at the tenths.
    axis_y->setRange(-0.02, 1.02);
    axis_y->setTickType(QValueAxis::TicksDynamic);
    axis_y->setTickAnchor(0.0);
    axis_y->setTickInterval(0.1);
    axis_y->setLabelFormat(QStringLiteral("%.1f"));
    axis_y->setTitleText(QStringLiteral("Probability (share of samples)"));
    for (QValueAxis* a : {axis_x, axis_y}) {
        a->setLabelsFont(ChartFont(a->labelsFont(), 13));
        a->setTitleFont(ChartFont(a->titleFont(), 15));
    }
    chart->addAxis(axis_x, Qt::AlignBottom);
    chart->addAxis(axis_y, Qt::AlignLeft);
    // A series can be attached to an axis only once both are in the chart, so the order matters.
    auto add = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(axis_x);
        series->attachAxis(axis_y);
    };
    std::vector<TPowerChartView::Bar> bars;
    std::vector<TPowerChartView::Drop> drops;

    // Exact power of one test, per distinct population correlation, at alpha
    // and (with several tests) at the Bonferroni level.
    const std::vector<double> rhos = DistinctRhos(b, pairs);
    for (const ExactLine& el : exact_lines_) {
        // Comparing doubles for equality works here, because the lines' values came from
        // DistinctRhos with copies of the same study and pairs. The colour tells the correlation
        // and the pen below the level; from the sixth correlation on the colours repeat.
        const size_t ri = std::find(rhos.begin(), rhos.end(), el.rho) - rhos.begin();
        const QColor colour = kExactColours[ri % std::size(kExactColours)];
        auto* line = new QLineSeries;
        for (const auto& [n, p] : el.points) line->append(n, p);
        QString name = QStringLiteral("Exact, one test%1: %2")
                           .arg(rhos.size() > 1 ? QStringLiteral(", \u03C1 = %1").arg(FixedText(el.rho, 2, loc_))
                                                : QString(),
                                el.bonferroni ? QStringLiteral("Bonferroni") : QStringLiteral("\u03B1"));
        if (el.reach) {
            // The first n of the range reaching it: a smaller n might too.
            name += QStringLiteral(" (%1 at %2n = %3)")
                        .arg(target_text, *el.reach == first ? QStringLiteral("or below ") : QString(),
                             QString::number(*el.reach));
            drops.push_back({line, static_cast<double>(*el.reach), target_, colour});
        } else {
            name += QStringLiteral(" (below %1)").arg(target_text);
        }
        line->setName(name);
        line->setPen(QPen(colour, 2.0, el.bonferroni ? Qt::DashLine : Qt::SolidLine));
        add(line);
    }

    // Simulated rates with their 95 % intervals, each curve shifted a little
    // sideways so that the bars at one n stay apart.
    const bool effects = std::any_of(pairs.begin(), pairs.end(), [&](int k) { return b.pop_r[k] != 0.0; });
    int drawn = 0;
    if (effects) {
        // While the sweep runs, the points completed so far; where a curve
        // reaches the target is told once the sweep has ended.
        const std::vector<TargetFinding> findings =
            running() ? std::vector<TargetFinding>{} : FindTarget(points, target_);
        // The four curves sit at -1.5, -0.5, 0.5 and 1.5 times this distance from n. With a step
        // of 20 it is 1.2, so the dots at n = 100 lie at 98.2, 99.4, 100.6 and 101.8. A different
        // number of curves would need another centre than 1.5.
        const double dodge = points.size() > 1 ? 0.06 * step_ : 0.02 * first;
        int ci = 0;
        for (PowerCurve c : kPowerCurves) {
            const CurveStyle st = StyleOf(c);
            auto* dots = new QScatterSeries;
            dots->setMarkerShape(st.shape);
            dots->setMarkerSize(9.0);
            dots->setColor(st.colour);
            dots->setBorderColor(st.colour.darker(130));
            const double dx = (ci - 1.5) * dodge;
            for (size_t i = 0; i < points.size(); ++i) {
                // Only a completed point is read, since the sweep may still be working on the
                // others. As the largest n come first, the curves fill in from the right.
                if (!sweep_->pointDone(i)) continue;
                const SweepPoint& p = points[i];
                if (ci == 0) ++drawn;
                const ProportionEstimate e = EstimateProportion(CurveCount(*p.run, c), p.run->sims_done);
                dots->append(p.n + dx, e.p);
                bars.push_back({dots, p.n + dx, e.lo, e.hi, st.colour});
            }
            QString name = QStringLiteral("%1: %2")
                               .arg(QLatin1String(st.text),
                                    CurveAtBonferroni(c) ? QStringLiteral("Bonferroni") : QStringLiteral("\u03B1"));
            // Taken by position, so FindTarget must give its findings in the order of
            // kPowerCurves.
            const TargetFinding f = findings.empty() ? TargetFinding{} : findings[ci];
            if (f.point >= 0) {
                name += QStringLiteral(" (%1 at %2n = %3)")
                            .arg(target_text,
                                 f.status == TargetStatus::AtOrBelow ? QStringLiteral("or below ") : QString(),
                                 QString::number(points[f.point].n));
                drops.push_back({dots, points[f.point].n + dx, target_, st.colour});
            } else if (f.status == TargetStatus::NotReached) {
                name += QStringLiteral(" (below %1)").arg(target_text);
            } else if (f.status == TargetStatus::NotDetermined && !running()) {
                // Stopped before every smaller n completed.
                name += QStringLiteral(" (%1: not determined)").arg(target_text);
            }
            dots->setName(name);
            add(dots);
            ++ci;
        }
    }

    auto* target_line = new QLineSeries;
    target_line->append(axis_x->min(), target_);
    target_line->append(axis_x->max(), target_);
    target_line->setName(QStringLiteral("Target power %1").arg(target_text));
    target_line->setPen(QPen(kTargetColour, 1.5, Qt::DashDotLine));
    add(target_line);

    // The font is set before the title, because setWrappedTitle measures the words with it to find
    // the breaks.
    QFont title_font = ChartFont(chart->titleFont(), 16);
    title_font.setBold(true);
    chart->setTitleFont(title_font);
    chart_->setWrappedTitle(
        QStringLiteral("Power by sample size: %1%2, \u03B1 = %3, %4 per n, seed %5%6")
            .arg(Counted(b.num_tests, QStringLiteral("test"), QStringLiteral("tests")),
                 rhos.size() == 1 ? QStringLiteral(", \u03C1 = %1").arg(FixedText(rhos[0], 2, loc_)) : QString(),
                 GeneralText(b.alpha, loc_), Counted(b.num_sims, QStringLiteral("simulation"), QStringLiteral("simulations")),
                 QString::number(b.seed),
                 effects ? QString() : QStringLiteral(" (every tested \u03C1 is 0: no effect to find)")));
    chart_->setOverlays(std::move(bars), std::move(drops));
    // poll compares this with the number of completed points. The count of those drawn is kept, so
    // a point completed while the chart was being built brings another redraw. Without effects no
    // point is drawn, and a 0 here would make poll rebuild the chart on each tick.
    points_drawn_ = effects ? drawn : sweep_->pointsDone();
    // Nothing to save until the chart shows a line or a point.
    btn_savechart_->setEnabled(!exact_lines_.empty() || drawn > 0);
}

void TPowerForm::showFindings() {
    if (!sweep_ || sweep_->pointsDone() == 0) {
        lbl_reach_->clear();
        return;
    }
    lbl_reach_->setText(FindingsText(sweep_->points(), target_, loc_));
}

// Writes a line for each finding whose status has a branch below, and uses only its arguments. The
// first n of the range gets a wording of its own, as a smaller n might reach the target too.
QString TPowerForm::FindingsText(const std::vector<SweepPoint>& points, double target, const QLocale& loc) {
    QStringList lines;
    const QString target_text = FixedText(target, 2, loc);
    for (const TargetFinding& f : FindTarget(points, target)) {
        const CurveStyle st = StyleOf(f.curve);
        const QString what = QStringLiteral("<b>%1, %2</b>").arg(QLatin1String(st.text),
                                                                 CurveAtBonferroni(f.curve) ? QStringLiteral("Bonferroni")
                                                                                            : QStringLiteral("\u03B1"));
        const QString rate = QStringLiteral("%1 (95% interval %2 \u2013 %3)")
                                 .arg(FixedText(f.rate.p, 4, loc), FixedText(f.rate.lo, 4, loc),
                                      FixedText(f.rate.hi, 4, loc));
        if (f.status == TargetStatus::Reached)
            lines << QStringLiteral("%1: reaches %2 first at n = %3 with %4: %5.")
                         .arg(what, target_text, QString::number(points[f.point].n), rate, QString::fromStdString(VerdictText(f.verdict)));
        else if (f.status == TargetStatus::AtOrBelow)
            lines << QStringLiteral("%1: reaches %2 at or below n = %3, the first n of the range, with %4: %5.")
                         .arg(what, target_text, QString::number(points[f.point].n), rate, QString::fromStdString(VerdictText(f.verdict)));
        else if (f.status == TargetStatus::NotReached)
            lines << QStringLiteral("%1: no n of this range reaches %2; the highest rate is %3 at n = %4.")
                         .arg(what, target_text, rate, QString::number(points[f.best].n));
        else if (f.status == TargetStatus::NotDetermined)
            lines << QStringLiteral("%1: %2.").arg(what, QString::fromStdString(NotDeterminedText(f, points)));
    }
    if (lines.isEmpty())
        lines << QStringLiteral("Every tested correlation is 0: there is no effect to find, and every rejection "
                                "is a Type I error.");
    return lines.join(QStringLiteral("<br>"));
}

// Uses the target in force and not the field's text, so the file agrees with the chart. Without a
// sweep it is empty.
QString TPowerForm::dataCsv() const {
    if (!sweep_) return {};
    SweepReportOptions o;
    o.details = true;
    o.target = target_;
    return QString::fromStdString(SweepCsv(*sweep_, o));
}

void TPowerForm::btn_savechartClick() {
    // The file type chosen in the dialog decides the format (and the
    // extension a name without it gets).
    const SaveChoice choice = AskSaveFile(this, QStringLiteral("Save Chart"), QStringLiteral("power-curve.png"),
                                          QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg)"));
    const QString& path = choice.path;
    if (path.isEmpty()) return;
    bool ok = false;
    if (FilterSuffixes(choice.filter).contains(QStringLiteral("svg"))) {
        QSvgGenerator svg;
        svg.setFileName(path);
        // The chart's resolution: text is then written at the size it was
        // laid out for (at the generator's own 72 dpi a 12 pt title would be
        // written 12 pixels high in a layout made for 16).
        svg.setResolution(chart_->logicalDpiX());
        svg.setSize(chart_->size());
        svg.setViewBox(QRect(QPoint(0, 0), chart_->size()));
        svg.setTitle(QStringLiteral("Power Curve"));
        QPainter painter;
        if (painter.begin(&svg)) {
            chart_->render(&painter);
            ok = painter.end();
        }
        // The painter can end well although nothing reached the disk, so the file must also exist
        // and not be empty.
        ok = ok && QFileInfo(path).size() > 0;
    } else {
        ok = chart_->grab().save(path, "PNG");
    }
    if (!ok) ShowMessage(this, QStringLiteral("The chart could not be saved as %1").arg(path));
}

void TPowerForm::btn_savedataClick() {
    if (!sweep_ || running()) return;
    const QString path = AskSaveFile(this, QStringLiteral("Save Data"), QStringLiteral("power-curve.csv"),
                                     QStringLiteral("CSV file (*.csv)"))
                             .path;
    if (path.isEmpty()) return;
    // QSaveFile replaces the file only at commit, so a failed or short write leaves an earlier
    // file of that name as it was. The tests run in order and stop at the first failure, so commit
    // is reached only after a full write.
    QSaveFile file(path);
    const QByteArray data = dataCsv().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        ShowMessage(this, QStringLiteral("The data could not be saved as %1").arg(path));
}

}  // namespace rhox::ui

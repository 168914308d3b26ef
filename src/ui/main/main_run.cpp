// TForm1: the Run command, the result display, Stop and Back Up, and the
// two view toggles.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <utility>

#include "ui/common/locale_numbers.h"
#include "state/pair_index.h"
#include "report/time_left.h"
#include "study/options.h"
#include "ui/common/message_box.h"
#include "ui/details/details_form.h"
#include "ui/main/clock_random.h"
#include "ui/main/colours.h"
#include "ui/main/gauge.h"
#include "ui/main/main_form.h"
#include "ui/main/texts.h"
#include "ui/power/power_form.h"

namespace rhox::ui {

namespace {

bool BeginsBlank(const QString& text) { return text.isEmpty() || text.at(0).isSpace(); }

// Sets a field's text only when it differs, so an unchanged field is not redrawn.
void Refresh(QLineEdit* field, const QString& text) {
    if (field->text() != text) field->setText(text);
}

}  // namespace

FieldTexts TForm1::fieldTexts() const {
    FieldTexts t;
    for (int k = 0; k < kMaxVars; ++k) {
        t.mean[k] = txtMean[k]->text().toStdString();
        t.sd[k] = txtSd[k]->text().toStdString();
    }
    t.n = txt_n->text().toStdString();
    t.alpha = txt_a->text().toStdString();
    t.sims = txt_i->text().toStdString();
    t.seed = txt_seed->text().toStdString();
    for (int k = 0; k < kNumPairs; ++k) t.corr[k] = txtCorr[k]->text().toStdString();
    return t;
}

SweepStudy TForm1::sweepStudy() {
    supplyDefaults();
    if (BeginsBlank(txt_seed->text())) txt_seed->setText(QString::number(ClockSeededSeed()));
    return {fieldTexts(), state_.num_vars, scope(), TailOf(state_)};
}

void TForm1::btn_runClick() {
    if (running_) return;  // a run is in progress
    running_ = true;
    // Esc reaches Stop whatever has the focus (eventFilter).
    qApp->installEventFilter(this);
    QString focusField;

    const bool variablesChosen =
        std::any_of(rdoVars.begin(), rdoVars.end(), [](const QRadioButton* r) { return r->isChecked(); });
    if (variablesChosen) {
        prepareRun();
        supplyDefaults();
        if (BeginsBlank(txt_seed->text())) txt_seed->setText(QString::number(ClockSeededSeed()));

        // The study as the window's controls hold it, validated as every
        // front end validates a study.
        StudyOptions study;
        study.vars = state_.num_vars;
        study.scope = scope();
        study.tail = TailOf(state_);
        study.auto_seed = state_.auto_seed;
        study.texts = fieldTexts();
        const ValidationResult checked = ValidateStudy(state_, study, NumberFormatOf(QLocale()));
        txt_seed->setText(QString::fromStdString(study.texts.seed));  // the seed in use
        for (const std::string& message : checked.messages) ShowMessage(this, QString::fromStdString(message));

        if (checked.ok) {
            showAdjustedAlpha();
            emptyResultFields();
            GroupBox4->setTitle(state_.num_sims > 1 ? texts::kGridCountsUnadjusted : texts::kGridSingle);
            emptyGridCaption_ = state_.num_sims > 1 ? texts::kGridCounts : texts::kGridSingle;
            ProgressBar1->setMinimum(0);
            ProgressBar1->show();
            ProgressBar1->setMaximum(state_.num_sims);
            lbl_sims->setText(QString::number(state_.num_sims));
            btn_run->setEnabled(false);
            // An open (or later opened) Simulation Details window says that
            // what it shows is the previous run until this one has ended.
            details_->setRunInProgress(true, state_.num_sims > 1);

            // The run goes on a thread of its own; the window shows its
            // counts as they grow and takes its state when it ends.
            run_.start(state_, TestedPairs(scope(), state_.num_vars), &record_, &procedures_, [this] {
                // The end is taken at once, not at the timer's next tick.
                QMetaObject::invokeMethod(this, &TForm1::pollRun, Qt::QueuedConnection);
            });
            runClock_.start();
            runTimer_->start();
            return;
        }
        focusField = QString::fromStdString(checked.focus.objectName());
    }
    endRunCommand(focusField);
}

void TForm1::pollRun() {
    if (!run_.active()) return;  // (its end was taken already)
    const BackgroundRun::Progress p = run_.progress();
    ProgressBar1->setProgress(p.done);
    if (!run_.finished()) {
        showRunningCounts(p);
        const std::string left = TimeLeftText(SecondsLeft(runClock_.elapsed() / 1000.0, p.done, state_.num_sims));
        lbl_time_left->setText(QString::fromStdString(left));
        lbl_time_left->setVisible(!left.empty());
        return;
    }
    runTimer_->stop();
    state_ = run_.take();
    showRunningCounts(run_.progress());
    showEndOfRun();
    endRunCommand(QString());
}

void TForm1::endRunCommand(const QString& focusField) {
    restoreAfterRun(focusField);
    qApp->removeEventFilter(this);
    running_ = false;
    if (const auto after = std::exchange(afterRun_, {})) after();
    emit runEnded();
    if (closePending_) {
        closePending_ = false;
        close();
    }
}

void TForm1::prepareRun() {
    // The focus goes to Stop before the controls it may be on are disabled,
    // so that it never falls into a result field; it comes back at the end.
    QWidget* focus = focusWidget();
    focusBeforeRun_ = focus;
    btn_stop->show();
    btn_stop->setFocus(Qt::OtherFocusReason);
    ProgressBar1->setProgress(0);
    view_.show_props = false;
    view_.show_bonf = false;
    view_.help2_open = false;
    for (QGroupBox* g : {GroupBox1, GroupBox2, GroupBox3, GroupBox4}) g->setEnabled(false);
    btn_h->setText(texts::kShowProportions);
    btn_b->setText(texts::kShowBonferroni);
    for (QWidget* w : {static_cast<QWidget*>(lbl_fin), static_cast<QWidget*>(Panel2), static_cast<QWidget*>(Panel3),
                       static_cast<QWidget*>(btn_h), static_cast<QWidget*>(btn_b), static_cast<QWidget*>(btn_help),
                       static_cast<QWidget*>(btn_calc), static_cast<QWidget*>(btn_details)})
        w->hide();
    lbl_out->clear();
    lbl_per->clear();
    for (QLineEdit* e : {txt_o2, txt_o3, txt_o4, txt_b2, txt_b3, txt_b4}) setFieldColour(e, colours::kAqua);
    for (QLineEdit* e : txtRes) setFieldColour(e, colours::kYellow);
    state_.stop_requested = false;
    btn_stop->show();
    lbl_0->show();
    lbl_sims->show();
    btn_backup->hide();
    state_.run_ok = true;
    emptyResultFields();
}

void TForm1::supplyDefaults() {
    auto fill = [](QLineEdit* e, const QString& text) {
        if (BeginsBlank(e->text())) e->setText(text);
    };
    for (int k = 0; k < kMaxVars; ++k) {
        fill(txtMean[k], texts::Own("0.0"));
        fill(txtSd[k], texts::Own("1.0"));
    }
    fill(txt_n, QStringLiteral("28"));
    fill(txt_a, texts::Own("0.05"));
    fill(txt_i, QStringLiteral("10000"));
    for (QLineEdit* e : txtCorr) fill(e, texts::Own("0.0"));
}

void TForm1::showAdjustedAlpha() {
    state_.bonf_alpha = BonferroniAlpha(state_.alpha, state_.num_tests);
    lbl_b->show();
    txt_b->show();
    lbl_b2->show();
    const QLocale loc;
    txt_b->setText(QStringLiteral("(") + FixedText(state_.alpha, 3, loc) + QStringLiteral(" / ") +
                   QString::number(state_.num_tests) + QStringLiteral(") = ") + FixedText(state_.bonf_alpha, 5, loc));
}

void TForm1::emptyResultFields() {
    for (QLineEdit* e : txtRes) e->clear();
    for (QLineEdit* e : {txt_o2, txt_o3, txt_o4, txt_b2, txt_b3, txt_b4}) e->clear();
}

void TForm1::showRunningCounts(const BackgroundRun::Progress& s) {
    for (int k = 0; k < kNumPairs; ++k) Refresh(txtRes[k], QString::number(s.rejects[k]));
    Refresh(txt_o2, QString::number(s.fw_any));
    Refresh(txt_o3, QString::number(s.fw_one));
    Refresh(txt_o4, QString::number(s.fw_all));
    Refresh(txt_b2, QString::number(s.bonf_fw_any));
    Refresh(txt_b3, QString::number(s.bonf_fw_one));
    Refresh(txt_b4, QString::number(s.bonf_fw_all));
}

void TForm1::showEndOfRun() {
    SimulationState& s = state_;
    const QLocale loc;
    const bool single = s.num_sims == 1;
    lbl_out->setText(QStringLiteral("(out of ") + QString::number(s.sims_done) + QStringLiteral(")"));
    if (single)
        lbl_per->clear();
    else
        lbl_per->setText(QStringLiteral("(per test alpha = ") + GeneralText(s.alpha, loc) + QStringLiteral(")"));
    // The proportions were computed by the run.
    if (single) {
        showSingleSample(false);
        // The family-wise fields of both levels are marked where their count is not 0.
        const std::pair<QLineEdit*, int> familyWise[] = {{txt_o2, s.fw_any},      {txt_o3, s.fw_one},
                                                         {txt_o4, s.fw_all},      {txt_b2, s.bonf_fw_any},
                                                         {txt_b3, s.bonf_fw_one}, {txt_b4, s.bonf_fw_all}};
        for (const auto& [field, count] : familyWise)
            if (count > 0) setFieldColour(field, colours::kLime);
    } else {
        setPairFontSize(kCountPoints);
        for (const auto& pr : kPairs)
            if (PairInUse(pr.index, s.num_vars)) txtRes[pr.index]->setText(QString::number(s.rejects[pr.index]));
    }
    Panel3->show();
    btn_b->show();
    if (!single) {
        Panel2->show();
        btn_h->show();
        // Both tested hypotheses true: every rejection is a Type I error.
        btn_help->setVisible(s.num_tests == 2 && s.pop_r[0] == 0.0 && s.pop_r[1] == 0.0);
        btn_calc->show();
        *lastRun_ = s;
        lastRecord_ = record_;
        lastProcedures_ = procedures_;
        detailsStale_ = true;
        if (details_->isVisible()) SimulationDetails1Click();  // refreshed in place
        btn_details->show();
        SimulationDetails1->setEnabled(true);
    }
    lbl_fin->show();
    lbl_sims->setText(QString::number(s.sims_done));
    lbl_sims->show();
    if (single) {
        if (s.auto_seed) ++s.single_runs;
        btn_backup->setVisible(s.single_runs >= 2);
    }
}

bool TForm1::singleSampleShown() const { return state_.num_sims == 1 && state_.sims_done == 1; }

void TForm1::showSingleSample(bool bonferroni) {
    const SimulationState& s = state_;
    const QLocale loc;
    // The run's tallies of its one sample are 1 exactly where the pair was
    // significant at that level.
    const auto& significant = bonferroni ? s.bonf_rejects : s.rejects;
    for (int k = 0; k < kNumPairs; ++k)
        setFieldColour(txtRes[k], significant[k] > 0 ? colours::kLime : colours::kYellow);
    setPairFontSize(kSingleSamplePoints);
    for (const auto& pr : kPairs) {
        if (!PairInUse(pr.index, s.num_vars)) continue;
        txtRes[pr.index]->setText(QStringLiteral("r=") + FixedText(s.sample_r[pr.index], 2, loc) +
                                  QStringLiteral(",p=") + FixedText(s.sample_p[pr.index], 3, loc));
        txtRes[pr.index]->setCursorPosition(0);  // the text from its start, should it ever not fit
    }
    GroupBox4->setTitle(texts::kGridSingle);
}

void TForm1::restoreAfterRun(const QString& focusField) {
    // Enabled before Stop disappears, so the focus has somewhere to go.
    btn_run->setEnabled(true);
    for (QGroupBox* g : {GroupBox1, GroupBox2, GroupBox3, GroupBox4}) g->setEnabled(true);
    QWidget* target = btn_run;
    if (!focusField.isEmpty()) {
        if (auto* field = findChild<QLineEdit*>(focusField)) target = field;
    } else if (focusBeforeRun_ && focusBeforeRun_ != btn_stop && focusTarget(focusBeforeRun_)) {
        target = focusBeforeRun_;  // the control the run was started from
    }
    target->setFocus(Qt::OtherFocusReason);
    details_->setRunInProgress(false);  // refreshed already, if the run was of several simulations
    ProgressBar1->hide();
    lbl_time_left->hide();
    btn_stop->hide();
    lbl_0->hide();
}

bool TForm1::isResultField(const QWidget* w) const {
    if (std::find(txtRes.begin(), txtRes.end(), w) != txtRes.end()) return true;
    for (const QWidget* e : {txt_o2, txt_o3, txt_o4, txt_b2, txt_b3, txt_b4, txt_b})
        if (e == w) return true;
    return false;
}

bool TForm1::focusTarget(const QWidget* w) const {
    return w && w->window() == this && w->isVisibleTo(this) && w->isEnabled() && !isResultField(w);
}

void TForm1::settleFocus(QWidget* before, QWidget* preferred) {
    QWidget* target = focusTarget(before) ? before : preferred;
    if (focusWidget() != target) target->setFocus(Qt::OtherFocusReason);
}

void TForm1::setPairFontSize(int points) {
    for (QLineEdit* e : txtRes) {
        QFont f = e->font();
        f.setPointSize(points);
        e->setFont(f);
    }
}

// --- Stop and Back Up -------------------------------------------------------

void TForm1::btn_stopClick() {
    state_.stop_requested = true;
    run_.requestStop();
}

void TForm1::btn_backupClick() {
    CheckBox1->setChecked(false);
    state_.auto_seed = false;
    txt_seed->setText(QString::number(state_.prev_run_seed));
    // Once the run has ended, the chain starts anew.
    afterRun_ = [this] {
        // Back Up hides itself: the focus goes to Run first.
        if (focusWidget() == btn_backup) btn_run->setFocus(Qt::OtherFocusReason);
        btn_backup->hide();
        state_.single_runs = 0;
    };
    btn_runClick();
}

// --- Views ------------------------------------------------------------------

void TForm1::ShowStoredResults(bool proportions, bool bonferroni) {
    const SimulationState& s = state_;
    const QLocale loc;
    if (proportions)
        GroupBox4->setTitle(bonferroni ? texts::kGridPropsBonferroni : texts::kGridPropsUnadjusted);
    else
        GroupBox4->setTitle(bonferroni ? texts::kGridCountsBonferroni : texts::kGridCountsUnadjusted);

    for (int k = 0; k < kNumPairs; ++k) {
        if (proportions)
            txtRes[k]->setText(FixedText(bonferroni ? s.bonf_reject_prop[k] : s.reject_prop[k], 4, loc));
        else
            txtRes[k]->setText(QString::number(bonferroni ? s.bonf_rejects[k] : s.rejects[k]));
    }
    // Every run that reaches the display has completed at least one
    // simulation; before any run all counts are 0.
    const double done = std::max(s.sims_done, 1);
    const std::pair<QLineEdit*, int> familyWise[] = {{txt_o2, s.fw_any},      {txt_o3, s.fw_one},
                                                     {txt_o4, s.fw_all},      {txt_b2, s.bonf_fw_any},
                                                     {txt_b3, s.bonf_fw_one}, {txt_b4, s.bonf_fw_all}};
    for (const auto& [field, count] : familyWise)
        field->setText(proportions ? FixedText(count / done, 4, loc) : QString::number(count));
}

void TForm1::btn_hClick() {
    if (btn_h->text() == texts::kShowProportions) {
        view_.show_props = true;
        btn_h->setText(texts::kShowRejections);
        ShowStoredResults(true, view_.show_bonf);
    } else {
        view_.show_props = false;
        btn_h->setText(texts::kShowProportions);
        ShowStoredResults(false, view_.show_bonf);
    }
}

void TForm1::btn_bClick() {
    const QLocale loc;
    // The result area at one level. A single sample keeps its r and p, judged
    // at that level; its family-wise fields in force are marked where their
    // count is not 0.
    const auto showFamily = [this](bool bonferroni) {
        if (!singleSampleShown()) {
            ShowStoredResults(view_.show_props, bonferroni);
            return;
        }
        showSingleSample(bonferroni);  // the family-wise fields keep their counts, 0 or 1
        const SimulationState& s = state_;
        const std::pair<QLineEdit*, int> inForce[] = {
            {bonferroni ? txt_b2 : txt_o2, bonferroni ? s.bonf_fw_any : s.fw_any},
            {bonferroni ? txt_b3 : txt_o3, bonferroni ? s.bonf_fw_one : s.fw_one},
            {bonferroni ? txt_b4 : txt_o4, bonferroni ? s.bonf_fw_all : s.fw_all}};
        for (const auto& [field, count] : inForce)
            if (count > 0) setFieldColour(field, colours::kLime);
    };
    if (btn_b->text() == texts::kShowBonferroni) {
        view_.show_bonf = true;
        btn_b->setText(texts::kShowUnadjusted);
        Label2->show();
        txt_b2->show();
        txt_b3->show();
        txt_b4->show();
        lbl_per->setText(QStringLiteral("(per test alpha = ") + FixedText(state_.bonf_alpha, 5, loc) +
                         QStringLiteral(")"));
        for (QLineEdit* e : {txt_b2, txt_b3, txt_b4}) setFieldColour(e, colours::kYellow);
        for (QLineEdit* e : {txt_o2, txt_o3, txt_o4}) setFieldColour(e, colours::kSilver);
        showFamily(true);
    } else {
        view_.show_bonf = false;
        btn_b->setText(texts::kShowBonferroni);
        lbl_per->setText(QStringLiteral("(per test alpha = ") + GeneralText(state_.alpha, loc) + QStringLiteral(")"));
        for (QLineEdit* e : {txt_o2, txt_o3, txt_o4}) setFieldColour(e, colours::kYellow);
        for (QLineEdit* e : {txt_b2, txt_b3, txt_b4}) setFieldColour(e, colours::kSilver);
        showFamily(false);
    }
    // An open two-test help follows the family now shown.
    if (view_.help2_open) ProbabilityHelp1Click();
}

}  // namespace rhox::ui

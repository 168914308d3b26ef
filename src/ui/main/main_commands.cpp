// TForm1: presets and seed commands, layouts, correlation scope, reset and
// the menu's window commands.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "ui/common/locale_numbers.h"
#include "ui/common/placement.h"
#include "state/pair_index.h"
#include "ui/help/about_box.h"
#include "ui/help/help_form.h"
#include "ui/help/help_form2.h"
#include "ui/main/clock_random.h"
#include "ui/main/colours.h"
#include "ui/main/main_form.h"

#include "ui/details/details_form.h"
#include "ui/power/power_form.h"
#include "ui/main/texts.h"

namespace rhox::ui {

// --- Presets ----------------------------------------------------------------

void TForm1::btn_01Click() {
    txt_a->setText(texts::Own("0.01"));
    lbl_b->hide();
    txt_b->hide();
    lbl_b2->hide();
}

void TForm1::btn_05Click() {
    txt_a->setText(texts::Own("0.05"));
    lbl_b->hide();
    txt_b->hide();
    lbl_b2->hide();
}

void TForm1::Button6Click() {
    txt_a->setText(texts::Own("0.10"));
    lbl_b->hide();
    txt_b->hide();
    lbl_b2->hide();
}

void TForm1::btn_1tClick() {
    SetTail(state_, Tail::Greater);
    lbl_a->setText(QStringLiteral("Alpha (1-tailed)"));
}

void TForm1::btn_2tClick() {
    SetTail(state_, Tail::TwoSided);
    lbl_a->setText(QStringLiteral("Alpha (2-tailed)"));
}

void TForm1::Button1Click() {
    // The grid announces single samples: a run of several simulations it
    // still holds goes with its caption.
    emptyGridCaption_ = texts::kGridSingle;
    clearResults();
    CheckBox1->setChecked(true);
    state_.auto_seed = true;
    txt_i->setText(QStringLiteral("1"));
    state_.single_runs = 0;
}

void TForm1::setGridCaption(const QString& caption) {
    // A new caption for the grid: the results of the last run go with the old one.
    emptyGridCaption_ = caption;
    clearResults();
}

void TForm1::clearResults() {
    lbl_b->hide();
    txt_b->hide();
    lbl_b2->hide();
    for (QLineEdit* e : txtRes) {
        e->clear();
        setFieldColour(e, colours::kYellow);
    }
    // The Bonferroni column stays visible once shown; it is emptied like the other.
    for (QLineEdit* e : {txt_o2, txt_o3, txt_o4, txt_b2, txt_b3, txt_b4}) {
        e->clear();
        setFieldColour(e, colours::kAqua);
    }
    lbl_out->clear();
    lbl_per->clear();
    lbl_sims->hide();
    lbl_fin->hide();
    for (QWidget* w : {static_cast<QWidget*>(Panel2), static_cast<QWidget*>(Panel3), static_cast<QWidget*>(btn_h),
                       static_cast<QWidget*>(btn_b), static_cast<QWidget*>(btn_help),
                       static_cast<QWidget*>(btn_calc), static_cast<QWidget*>(btn_details)})
        w->hide();
    GroupBox4->setTitle(emptyGridCaption_);
}

void TForm1::Button5Click() {
    setGridCaption(texts::kGridCounts);
    txt_i->setText(QStringLiteral("100"));
}

void TForm1::Button4Click() {
    setGridCaption(texts::kGridCounts);
    txt_i->setText(QStringLiteral("10000"));
}

void TForm1::Button2Click() {
    setGridCaption(texts::kGridCounts);
    txt_i->setText(QStringLiteral("100000"));
}

void TForm1::setAllCorrelations(const QString& text) {
    for (QLineEdit* e : txtCorr) e->setText(text);  // pair-index order, hidden cells too
}

void TForm1::btn_0Click() { setAllCorrelations(texts::Own("0.00")); }
void TForm1::btn_2Click() { setAllCorrelations(texts::Own("0.20")); }
void TForm1::btn_5Click() { setAllCorrelations(texts::Own("0.50")); }

void TForm1::Button3Click() { txt_seed->setText(QString::number(ClockSeededSeed())); }

void TForm1::autoseed1Click() {
    // The box already shows the new state when this runs; keep auto_seed equal.
    if (state_.auto_seed) {
        CheckBox1->setChecked(false);
        state_.auto_seed = false;
    } else {
        CheckBox1->setChecked(true);
        state_.auto_seed = true;
    }
}

void TForm1::txt_seedKeyPress(QChar) {
    CheckBox1->setChecked(false);
    state_.auto_seed = false;
}

// --- Layouts ----------------------------------------------------------------

void TForm1::CollapseLayout() {
    view_.help2_open = false;
    // A new layout is a new study: nothing of the last run stays beside it.
    clearResults();
    // Hide every control a layout governs, then show the two-variable layout.
    for (int k = 0; k < kMaxVars; ++k) {
        lblVar[k]->hide();
        txtMean[k]->hide();
        txtSd[k]->hide();
    }
    for (int c = 0; c < 6; ++c) {
        lblColRho[c]->hide();
        lblColRes[c]->hide();
        lblRowRho[c]->hide();
        lblRowRes[c]->hide();
    }
    for (int k = 0; k < kNumPairs; ++k) {
        txtCorr[k]->hide();
        txtRes[k]->hide();
    }
    PairSet first;
    first.set(PairIndex(1, 2));
    ShowLayout(2, first);
}

void TForm1::ShowLayout(int p, const PairSet& pairs) {
    for (int v = 1; v <= p; ++v) {
        lblVar[v - 1]->show();
        txtMean[v - 1]->show();
        txtSd[v - 1]->show();
    }
    for (int k = 0; k < kNumPairs; ++k) {
        if (!pairs.test(k)) continue;
        txtCorr[k]->show();
        txtRes[k]->show();
    }
    const auto columns = ColumnsOf(pairs);
    const auto rows = RowsOf(pairs);
    for (int c = 0; c < 6; ++c) {
        if (columns.test(c)) {
            lblColRho[c]->show();
            lblColRes[c]->show();
        }
        if (rows.test(c)) {
            lblRowRho[c]->show();
            lblRowRes[c]->show();
        }
    }
}

void TForm1::variablesChosen(int n) {
    layoutCommand(rdoVars[n - 2], [&] {
        btn_resetClick();  // the hidden Reset button's click
        rdoVars[n - 2]->setChecked(true);
        state_.num_vars = n;
        state_.num_tests = PairsOf(n);
        ShowLayout(n, AllPairsOf(n));
        // Two and three variables start from zero correlations.
        if (n <= 3) {
            for (const auto& pr : kPairs)
                if (pr.hi <= n) txtCorr[pr.index]->setText(texts::Own("0.00"));
        }
    });
}

void TForm1::rdo_2Click() { variablesChosen(2); }
void TForm1::rdo_3Click() { variablesChosen(3); }
void TForm1::rdo_4Click() { variablesChosen(4); }
void TForm1::rdo_5Click() { variablesChosen(5); }
void TForm1::rdo_6Click() { variablesChosen(6); }
void TForm1::rdo_7Click() { variablesChosen(7); }

void TForm1::rdo_allClick() {
    layoutCommand(rdo_all, [&] {
        rdo_all->setChecked(true);
        CollapseLayout();
        const int p = state_.num_vars;
        state_.num_tests = PairsOf(p);
        ShowLayout(p, AllPairsOf(p));
    });
}

void TForm1::rdo_oneClick() {
    layoutCommand(rdo_one, [&] {
        rdo_one->setChecked(true);
        CollapseLayout();
        const int p = state_.num_vars;
        state_.num_tests = p - 1;
        ShowLayout(p, PairsWithVar1(p));
    });
}

void TForm1::rdo_20Click() {
    layoutCommand(rdo_20, [&] {
        rdo_20->setChecked(true);
        view_.scope20_busy = true;
        rdoVars[kMaxVars - 2]->setChecked(true);  // runs rdo_7Click unless seven were chosen
        view_.scope20_busy = false;
        CollapseLayout();
        state_.num_tests = 20;
        ShowLayout(kMaxVars, TwentyPairs());
    });
}

void TForm1::btn_resetClick() {
    layoutCommand(btn_run, [&] {
        if (!view_.scope20_busy && !rdo_all->isChecked()) rdo_all->setChecked(true);  // runs rdo_allClick
        CollapseLayout();
    });
}

void TForm1::Reset1Click() {
    if (running_) return;
    layoutCommand(btn_run, [&] {
        EditPopulationCorrelations1->setChecked(false);
        btn_0Click();
        rdoVars[0]->setChecked(true);  // runs rdo_2Click unless two were chosen
    });
}

// --- Menu -------------------------------------------------------------------

void TForm1::Run1Click() {
    if (running_) return;
    btn_runClick();
}

void TForm1::ProbabilityHelp1Click() {
    view_.help2_open = true;
    if (helpForm_) helpForm_->showFor(txt_a->text(), QLocale(), view_.show_bonf, state_.num_tests);
}

void TForm1::EditPopulationCorrelations1Click(bool on) {
    EditPopulationCorrelations1->setChecked(on);
    for (QLineEdit* cell : txtCorr) cell->setReadOnly(!on);
}

void TForm1::SimulationDetails1Click() {
    if (detailsStale_) {
        details_->refresh(lastRecord_, &lastProcedures_);
        detailsStale_ = false;
    }
    details_->showDetails();
}

void TForm1::PowerCurve1Click() {
    // Each time it opens it goes beside this window, as far as the screen has
    // room; while open it stays where the user puts it.
    if (!power_->isVisible()) {
        const QRect free = screen()->availableGeometry();
        // Before it is first shown the window's frame is not known: it is
        // taken to be as this window's.
        QSize extra = power_->frameGeometry().size() - power_->geometry().size();
        if (extra.isEmpty()) extra = frameGeometry().size() - geometry().size();
        const QSize client = power_->size().boundedTo(free.size() - extra).expandedTo(power_->minimumSizeHint());
        if (client != power_->size()) power_->resize(client);
        power_->move(PlaceBeside(free, frameGeometry(), client + extra));
    }
    power_->showPower();
}

void TForm1::CalculateFamilywiseTypeIerrorrate1Click() {
    if (helpform2_) helpform2_->openFrom(txt_a->text(), QLocale(), state_.num_vars, scope(), view_.show_bonf);
}

void TForm1::About1Click() {
    if (!aboutBox_) return;
    aboutBox_->setTitleLine(windowTitle());
    aboutBox_->exec();
}

void TForm1::UserAgreement1Click() {
    if (form2_) form2_->exec();
}

}  // namespace rhox::ui

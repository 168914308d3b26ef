// TDetailsForm: the "Simulation Details" window (modeless). It shows the
// last run of more than one simulation: each observed proportion beside its
// Monte Carlo error and the exact value theory gives, and the histogram of
// the sample r of one tested pair with the rejection regions and the
// population correlation. Single samples are not shown here.
#pragma once

#include <QDialog>
#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

#include "report/run_results.h"
#include "run/procedure_tallies.h"
#include "run/r_record.h"
#include "state/simulation_state.h"

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace rhox::ui {

class TDetailsForm : public QDialog {
    Q_OBJECT
public:
    // Columns of both tables (the family-wise table above, the pairs below):
    // per level (unadjusted, then Bonferroni) the observed proportion, its
    // standard error, its 95 % interval, the value theory expects and the
    // mark column: the verdict on an exact value that lies outside the
    // interval, or the words saying that the value is only an approximation.
    enum Column {
        ColObserved = 0, ColSe, ColInterval, ColExact, ColMark,
        ColBonfObserved, ColBonfSe, ColBonfInterval, ColBonfExact, ColBonfMark,
        ColumnCount
    };
    // The text of the mark column for an exact value outside its interval.
    static const QString kOutsideMark;
    // The text of the mark column for a value that is only approximate.
    static const QString kApproximationMark;

    // The state is only read. Numbers are written in `loc`.
    explicit TDetailsForm(SimulationState& state, QWidget* parent = nullptr, const QLocale& loc = QLocale());

    // Fills the window from the state's tallies of the run just finished and
    // the r values `record` kept of it (the record's pair list is the tested
    // list). Keeps copies of what it needs: the record may change afterwards.
    // Does not show the window. `procedures` are the same run's tallies of the
    // multiple-testing procedures (none: the Procedures table stays empty).
    void refresh(const RRecord& record, const ProcedureTallies* procedures = nullptr);
    // Shows the window modelessly and raises it.
    void showDetails();
    // While a run is in progress the window says so above what it shows (the
    // previous run of several simulations); `several`: the run in progress is
    // one of several simulations, which replaces that when it ends.
    void setRunInProgress(bool on, bool several = true);
    bool runNoticeShown() const;

    // Row of a tested pair (list position) in the pairs table, and of the
    // family rows in the family-wise table (0 any, 1 one, 2 all).
    int pairRow(int list_pos) const { return list_pos; }
    int familyRow(int which) const { return which; }
    QTableWidget* pairTable() const { return tbl_details_; }
    QTableWidget* familyTable() const { return tbl_family_; }
    // The labels of the histogram's r axis, left to right.
    QStringList axisLabels() const;
    // Number of exact values lying outside their interval after the last refresh.
    int outsideCount() const { return outside_; }
    // Number of exact values checked against their interval (each level of a
    // row in the family-wise and pairs tables counts once).
    int checkedCount() const { return checked_; }

    // The Procedures table: one row per procedure (in Procedure order), these columns.
    enum ProcedureColumn {
        ProcControls = 0, ProcFwer, ProcFwerExact, ProcFdr, ProcFdrExact, ProcPower, ProcPowerExact,
        ProcAllEffects, ProcAllEffectsExact, ProcedureColumnCount
    };

public slots:
    void cbo_pairChange(int index);  // draws the histogram of the chosen pair
    void btn_closeClick();           // hides the window

private:
    struct PairData {
        int pair_index = 0;
        double rho = 0.0;
        long long seen = 0;
        double min_r = 0.0, max_r = 0.0;
        RHistogram hist;
    };

    void fillTable();
    void setLevelCells(QTableWidget* table, int row, int first_col, const Figure& f, const QString& expected_tip);
    void drawChart(int list_pos);
    void fillProcedures();

    SimulationState& state_;
    QLocale loc_;
    QLabel* lbl_running_ = nullptr;
    QLabel* lbl_params_ = nullptr;
    QTableWidget* tbl_family_ = nullptr;
    QTableWidget* tbl_details_ = nullptr;
    QLabel* lbl_note_ = nullptr;
    QLabel* lbl_verdicts_ = nullptr;
    QLabel* lbl_procedures_ = nullptr;
    QTableWidget* tbl_procedures_ = nullptr;
    QLabel* lbl_procedures_note_ = nullptr;
    QLabel* lbl_procedures_verdicts_ = nullptr;
    QComboBox* cbo_pair_ = nullptr;
    QChartView* chart_r_ = nullptr;
    QPushButton* btn_close_ = nullptr;

    // Copies from the last refresh.
    std::vector<int> pair_index_;
    std::vector<PairData> pairs_;
    int sample_size_ = 0;
    int sims_done_ = 0;
    double alpha_ = 0.0, bonf_alpha_ = 0.0;
    Tail tail_ = Tail::TwoSided;
    RunResults results_;  // the figures and verdicts of the last refresh
    int outside_ = 0;
    int checked_ = 0;
};

}  // namespace rhox::ui

// TPowerForm: the "Power Curve" window (modeless). It runs the main window's
// study at each sample size of a range, off the user-interface thread, and
// draws the exact per-test power beside the simulated rates of samples in
// which all effects, or at least one, were found, at alpha and at the
// Bonferroni level, against a target power. Chart and data can be saved.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QLocale>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "run/background_job.h"
#include "run/run.h"
#include "run/sweep.h"
#include "state/validation.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace rhox::ui {

class TPowerChartView;

// What a sweep takes from the main window, as a Run takes it: the field
// texts (blank fields with their default texts, an empty seed with a drawn
// one), the number of variables, the correlation scope and the tails.
struct SweepStudy {
    FieldTexts texts;
    int num_vars = 3;
    Scope scope = Scope::One;
    Tail tail = Tail::TwoSided;
};

class TPowerForm : public QDialog {
    Q_OBJECT
public:
    using StudySource = std::function<SweepStudy()>;
    // Numbers are read and written in `loc`.
    explicit TPowerForm(StudySource source, QWidget* parent = nullptr, const QLocale& loc = QLocale());
    ~TPowerForm() override;

    // Shows the window modelessly and raises it.
    void showPower();
    bool running() const { return runner_.active(); }
    // Running, or still working out the exact lines of the chart.
    bool busy() const { return runner_.active() || exact_runner_.active(); }
    // The last sweep (null before the first Start that passed validation).
    const Sweep* sweep() const { return sweep_.get(); }
    // The data of the last sweep as Save Data writes it.
    QString dataCsv() const;
    TPowerChartView* chartView() const { return chart_; }
    // What the window says under the chart of a sweep's points (n order)
    // about the smallest n that reaches `target`, one line per curve.
    static QString FindingsText(const std::vector<SweepPoint>& points, double target, const QLocale& loc);

public slots:
    void btn_startClick();
    void btn_stopClick();
    void btn_savechartClick();
    void btn_savedataClick();
    void btn_closeClick();

signals:
    // A sweep has ended, completed or stopped.
    void sweepEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The exact power of one test against n, per distinct population
    // correlation and level, worked out off the user-interface thread.
    struct ExactLine {
        double rho = 0.0;
        bool bonferroni = false;
        std::vector<std::pair<int, double>> points;  // (n, probability)
        std::optional<int> reach;                    // first n reaching the target
    };
    static std::vector<ExactLine> ExactLines(const SimulationState& base, const std::vector<int>& pairs, int first,
                                             int last, double target, const std::atomic<bool>& cancel);
    void startExact();
    void stopExact();

    void poll();
    void finishSweep();
    void setRunning(bool on);
    // The status while a sweep runs: the share of the work done, as the bar
    // shows it, and the sample sizes completed.
    QString runningText() const;
    void drawChart();
    void showFindings();
    std::optional<double> readTarget(bool complain);

    StudySource source_;
    QLocale loc_;

    std::unique_ptr<Sweep> sweep_;
    std::vector<ExactLine> exact_lines_;     // shown
    std::vector<ExactLine> exact_pending_;   // being worked out by exact_runner_
    std::atomic<bool> exact_cancel_{false};
    double target_ = 0.8;
    int step_ = 1;
    int points_drawn_ = 0;  // completed points the chart shows
    QTimer* timer_ = nullptr;
    QElapsedTimer sweepClock_;  // since the sweep started

    QLineEdit* txt_from_ = nullptr;
    QLineEdit* txt_to_ = nullptr;
    QLineEdit* txt_step_ = nullptr;
    QLineEdit* txt_sims_ = nullptr;
    QLineEdit* txt_target_ = nullptr;
    QPushButton* btn_start_ = nullptr;
    QPushButton* btn_stop_ = nullptr;
    QLabel* lbl_study_ = nullptr;
    QProgressBar* prg_sweep_ = nullptr;
    QLabel* lbl_status_ = nullptr;
    TPowerChartView* chart_ = nullptr;
    QLabel* lbl_reach_ = nullptr;
    QPushButton* btn_savechart_ = nullptr;
    QPushButton* btn_savedata_ = nullptr;
    QPushButton* btn_close_ = nullptr;

    // The sweep and the exact lines, each on a thread of its own (the same
    // kind of job as the main window's run); polled by timer_.
    BackgroundJob runner_;
    BackgroundJob exact_runner_;
};

}  // namespace rhox::ui

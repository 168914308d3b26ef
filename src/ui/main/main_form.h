// TForm1: the main window. Every parameter is entered here, every command
// starts here and every result of a run is shown here.
#pragma once

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QPointer>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <array>

#include <functional>
#include <memory>

#include "run/background_run.h"
#include "run/r_record.h"
#include "run/run.h"
#include "state/simulation_state.h"
#include "state/validation.h"
#include "ui/main/layout.h"
#include "ui/main/view_flags.h"

class QAction;
class QCheckBox;
class QFont;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace rhox::ui {

class TAboutBox;
class TForm2;
class TGauge;
class THelpForm;
class THelpform2;
class TDetailsForm;
class TPowerForm;
struct SweepStudy;

// Grid geometry: correlation cells (GroupBox3) and result cells (GroupBox4).
struct GridGeometry {
    int left = 0;       // x of column 1
    int colStep = 0;    // distance between columns
    int cellWidth = 0;
    int top = 0;        // y of row 2
    int rowStep = 0;
    int cellHeight = 0;
    int labelX = 0;     // x of the row labels
    int labelWidth = 0;
    int colX(int c) const { return left + (c - 1) * colStep; }
    int rowY(int r) const { return top + (r - 2) * rowStep; }
};

// Font sizes of the result cells: r and p of a single sample, and counts or
// proportions.
inline constexpr int kSingleSamplePoints = 12;
inline constexpr int kCountPoints = 13;

// The size of a result cell that holds every single-sample text ("r=-1.00,
// p=1.000" with a point or a comma) whole at 12 pt, and the counts at 13 pt,
// in the given window font.
QSize ResultCellSize(const QFont& windowFont);
// The rectangle in which a result cell draws its text (inside its frame and
// margins).
QRect ResultTextRect(const QLineEdit* cell);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The window works on `state`, which must already hold its start-up values.
    explicit TForm1(SimulationState& state, QWidget* parent = nullptr);
    ~TForm1() override;

    // The help and information windows the menu commands open (any may be null).
    void setSecondaryWindows(THelpForm* helpForm, THelpform2* helpform2, TAboutBox* aboutBox, TForm2* form2);

    SimulationState& state() { return state_; }
    // How the result area is shown (the two-test help clears help2_open).
    ViewFlags& view() { return view_; }
    // The Simulation Details window (created with the main window, hidden).
    TDetailsForm* detailsForm() const { return details_; }
    // The Power Curve window (created with the main window, hidden).
    TPowerForm* powerForm() const { return power_; }
    // True from the start of a run until its restore step.
    bool running() const { return running_; }
    // The correlation scope: the first selected of rdo_all, rdo_one, rdo_20.
    Scope scope() const;

    // Layout steps shared by every layout command.
    void CollapseLayout();
    void ShowLayout(int p, const PairSet& pairs);

    // Rewrites the result area from the stored tallies for one of four views.
    void ShowStoredResults(bool proportions, bool bonferroni);

    // The texts of the entry fields, as the validation reads them.
    FieldTexts fieldTexts() const;
    // What the Power Curve window takes from this window: the fields as a Run
    // reads them (blank fields get their default texts, an empty seed field a
    // drawn seed), the number of variables, the scope and the tails.
    SweepStudy sweepStudy();

public slots:
    // Run, stop and back up.
    void btn_runClick();
    void btn_stopClick();
    void btn_backupClick();
    // Views.
    void btn_hClick();
    void btn_bClick();
    // Presets and seed commands.
    void btn_0Click();
    void btn_2Click();
    void btn_5Click();
    void btn_01Click();
    void btn_05Click();
    void Button6Click();
    void btn_1tClick();
    void btn_2tClick();
    void Button1Click();
    void Button5Click();
    void Button4Click();
    void Button2Click();
    void Button3Click();
    void autoseed1Click();
    void txt_seedKeyPress(QChar key);
    // Layouts, scope and reset.
    void rdo_2Click();
    void rdo_3Click();
    void rdo_4Click();
    void rdo_5Click();
    void rdo_6Click();
    void rdo_7Click();
    void rdo_allClick();
    void rdo_oneClick();
    void rdo_20Click();
    void btn_resetClick();
    void Reset1Click();
    // Menu commands.
    void Run1Click();
    void Exit1Click();
    void ProbabilityHelp1Click();
    void CalculateFamilywiseTypeIerrorrate1Click();
    // Shows the Simulation Details of the last run of several simulations.
    void SimulationDetails1Click();
    // Options > Edit Population Correlations: while on, the visible
    // correlation cells accept typing.
    void EditPopulationCorrelations1Click(bool on);
    // Opens the Power Curve window.
    void PowerCurve1Click();
    void About1Click();
    void UserAgreement1Click();

signals:
    // The window has closed for good (the program ends).
    void closed();
    // A Run command has ended: its run finished or stopped, or the
    // validation refused it (running() is false again).
    void runEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildGroupBox1(QWidget* central);
    void buildGroupBox2(QWidget* central);
    void buildGroupBox3(QWidget* central);
    void buildGroupBox4(QWidget* central);
    void buildGroupBox5(QWidget* central);
    void buildPanel4(QWidget* central);
    void buildMenu();
    void connectCommands();
    void setTabOrder();

    // Number-of-variables command for N variables (rdo_NClick).
    void variablesChosen(int n);
    // The preset texts of the correlation buttons.
    void setAllCorrelations(const QString& text);
    // The caption of the result grid for counts before a view is chosen.
    void setGridCaption(const QString& caption);
    // Takes the last run's results off the screen once the study they belong
    // to has changed: the grid, the family-wise fields, the adjusted alpha,
    // the per-test alpha, the count beside the gauge and the commands that
    // show the results another way. The grid takes the caption it has
    // without results. The stored tallies stay as they are.
    void clearResults();

    // Pieces of the run.
    void prepareRun();
    void supplyDefaults();
    void showAdjustedAlpha();
    void emptyResultFields();
    void showRunningCounts(const BackgroundRun::Progress& p);
    void showEndOfRun();
    // The run's timer: the running counts and the gauge, and the end of
    // the run once it has finished.
    void pollRun();
    // The end of the Run command, after its run or its refusal: the
    // window enabled again, the focus settled, what was to follow the run.
    void endRunCommand(const QString& focusField);
    // The single sample's r and p in the grid, each pair marked lime when it
    // is significant at the level shown: alpha, or the Bonferroni level.
    void showSingleSample(bool bonferroni);
    // True while the result area holds a single-sample run.
    bool singleSampleShown() const;
    void restoreAfterRun(const QString& focusField);

    void setFieldColour(QLineEdit* field, const QColor& c);

    // Focus. A result field, or a control that is hidden or disabled, is no
    // place to leave the focus after a command: it goes to `preferred`.
    bool isResultField(const QWidget* w) const;
    bool focusTarget(const QWidget* w) const;
    // After a command that may have hidden the focused control: the focus
    // stays where it was before the command when that control is still a
    // place for it, otherwise it goes to `preferred`.
    void settleFocus(QWidget* before, QWidget* preferred);
    // Runs a layout command; the outermost one settles the focus.
    template <class F>
    void layoutCommand(QWidget* preferred, F body) {
        const QPointer<QWidget> before = layoutDepth_ == 0 ? focusWidget() : nullptr;
        ++layoutDepth_;
        body();
        if (--layoutDepth_ == 0) settleFocus(before, preferred);
    }
    void setPairFontSize(int points);

    SimulationState& state_;
    ViewFlags view_;
    // Geometry of the result grid and of the groups around it.
    GridGeometry resGrid_;
    int rightWidth_ = 585;
    int gridPanelsY_ = 0;
    int familyY_ = 0;
    int bottomY_ = 0;
    bool running_ = false;
    // The run in progress, on a thread of its own: the window reads its
    // counts on runTimer_ and takes its state when it has finished.
    BackgroundRun run_;
    QTimer* runTimer_ = nullptr;
    QElapsedTimer runClock_;  // since the run started
    // What follows the run command when it ends (Back Up's tidying).
    std::function<void()> afterRun_;
    // The grid's caption while it holds no results: that of the kind of run
    // the last run or simulation preset chose.
    QString emptyGridCaption_;
    int layoutDepth_ = 0;
    QPointer<QWidget> focusBeforeRun_;
    bool closePending_ = false;

    THelpForm* helpForm_ = nullptr;
    THelpform2* helpform2_ = nullptr;
    TAboutBox* aboutBox_ = nullptr;
    TForm2* form2_ = nullptr;

    // The last run of several simulations as the details window shows it: its
    // state and the sample r of every test. The window is filled when it is
    // opened (or at once when it is open), so a run does not pay for the
    // exact theory nobody looks at.
    // The window draws histograms whose bins are made of the record's fine
    // bins, so the fine bins are all it keeps: no memory per simulation.
    // Every run records into record_; a run of several simulations is then
    // copied to lastRecord_, so that a single sample after it never mixes
    // into what the window shows.
    RRecord record_{0};
    RRecord lastRecord_{0};
    // What the multiple-testing procedures did in each run, and in the last
    // run of several simulations (shown with it).
    ProcedureTallies procedures_;
    ProcedureTallies lastProcedures_;
    std::unique_ptr<SimulationState> lastRun_ = std::make_unique<SimulationState>();
    bool detailsStale_ = false;
    TDetailsForm* details_ = nullptr;
    TPowerForm* power_ = nullptr;

public:
    // Controls, named as their objectNames. Per-variable and per-pair controls
    // are kept in arrays: variable k in slot k-1, pairs by pair index, column
    // headers by column-1, row labels by row-2.
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* Image1 = nullptr;

    // GroupBox1
    QLabel* Label16 = nullptr;
    std::array<QRadioButton*, 6> rdoVars{};  // rdo_2 .. rdo_7
    QLabel* Label22 = nullptr;
    QLabel* Label23 = nullptr;
    std::array<QLabel*, kMaxVars> lblVar{};      // lbl_v1 .. lbl_v7
    std::array<QLineEdit*, kMaxVars> txtMean{};  // txt_m1 .. txt_m7
    std::array<QLineEdit*, kMaxVars> txtSd{};    // txt_s1 .. txt_s7

    // GroupBox2
    QLabel* Label28 = nullptr;
    QLineEdit* txt_n = nullptr;
    QLabel* lbl_a = nullptr;
    QLineEdit* txt_a = nullptr;
    QPushButton* btn_01 = nullptr;
    QPushButton* btn_05 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* btn_1t = nullptr;
    QPushButton* btn_2t = nullptr;
    QLabel* lbl_b = nullptr;
    QLineEdit* txt_b = nullptr;
    QLabel* lbl_b2 = nullptr;
    QLabel* Label24 = nullptr;
    QLineEdit* txt_i = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label25 = nullptr;
    QLineEdit* txt_seed = nullptr;
    QPushButton* Button3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;

    // GroupBox3
    std::array<QLineEdit*, kNumPairs> txtCorr{};  // txt_12 .. txt_67
    std::array<QLabel*, 6> lblColRho{};           // lbl_1a .. lbl_6a
    std::array<QLabel*, 6> lblRowRho{};           // lbl_2b .. lbl_7b
    QPushButton* btn_0 = nullptr;
    QPushButton* btn_2 = nullptr;
    QPushButton* btn_5 = nullptr;
    QRadioButton* rdo_all = nullptr;
    QRadioButton* rdo_one = nullptr;
    QRadioButton* rdo_20 = nullptr;

    // GroupBox4
    std::array<QLineEdit*, kNumPairs> txtRes{};  // txt_h12 .. txt_h67
    std::array<QLabel*, 6> lblColRes{};          // lbl_1c .. lbl_6c
    std::array<QLabel*, 6> lblRowRes{};          // lbl_2d .. lbl_7d
    QLabel* lbl_per = nullptr;
    QPushButton* btn_help = nullptr;
    QPushButton* btn_details = nullptr;
    QPushButton* btn_h = nullptr;
    QLabel* lbl_out = nullptr;
    QPushButton* btn_b = nullptr;
    QPushButton* btn_calc = nullptr;
    QPushButton* btn_reset = nullptr;

    // GroupBox5
    QLabel* lbl_o2 = nullptr;
    QLabel* lbl_o3 = nullptr;
    QLabel* lbl_o4 = nullptr;
    QLabel* lbl_un = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txt_o2 = nullptr;
    QLineEdit* txt_o3 = nullptr;
    QLineEdit* txt_o4 = nullptr;
    QLineEdit* txt_b2 = nullptr;
    QLineEdit* txt_b3 = nullptr;
    QLineEdit* txt_b4 = nullptr;

    // Panel4
    QLabel* lbl_0 = nullptr;
    TGauge* ProgressBar1 = nullptr;
    QLabel* lbl_sims = nullptr;
    QLabel* lbl_fin = nullptr;
    QLabel* lbl_time_left = nullptr;  // "about 3 min left" during a long run
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_run = nullptr;
    QPushButton* btn_backup = nullptr;

    // Main menu
    QMenu* File1 = nullptr;
    QAction* Run1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Reset1 = nullptr;
    QMenu* Options1 = nullptr;
    QAction* CalculateFamilywiseTypeIerrorrate1 = nullptr;
    QAction* SimulationDetails1 = nullptr;
    QAction* EditPopulationCorrelations1 = nullptr;
    QAction* PowerCurve1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* ProbabilityHelp1 = nullptr;
    QAction* N3 = nullptr;
    QAction* UserAgreement1 = nullptr;
    QAction* About1 = nullptr;

private:
    QButtonGroup* varsGroup_ = nullptr;
    QButtonGroup* scopeGroup_ = nullptr;
};

}  // namespace rhox::ui

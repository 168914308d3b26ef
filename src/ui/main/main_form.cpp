// TForm1: building the window, its menu, keyboard and radio groups.
#include "ui/main/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "state/pair_index.h"
#include "ui/common/program_icon.h"
#include "ui/details/details_form.h"
#include "ui/power/power_form.h"
#include "ui/main/colours.h"
#include "ui/main/gauge.h"
#include "ui/main/texts.h"

namespace rhox::ui {

namespace {

// The window is this wide at least; it grows with the result grid.
constexpr int kMinClientWidth = 893;
// x of the right-hand column of group boxes (correlations, results, family).
constexpr int kRightX = 304;
// The right-hand column is at least this wide; the constructor widens it when the result grid
// needs more. At this width the client ends at 304 + 585 + 4 = 893, which is kMinClientWidth.
constexpr int kMinRightWidth = 585;

// Without autoFillBackground a plain child widget would not paint its Window colour and the
// parent's would show through. Children that set no colour of their own inherit this one through
// the palette.
void SetBackground(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Labels draw their text with WindowText, edits with Text and buttons with ButtonText, so setting
// all three lets one helper serve every kind of control.
void SetTextColour(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    w->setPalette(pal);
}

void SetBold(QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

void SetUnderline(QWidget* w) {
    QFont f = w->font();
    f.setUnderline(true);
    w->setFont(f);
}

// As in the other Make helpers, the parent owns the new widget, so nothing has to delete it, and x
// and y count from the parent's corner, not from the window's.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(x, y, w, h);
    return l;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h,
                    bool readOnly = false) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, h);
    e->setReadOnly(readOnly);
    return e;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    // Enter on a focused button clicks that button; elsewhere it runs.
    b->setAutoDefault(true);
    return b;
}

QRadioButton* MakeRadio(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    r->setGeometry(x, y, w, h);
    return r;
}

QFrame* MakePanel(QWidget* parent, const QString& name, int x, int y, int w, int h) {
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    p->setGeometry(x, y, w, h);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    return p;
}

QGroupBox* MakeGroupBox(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w, int h,
                        const QColor& back) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    g->setGeometry(x, y, w, h);
    SetBackground(g, back);
    return g;
}

using Grid = GridGeometry;

// The values stand in the same order as those of resGrid_ in the constructor: cells of 44 by 20,
// placed every 46 and 22 pixels, which leaves gaps of 2.
constexpr Grid kRhoGrid{44, 46, 44, 36, 22, 20, 6, 36};
// A read-only field whose text rectangle (inside frame and margins) can be
// measured.
class ProbeEdit : public QLineEdit {
public:
    // initStyleOption is protected in QLineEdit, so measuring the text area takes a subclass.
    QRect textRect() const {
        QStyleOptionFrame opt;
        initStyleOption(&opt);
        QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
        r = r.marginsRemoved(textMargins());
        // QLineEdit keeps 2 pixels left and right and 1 above and below.
        return r.adjusted(2, 1, -2, -1);
    }
};

}  // namespace

// Finds the smallest cell that shows its longest texts whole: the widest sample text in either of
// the two font sizes, plus what the frame and margins of a line edit take up. The constructor
// derives the grid, the right-hand column and the window size from the result.
QSize ResultCellSize(const QFont& windowFont) {
    QFont single = windowFont;
    single.setPointSize(kSingleSamplePoints);
    QFont counts = windowFont;
    counts.setPointSize(kCountPoints);
    const QFontMetrics fs(single), fc(counts);
    int text = 0;
    // The widest single-sample texts, with either decimal separator, and the
    // widest counts and proportions.
    for (const QString& t : {QStringLiteral("r=-0.99,p=0.000"), QStringLiteral("r=-1.00,p=1.000"),
                             QStringLiteral("r=-0,99,p=0,000"), QStringLiteral("r=-1,00,p=1,000")})
        text = std::max(text, fs.horizontalAdvance(t));
    for (const QString& t : {QStringLiteral("1000000"), QStringLiteral("0.0000"), QStringLiteral("0,0000")})
        text = std::max(text, fc.horizontalAdvance(t));
    ProbeEdit probe;
    probe.setFont(counts);
    // 400 by 100 is only a measuring size. What is left of it for text tells how much the frame
    // and margins cost: if the inner rectangle were 392 wide, the cost would be 8, and a text of
    // 120 pixels would need a cell of 120 + 8 + 1 = 129.
    probe.resize(400, 100);
    const QRect inner = probe.textRect();
    // One pixel more for the text cursor.
    const int width = text + (400 - inner.width()) + 1;
    const int height = std::max(fs.height(), fc.height()) + (100 - inner.height());
    // Small fonts do not shrink the cells below 91 by 22.
    return {std::max(width, 91), std::max(height, 22)};
}

// The cell is a plain QLineEdit and cannot be asked directly, so a temporary probe takes over its
// font and size. Only those two are copied; the rectangle is in the cell's own coordinates.
QRect ResultTextRect(const QLineEdit* cell) {
    ProbeEdit probe;
    probe.setFont(cell->font());
    probe.resize(cell->size());
    return probe.textRect();
}

TForm1::TForm1(SimulationState& state, QWidget* parent) : QMainWindow(parent), state_(state) {
    emptyGridCaption_ = texts::kGridCounts;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(texts::kCaption);
    // CustomizeWindowHint drops the default decorations, so just the ones listed are requested; a
    // maximize button is left out, in keeping with the fixed client area.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Controls are placed at pixel coordinates, so the font is sized in pixels too and keeps its
    // proportion to them.
    QFont f(QStringLiteral("DejaVu Sans Condensed"));
    f.setPixelSize(11);
    setFont(f);
    // The result grid's cells hold the single-sample texts whole at 12 pt;
    // the right-hand column and the window widen as far as they need.
    const QSize cell = ResultCellSize(f);
    // Must be set before buildWindow, which takes its heights and cell positions from it. Each
    // step is the cell size plus a gap of 2.
    resGrid_ = {22, cell.width() + 2, cell.width(), 40, cell.height() + 2, cell.height(), 6, 14};
    // The column has to reach past the sixth grid column with a margin of 7. With the narrowest
    // cell, 91, that is 22 + 5 * 93 + 91 + 7 = 585, just the minimum; each further pixel of cell
    // width adds six.
    rightWidth_ = std::max(kMinRightWidth, resGrid_.colX(6) + resGrid_.cellWidth + 7);
    // The order of these four matters. The tab chain and the connections use widgets that the
    // builders create, and because connecting comes last, the boxes and radio buttons set while
    // building do not run their handlers.
    buildWindow();
    buildMenu();
    setTabOrder();
    connectCommands();
    // A run's counts and gauge are redrawn 25 times a second: often enough
    // to watch them grow, and Stop is answered within one of these.
    runTimer_ = new QTimer(this);
    runTimer_->setInterval(40);
    connect(runTimer_, &QTimer::timeout, this, &TForm1::pollRun);
    details_ = new TDetailsForm(*lastRun_, this);
    // A window of its own beside this one, not one kept above it: no parent,
    // so that no window manager ties it to this window (deleted with it).
    power_ = new TPowerForm([this] { return sweepStudy(); }, nullptr);
    // Fixed client area; the window is as large as its menu and client need.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TForm1::~TForm1() {
    // A run still going writes into this window's record and tallies: it
    // ends before they do.
    run_.requestStop();
    // requestStop only asks; it is this wait that holds back the destruction of the members until
    // the run has ended.
    run_.wait();
    // Having no parent, this window is not deleted by Qt along with the form. Its callback calls
    // sweepStudy on this object, so it has to go while the members still exist.
    delete power_;
}

// The form does not take ownership: its destructor leaves these windows alone, so they must
// outlive their use here. A null pointer turns the matching menu command into one that opens
// nothing, since each handler tests its pointer first.
void TForm1::setSecondaryWindows(THelpForm* helpForm, THelpform2* helpform2, TAboutBox* aboutBox, TForm2* form2) {
    helpForm_ = helpForm;
    helpform2_ = helpform2;
    aboutBox_ = aboutBox;
    form2_ = form2;
}

// The buttons are in an exclusive group, so at most one is checked and the order of the tests does
// not matter. None is the answer when no button is checked.
Scope TForm1::scope() const {
    if (rdo_all->isChecked()) return Scope::All;
    if (rdo_one->isChecked()) return Scope::One;
    if (rdo_20->isChecked()) return Scope::Twenty;
    return Scope::None;
}

void TForm1::buildWindow() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("client"));
    // Heights from the result grid down: its group box, the family-wise
    // group below it, the bottom strip.
    gridPanelsY_ = resGrid_.rowY(7) + resGrid_.cellHeight + 6;
    // The panels below the grid are 34 high with 6 below them. If gridPanelsY_ is 188, the result
    // box is 228 high, the family-wise box starts at 190 + 228 + 2 = 420 and the bottom strip at
    // 420 + 124 + 4 = 548.
    const int resultHeight = gridPanelsY_ + 34 + 6;
    familyY_ = 190 + resultHeight + 2;
    bottomY_ = familyY_ + 124 + 4;
    central->setFixedSize(std::max(kMinClientWidth, kRightX + rightWidth_ + 4), bottomY_ + 40);
    SetBackground(central, colours::kTeal);
    setCentralWidget(central);

    // The builders read gridPanelsY_, familyY_ and bottomY_, so they can run only after the
    // heights above are known.
    buildGroupBox1(central);
    buildGroupBox2(central);
    buildGroupBox3(central);
    buildGroupBox4(central);
    buildGroupBox5(central);
    buildPanel4(central);

    Image1 = MakeLabel(central, QStringLiteral("Image1"), QString(), 2, bottomY_, 39, 39);
    Image1->setPixmap(ProgramIcon().pixmap(39, 39));  // the emblem
}

void TForm1::buildGroupBox1(QWidget* central) {
    GroupBox1 = MakeGroupBox(central, QStringLiteral("GroupBox1"), texts::kGroupBox1, 4, 2, 296, 220, colours::kCream);
    QWidget* g = GroupBox1;
    Label16 = MakeLabel(g, QStringLiteral("Label16"), QStringLiteral("# of Variables:"), 8, 20, 80, 18);
    varsGroup_ = new QButtonGroup(this);
    varsGroup_->setExclusive(true);
    // The choices start at two variables, so the array index is n - 2 here and wherever rdoVars is
    // used: index 0 means 2 variables, index 5 means 7. The group id is n itself.
    for (int n = 2; n <= kMaxVars; ++n) {
        auto* r = MakeRadio(g, QStringLiteral("rdo_%1").arg(n), QString::number(n), 92 + 32 * (n - 2), 20, 32, 18);
        rdoVars[n - 2] = r;
        varsGroup_->addButton(r, n);
    }
    Label22 = MakeLabel(g, QStringLiteral("Label22"), QStringLiteral(" Mean "), 110, 42, 60, 16);
    Label23 = MakeLabel(g, QStringLiteral("Label23"), QStringLiteral("   SD   "), 196, 42, 60, 16);
    SetUnderline(Label22);
    SetUnderline(Label23);
    for (int k = 1; k <= kMaxVars; ++k) {
        const int y = 60 + (k - 1) * 22;
        lblVar[k - 1] = MakeLabel(g, QStringLiteral("lbl_v%1").arg(k), QStringLiteral("Variable %1:").arg(k), 8, y,
                                  90, 20);
        txtMean[k - 1] = MakeEdit(g, QStringLiteral("txt_m%1").arg(k), texts::Own("0.0"), 100, y, 80, 20);
        txtSd[k - 1] = MakeEdit(g, QStringLiteral("txt_s%1").arg(k), texts::Own("1.0"), 188, y, 80, 20);
        for (QWidget* w : {static_cast<QWidget*>(lblVar[k - 1]), static_cast<QWidget*>(txtMean[k - 1]),
                           static_cast<QWidget*>(txtSd[k - 1])})
            SetTextColour(w, colours::Variable(k));
        // The rows of all seven variables exist from the start and are only shown or hidden
        // afterwards, so text in a hidden row is kept. The first three are shown to agree with the
        // choice checked below.
        const bool shown = k <= 3;
        lblVar[k - 1]->setVisible(shown);
        txtMean[k - 1]->setVisible(shown);
        txtSd[k - 1]->setVisible(shown);
    }
    // Nothing is connected yet, so rdo_3Click does not run; the visible rows, labels and cells are
    // set by hand in the builders instead.
    rdoVars[3 - 2]->setChecked(true);
}

void TForm1::buildGroupBox2(QWidget* central) {
    // The height makes the box end at familyY_ + 124, level with the bottom of GroupBox5 in the
    // right-hand column.
    GroupBox2 =
        MakeGroupBox(central, QStringLiteral("GroupBox2"), texts::kGroupBox2, 4, 224, 296, familyY_ + 124 - 224,
                     colours::kSkyBlue);
    QWidget* g = GroupBox2;
    Label28 = MakeLabel(g, QStringLiteral("Label28"), QStringLiteral("Sample Size:"), 8, 20, 124, 20);
    txt_n = MakeEdit(g, QStringLiteral("txt_n"), QStringLiteral("28"), 136, 20, 64, 20);
    lbl_a = MakeLabel(g, QStringLiteral("lbl_a"), QStringLiteral("Alpha (2-tailed):"), 8, 44, 124, 20);
    txt_a = MakeEdit(g, QStringLiteral("txt_a"), texts::Own("0.05"), 136, 44, 64, 20);
    btn_1t = MakeButton(g, QStringLiteral("btn_1t"), QStringLiteral("1-tail"), 206, 44, 40, 20);
    btn_2t = MakeButton(g, QStringLiteral("btn_2t"), QStringLiteral("2-tail"), 248, 44, 40, 20);
    btn_1t->hide();
    btn_2t->hide();
    btn_01 = MakeButton(g, QStringLiteral("btn_01"), QStringLiteral("Set alpha = .01"), 8, 68, 90, 22);
    btn_05 = MakeButton(g, QStringLiteral("btn_05"), QStringLiteral("Set alpha = .05"), 102, 68, 90, 22);
    Button6 = MakeButton(g, QStringLiteral("Button6"), QStringLiteral("Set alpha = .10"), 196, 68, 90, 22);
    lbl_b = MakeLabel(g, QStringLiteral("lbl_b"), QStringLiteral("Adjusted Alpha:"), 8, 96, 90, 20);
    txt_b = MakeEdit(g, QStringLiteral("txt_b"), QString(), 100, 96, 186, 20, true);
    lbl_b2 = MakeLabel(g, QStringLiteral("lbl_b2"), QStringLiteral("(Bonferroni adjustment)"), 100, 116, 186, 16);
    setFieldColour(txt_b, colours::kAqua);
    // These three belong together: the alpha presets and clearResults hide the same three, because
    // an adjusted alpha no longer fits once the alpha or the results have changed.
    lbl_b->hide();
    txt_b->hide();
    lbl_b2->hide();
    Label24 = MakeLabel(g, QStringLiteral("Label24"), QStringLiteral("Monte Carlo Simulations:"), 8, 136, 140, 20);
    txt_i = MakeEdit(g, QStringLiteral("txt_i"), QStringLiteral("10000"), 150, 136, 80, 20);
    Button1 = MakeButton(g, QStringLiteral("Button1"), QStringLiteral("Set to 1"), 8, 160, 66, 22);
    Button5 = MakeButton(g, QStringLiteral("Button5"), QStringLiteral("Set 100"), 78, 160, 66, 22);
    Button4 = MakeButton(g, QStringLiteral("Button4"), QStringLiteral("Set 10000"), 148, 160, 66, 22);
    Button2 = MakeButton(g, QStringLiteral("Button2"), QStringLiteral("Set 100000"), 218, 160, 70, 22);
    Label4 = MakeLabel(g, QStringLiteral("Label4"),
                       QStringLiteral("The pseudorandom generator needs an INTEGER value to get started:"), 8, 190,
                       280, 32);
    Label4->setWordWrap(true);
    SetBold(Label4);
    Label25 = MakeLabel(g, QStringLiteral("Label25"), QStringLiteral("Random Generator Seed"), 8, 228, 130, 20);
    txt_seed = MakeEdit(g, QStringLiteral("txt_seed"), QString(), 140, 228, 100, 20);
    Button3 = MakeButton(g, QStringLiteral("Button3"), QStringLiteral("Set a Random Seed"), 8, 254, 130, 22);
    CheckBox1 = new QCheckBox(QStringLiteral("Automatically set new seed for successive simulations"), g);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(6, 284, 288, 22);
    // The long caption gets a slightly smaller font than the rest of the window to go into a box
    // 288 wide.
    QFont small = CheckBox1->font();
    small.setPixelSize(10);
    CheckBox1->setFont(small);
    CheckBox1->setChecked(false);
    // Typing a seed has to switch the automatic seed off, and the filter is how the form sees
    // those key presses. Text set by code, as by the random seed button, sends no key press and
    // leaves the check box alone.
    txt_seed->installEventFilter(this);
}

void TForm1::buildGroupBox3(QWidget* central) {
    GroupBox3 =
        MakeGroupBox(central, QStringLiteral("GroupBox3"), texts::kGroupBox3, kRightX, 2, rightWidth_, 186,
                     colours::kMoneyGreen);
    QWidget* g = GroupBox3;
    const Grid& grid = kRhoGrid;
    for (int c = 1; c <= 6; ++c) {
        // The grid is a lower triangle, so the first cell of column c is in row c + 1. Placing
        // each header 17 above that cell makes the headers step down like stairs: VAR1 stands
        // above row 2, VAR6 above row 7.
        auto* l = MakeLabel(g, QStringLiteral("lbl_%1a").arg(c), QStringLiteral(" VAR%1").arg(c), grid.colX(c),
                            grid.rowY(c + 1) - 17, grid.cellWidth, 16);
        SetUnderline(l);
        SetTextColour(l, colours::Variable(c));
        l->setVisible(c == 1);
        lblColRho[c - 1] = l;
    }
    for (int r = 2; r <= kMaxVars; ++r) {
        auto* l = MakeLabel(g, QStringLiteral("lbl_%1b").arg(r), QStringLiteral("Var%1").arg(r), grid.labelX,
                            grid.rowY(r), grid.labelWidth, grid.cellHeight);
        SetTextColour(l, colours::Variable(r));
        l->setVisible(r <= 3);
        lblRowRho[r - 2] = l;
    }
    // The lower variable of a pair gives the column and the higher one the row, so pair (2, 5) is
    // in column 2, row 5. The cells start read-only; the preset buttons can still fill them, since
    // setText is not held back by that.
    for (const auto& pr : kPairs) {
        auto* e = MakeEdit(g, QStringLiteral("txt_") + QLatin1String(pr.digits), texts::Own("0.00"), grid.colX(pr.lo),
                           grid.rowY(pr.hi), grid.cellWidth, grid.cellHeight, true);
        // The starting layout is three variables with only the correlations of variable 1, which
        // leaves the pairs (1, 2) and (1, 3). It has to agree with the radio buttons checked in
        // the builders.
        e->setVisible(pr.index == PairIndex(1, 2) || pr.index == PairIndex(1, 3));
        txtCorr[pr.index] = e;
    }
    // The grid's sixth column ends at 44 + 5 * 46 + 44 = 318, so the panel and the buttons at x
    // 340 are clear of it in every layout.
    Panel1 = MakePanel(g, QStringLiteral("Panel1"), 340, 20, 236, 70);
    SetBackground(Panel1, colours::kMoneyGreen);
    rdo_all = MakeRadio(Panel1, QStringLiteral("rdo_all"), QStringLiteral("Use ALL correlations"), 8, 4, 224, 20);
    rdo_one = MakeRadio(Panel1, QStringLiteral("rdo_one"), QStringLiteral("Use only correlations with VAR 1"), 8, 24,
                        224, 20);
    rdo_20 = MakeRadio(Panel1, QStringLiteral("rdo_20"), QStringLiteral("Use 20 correlations"), 8, 44, 224, 20);
    // Besides keeping the choice exclusive, the group is what connectCommands walks through to
    // decide which button Tab stops at.
    scopeGroup_ = new QButtonGroup(this);
    scopeGroup_->setExclusive(true);
    scopeGroup_->addButton(rdo_all);
    scopeGroup_->addButton(rdo_one);
    scopeGroup_->addButton(rdo_20);
    rdo_one->setChecked(true);
    btn_0 = MakeButton(g, QStringLiteral("btn_0"), QStringLiteral("Set all r=0"), 340, 100, 110, 22);
    btn_2 = MakeButton(g, QStringLiteral("btn_2"), QStringLiteral("Set all r=.2"), 340, 126, 110, 22);
    btn_5 = MakeButton(g, QStringLiteral("btn_5"), QStringLiteral("Set all r=.5"), 340, 152, 110, 22);
}

void TForm1::buildGroupBox4(QWidget* central) {
    GroupBox4 =
        MakeGroupBox(central, QStringLiteral("GroupBox4"), texts::kGridCounts, kRightX, 190, rightWidth_,
                     gridPanelsY_ + 34 + 6, colours::kWhite);
    QWidget* g = GroupBox4;
    const Grid& grid = resGrid_;
    const int right = rightWidth_;
    // Uses the same stair arrangement and the same starting visibility as the correlation grid, so
    // that a cell and its result stand at matching places. ShowLayout later shows the labels of
    // both grids together.
    for (int c = 1; c <= 6; ++c) {
        auto* l = MakeLabel(g, QStringLiteral("lbl_%1c").arg(c), QStringLiteral(" Variable %1").arg(c), grid.colX(c),
                            grid.rowY(c + 1) - 17, grid.cellWidth, 16);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        SetUnderline(l);
        SetTextColour(l, colours::Variable(c));
        l->setVisible(c == 1);
        lblColRes[c - 1] = l;
    }
    for (int r = 2; r <= kMaxVars; ++r) {
        auto* l = MakeLabel(g, QStringLiteral("lbl_%1d").arg(r), QString::number(r), grid.labelX, grid.rowY(r),
                            grid.labelWidth, grid.cellHeight);
        SetTextColour(l, colours::Variable(r));
        l->setVisible(r <= 3);
        lblRowRes[r - 2] = l;
    }
    for (const auto& pr : kPairs) {
        auto* e = MakeEdit(g, QStringLiteral("txt_h") + QLatin1String(pr.digits), QString(), grid.colX(pr.lo),
                           grid.rowY(pr.hi), grid.cellWidth, grid.cellHeight, true);
        // The running counts are read while the grid is disabled: full
        // contrast, black on the cell's colour, not the disabled grey.
        QPalette pal = e->palette();
        pal.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
        e->setPalette(pal);
        // setFieldColour starts from the palette the cell has now, so the disabled text colour set
        // just above survives.
        setFieldColour(e, colours::kYellow);
        e->setVisible(pr.index == PairIndex(1, 2) || pr.index == PairIndex(1, 3));
        txtRes[pr.index] = e;
    }
    txtRes[PairIndex(1, 2)]->setText(QStringLiteral("r=-321,p=023"));

    // Positions are counted from the right edge, so they follow a widened column: right - 295 +
    // 288 leaves a margin of 7, the same as beside the last grid column and the buttons further
    // down.
    lbl_per = MakeLabel(g, QStringLiteral("lbl_per"), QString(), right - 295, 18, 288, 18);
    lbl_per->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetBold(lbl_per);
    SetTextColour(lbl_per, colours::kMaroon);

    // Panel2 ends at 6 + 230 = 236 and Panel3 starts at 242, both on the line below the last grid
    // row, so they stay clear of the cells whatever the cell height.
    Panel2 = MakePanel(g, QStringLiteral("Panel2"), 6, gridPanelsY_, 230, 34);
    SetBackground(Panel2, colours::kCream);
    btn_h = MakeButton(Panel2, QStringLiteral("btn_h"), QStringLiteral("Show Proportions"), 4, 4, 120, 26);
    lbl_out = MakeLabel(Panel2, QStringLiteral("lbl_out"), QString(), 130, 4, 96, 26);
    Panel3 = MakePanel(g, QStringLiteral("Panel3"), 242, gridPanelsY_, 290, 34);
    SetBackground(Panel3, colours::kCream);
    btn_b = MakeButton(Panel3, QStringLiteral("btn_b"), QStringLiteral("Show Bonferroni"), 4, 4, 120, 26);
    btn_calc = MakeButton(Panel3, QStringLiteral("btn_calc"), QStringLiteral("Family-wise Type I error"), 128, 4, 158,
                          26);
    // The upper right of the triangle is free in every layout.
    btn_help = MakeButton(g, QStringLiteral("btn_help"), QStringLiteral("Type I error Help (2 tests)"), right - 175,
                          44, 168, 26);
    // This button has the same corner as btn_details. It is hidden, and the layout commands reach
    // its handler by calling btn_resetClick directly.
    btn_reset = MakeButton(g, QStringLiteral("btn_reset"), QStringLiteral("Reset"), right - 175, 76, 60, 22);
    btn_details =
        MakeButton(g, QStringLiteral("btn_details"), QStringLiteral("Simulation Details"), right - 175, 76, 168, 26);
    btn_details->hide();
    // The panels and the buttons inside them are hidden one by one. A child hidden explicitly
    // stays hidden when its parent is shown, so bringing a button back takes a show() on both.
    Panel2->hide();
    Panel3->hide();
    btn_h->hide();
    btn_b->hide();
    btn_calc->hide();
    btn_help->hide();
    btn_reset->hide();
}

void TForm1::buildGroupBox5(QWidget* central) {
    GroupBox5 = MakeGroupBox(central, QStringLiteral("GroupBox5"), texts::kGroupBox5, kRightX, familyY_, rightWidth_,
                             124, colours::kMenuBar);
    QWidget* g = GroupBox5;
    // Labels on the left, the two columns of fields at the right edge.
    const int labelWidth = rightWidth_ - 183, col1 = rightWidth_ - 173, col2 = rightWidth_ - 87;
    lbl_o2 = MakeLabel(g, QStringLiteral("lbl_o2"), texts::kAtLeastOne, 6, 16, labelWidth, 54);
    lbl_o3 = MakeLabel(g, QStringLiteral("lbl_o3"),
                       QStringLiteral("Number of Samples in which EXACTLY one (1) correlation was statistically "
                                      "significant:"),
                       6, 72, labelWidth, 26);
    lbl_o4 = MakeLabel(g, QStringLiteral("lbl_o4"),
                       QStringLiteral("Number of Samples in which ALL correlations were statistically significant:"),
                       6, 98, labelWidth, 22);
    for (QLabel* l : {lbl_o2, lbl_o3, lbl_o4}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setWordWrap(true);
    }
    lbl_un = MakeLabel(g, QStringLiteral("lbl_un"), QStringLiteral("Unadjusted Alpha"), col1, 14, 82, 28);
    Label2 = MakeLabel(g, QStringLiteral("Label2"), QStringLiteral("Bonferroni- adjusted Alpha"), col2, 14, 82, 28);
    for (QLabel* l : {lbl_un, Label2}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    // The Bonferroni column, this heading and the three fields below, only starts hidden;
    // clearResults empties those fields but does not hide them again.
    Label2->hide();
    // With a column width of 585, col1 is 412 and col2 is 498. Fields 82 wide then leave 4 pixels
    // between the columns and 5 at the right edge.
    txt_o2 = MakeEdit(g, QStringLiteral("txt_o2"), QString(), col1, 44, 82, 20, true);
    txt_b2 = MakeEdit(g, QStringLiteral("txt_b2"), QString(), col2, 44, 82, 20, true);
    txt_o3 = MakeEdit(g, QStringLiteral("txt_o3"), QString(), col1, 74, 82, 20, true);
    txt_b3 = MakeEdit(g, QStringLiteral("txt_b3"), QString(), col2, 74, 82, 20, true);
    txt_o4 = MakeEdit(g, QStringLiteral("txt_o4"), QString(), col1, 99, 82, 20, true);
    txt_b4 = MakeEdit(g, QStringLiteral("txt_b4"), QString(), col2, 99, 82, 20, true);
    for (QLineEdit* e : {txt_o2, txt_o3, txt_o4, txt_b2, txt_b3, txt_b4}) setFieldColour(e, colours::kAqua);
    txt_b2->hide();
    txt_b3->hide();
    txt_b4->hide();
}

void TForm1::buildPanel4(QWidget* central) {
    // Repeats the client width worked out in buildWindow, so the two must change together. The
    // strip starts at 44 and leaves 4 at the right: a client of 893 gives 845 and no shift, one of
    // 993 gives 945 and moves the buttons by 50.
    const int width = std::max(kMinClientWidth, kRightX + rightWidth_ + 4) - 48;
    Panel4 = MakePanel(central, QStringLiteral("Panel4"), 44, bottomY_, width, 38);
    SetBackground(Panel4, colours::kPanelSilver);
    QWidget* g = Panel4;
    // The buttons stay in the middle of the strip.
    const int shift = (width - 845) / 2;
    lbl_0 = MakeLabel(g, QStringLiteral("lbl_0"), QStringLiteral("0"), 6, 11, 12, 16);
    lbl_0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProgressBar1 = new TGauge(g);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(22, 2, 68, 34);
    ProgressBar1->setBackColour(colours::kSkyBlue);
    ProgressBar1->setNeedleColour(colours::kBlue);
    ProgressBar1->setProgress(0);
    lbl_sims = MakeLabel(g, QStringLiteral("lbl_sims"), QStringLiteral("10000"), 94, 11, 60, 16);
    lbl_fin = MakeLabel(g, QStringLiteral("lbl_fin"), QStringLiteral("Finished"), 160, 11, 70, 16);
    // Between the counts and Stop, however narrow the strip.
    lbl_time_left = MakeLabel(g, QStringLiteral("lbl_time_left"), QString(), 236, 11, 176, 16);
    btn_stop = MakeButton(g, QStringLiteral("btn_stop"), QStringLiteral("Stop Running"), 420 + shift, 5, 124, 28);
    btn_stop->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    btn_run = MakeButton(g, QStringLiteral("btn_run"), QStringLiteral("Run (F9)"), 552 + shift, 5, 140, 28);
    btn_run->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // In a main window, unlike a dialog, Qt does not send Enter to the default button. The flag
    // marks the button, and keyPressEvent does the clicking.
    btn_run->setDefault(true);
    SetBold(btn_run);
    btn_backup = MakeButton(g, QStringLiteral("btn_backup"), QStringLiteral("Back Up"), 700 + shift, 5, 100, 28);
    // The casts give the braced list a single element type; without them the mixed widget classes
    // could not be deduced.
    for (QWidget* w : {static_cast<QWidget*>(lbl_0), static_cast<QWidget*>(ProgressBar1),
                       static_cast<QWidget*>(lbl_sims), static_cast<QWidget*>(lbl_fin),
                       static_cast<QWidget*>(lbl_time_left),
                       static_cast<QWidget*>(btn_stop), static_cast<QWidget*>(btn_backup)})
        w->hide();
}

void TForm1::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Each action has the form as parent, so it lives as long as the form and can be found by its
    // object name.
    auto action = [this](const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    File1 = bar->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Run1 = action("Run1", QStringLiteral("Run"));
    // The shortcut is attached to the menu action alone; the "(F9)" in the Run button's caption is
    // just text. With the window context it works wherever the focus is in this window, but not
    // from the program's other windows.
    Run1->setShortcut(QKeySequence(Qt::Key_F9));
    Run1->setShortcutContext(Qt::WindowShortcut);
    File1->addAction(Run1);
    N2 = File1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Exit1 = action("Exit1", QStringLiteral("Exit"));
    File1->addAction(Exit1);

    Reset1 = action("Reset1", QStringLiteral("&Reset"));
    // Added to the bar itself and not to a menu, so a click on it runs the command straight away.
    bar->addAction(Reset1);

    Options1 = bar->addMenu(QStringLiteral("&Options"));
    Options1->setObjectName(QStringLiteral("Options1"));
    CalculateFamilywiseTypeIerrorrate1 =
        action("CalculateFamilywiseTypeIerrorrate1", QStringLiteral("Calculate Family-wise Type I error rate"));
    Options1->addAction(CalculateFamilywiseTypeIerrorrate1);
    SimulationDetails1 = action("SimulationDetails1", QStringLiteral("Simulation Details"));
    SimulationDetails1->setEnabled(false);  // until a run of several simulations
    Options1->addAction(SimulationDetails1);
    EditPopulationCorrelations1 = action("EditPopulationCorrelations1", QStringLiteral("Edit Population Correlations"));
    // Unchecked agrees with the correlation cells, which buildGroupBox3 creates read-only.
    EditPopulationCorrelations1->setCheckable(true);
    EditPopulationCorrelations1->setChecked(false);
    Options1->addAction(EditPopulationCorrelations1);
    PowerCurve1 = action("PowerCurve1", QStringLiteral("Power Curve"));
    Options1->addAction(PowerCurve1);

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    ProbabilityHelp1 = action("ProbabilityHelp1", QStringLiteral("Probability Help (for 2 tests)"));
    Help1->addAction(ProbabilityHelp1);
    N3 = Help1->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    UserAgreement1 = action("UserAgreement1", QStringLiteral("User Agreement"));
    Help1->addAction(UserAgreement1);
    About1 = action("About1", QStringLiteral("About"));
    Help1->addAction(About1);
}

void TForm1::setTabOrder() {
    // The chain lists hidden controls as well. Tab passes over whatever is not visible, so one
    // order serves every layout and need not be rebuilt when the number of variables changes.
    QList<QWidget*> chain;
    for (QRadioButton* r : rdoVars) chain << r;
    for (int k = 0; k < kMaxVars; ++k) chain << txtMean[k] << txtSd[k];
    chain << txt_n << txt_a << btn_01 << btn_05 << txt_i << Button1 << Button2 << txt_seed << Button3 << CheckBox1
          << btn_1t << btn_2t << txt_b << Button4 << Button6 << Button5;
    chain << rdo_all << rdo_one << rdo_20;
    // Cells row by row: (1,2); (1,3), (2,3); (1,4), (2,4), (3,4); ...
    for (int j = 2; j <= kMaxVars; ++j)
        for (int i = 1; i < j; ++i) chain << txtCorr[PairIndex(i, j)];
    chain << btn_0 << btn_5 << btn_2;
    for (int j = 2; j <= kMaxVars; ++j)
        for (int i = 1; i < j; ++i) chain << txtRes[PairIndex(i, j)];
    chain << btn_h << btn_b << btn_calc << btn_help << btn_details << btn_reset;
    chain << txt_o2 << txt_b2 << txt_o3 << txt_b3 << txt_o4 << txt_b4;
    chain << btn_stop << btn_run << btn_backup;
    // Each call places one widget after the one before it, so the links have to be made from front
    // to back. The class name is needed because this method has the same name as QWidget's static
    // function and hides it.
    for (int k = 1; k < chain.size(); ++k) QWidget::setTabOrder(chain[k - 1], chain[k]);
}

void TForm1::connectCommands() {
    connect(btn_run, &QPushButton::clicked, this, &TForm1::btn_runClick);
    connect(btn_stop, &QPushButton::clicked, this, &TForm1::btn_stopClick);
    connect(btn_backup, &QPushButton::clicked, this, &TForm1::btn_backupClick);
    connect(btn_h, &QPushButton::clicked, this, &TForm1::btn_hClick);
    connect(btn_b, &QPushButton::clicked, this, &TForm1::btn_bClick);
    connect(btn_0, &QPushButton::clicked, this, &TForm1::btn_0Click);
    connect(btn_2, &QPushButton::clicked, this, &TForm1::btn_2Click);
    connect(btn_5, &QPushButton::clicked, this, &TForm1::btn_5Click);
    connect(btn_01, &QPushButton::clicked, this, &TForm1::btn_01Click);
    connect(btn_05, &QPushButton::clicked, this, &TForm1::btn_05Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(btn_1t, &QPushButton::clicked, this, &TForm1::btn_1tClick);
    connect(btn_2t, &QPushButton::clicked, this, &TForm1::btn_2tClick);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    // The box's click arrives whenever its checked state changes, by the
    // user or by a command.
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm1::autoseed1Click);
    connect(btn_reset, &QPushButton::clicked, this, &TForm1::btn_resetClick);
    connect(btn_help, &QPushButton::clicked, this, &TForm1::ProbabilityHelp1Click);
    connect(btn_calc, &QPushButton::clicked, this, &TForm1::CalculateFamilywiseTypeIerrorrate1Click);

    // Radio groups: a choice's handler runs when it becomes selected, by a
    // click or by code, and not when it already was.
    using Handler = void (TForm1::*)();
    // Ordered by number of variables from 2 to 7, to be indexed with n - 2 like rdoVars.
    static constexpr Handler kVarHandlers[] = {&TForm1::rdo_2Click, &TForm1::rdo_3Click, &TForm1::rdo_4Click,
                                               &TForm1::rdo_5Click, &TForm1::rdo_6Click, &TForm1::rdo_7Click};
    // toggled also reports the button that loses the selection. Going from 3 to 5 variables sends
    // false from the one and true from the other, and only the true one runs its handler.
    auto onSelected = [this](QRadioButton* r, Handler h) {
        connect(r, &QRadioButton::toggled, this, [this, h](bool on) {
            if (on) (this->*h)();
        });
    };
    // Tab enters a radio group on its selected choice and leaves the group
    // from there: only the selected choice takes focus by Tab; the arrow keys
    // and clicks still reach the others.
    for (QButtonGroup* group : {varsGroup_, scopeGroup_}) {
        // Sets the policy of the whole group anew each time, so no record of the previously
        // selected button is needed. The group pointer is captured by value because the lambda
        // outlives this loop.
        const auto tabStops = [group] {
            for (QAbstractButton* b : group->buttons())
                b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        };
        // Gives the buttons checked during building their tab stop; their toggled signals went out
        // before anything was connected.
        tabStops();
        // A change of selection sends two signals, one from each button involved, so the function
        // runs twice and the last pass sees the final state.
        for (QAbstractButton* b : group->buttons()) connect(b, &QAbstractButton::toggled, this, tabStops);
    }
    for (int n = 2; n <= kMaxVars; ++n) onSelected(rdoVars[n - 2], kVarHandlers[n - 2]);
    onSelected(rdo_all, &TForm1::rdo_allClick);
    onSelected(rdo_one, &TForm1::rdo_oneClick);
    onSelected(rdo_20, &TForm1::rdo_20Click);

    connect(Run1, &QAction::triggered, this, &TForm1::Run1Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(Reset1, &QAction::triggered, this, &TForm1::Reset1Click);
    connect(CalculateFamilywiseTypeIerrorrate1, &QAction::triggered, this,
            &TForm1::CalculateFamilywiseTypeIerrorrate1Click);
    connect(ProbabilityHelp1, &QAction::triggered, this, &TForm1::ProbabilityHelp1Click);
    connect(SimulationDetails1, &QAction::triggered, this, &TForm1::SimulationDetails1Click);
    // toggled and not triggered, because Reset1Click unchecks the action by code: triggered would
    // not fire then, and the cells would stay editable.
    connect(EditPopulationCorrelations1, &QAction::toggled, this, &TForm1::EditPopulationCorrelations1Click);
    connect(PowerCurve1, &QAction::triggered, this, &TForm1::PowerCurve1Click);
    connect(btn_details, &QPushButton::clicked, this, &TForm1::SimulationDetails1Click);
    connect(UserAgreement1, &QAction::triggered, this, &TForm1::UserAgreement1Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
}

void TForm1::setFieldColour(QLineEdit* field, const QColor& c) {
    // Base is the background of a text field. setColor without a colour group changes the active,
    // inactive and disabled states alike, so a field keeps its colour while its box is disabled.
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, c);
    field->setPalette(pal);
}

// --- Keyboard -------------------------------------------------------------

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Key presses no control took. Enter is the default button's (a focused
    // push button takes its own Enter); Esc is the cancel button's while it
    // is shown.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // While Run is disabled the key is not taken and goes on to the base class. Return is
            // the main key, Enter the one on the keypad.
            if (btn_run->isEnabled()) {
                btn_run->click();
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QMainWindow::keyPressEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // During a run the application's events pass here first: Esc meant for
    // this window stops the run whatever has the focus, the menu bar left in
    // keyboard mode by a closed menu included. Popup menus and other windows
    // keep their own Esc.
    if (running_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Events filtered for the application can be meant for objects that are not widgets; the
        // cast then gives null, which the condition below tests before using it.
        auto* target = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && target &&
            target->window() == this && !btn_stop->isHidden() && btn_stop->isEnabled()) {
            // Taking the key here also keeps an Esc that no control wants from climbing to the
            // parents and reaching this filter once more for each of them.
            btn_stop->click();
            // The menu bar still leaves its keyboard mode.
            return !qobject_cast<QMenuBar*>(target);
        }
    }
    // Decides which keys in the seed field count as editing it. Those that do switch the automatic
    // seed off through txt_seedKeyPress, before the field handles the key.
    if (watched == txt_seed && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                break;  // the default and cancel buttons' keys, and navigation
            // These two change the seed even where the platform gives them no text, so they are
            // handled apart from the text test below; a null character is passed on in that case.
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
                txt_seedKeyPress(key->text().isEmpty() ? QChar() : key->text().at(0));
                break;
            default:
                // Arrow keys and bare modifiers carry no text and leave the automatic seed on,
                // while a typed 7 switches it off.
                if (!key->text().isEmpty()) txt_seedKeyPress(key->text().at(0));
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);  // the key reaches the field unchanged
}

// --- Closing --------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event) {
    if (running_) {
        // The run ends after the simulation in progress; the window closes
        // when the run has tidied up.
        btn_stopClick();
        // Ignoring the event drops the request to close, so this flag is what remembers it until
        // the run is over.
        closePending_ = true;
        event->ignore();
        return;
    }
    event->accept();
    // Sent only for a close that really goes ahead; a close put off during a run returns above
    // without it.
    emit closed();
}

// Goes through close() so that leaving by the menu passes closeEvent and ends a run in the same
// way as the window's close button.
void TForm1::Exit1Click() { close(); }

}  // namespace rhox::ui

#include "ui/help/help_form.h"

#include <QFont>
#include <QFontMetrics>
#include <QLayout>
#include <algorithm>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "study/help_figures.h"
#include "ui/common/locale_numbers.h"

namespace rhox::ui {

namespace {

// Wrapping is on by default for the explanatory sentences. Numbers and short definitions pass
// false, so that they stay on one line and the layout reserves their full width.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, bool wrap = true) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(wrap);
    return l;
}

// A read-only line edit, unlike a label, lets the user select and copy the worked sum. The bold
// font is set before the width is measured, because bold digits can be wider. The sample measured
// ends in six decimals where the results show five, which leaves a digit to spare, and 16 pixels
// are added for the frame and margins.
QLineEdit* MakeResultEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    QFont f = e->font();
    f.setBold(true);
    e->setFont(f);
    // Room for the longest worked form, " (0.050 + 0.050) - (2)*(0.050)*(0.050) = 0.09500", with a
    // comma or a point.
    e->setMinimumWidth(QFontMetrics(f).horizontalAdvance(
                           QStringLiteral(" (0.000 + 0.000) - (2)*(0.000)*(0.000) = 0.000000")) +
                       16);
    return e;
}

// One probability panel: a caption on top ("Row 1", "Column 2") and the
// panel's own text, the bare number, underneath.
QLabel* MakeProbabilityPanel(QWidget* parent, const char* name, const char* captionName,
                             const QString& caption) {
    // The panel is a label that also has a layout. Its own text, the number, is painted by the
    // label itself, while the caption is a child widget placed by the layout.
    auto* panel = new QLabel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // The inner layout knows of the caption but not of the number, so it cannot keep the two
    // apart. This minimum height, with the number aligned to the bottom and the caption to the
    // top, leaves room for both.
    panel->setMinimumSize(84, 48);
    panel->setMargin(6);
    QFont f = panel->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    panel->setFont(f);
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(4, 4, 4, 4);
    auto* cap = MakeLabel(panel, captionName, caption, false);
    QFont cf = cap->font();
    // The caption inherits the panel's bold, enlarged font as its child, so both changes are
    // undone here: a base of 10 points becomes 12 for the number and 12 / 1.2 = 10 again for the
    // caption.
    cf.setBold(false);
    cf.setPointSizeF(panel->font().pointSizeF() / 1.2);
    cap->setFont(cf);
    box->addWidget(cap, 0, Qt::AlignTop | Qt::AlignHCenter);
    box->addStretch(1);
    return panel;
}

// One cell of the outcome table: its name, what it stands for, and its
// probability.
QFrame* MakeCell(QWidget* parent, const char* nameLabel, const QString& name, const char* textLabel,
                 const QString& text, const char* valueLabel, QLabel** value) {
    // The value label is handed back through `value`, which must point to a valid pointer, because
    // showFor() needs it later. The name and description never change, so their pointers are not
    // kept.
    auto* cell = new QFrame(parent);
    cell->setFrameShape(QFrame::Box);
    cell->setMinimumSize(150, 84);
    auto* box = new QVBoxLayout(cell);
    box->setContentsMargins(6, 4, 6, 4);
    box->setSpacing(2);
    auto* n = MakeLabel(cell, nameLabel, name, false);
    QFont nf = n->font();
    nf.setBold(true);
    n->setFont(nf);
    box->addWidget(n);
    box->addWidget(MakeLabel(cell, textLabel, text));
    *value = MakeLabel(cell, valueLabel, QString(), false);
    // The value is bold and 1.3 times the base size, so 10 points become 13, to stand out from the
    // cell's description.
    QFont vf = (*value)->font();
    vf.setBold(true);
    vf.setPointSizeF(vf.pointSizeF() * 1.3);
    (*value)->setFont(vf);
    (*value)->setAlignment(Qt::AlignCenter);
    box->addWidget(*value);
    return cell;
}

}  // namespace

// The form keeps a reference to the view flags, not a copy, so the ViewFlags object must outlive
// it.
THelpForm::THelpForm(ViewFlags& view, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      view_(view) {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("RHOX Help for 2 Independent Hypothesis Tests (using alpha from main screen)"));
    setModal(false);
    // Must come before the size computation below, which measures the finished layout, and before
    // any showFor(), which writes through the pointers set here.
    buildWindow();
    // Wrapped labels need the height their width gives them: the window
    // never gets smaller than that.
    layout()->activate();
    // The 20 extra pixels widen the window a little beyond the narrowest layout, which also gives
    // wrapped labels fewer lines.
    const int width = layout()->totalMinimumSize().width() + 20;
    // The size hint alone may assume a different width. If it asks for 600 but the labels need 650
    // at this width, 650 is taken.
    const int height = std::max(sizeHint().height(), layout()->totalHeightForWidth(width));
    setMinimumSize(width, height);
    resize(width, height);
}

// Creates the widgets and stores pointers to those that showFor() fills; the rest are fixed text.
// Qt's parent links own them all, so the class needs no clean-up. It is meant to run once, from
// the constructor, as a second run would try to install another layout on the window.
void THelpForm::buildWindow() {
    // Two columns that fit a laptop screen: the outcome table with the
    // probability that both tests are Type I errors on the left, the two
    // worked probabilities on the right.
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // The stretch factors 3 and 2 share out the width, so the table side gets the larger part when
    // the window is widened.
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    outer->addLayout(columns);

    // The outcome table of the two tests.
    auto* table = new QFrame(this);
    table->setObjectName(QStringLiteral("pnl_table"));
    table->setFrameShape(QFrame::StyledPanel);
    // The grid has four rows and four columns. Row 0 and column 0 hold the headings, rows 1 and 2
    // stand for Test-1 significant or not, columns 1 and 2 for Test-2. The last column takes the
    // row probabilities and the last row the column probabilities; two corners of that last row
    // hold the cell definitions.
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(10);
    // Wrapped texts get room to wrap: fixed minimum widths and heights.
    grid->setColumnMinimumWidth(0, 170);
    grid->setColumnMinimumWidth(1, 150);
    grid->setColumnMinimumWidth(2, 150);
    grid->setColumnMinimumWidth(3, 170);
    grid->setRowMinimumHeight(0, 64);

    grid->addWidget(MakeLabel(table, "Label30",
                              QStringLiteral("Assume the null hypothesis is TRUE in the population for both tests, "
                                             "so that every rejection of it is a Type I error.")),
                    0, 0);
    grid->addWidget(MakeLabel(table, "Label3", QStringLiteral("Probability that Test-2 IS a Type I error")), 0, 1);
    grid->addWidget(MakeLabel(table, "Label4", QStringLiteral("Probability that Test-2 is NOT a Type I error")), 0,
                    2);
    grid->addWidget(
        MakeLabel(table, "Label1",
                  QStringLiteral("Probability that Test-1 IS statistically significant (therefore IS a Type I error)")),
        1, 0);
    grid->addWidget(
        MakeLabel(table, "Label2",
                  QStringLiteral("Probability that Test-1 is NOT significant (therefore NOT a Type I error)")),
        2, 0);

    // With alpha 0.05, cell A is 0.05 * 0.05 = 0.0025, cells B and C are 0.05 * 0.95 = 0.0475, and
    // cell D is 0.95 * 0.95 = 0.9025. The four add up to 1, since they cover every outcome.
    grid->addWidget(MakeCell(table, "Label15", QStringLiteral("Cell A"), "Label5",
                             QStringLiteral("Probability that BOTH tests will be Type I errors"), "lbl_cella",
                             &lbl_cella_),
                    1, 1);
    grid->addWidget(MakeCell(table, "Label16", QStringLiteral("Cell B"), "Label6",
                             QStringLiteral("Probability that ONLY Test-1 will be Type I error"), "lbl_cellb",
                             &lbl_cellb_),
                    1, 2);
    grid->addWidget(MakeCell(table, "Label17", QStringLiteral("Cell C"), "Label7",
                             QStringLiteral("Probability that ONLY Test-2 will be Type I error"), "lbl_cellc",
                             &lbl_cellc_),
                    2, 1);
    grid->addWidget(MakeCell(table, "Label18", QStringLiteral("Cell D"), "Label8",
                             QStringLiteral("Probability NEITHER test will be Type I error"), "lbl_celld",
                             &lbl_celld_),
                    2, 2);

    // Row 1 and column 1 both show alpha, as both tests use the same level; row 2 and column 2
    // show the other probability. The numbers stay blank until showFor() sets them.
    pnl_row1_ = MakeProbabilityPanel(table, "pnl_row1", "Label14", QStringLiteral("Row 1"));
    pnl_row2_ = MakeProbabilityPanel(table, "pnl_row2", "Label19", QStringLiteral("Row 2"));
    pnl_col1_ = MakeProbabilityPanel(table, "pnl_col1", "Label21", QStringLiteral("Column 1"));
    pnl_col2_ = MakeProbabilityPanel(table, "pnl_col2", "Label20", QStringLiteral("Column 2"));
    grid->addWidget(pnl_row1_, 1, 3);
    grid->addWidget(pnl_row2_, 2, 3);
    grid->addWidget(pnl_col1_, 3, 1);
    grid->addWidget(pnl_col2_, 3, 2);

    auto* defsLeft = new QVBoxLayout;
    // The stretch pushes the definitions to the bottom of the grid cell, level with the numbers in
    // the column panels.
    defsLeft->addStretch(1);
    defsLeft->addWidget(MakeLabel(table, "Label26", QStringLiteral("Cell A = P(row1) * P(column1)"), false));
    defsLeft->addWidget(MakeLabel(table, "Label27", QStringLiteral("Cell B = P(row1) * P(column2)"), false));
    grid->addLayout(defsLeft, 3, 0);
    auto* defsRight = new QVBoxLayout;
    defsRight->addStretch(1);
    defsRight->addWidget(MakeLabel(table, "Label28", QStringLiteral("Cell C = P(row2) * P(column1)"), false));
    defsRight->addWidget(MakeLabel(table, "Label29", QStringLiteral("Cell D = P(row2) * P(column2)"), false));
    grid->addLayout(defsRight, 3, 3);
    left->addWidget(table);

    // The three worked probabilities.
    auto* g1 = new QGroupBox(QStringLiteral("Probability that ALL TESTS are Type I errors"), this);
    g1->setObjectName(QStringLiteral("GroupBox1"));
    auto* b1 = new QVBoxLayout(g1);
    b1->addWidget(MakeLabel(g1, "Label31", QStringLiteral("P(row1) * P(column1)")));
    edit_all_ = MakeResultEdit(g1, "edit_all");
    b1->addWidget(edit_all_);
    b1->addWidget(MakeLabel(g1, "Label23", QStringLiteral("which is the probability represented by cell A")));
    left->addWidget(g1);
    left->addStretch(1);

    auto* g2 = new QGroupBox(QStringLiteral("Probability that AT LEAST 1 test will be a Type I error:"), this);
    g2->setObjectName(QStringLiteral("GroupBox2"));
    auto* b2 = new QVBoxLayout(g2);
    b2->addWidget(
        MakeLabel(g2, "Label32", QStringLiteral("Often called \"family-wise\" or \"experiment-wise\" alpha")));
    b2->addWidget(MakeLabel(g2, "Label9", QStringLiteral("1-P(cell D) = 1- (1-alpha)\u00B2")));
    // The number in a field's name is not its place on screen: from top to bottom the fields are
    // 1, 3 and 2. Number 3 is the sum over cells and number 2 the sum of row and column, and the
    // exactly-one group below follows the same pattern. showFor() relies on this pairing of field
    // and formula.
    edit_atleast1_ = MakeResultEdit(g2, "edit_atleast1");
    b2->addWidget(edit_atleast1_);
    b2->addWidget(MakeLabel(g2, "Label11", QStringLiteral("P(cell A) + P(cell B) + P(cell C)")));
    edit_atleast3_ = MakeResultEdit(g2, "edit_atleast3");
    b2->addWidget(edit_atleast3_);
    b2->addWidget(MakeLabel(g2, "Label10", QStringLiteral("P(row1) + P(column1) - P(cell A)")));
    edit_atleast2_ = MakeResultEdit(g2, "edit_atleast2");
    b2->addWidget(edit_atleast2_);
    b2->addWidget(MakeLabel(g2, "Label13",
                            QStringLiteral("NOTE: we remove Cell A because it is included in both Row 1 and Column "
                                           "1, but we want to count that condition only once (no double counting)")));
    right->addWidget(g2);

    auto* g3 = new QGroupBox(QStringLiteral("Probability EXACTLY 1 test will be a Type I error:"), this);
    g3->setObjectName(QStringLiteral("GroupBox3"));
    auto* b3 = new QVBoxLayout(g3);
    b3->addWidget(MakeLabel(g3, "Label33", QStringLiteral("To show that AT LEAST 1 is different from EXACTLY 1")));
    b3->addWidget(MakeLabel(g3, "Label12", QStringLiteral("1 - P(cell D) - P(cell A)")));
    edit_exactly1_ = MakeResultEdit(g3, "edit_exactly1");
    b3->addWidget(edit_exactly1_);
    b3->addWidget(MakeLabel(g3, "Label25", QStringLiteral("P(cell B) + P(cell C)")));
    edit_exactly3_ = MakeResultEdit(g3, "edit_exactly3");
    b3->addWidget(edit_exactly3_);
    b3->addWidget(MakeLabel(g3, "Label24", QStringLiteral("P(row1) + P(column1) - [2 * P(cell A)]")));
    edit_exactly2_ = MakeResultEdit(g3, "edit_exactly2");
    b3->addWidget(edit_exactly2_);
    b3->addWidget(MakeLabel(g3, "Label22",
                            QStringLiteral("NOTE: we remove Cell A twice because it is included in both Row 1 and "
                                           "Column 1, and we need to remove it completely")));
    right->addWidget(g3);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1_ = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    // As default button it is clicked by Enter, which therefore takes the same path as a mouse
    // click.
    BitBtn1_->setDefault(true);
    buttons->addWidget(BitBtn1_);
    outer->addLayout(buttons);
    connect(BitBtn1_, &QPushButton::clicked, this, &THelpForm::BitBtn1Click);
}

bool THelpForm::showFor(const QString& alphaText, const QLocale& loc, bool showBonf, int numTests) {
    const std::optional<double> read = ReadReal(alphaText, loc);
    // Leaving before any widget is touched means that a window already open keeps its earlier
    // figures.
    if (!read) return false;
    // The alpha actually used comes from HelpAlpha(), which also gets the Bonferroni choice and
    // the number of tests. All texts below are taken from this one result, so they describe the
    // same alpha.
    const TwoTestFigures t = TwoTests(HelpAlpha(*read, showBonf, numTests));

    // Three decimals serve for the row and column probabilities, five for the cells and results,
    // whose products are much smaller. Both use the caller's locale, so the decimal sign matches
    // the one used to read the input.
    const auto f3 = [&loc](double v) { return FixedText(v, 3, loc); };
    const auto f5 = [&loc](double v) { return FixedText(v, 5, loc); };
    const QString a3 = f3(t.a);

    lbl_cella_->setText(f5(t.cell_a));
    lbl_cellb_->setText(f5(t.cell_b));
    lbl_cellc_->setText(f5(t.cell_c));
    lbl_celld_->setText(f5(t.cell_d));
    pnl_col1_->setText(a3);
    pnl_col2_->setText(f3(t.b));
    pnl_row1_->setText(a3);
    pnl_row2_->setText(f3(t.b));

    // The result is formatted from its own figure and not recomputed from the printed operands, so
    // with an alpha of more than three decimals the printed product may not match exactly by hand.
    // For 0.05 the line reads " (0.050) * (0.050) = 0.00250".
    edit_all_->setText(QStringLiteral(" (") + a3 + QStringLiteral(") * (") + a3 + QStringLiteral(") = ") +
                       f5(t.cell_a));
    // The three at-least-one lines reach the same value by different routes. For 0.05: 1 -
    // 0.90250, then 0.050 + 0.050 less 0.00250, then 0.00250 + 0.04750 + 0.04750, all 0.09750.
    edit_atleast1_->setText(QStringLiteral(" 1 - ") + f5(t.cell_d) + QStringLiteral(" = ") + f5(t.at_least_one));
    edit_atleast2_->setText(QStringLiteral(" (") + a3 + QStringLiteral(" + ") + a3 + QStringLiteral(") - (") + a3 +
                            QStringLiteral(")*(") + a3 + QStringLiteral(") = ") + f5(t.at_least_one_by_sum));
    edit_atleast3_->setText(QStringLiteral(" ") + f5(t.cell_a) + QStringLiteral(" + ") + f5(t.cell_b) +
                            QStringLiteral(" + ") + f5(t.cell_c) + QStringLiteral(" = ") +
                            f5(t.at_least_one_by_cells));
    // The exactly-one lines leave cell A out altogether, so for 0.05 they give 1 - 0.90250 -
    // 0.00250 = 0.09500, which is 0.00250 less than at least one.
    edit_exactly1_->setText(QStringLiteral(" 1 - ") + f5(t.cell_d) + QStringLiteral(" - ") + f5(t.cell_a) +
                            QStringLiteral(" = ") + f5(t.exactly_one));
    edit_exactly2_->setText(QStringLiteral(" (") + a3 + QStringLiteral(" + ") + a3 + QStringLiteral(") - (2)*(") +
                            a3 + QStringLiteral(")*(") + a3 + QStringLiteral(") = ") + f5(t.exactly_one_by_sum));
    edit_exactly3_->setText(QStringLiteral(" ") + f5(t.cell_b) + QStringLiteral(" + ") + f5(t.cell_c) +
                            QStringLiteral(" = ") + f5(t.exactly_one_by_cells));
    // setText() leaves the cursor at the end, which would scroll a text too long for its field and
    // hide its start.
    for (QLineEdit* e : {edit_all_, edit_atleast1_, edit_atleast2_, edit_atleast3_, edit_exactly1_, edit_exactly2_,
                         edit_exactly3_})
        e->setCursorPosition(0);

    // Replaces the constructor's title on every successful call, so switching between nominal and
    // Bonferroni alpha shows up even while the window stays open.
    setWindowTitle(showBonf
                       ? QStringLiteral("RHOX Help for 2 Independent Hypothesis Tests (using Bonferroni alpha)")
                       : QStringLiteral("RHOX Help for 2 Independent Hypothesis Tests (using Nominal alpha)"));
    // show() has no effect on a window that is already visible; raise() and activateWindow() bring
    // such a window to the front and give it the keyboard.
    show();
    raise();
    activateWindow();
    return true;
}

void THelpForm::BitBtn1Click() {
    // The flag tells the rest of the program that this window is closed. This form clears it but
    // does not set it in showFor().
    view_.help2_open = false;
    hide();
}

// Esc is the Close button's key. The title-bar close box goes through
// QDialog's own close handling, which only hides the window.
void THelpForm::keyPressEvent(QKeyEvent* e) {
    // Without this branch QDialog would handle Esc by rejecting the dialog, which hides it but
    // leaves help2_open set. Other keys, Enter among them, go on to QDialog.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        BitBtn1Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace rhox::ui

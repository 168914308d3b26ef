/*
 * Shows a modeless dialog that turns an alpha and a number of variables or tests into an expected
 * family-wise error rate. Opening it copies the caller's alpha text, picks one of the two methods
 * and fills the fields; the Calculate button then reads the field texts back and hands them to the
 * shared calculation. The fields themselves hold the state between steps, together with the locale
 * of the last successful opening. Selecting a radio button runs a handler that clears and locks
 * fields, so code that pre-fills must select the method first and write the texts afterwards.
 */
#include "ui/help/help_form2.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "study/help_figures.h"
#include "ui/common/locale_numbers.h"
#include "ui/common/message_box.h"
#include "ui/help/formula_picture.h"

namespace rhox::ui {

namespace {


QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    return l;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    QFont f = e->font();
    f.setBold(true);
    e->setFont(f);
    e->setFixedWidth(120);
    return e;
}

using Piece = TFormulaPicture::Piece;

}  // namespace

// The text is put in by a single arg() call, so a percent sign or a "%1" typed by the user is
// shown as it stands and not replaced again.
QString InvalidNumberMessage(const QString& text) {
    return QStringLiteral("'%1' is not a valid number").arg(text);
}

// CustomizeWindowHint with only the title hint asks for a title bar without a system menu or close
// button, which leaves the Close button and Esc as the dialog's own ways out.
THelpform2::THelpform2(std::function<bool()> scope20Selected, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      scope20Selected_(std::move(scope20Selected)) {
    setObjectName(QStringLiteral("Helpform2"));
    setWindowTitle(QStringLiteral("RHOX Family-wise Type I Error Calculator"));
    setModal(false);
    buildWindow();
}

void THelpform2::buildWindow() {
    auto* outer = new QVBoxLayout(this);

    // The explanation with its two formulas.
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* pbox = new QVBoxLayout(panel);
    pbox->addWidget(MakeLabel(
        panel, "Label11",
        QStringLiteral("The probability that AT LEAST ONE Type I error will occur in a given set (or family) of "
                       "independent tests is called FAMILY-WISE or EXPERIMENT-WISE Type I error.  The expected "
                       "family-wise error rate (in a very large number of samples) is calculated as 1 minus the "
                       "probability that there will be NO Type I errors (where k is the number of tests to be "
                       "performed):")));
    auto* image1 = new TFormulaPicture(
        {Piece{Piece::Text, QStringLiteral("1 \u2212 (1 \u2212 \u03B1)"), {}}, Piece{Piece::Superscript, QStringLiteral("k"), {}}},
        panel);
    image1->setObjectName(QStringLiteral("Image1"));
    pbox->addWidget(image1, 0, Qt::AlignHCenter);
    pbox->addWidget(MakeLabel(
        panel, "Label33",
        QStringLiteral("The number of tests to be performed is calculated as the number of combinations of variables "
                       "(or groups) taken 2 at a time, which simplifies as follows (where p is the number of "
                       "variables in correlation, or the number of groups when comparing means):")));
    auto* image2 = new TFormulaPicture({Piece{Piece::Fraction, QStringLiteral("p!"), QStringLiteral("2!(p \u2212 2)!")},
                                        Piece{Piece::Text, QStringLiteral(" = "), {}},
                                        Piece{Piece::Fraction, QStringLiteral("p(p \u2212 1)"), QStringLiteral("2")}},
                                       panel);
    image2->setObjectName(QStringLiteral("Image2"));
    pbox->addWidget(image2, 0, Qt::AlignHCenter);
    outer->addWidget(panel);

    auto* label22 = MakeLabel(this, "Label22", QStringLiteral("Calculate your own probability:"));
    QFont bold = label22->font();
    bold.setBold(true);
    label22->setFont(bold);
    outer->addWidget(label22);

    auto* group = new QGroupBox(QStringLiteral("Choose Method of Calculation:"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* gbox = new QVBoxLayout(group);
    rdo_allp_ = new QRadioButton(
        QStringLiteral("Based on ALL POSSIBLE hypothesis tests for given number of variables (or groups)"), group);
    rdo_allp_->setObjectName(QStringLiteral("rdo_allp"));
    rdo_user_ = new QRadioButton(QStringLiteral("Based on a USER-ENTERED number of hypothesis tests"), group);
    rdo_user_->setObjectName(QStringLiteral("rdo_user"));
    gbox->addWidget(rdo_allp_);
    gbox->addWidget(rdo_user_);
    outer->addWidget(group);

    auto* fields = new QGridLayout;
    auto* label4 = MakeLabel(this, "Label4", QStringLiteral("Per-test level of significance (alpha):"));
    Label1_ = MakeLabel(this, "Label1", QStringLiteral("Number of variables (or groups):"));
    Label2_ = MakeLabel(this, "Label2", QStringLiteral("Number of hypothesis tests:"));
    auto* label3 = MakeLabel(this, "Label3", QStringLiteral("Expected Family-wise Type I Error rate:"));
    Edit4_ = MakeEdit(this, "Edit4");
    Edit1_ = MakeEdit(this, "Edit1");
    Edit2_ = MakeEdit(this, "Edit2");
    Edit3_ = MakeEdit(this, "Edit3");
    // Read-only matches the starting method, all possible tests, where Calculate writes the count
    // itself. rdo_userClick unlocks this field; the rate in Edit3_ stays read-only under both
    // methods.
    Edit2_->setReadOnly(true);
    Edit3_->setReadOnly(true);
    QPalette yellow = Edit3_->palette();
    yellow.setColor(QPalette::Base, QColor(255, 255, 0));
    yellow.setColor(QPalette::Text, Qt::black);
    Edit3_->setPalette(yellow);
    // Rows run from alpha through variables and tests to the rate, so Edit4_ is at the top and
    // Edit3_ at the bottom whatever their numbers suggest. Only the first pair spells out its
    // type; the other braces take it from there.
    int row = 0;
    for (auto [label, edit] : {std::pair<QLabel*, QLineEdit*>{label4, Edit4_}, {Label1_, Edit1_}, {Label2_, Edit2_},
                               {label3, Edit3_}}) {
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        ++row;
    }
    // The edits have a fixed width of 120, so any spare width goes to the label column.
    fields->setColumnStretch(0, 1);
    outer->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1_ = new QPushButton(QStringLiteral("Calculate"), this);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1_->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    // As the default button of a dialog it is clicked by Enter in a field.
    BitBtn1_->setDefault(true);
    BitBtn2_ = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    buttons->addWidget(BitBtn1_);
    buttons->addWidget(BitBtn2_);
    outer->addLayout(buttons);

    // A single-line border: the window has the size of its contents and
    // cannot be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1_, &QPushButton::clicked, this, &THelpform2::BitBtn1Click);
    connect(BitBtn2_, &QPushButton::clicked, this, &THelpform2::BitBtn2Click);
    // A radio button's handler runs when it becomes selected, by the user or
    // by a command; selecting the button already selected runs nothing.
    connect(rdo_allp_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rdo_allpClick();
    });
    connect(rdo_user_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rdo_userClick();
    });

    // As created: all possible tests.
    {
        // With the signals blocked rdo_allpClick does not run, so the two label states below are
        // set by hand to agree with it.
        const QSignalBlocker block(rdo_allp_);
        rdo_allp_->setChecked(true);
    }
    Label1_->setEnabled(true);
    Label2_->setEnabled(false);
}

// When a handler was started by its own toggled signal the button is already checked and this
// changes nothing. When the slot is called directly, the block keeps the selection from starting
// the same handler a second time inside the first.
void THelpform2::setRadio(QRadioButton* button) {
    const QSignalBlocker block(button);
    button->setChecked(true);
}

void THelpform2::openFrom(const QString& alphaText, const QLocale& loc, int numVars, Scope scope, bool showBonf) {
    // The alpha text is copied, then read. One that is not a number ends the
    // command with the conversion's message, which quotes it; the window is
    // not shown (an open one stays as it was, with the copied text).
    Edit4_->setText(alphaText);
    const std::optional<double> alpha = ReadReal(alphaText, loc);
    if (!alpha) {
        // The message belongs to this window only while it is on screen, otherwise to its parent,
        // which may be null.
        ShowMessage(isVisible() ? static_cast<QWidget*>(this) : parentWidget(), InvalidNumberMessage(alphaText));
        return;
    }
    // The locale is stored only after the alpha has been read, so a failed opening leaves an
    // already open window calculating with its former locale.
    loc_ = loc;
    setWindowTitle(showBonf ? QStringLiteral("RHOX Family-wise Type I Error Calculator (using Bonferroni alpha)")
                            : QStringLiteral("RHOX Family-wise Type I Error Calculator (using Nominal alpha)"));
    show();
    raise();
    activateWindow();
    // The radio handlers clear the rate too, but only when the selection changes; reopening with
    // the same method needs this line.
    Edit3_->clear();

    const CalculatorStart start = CalculatorFor(scope, numVars);
    if (start.by_variables) {
        // If the other method was selected, this runs rdo_allpClick, which clears Edit2_. The
        // texts therefore have to be written after it.
        rdo_allp_->setChecked(true);
        Edit1_->setText(QString::number(numVars));
        // With twenty correlations the count is shown at once; otherwise the field stays blank
        // until Calculate fills it in.
        if (scope == Scope::Twenty) Edit2_->setText(QString::number(start.tests));
        else Edit2_->clear();
    } else {
        rdo_user_->setChecked(true);
        Edit2_->setText(QString::number(start.tests));
        // Needed when this method was already selected, because rdo_userClick does not run then
        // and would leave an old number of variables.
        Edit1_->clear();
    }
    // The Bonferroni view replaces the copied alpha with the adjusted one at five decimals, and
    // Calculate later works from that rounded text. With no tests the copied alpha stays.
    if (showBonf && start.tests > 0)
        Edit4_->setText(FixedText(HelpAlpha(*alpha, true, static_cast<int>(start.tests)), 5, loc));
}

void THelpform2::BitBtn1Click() {
    CalculatorInput in;
    in.alpha = Edit4_->text().toStdString();
    in.by_variables = rdo_allp_->isChecked();
    in.variables = Edit1_->text().toStdString();
    in.tests = Edit2_->text().toStdString();
    // An empty callback counts as "not selected"; calling it untested would throw.
    in.twenty_pairs = scope20Selected_ && scope20Selected_();
    const CalculatorResult r = Calculate(in, NumberFormatOf(loc_));
    if (!r.ok) {
        ShowMessage(this, QString::fromStdString(r.message));
        return;
    }
    // Only the method based on variables writes the count back; a count typed by the user stays as
    // typed.
    if (in.by_variables) Edit2_->setText(QString::number(r.tests));
    // By the formulas printed in the window, alpha 0.05 with 3 variables means 3(3 - 1)/2 = 3
    // tests and 1 - 0.95^3 = 0.142625, shown with six decimals.
    Edit3_->setText(FixedText(r.rate, 6, loc_));
}

void THelpform2::BitBtn2Click() {
    Edit1_->clear();
    Edit2_->clear();
    Edit3_->clear();
    Edit4_->clear();
    // If the user-entered method was active this runs rdo_allpClick, which locks Edit2_ and
    // enables Edit1_ again, so the next opening starts from the same state as a new window.
    rdo_allp_->setChecked(true);
    // The base class is named on purpose: this class's own reject() calls BitBtn2Click, and an
    // unqualified call would recurse without end.
    QDialog::reject();
}

void THelpform2::reject() { BitBtn2Click(); }

void THelpform2::rdo_allpClick() {
    setRadio(rdo_allp_);
    Label1_->setEnabled(true);
    Label2_->setEnabled(false);
    // Has to come before setFocus, since a disabled field does not take the focus.
    Edit1_->setEnabled(true);
    Edit2_->clear();
    Edit2_->setReadOnly(true);
    Edit1_->setFocus();
    Edit3_->clear();
}

// The mirror image of rdo_allpClick: the number of variables is emptied and disabled, the number
// of tests becomes editable. Both handlers drop the old rate, because it was worked out by the
// method just left.
void THelpform2::rdo_userClick() {
    setRadio(rdo_user_);
    Label1_->setEnabled(false);
    Label2_->setEnabled(true);
    Edit1_->clear();
    Edit1_->setEnabled(false);
    Edit2_->setEnabled(true);
    Edit2_->setReadOnly(false);
    Edit3_->clear();
    Edit2_->setFocus();
}

}  // namespace rhox::ui

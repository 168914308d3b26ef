/*
 * Builds two modal information dialogs and the text one of them shows. UserAgreementText() joins
 * string constants with the result of LicenceText(), and the agreement dialog loads that text into
 * a read-only memo when it is constructed. Both dialogs share the window flags and the Close
 * button factory, connect the button to a slot that accepts the dialog, and have a size the user
 * cannot change. The about box works out its size at the end of its constructor, so its widgets
 * must be in the layout by then; its title line can still be replaced afterwards.
 */
#include "ui/help/about_box.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/common/program_icon.h"

namespace rhox::ui {

namespace {

// CustomizeWindowHint switches off the default title-bar decorations, and WindowTitleHint puts
// back just the title bar. There is thus no close box, and the Close button and Esc are the ways
// out that the dialogs offer.
constexpr Qt::WindowFlags kInfoWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// The parent owns the label, so callers need not keep the pointer unless they change the text
// later. Word wrap makes the label's height depend on its width, which the about box has to allow
// for when it fixes its size.
QLabel* MakePanel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setMargin(4);
    return l;
}

// The clicked signal is left unconnected here; each dialog's constructor connects it to its own
// slot, and without that the button would do nothing.
QPushButton* MakeCloseButton(QDialog* dialog, const char* name) {
    auto* b = new QPushButton(QStringLiteral("&Close"), dialog);
    b->setObjectName(QLatin1String(name));
    b->setIcon(dialog->style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Default button: Enter closes. Esc closes through the dialog's reject().
    b->setDefault(true);
    b->setAutoDefault(true);
    return b;
}

const char kLicence[] =
    "MIT License\n"
    "\n"
    "Copyright (c) 2026 The RHOX developers\n"
    "\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of this software and associated documentation files (the \"Software\"), to deal\n"
    "in the Software without restriction, including without limitation the rights\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
    "copies of the Software, and to permit persons to whom the Software is\n"
    "furnished to do so, subject to the following conditions:\n"
    "\n"
    "The above copyright notice and this permission notice shall be included in all\n"
    "copies or substantial portions of the Software.\n"
    "\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\n"
    "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\n"
    "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\n"
    "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\n"
    "SOFTWARE.\n";

const char kTitle[] =
    "RHOX USER AGREEMENT\n"
    "===================\n";

// Clause 2 speaks of "the licence above", so this section must stay after the licence in
// UserAgreementText(). Lines are broken by hand and have to stay within the 80 columns that the
// memo's width is computed for.
const char kTerms[] =
    "TERMS OF USE\n"
    "------------\n"
    "\n"
    "1. RHOX is a teaching and research aid. It simulates samples from a\n"
    "   population whose correlation matrix you choose, and shows how often\n"
    "   sample correlations come out significant. Its figures are estimates\n"
    "   from random samples and depend on the settings and the seed.\n"
    "\n"
    "2. You may use, copy, change and pass on RHOX under the licence above.\n"
    "   When you pass it on, keep the copyright notice and the licence with it.\n"
    "\n"
    "3. RHOX reads no files, writes none and sends nothing over a network.\n"
    "   Nothing you enter is kept after the program ends.\n"
    "\n"
    "4. Check any result you rely on for a decision, a publication or a\n"
    "   grade by other means; you alone are responsible for how you use it.\n";

const char kDisclaimer[] =
    "DISCLAIMER OF WARRANTY\n"
    "----------------------\n"
    "\n"
    "RHOX is provided as is, without warranty of any kind, express or implied,\n"
    "including but not limited to the warranties of merchantability, fitness\n"
    "for a particular purpose and noninfringement. The whole risk as to the\n"
    "quality, accuracy and performance of the program is with you. In no event\n"
    "shall the RHOX developers be liable for any claim, damages or other\n"
    "liability arising from, out of or in connection with the program or its\n"
    "use.\n";

}  // namespace

QString LicenceText() { return QString::fromUtf8(kLicence); }

QString UserAgreementText() {
    // Each constant already ends in a newline, so the single '\n' added between sections yields
    // one blank line. The licence heading is added here and not in LicenceText(), which keeps that
    // function's result the bare licence.
    return QString::fromUtf8(kTitle) + QLatin1Char('\n') + QStringLiteral("LICENCE\n-------\n\n") + LicenceText() +
           QLatin1Char('\n') + QString::fromUtf8(kTerms) + QLatin1Char('\n') + QString::fromUtf8(kDisclaimer);
}

// ---------------------------------------------------------------------------

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, kInfoWindowFlags) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About..."));
    setModal(true);

    auto* outer = new QVBoxLayout(this);

    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Label3"));
    banner->setFixedHeight(10);
    // A QLabel does not paint its own background by default; without this the Window colour set
    // below would not show and the strip would be invisible.
    banner->setAutoFillBackground(true);
    QPalette bannerPal = banner->palette();
    bannerPal.setColor(QPalette::Window, QColor(0, 128, 192));
    banner->setPalette(bannerPal);
    outer->addWidget(banner);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    icon->setFixedSize(48, 48);
    // QIcon::pixmap() may return a pixmap smaller than the size asked for, and scaling the
    // contents makes it fill the 48 by 48 label anyway.
    icon->setScaledContents(true);
    top->addWidget(icon);
    auto* name = MakePanel(this, "Panel13", QStringLiteral(" RHOX "));
    QFont big = name->font();
    big.setBold(true);
    // The size is relative to the inherited font, so the name grows with the user's font setting:
    // 10 points become 25.
    big.setPointSizeF(big.pointSizeF() * 2.5);
    name->setFont(big);
    // The stretch of 1 gives the name all the width that the fixed-size icon leaves over.
    top->addWidget(name, 1);
    outer->addLayout(top);

    // Kept in a member because setTitleLine() replaces this text. The initial text still matters,
    // since the dialog's fixed size is computed with it in place.
    Panel11_ = MakePanel(this, "Panel11", QStringLiteral("RHOX: Corrimatic (Version X.XX)"));
    QFont titleFont = Panel11_->font();
    titleFont.setBold(true);
    Panel11_->setFont(titleFont);
    outer->addWidget(Panel11_);

    auto* former = new QLabel(QStringLiteral("Corrimatic is the former name of this program, now called RHOX."), this);
    former->setObjectName(QStringLiteral("Label4"));
    former->setAlignment(Qt::AlignCenter);
    former->setWordWrap(true);
    outer->addWidget(former);

    outer->addWidget(MakePanel(this, "Panel10",
                               QStringLiteral("Copyright (c) 2026 The RHOX developers.\n"
                                              "Free software under the MIT licence; "
                                              "see Help > User Agreement.")));
    outer->addWidget(
        MakePanel(this, "Panel9", QStringLiteral("Contact: the RHOX developers, through the project's repository.")));
    outer->addWidget(MakePanel(this, "Panel12", QStringLiteral("Web site: the RHOX project repository.")));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = MakeCloseButton(this, "BitBtn2");
    buttons->addWidget(close);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    // A single-line border: fixed size, that of the contents at 380 wide
    // (the wrapped panels as tall as that width makes them).
    outer->activate();
    // 380 is a lower bound: contents needing 300 pixels give a width of 380, contents needing 450
    // give 450. The activate() call before this makes the layout compute its figures now, before
    // the dialog has been shown.
    const int width = std::max(380, outer->totalMinimumSize().width());
    // The height needed at this width can exceed the plain minimum because of the wrapped labels.
    // If the layout had no height-for-width items, totalHeightForWidth() would return -1 and the
    // maximum would fall back on the minimum height.
    setFixedSize(width, std::max(outer->totalMinimumSize().height(), outer->totalHeightForWidth(width)));
}

// Changes the text alone. The window keeps the size fixed in the constructor, so a title has to
// fit the room already there.
void TAboutBox::setTitleLine(const QString& title) { Panel11_->setText(title); }

// Hides the dialog with the result Accepted, whereas Esc gives Rejected. Neither deletes the
// object, so it can be shown again.
void TAboutBox::BitBtn1Click() { accept(); }

// ---------------------------------------------------------------------------

TForm2::TForm2(QWidget* parent) : QDialog(parent, kInfoWindowFlags) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("User Agreement"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    Memo1_ = new QPlainTextEdit(this);
    Memo1_->setObjectName(QStringLiteral("Memo1"));
    Memo1_->setReadOnly(true);
    // Set before the font metrics are taken below, as the memo's size is computed from this font.
    // A fixed-pitch font also keeps the dashed underlines as long as their headings.
    Memo1_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A scroll bar that is permanently present makes the width reserved for it below correct
    // whatever the text's length.
    Memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1_->setPlainText(UserAgreementText());
    // Keyboard focus stays on the Close button, so Enter closes.
    Memo1_->setFocusPolicy(Qt::ClickFocus);
    const QFontMetrics fm(Memo1_->font());
    // Room for the longest line (80 columns) beside the scroll bar.
    const int textWidth = fm.horizontalAdvance(QString(81, QLatin1Char('M')));
    // Adds what surrounds the text: the scroll bar, the frame and document margin on both sides,
    // and 8 spare pixels. With a 16-pixel bar, a 1-pixel frame and a margin of 4 that is 16 + 2 +
    // 8 + 8 = 34.
    const int chrome = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * Memo1_->frameWidth() +
                       2 * int(Memo1_->document()->documentMargin()) + 8;
    // The height is 24 lines of text. As the dialog is held to its layout's size hint, this
    // minimum in effect decides how large the window is.
    Memo1_->setMinimumSize(textWidth + chrome, fm.lineSpacing() * 24);
    outer->addWidget(Memo1_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = MakeCloseButton(this, "BitBtn1");
    buttons->addWidget(close);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    // Works before the dialog is shown: Qt remembers the button as the window's focus widget and
    // gives it the keyboard on activation.
    close->setFocus();
    // A single-line border: the size of its contents, not resizable.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm2::BitBtn1Click() { accept(); }

}  // namespace rhox::ui

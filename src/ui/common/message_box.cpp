/*
 * Shows a message in a modal box sized to its text, or hands the text to a hook when one is set.
 * The box is built apart from being shown, so its layout can be examined without a modal loop. A
 * message that fits on one line is shown as it is; a longer one first has its unbreakable blanks
 * replaced and then wraps at a fixed width.
 */
#include "ui/common/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace rhox::ui {

namespace {
std::function<void(const QString&)>& Hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

constexpr QChar kNoBreakSpace(0x00A0);
}  // namespace

QString GlueUnbreakable(const QString& text) {
    QString out = text;
    int depth = 0;
    for (QChar& c : out) {
        if (c == QLatin1Char('(')) ++depth;
        else if (c == QLatin1Char(')')) depth = std::max(0, depth - 1);
        else if (c == QLatin1Char(' ') && depth > 0) c = kNoBreakSpace;
    }
    // "1 - 2000", "0.0001 - 0.9999" outside parentheses too.
    static const QRegularExpression range(QStringLiteral("(\\d) ([-\\x{2013}]) (\\d)"));
    // The neighbouring digits are part of the match and are put back: in "1 - 2000" it is "1 - 2"
    // that is matched and rewritten.
    out.replace(range, QStringLiteral("\\1") + kNoBreakSpace + QStringLiteral("\\2") + kNoBreakSpace +
                           QStringLiteral("\\3"));
    return out;
}

std::unique_ptr<QDialog> MakeMessageBox(QWidget* parent, const QString& text) {
    // CustomizeWindowHint turns off the default title bar hints, so the title and the close button
    // are asked for by name.
    auto box = std::make_unique<QDialog>(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowCloseButtonHint);
    box->setObjectName(QStringLiteral("MessageBox"));
    box->setWindowTitle(QStringLiteral("RHOX"));
    box->setModal(true);

    auto* icon = new QLabel(box.get());
    icon->setObjectName(QStringLiteral("lbl_icon"));
    const int iconSize = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box.get());
    icon->setPixmap(box->style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, box.get()).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* label = new QLabel(box.get());
    label->setObjectName(QStringLiteral("lbl_message"));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line as wide as the message when the screen has room for it
    // (beside the icon and the margins); otherwise wrapped at blanks outside
    // parentheses and number ranges only.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1366;
    // With a 32-pixel icon on a screen of 1366 or wider this leaves 1366 - 32 - 120 = 1214 pixels.
    const int room = std::min(screenWidth, 1366) - iconSize - 120;
    const int lineWidth = QFontMetrics(label->font()).horizontalAdvance(text);
    if (lineWidth <= room) {
        label->setText(text);
        label->setWordWrap(false);
    } else {
        label->setText(GlueUnbreakable(text));
        label->setWordWrap(true);
        // Aims at three lines, but no narrower than half the room and no wider than all of it.
        // With a room of 1214, a line of 3000 gives 1000, one of 1500 gives 607 and one of 4500
        // gives 1214.
        label->setFixedWidth(std::min(room, std::max(room / 2, lineWidth / 3)));
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), box.get());
    ok->setObjectName(QStringLiteral("btn_ok"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, box.get(), &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(8);
    row->addWidget(label, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(box.get());
    layout->addLayout(row);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ok->setFocus();
    return box;
}

void ShowMessage(QWidget* parent, const QString& text) {
    // Returns before a widget is made, so a hook needs no parent window.
    if (Hook()) {
        Hook()(text);
        return;
    }
    const auto box = MakeMessageBox(parent, text);
    box->exec();
}

void SetMessageHook(std::function<void(const QString&)> hook) { Hook() = std::move(hook); }

}  // namespace rhox::ui

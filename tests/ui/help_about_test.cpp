// The about box and the user agreement: title line, texts, and closing by
// Enter, Esc and the Close button from a modal showing.
#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "ui/help/about_box.h"

using rhox::ui::TAboutBox;
using rhox::ui::TForm2;

namespace {

// The repository's LICENSE file, found from this source file's place.
QString RepositoryLicence() {
    // The path is worked out from where this source was compiled: from tests/ui, two levels up
    // lead to the repository root. The source tree must therefore still be in place when the test
    // runs.
    QFile f(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../../LICENSE")));
    // An unreadable file gives a marker text instead of an empty string. An empty string would be
    // found at every position in agreementText, so a missing licence would pass there unnoticed.
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<LICENSE not readable>");
    return QString::fromUtf8(f.readAll());
}

// Runs the dialog modally and, from inside its event loop, closes it the way
// `how` says. Returns exec()'s result.
int ExecAndClose(QDialog& dialog, const QString& how, const char* buttonName) {
    // Queued before exec() starts, the lambda waits in the event queue until the dialog's own loop
    // runs, when the dialog is up and modal. A direct call would run first and find it hidden.
    // Capturing the dialog by reference works because exec() does not return until the dialog
    // closes.
    QMetaObject::invokeMethod(
        &dialog,
        [&dialog, how, buttonName] {
            QVERIFY(dialog.isVisible());
            QVERIFY(QApplication::activeModalWidget() == &dialog);
            if (how == QLatin1String("esc"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (how == QLatin1String("enter"))
                QTest::keyClick(&dialog, Qt::Key_Return);
            else
                QTest::mouseClick(dialog.findChild<QPushButton*>(QLatin1String(buttonName)), Qt::LeftButton);
            // Whatever happened, leave the loop so a failure cannot hang.
            if (dialog.isVisible()) dialog.done(-1);
        },
        Qt::QueuedConnection);
    // The value -1 comes from the fallback done(-1) above. It differs from QDialog's Rejected (0)
    // and Accepted (1), so the caller can tell a forced close from one made by the key or button.
    return dialog.exec();
}

}  // namespace

class HelpAboutTest : public QObject {
    Q_OBJECT
private slots:
    void aboutTitleLine();
    void aboutTexts();
    void closingModal_data();
    void closingModal();
    void agreementText();
    void licenceFileMatches();
};

void HelpAboutTest::aboutTitleLine() {
    TAboutBox box;
    auto* title = box.findChild<QLabel*>(QStringLiteral("Panel11"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("RHOX: Corrimatic (Version X.XX)"));
    box.setTitleLine(QStringLiteral("RHOX: Corrimatic (version 18.9.8)"));
    QCOMPARE(title->text(), QStringLiteral("RHOX: Corrimatic (version 18.9.8)"));
    // The placeholder must be gone from the whole box, not just from Panel11, so a second label
    // still showing it would fail here by name.
    for (QLabel* l : box.findChildren<QLabel*>())
        QVERIFY2(!l->text().contains(QStringLiteral("X.XX")), qPrintable(l->objectName()));
    // Rewritten at every opening.
    box.setTitleLine(QStringLiteral("RHOX: Corrimatic (version 19.0)"));
    QCOMPARE(title->text(), QStringLiteral("RHOX: Corrimatic (version 19.0)"));
}

void HelpAboutTest::aboutTexts() {
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About..."));
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("Panel13"))->text(), QStringLiteral(" RHOX "));
    auto* icon = box.findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(icon);
    // The box is not shown in this test, so the icon's size and picture have to be in place once
    // the constructor is done.
    QCOMPARE(icon->size(), QSize(48, 48));
    QVERIFY(!icon->pixmap().isNull());
    QVERIFY(box.findChild<QLabel*>(QStringLiteral("Panel10"))->text().contains(QStringLiteral("MIT")));
    for (const char* name : {"Label3", "Label4", "Panel9", "Panel12"}) QVERIFY2(box.findChild<QLabel*>(QLatin1String(name)), name);
    auto* close = box.findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    // Being the default button is what lets Enter press Close, which the "enter" rows of
    // closingModal depend on.
    QVERIFY(close->isDefault());
}

// Two dialogs times three ways of closing. ExecAndClose compares against "esc" and "enter" and
// treats other words as a button click, so a misspelt key name would silently test the button.
void HelpAboutTest::closingModal_data() {
    QTest::addColumn<bool>("agreement");
    QTest::addColumn<QString>("how");
    QTest::newRow("about, Esc") << false << "esc";
    QTest::newRow("about, Enter") << false << "enter";
    QTest::newRow("about, Close") << false << "button";
    QTest::newRow("agreement, Esc") << true << "esc";
    QTest::newRow("agreement, Enter") << true << "enter";
    QTest::newRow("agreement, Close") << true << "button";
}

void HelpAboutTest::closingModal() {
    QFETCH(bool, agreement);
    QFETCH(QString, how);
    // The parent is declared before the dialogs, so it is destroyed after them. In the reverse
    // order it would delete its child dialogs, which live on the stack.
    QWidget mainWindow;
    mainWindow.show();
    TAboutBox about(&mainWindow);
    TForm2 form2(&mainWindow);
    QDialog& dialog = agreement ? static_cast<QDialog&>(form2) : static_cast<QDialog&>(about);
    // The Close button has a different object name in the two dialogs, so the name has to be
    // chosen together with the dialog.
    const char* button = agreement ? "BitBtn1" : "BitBtn2";

    QVERIFY(dialog.isModal());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    const int result = ExecAndClose(dialog, how, button);
    QVERIFY2(result != -1, "the key or button did not close the window");
    QVERIFY(!dialog.isVisible());
    // Closing only hides: it can be shown again.
    QCOMPARE(ExecAndClose(dialog, QStringLiteral("esc"), button), int(QDialog::Rejected));
}

void HelpAboutTest::agreementText() {
    TForm2 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("User Agreement"));
    auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    QVERIFY(memo);
    QVERIFY(memo->isReadOnly());
    // The program asks for the system's fixed font. Which face that resolves
    // to, and whether the face declares or even has a fixed pitch, depends on
    // the fonts installed, so the request is what is checked.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QCOMPARE(memo->font().family(), fixed.family());
    QCOMPARE(memo->font().styleHint(), fixed.styleHint());
    QCOMPARE(memo->font().pointSizeF(), fixed.pointSizeF());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const QString text = memo->toPlainText();
    const QStringList parts = {QStringLiteral("RHOX USER AGREEMENT"), RepositoryLicence().trimmed(),
                               QStringLiteral("TERMS OF USE"), QStringLiteral("DISCLAIMER OF WARRANTY")};
    // Searching on from the end of the last match makes the order of the parts count as well as
    // their presence. A missing part gives -1, which is below any start position, so the one
    // comparison covers both cases.
    qsizetype from = 0;
    for (const QString& part : parts) {
        const qsizetype at = text.indexOf(part, from);
        QVERIFY2(at >= from, qPrintable(part.left(40)));
        from = at + part.size();
    }
    auto* close = form.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    QVERIFY(close && close->isDefault());
    QCOMPARE(close->text(), QStringLiteral("&Close"));
}

void HelpAboutTest::licenceFileMatches() {
    const QString file = RepositoryLicence();
    // Unlike agreementText, this compares the untrimmed file, so line endings and a final newline
    // count too. Any edit to LICENSE must reach the text that LicenceText() returns.
    QCOMPARE(rhox::ui::LicenceText(), file);
    QVERIFY(file.startsWith(QStringLiteral("MIT License")));
    QVERIFY(file.contains(QStringLiteral("Copyright (c) 2026 The RHOX developers")));
}

QTEST_MAIN(HelpAboutTest)
#include "help_about_test.moc"

// The two-test probability help: the worked texts for an alpha, the
// Bonferroni view, the locale, refreshing in place and the ways to close.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "state/simulation_state.h"
#include "ui/help/help_form.h"

using rhox::ui::ViewFlags;
using rhox::ui::THelpForm;

namespace {

const QString kNominalCaption = QStringLiteral("RHOX Help for 2 Independent Hypothesis Tests (using Nominal alpha)");
const QString kBonferroniCaption =
    QStringLiteral("RHOX Help for 2 Independent Hypothesis Tests (using Bonferroni alpha)");

// The text a control shows, whether it is a label, a panel or an edit field.
QString TextOf(const QWidget& window, const QString& name) {
    // Panels are found as labels here, so two lookups cover the three kinds of control. A wrong
    // name gives a text that names the control, which then appears in the failed comparison
    // instead of a null pointer crash.
    if (auto* l = window.findChild<QLabel*>(name)) return l->text();
    if (auto* e = window.findChild<QLineEdit*>(name)) return e->text();
    return QStringLiteral("<no control %1>").arg(name);
}

}  // namespace

// Most tests build a ViewFlags and then a THelpForm on it. The form works on the caller's flags,
// as the closing test shows, so the flags are declared first and outlive the form.
class HelpFormTest : public QObject {
    Q_OBJECT
private slots:
    void nominalTexts_data();
    void nominalTexts();
    void bonferroniTexts_data();
    void bonferroniTexts();
    void commaLocale_data();
    void commaLocale();
    void bonferroniWithoutTestsKeepsAlpha();
    void notANumberLeavesWindowAlone_data();
    void notANumberLeavesWindowAlone();
    void refreshesInPlace();
    void closing_data();
    void closing();
    void staticTextsAndNames();
};

void HelpFormTest::nominalTexts_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    // Worked for alpha 0.05: cell A is 0.05 * 0.05 = 0.00250, B and C are 0.05 * 0.95 = 0.04750,
    // and D is 0.95 * 0.95 = 0.90250. The four add up to 1. Cells have five decimals, row and
    // column totals three.
    QTest::newRow("lbl_cella") << "lbl_cella" << "0.00250";
    QTest::newRow("lbl_cellb") << "lbl_cellb" << "0.04750";
    QTest::newRow("lbl_cellc") << "lbl_cellc" << "0.04750";
    QTest::newRow("lbl_celld") << "lbl_celld" << "0.90250";
    QTest::newRow("pnl_col1") << "pnl_col1" << "0.050";
    QTest::newRow("pnl_col2") << "pnl_col2" << "0.950";
    QTest::newRow("pnl_row1") << "pnl_row1" << "0.050";
    QTest::newRow("pnl_row2") << "pnl_row2" << "0.950";
    // The space at the start belongs to the text of these edit fields and is compared too.
    QTest::newRow("edit_all") << "edit_all" << " (0.050) * (0.050) = 0.00250";
    // Three routes to the same figure, 0.09750: one minus cell D, the sum rule, and the sum of
    // cells A, B and C. The edit_exactly rows do the same for 0.09500.
    QTest::newRow("edit_atleast1") << "edit_atleast1" << " 1 - 0.90250 = 0.09750";
    QTest::newRow("edit_atleast2") << "edit_atleast2" << " (0.050 + 0.050) - (0.050)*(0.050) = 0.09750";
    QTest::newRow("edit_atleast3") << "edit_atleast3" << " 0.00250 + 0.04750 + 0.04750 = 0.09750";
    QTest::newRow("edit_exactly1") << "edit_exactly1" << " 1 - 0.90250 - 0.00250 = 0.09500";
    QTest::newRow("edit_exactly2") << "edit_exactly2" << " (0.050 + 0.050) - (2)*(0.050)*(0.050) = 0.09500";
    QTest::newRow("edit_exactly3") << "edit_exactly3" << " 0.04750 + 0.04750 = 0.09500";
}

void HelpFormTest::nominalTexts() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    ViewFlags state;
    THelpForm form(state);
    // With the Bonferroni flag off, the 21 tests have no effect and alpha stays 0.05.
    QVERIFY(form.showFor(QStringLiteral("0.05"), QLocale::c(), false, 21));
    QCOMPARE(TextOf(form, control), text);
    QCOMPARE(form.windowTitle(), kNominalCaption);
    QVERIFY(form.isVisible());
    QVERIFY(!form.isModal());
}

void HelpFormTest::bonferroniTexts_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("pnl_row1") << "pnl_row1" << "0.017";
    QTest::newRow("pnl_col1") << "pnl_col1" << "0.017";
    QTest::newRow("pnl_row2") << "pnl_row2" << "0.983";
    QTest::newRow("pnl_col2") << "pnl_col2" << "0.983";
    // Alpha is 0.05 / 3 = 0.016667, and its square 0.000278 shows as 0.00028. Squaring the
    // displayed 0.017 would give 0.00029, so the products must come from the unrounded alpha.
    QTest::newRow("lbl_cella") << "lbl_cella" << "0.00028";
    QTest::newRow("edit_atleast1") << "edit_atleast1" << " 1 - 0.96694 = 0.03306";
    // The formula prints 0.017, but the result is 2 * 0.016667 - 2 * 0.000278 = 0.03278. Working
    // it out from the printed figures would give 0.03342.
    QTest::newRow("edit_exactly2") << "edit_exactly2" << " (0.017 + 0.017) - (2)*(0.017)*(0.017) = 0.03278";
}

void HelpFormTest::bonferroniTexts() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    ViewFlags state;
    THelpForm form(state);
    QVERIFY(form.showFor(QStringLiteral("0.05"), QLocale::c(), true, 3));
    QCOMPARE(TextOf(form, control), text);
    QCOMPARE(form.windowTitle(), kBonferroniCaption);
}

void HelpFormTest::commaLocale_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("lbl_celld") << "lbl_celld" << "0,90250";
    QTest::newRow("pnl_row2") << "pnl_row2" << "0,950";
    QTest::newRow("edit_all") << "edit_all" << " (0,050) * (0,050) = 0,00250";
    QTest::newRow("edit_exactly3") << "edit_exactly3" << " 0,04750 + 0,04750 = 0,09500";
}

void HelpFormTest::commaLocale() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    ViewFlags state;
    THelpForm form(state);
    // The locale is used both to read "0,05" and to write the results, including the numbers
    // inside the longer formulas.
    QVERIFY(form.showFor(QStringLiteral("0,05"), QLocale(QLocale::German, QLocale::Germany), false, 21));
    QCOMPARE(TextOf(form, control), text);
}

// With no tested correlation there is nothing to share alpha among: the
// window shows the nominal figures instead of dividing by zero.
void HelpFormTest::bonferroniWithoutTestsKeepsAlpha() {
    ViewFlags state;
    THelpForm form(state);
    QVERIFY(form.showFor(QStringLiteral("0.05"), QLocale::c(), true, 0));
    // Cell A is again 0.05 * 0.05, the figure of the nominal view, although the Bonferroni flag is
    // on.
    QCOMPARE(TextOf(form, QStringLiteral("lbl_cella")), QStringLiteral("0.00250"));
    QCOMPARE(TextOf(form, QStringLiteral("pnl_row1")), QStringLiteral("0.050"));
}

void HelpFormTest::notANumberLeavesWindowAlone_data() {
    QTest::addColumn<bool>("openBefore");
    QTest::newRow("hidden window") << false;
    QTest::newRow("open window") << true;
}

void HelpFormTest::notANumberLeavesWindowAlone() {
    QFETCH(bool, openBefore);
    ViewFlags state;
    // Set beforehand so that a failed showFor() which cleared the flag would be noticed.
    state.help2_open = true;
    THelpForm form(state);
    if (openBefore) QVERIFY(form.showFor(QStringLiteral("0.05"), QLocale::c(), false, 21));
    const QString cellBefore = TextOf(form, QStringLiteral("lbl_cella"));
    const QString editBefore = TextOf(form, QStringLiteral("edit_atleast1"));
    const QString captionBefore = form.windowTitle();

    // Three kinds of bad input: plain words, an empty text, and a number with something after it.
    // The last one shows that the whole text must convert, not just its beginning.
    for (const QString& text : {QStringLiteral("abc"), QString(), QStringLiteral("0.05x")}) {
        // Asks for Bonferroni with 3 tests where the open window shows nominal figures. An update
        // made before the conversion failed would alter the caption and the cells checked below.
        QVERIFY(!form.showFor(text, QLocale::c(), true, 3));
        QCOMPARE(form.isVisible(), openBefore);
        QCOMPARE(TextOf(form, QStringLiteral("lbl_cella")), cellBefore);
        QCOMPARE(TextOf(form, QStringLiteral("edit_atleast1")), editBefore);
        QCOMPARE(form.windowTitle(), captionBefore);
        QVERIFY(state.help2_open);
    }
}

void HelpFormTest::refreshesInPlace() {
    ViewFlags state;
    THelpForm form(state);
    QVERIFY(form.showFor(QStringLiteral("0.05"), QLocale::c(), false, 3));
    QCOMPARE(TextOf(form, QStringLiteral("lbl_cella")), QStringLiteral("0.00250"));
    QVERIFY(form.showFor(QStringLiteral("0.05"), QLocale::c(), true, 3));
    QVERIFY(form.isVisible());
    QCOMPARE(form.windowTitle(), kBonferroniCaption);
    QCOMPARE(TextOf(form, QStringLiteral("lbl_cella")), QStringLiteral("0.00028"));
    QCOMPARE(TextOf(form, QStringLiteral("edit_atleast1")), QStringLiteral(" 1 - 0.96694 = 0.03306"));
    int helpWindows = 0;
    // Counts the visible help windows of the whole application, so a second showFor() that opened
    // another window instead of refreshing this one would give 2.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<THelpForm*>(w) && w->isVisible()) ++helpWindows;
    QCOMPARE(helpWindows, 1);
    // Alpha beyond 1 is shown as computed.
    QVERIFY(form.showFor(QStringLiteral("2"), QLocale::c(), false, 3));
    // Row 2 is 1 - alpha, here 1 - 2 = -1. The value is not limited to the range of a probability.
    QCOMPARE(TextOf(form, QStringLiteral("pnl_row2")), QStringLiteral("-1.000"));
}

void HelpFormTest::closing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("flagAfter");
    QTest::newRow("Close button") << "button" << false;
    QTest::newRow("Esc") << "esc" << false;
    // The close box hides the window but leaves help2_open set, unlike the button and Esc, which
    // clear it. Code that reads the flag cannot take it as proof that the window is visible.
    QTest::newRow("title-bar close box") << "closebox" << true;
}

void HelpFormTest::closing() {
    QFETCH(QString, how);
    QFETCH(bool, flagAfter);
    ViewFlags state;
    THelpForm form(state);
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    // Set by the test, because the flag has to be true before closing for the two outcomes to be
    // told apart.
    state.help2_open = true;
    QVERIFY(form.showFor(QStringLiteral("0.05"), QLocale::c(), false, 21));
    if (how == QLatin1String("button")) {
        auto* close = form.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("&Close"));
        QTest::mouseClick(close, Qt::LeftButton);
    } else if (how == QLatin1String("esc")) {
        QTest::keyClick(&form, Qt::Key_Escape);
    } else {
        QVERIFY(form.close());
    }
    QVERIFY(!form.isVisible());
    QCOMPARE(state.help2_open, flagAfter);
    // Hiding keeps the contents.
    QCOMPARE(TextOf(form, QStringLiteral("lbl_cella")), QStringLiteral("0.00250"));
}

void HelpFormTest::staticTextsAndNames() {
    ViewFlags state;
    THelpForm form(state);
    // showFor() has not run yet, so this is the caption and these are the texts that the
    // constructor gives the form. The first showFor() replaces the caption with the nominal or
    // Bonferroni one.
    QCOMPARE(form.windowTitle(),
             QStringLiteral("RHOX Help for 2 Independent Hypothesis Tests (using alpha from main screen)"));
    const QList<std::pair<const char*, QString>> texts = {
        {"Label1", "Probability that Test-1 IS statistically significant (therefore IS a Type I error)"},
        {"Label2", "Probability that Test-1 is NOT significant (therefore NOT a Type I error)"},
        {"Label3", "Probability that Test-2 IS a Type I error"},
        {"Label4", "Probability that Test-2 is NOT a Type I error"},
        {"Label14", "Row 1"},
        {"Label19", "Row 2"},
        {"Label21", "Column 1"},
        {"Label20", "Column 2"},
        {"Label15", "Cell A"},
        {"Label18", "Cell D"},
        {"Label8", "Probability NEITHER test will be Type I error"},
        {"Label29", "Cell D = P(row2) * P(column2)"},
        {"Label9", QStringLiteral("1-P(cell D) = 1- (1-alpha)\u00B2")},
        {"Label24", "P(row1) + P(column1) - [2 * P(cell A)]"},
        {"Label32", "Often called \"family-wise\" or \"experiment-wise\" alpha"},
    };
    for (const auto& [name, text] : texts) QCOMPARE(TextOf(form, QLatin1String(name)), text);
    // The row and column captions sit on their panels.
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label14"))->parentWidget()->objectName(),
             QStringLiteral("pnl_row1"));
    for (const char* edit : {"edit_all", "edit_atleast1", "edit_atleast2", "edit_atleast3", "edit_exactly1",
                             "edit_exactly2", "edit_exactly3"}) {
        // These fields show results that showFor() writes, so they must refuse typing. The null
        // check comes first so that a missing field fails by name.
        auto* e = form.findChild<QLineEdit*>(QLatin1String(edit));
        QVERIFY2(e && e->isReadOnly(), edit);
    }
}

QTEST_MAIN(HelpFormTest)
#include "help_form_test.moc"

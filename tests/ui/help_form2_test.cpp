// The family-wise Type I error calculator: pre-fill from the main window's
// settings, the two methods, Calculate with its messages, and closing.
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "run/run.h"
#include "ui/common/message_box.h"
#include "ui/help/formula_picture.h"
#include "ui/help/help_form2.h"

using rhox::Scope;
using rhox::ui::TFormulaPicture;
using rhox::ui::THelpform2;

// Lets a Scope travel in a QVariant, which is how addColumn<Scope> and QFETCH pass the values of
// bonferroniPrefill. The macro has to stand outside the namespaces and before that use.
Q_DECLARE_METATYPE(Scope)

namespace {

// The tests compare these messages in full, so a change of wording in the calculator has to be
// made here too. Both limits named in the alpha message are themselves accepted, as the first two
// rows of calculateChecks_data show.
const QString kAlphaMessage = QStringLiteral("Level of significance must be a value between 0.00001 and 0.99999");
const QString kVariablesMessage = QStringLiteral("Number of variables must be a whole number value greater than 0");
const QString kTestsMessage = QStringLiteral("Number of hypothesis tests must be a whole number value greater than 0");

// A calculator together with the state of the main window's "Use 20
// correlations" that Calculate consults.
struct Calculator {
    bool scope20 = false;
    // The callback reads scope20 when it is called, not when the form is built, so a test may set
    // the flag after creating the Calculator. It is declared ahead of the form, so it is
    // initialised first and outlives it.
    THelpform2 form{[this] { return scope20; }};

    // These helpers look controls up by object name and return null for an unknown one. text() and
    // calculate() use the pointer directly, so the names passed must exist in the form.
    QLineEdit* edit(const char* name) { return form.findChild<QLineEdit*>(QLatin1String(name)); }
    QRadioButton* radio(const char* name) { return form.findChild<QRadioButton*>(QLatin1String(name)); }
    QLabel* label(const char* name) { return form.findChild<QLabel*>(QLatin1String(name)); }
    QString text(const char* name) { return edit(name)->text(); }
    // A simulated click takes the same path as a user's, through the button and its connection, so
    // a button that is disabled or not connected would show up as unchanged fields.
    void calculate() { QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton); }
};

}  // namespace

class HelpForm2Test : public QObject {
    Q_OBJECT
    QStringList messages_;

private slots:
    // Qt Test runs init() and cleanup() around every data row, not just once per function, so
    // messages_ holds what the current row produced and can be compared as a whole list.
    void init() {
        messages_.clear();
        rhox::ui::SetMessageHook([this](const QString& text) { messages_ << text; });
    }
    // The installed hook captures this object, so it is taken out again rather than left behind
    // after the test.
    void cleanup() { rhox::ui::SetMessageHook({}); }

    void openingNominalAllCorrelations();
    void allPossibleTests_data();
    void allPossibleTests();
    void bonferroniPrefill_data();
    void bonferroniPrefill();
    void userEnteredTests();
    void onlyVar1Prefill();
    void twentyCorrelationsKeepK_data();
    void twentyCorrelationsKeepK();
    void calculateChecks_data();
    void calculateChecks();
    void commaLocale();
    void notANumberOnOpening_data();
    void notANumberOnOpening();
    void radioRules();
    void closeResets_data();
    void closeResets();
    void windowHasNoTitleBarButtons();
    void formulaPictures();
};

void HelpForm2Test::openingNominalAllCorrelations() {
    Calculator c;
    QCOMPARE(c.form.windowTitle(), QStringLiteral("RHOX Family-wise Type I Error Calculator"));
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 7, Scope::All, false);
    QVERIFY(c.form.isVisible());
    QVERIFY(!c.form.isModal());
    QCOMPARE(c.form.windowTitle(), QStringLiteral("RHOX Family-wise Type I Error Calculator (using Nominal alpha)"));
    QCOMPARE(c.text("Edit4"), QStringLiteral("0.05"));
    QCOMPARE(c.text("Edit1"), QStringLiteral("7"));
    // With Scope::All the number of tests stays blank on opening and is filled in by Calculate.
    // The other two scopes put it in Edit2 at once.
    QCOMPARE(c.text("Edit2"), QString());
    QCOMPARE(c.text("Edit3"), QString());
    QVERIFY(c.radio("rdo_allp")->isChecked());
    c.calculate();
    // Seven variables form 7 * 6 / 2 = 21 pairs, and the family-wise rate is 1 - 0.95^21 =
    // 0.659438, shown with six decimals.
    QCOMPARE(c.text("Edit2"), QStringLiteral("21"));
    QCOMPARE(c.text("Edit3"), QStringLiteral("0.659438"));
    QVERIFY(messages_.isEmpty());
}

void HelpForm2Test::allPossibleTests_data() {
    QTest::addColumn<QString>("variables");
    QTest::addColumn<QString>("tests");
    QTest::addColumn<QString>("rate");
    QTest::newRow("p = 7") << "7" << "21" << "0.659438";
    QTest::newRow("p = 5") << "5" << "10" << "0.401263";
    QTest::newRow("p = 4") << "4" << "6" << "0.264908";
    // The lower edge: one variable has no partner, so there are 1 * 0 / 2 = 0 tests and the rate
    // is 1 - 0.95^0 = 0. This is a valid result and not a refusal.
    QTest::newRow("m = 1") << "1" << "0" << "0.000000";
}

void HelpForm2Test::allPossibleTests() {
    QFETCH(QString, variables);
    QFETCH(QString, tests);
    QFETCH(QString, rate);
    Calculator c;
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 7, Scope::All, false);
    // The form was opened with 7, so the other rows show that Calculate reads the field as it
    // stands now and not the number given to openFrom.
    c.edit("Edit1")->setText(variables);
    c.calculate();
    QCOMPARE(c.text("Edit2"), tests);
    QCOMPARE(c.text("Edit3"), rate);
}

void HelpForm2Test::bonferroniPrefill_data() {
    QTest::addColumn<int>("variables");
    QTest::addColumn<Scope>("scope");
    QTest::addColumn<QString>("alpha");
    QTest::addColumn<QString>("rate");
    // Calculate uses the rounded 0.00238, not 0.05/21.
    QTest::newRow("all, p = 7") << 7 << Scope::All << "0.00238" << "0.048808";
    // Twenty tests whatever the number of variables: 0.05 / 20 = 0.0025, and 1 - 0.9975^20 =
    // 0.048830.
    QTest::newRow("20 correlations") << 7 << Scope::Twenty << "0.00250" << "0.048830";
    // VAR 1 with the other three variables makes three tests, so alpha is 0.05 / 3, shown as
    // 0.01667. The rate 1 - 0.98333^3 = 0.049181 comes from that rounded text; the unrounded
    // quotient would give 0.049171.
    QTest::newRow("with VAR 1, p = 4") << 4 << Scope::One << "0.01667" << "0.049181";
}

void HelpForm2Test::bonferroniPrefill() {
    QFETCH(int, variables);
    QFETCH(Scope, scope);
    QFETCH(QString, alpha);
    QFETCH(QString, rate);
    Calculator c;
    // The callback has to agree with the scope given to openFrom, as it would in the main window,
    // because Calculate asks the callback.
    c.scope20 = scope == Scope::Twenty;
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), variables, scope, true);
    QCOMPARE(c.form.windowTitle(),
             QStringLiteral("RHOX Family-wise Type I Error Calculator (using Bonferroni alpha)"));
    QCOMPARE(c.text("Edit4"), alpha);
    QCOMPARE(c.text("Edit3"), QString());
    c.calculate();
    QCOMPARE(c.text("Edit3"), rate);
}

void HelpForm2Test::userEnteredTests() {
    Calculator c;
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 7, Scope::All, false);
    QTest::mouseClick(c.radio("rdo_user"), Qt::LeftButton);
    QVERIFY(c.radio("rdo_user")->isChecked());
    // In this method the user types the number of tests, so Edit2 must accept input. Under the
    // all-possible method it is read-only and filled by Calculate.
    QVERIFY(!c.edit("Edit2")->isReadOnly());
    c.edit("Edit4")->setText(QStringLiteral("0.01"));
    c.edit("Edit2")->setText(QStringLiteral("20"));
    c.calculate();
    // 1 - 0.99^20 = 0.182093. The count is an input here, so Calculate leaves Edit2 as typed.
    QCOMPARE(c.text("Edit3"), QStringLiteral("0.182093"));
    QCOMPARE(c.text("Edit2"), QStringLiteral("20"));
}

void HelpForm2Test::onlyVar1Prefill() {
    Calculator c;
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 4, Scope::One, false);
    QVERIFY(c.radio("rdo_user")->isChecked());
    QVERIFY(!c.radio("rdo_allp")->isChecked());
    // Four variables give three correlations with VAR 1. The form opens in the user-entered method
    // with that count, and Edit1 is blank and disabled because the number of variables plays no
    // part. The rate below is 1 - 0.95^3 = 0.142625.
    QCOMPARE(c.text("Edit2"), QStringLiteral("3"));
    QCOMPARE(c.text("Edit1"), QString());
    QVERIFY(!c.edit("Edit1")->isEnabled());
    QVERIFY(c.edit("Edit2")->isEnabled());
    QVERIFY(!c.edit("Edit2")->isReadOnly());
    QVERIFY(!c.label("Label1")->isEnabled());
    QVERIFY(c.label("Label2")->isEnabled());
    QCOMPARE(c.text("Edit4"), QStringLiteral("0.05"));
    c.calculate();
    QCOMPARE(c.text("Edit3"), QStringLiteral("0.142625"));
}

// By the pair formula these entries would give 21, 3, 0 and 780 tests. With the 20-correlations
// setting on, Calculate must keep 20 for all four, hence the single expected rate of 1 - 0.95^20 =
// 0.641514.
void HelpForm2Test::twentyCorrelationsKeepK_data() {
    QTest::addColumn<QString>("variables");
    QTest::newRow("Edit1 = 7") << "7";
    QTest::newRow("Edit1 = 3") << "3";
    QTest::newRow("Edit1 = 1") << "1";
    QTest::newRow("Edit1 = 40") << "40";
}

void HelpForm2Test::twentyCorrelationsKeepK() {
    QFETCH(QString, variables);
    Calculator c;
    c.scope20 = true;
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 7, Scope::Twenty, false);
    QVERIFY(c.radio("rdo_allp")->isChecked());
    QCOMPARE(c.text("Edit1"), QStringLiteral("7"));
    QCOMPARE(c.text("Edit2"), QStringLiteral("20"));
    c.edit("Edit1")->setText(variables);
    c.calculate();
    QCOMPARE(c.text("Edit2"), QStringLiteral("20"));
    QCOMPARE(c.text("Edit3"), QStringLiteral("0.641514"));
}

void HelpForm2Test::calculateChecks_data() {
    QTest::addColumn<bool>("userMethod");
    QTest::addColumn<QString>("alpha");
    QTest::addColumn<QString>("count");  // Edit1 (all possible) or Edit2 (user-entered)
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("rate");  // Edit3 afterwards; "old" when unchanged

    // The two accepted limits with 21 tests: 1 - 0.99999^21 rounds to 0.000210, and 1 - 0.00001^21
    // is so close to 1 that six decimals show 1.000000.
    QTest::newRow("alpha 0.00001 accepted") << false << "0.00001" << "7" << "" << "0.000210";
    QTest::newRow("alpha 0.99999 accepted") << false << "0.99999" << "7" << "" << "1.000000";
    QTest::newRow("alpha 0 refused") << false << "0" << "7" << kAlphaMessage << "old";
    QTest::newRow("alpha 1 refused") << false << "1" << "7" << kAlphaMessage << "old";
    // Just under the lower limit, so the check has to work on the value itself and not on one
    // rounded to five decimals, which would be 0.00001 and pass.
    QTest::newRow("alpha 0.000009 refused") << false << "0.000009" << "7" << kAlphaMessage << "old";
    QTest::newRow("alpha 1.5 refused") << true << "1.5" << "3" << kAlphaMessage << "old";
    QTest::newRow("alpha text refused") << false << "abc" << "7" << kAlphaMessage << "old";
    QTest::newRow("alpha empty refused") << true << "" << "3" << kAlphaMessage << "old";
    QTest::newRow("variables 0") << false << "0.05" << "0" << kVariablesMessage << "old";
    QTest::newRow("variables negative") << false << "0.05" << "-2" << kVariablesMessage << "old";
    QTest::newRow("variables fraction") << false << "0.05" << "2.5" << kVariablesMessage << "old";
    QTest::newRow("variables empty") << false << "0.05" << "" << kVariablesMessage << "old";
    QTest::newRow("tests 0") << true << "0.05" << "0" << kTestsMessage << "old";
    QTest::newRow("tests text") << true << "0.05" << "many" << kTestsMessage << "old";
    QTest::newRow("tests empty") << true << "0.05" << "" << kTestsMessage << "old";
    // The smallest accepted count. With a single test the family-wise rate is alpha itself.
    QTest::newRow("tests 1") << true << "0.05" << "1" << "" << "0.050000";
}

void HelpForm2Test::calculateChecks() {
    QFETCH(bool, userMethod);
    QFETCH(QString, alpha);
    QFETCH(QString, count);
    QFETCH(QString, message);
    QFETCH(QString, rate);
    Calculator c;
    // The scope picks the method: Scope::One opens with the user-entered count and Scope::All with
    // all possible tests. The count then goes into the field that the method reads.
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 7, userMethod ? Scope::One : Scope::All, false);
    c.edit("Edit4")->setText(alpha);
    c.edit(userMethod ? "Edit2" : "Edit1")->setText(count);
    // Marker texts that Calculate itself would not write, so any change to the result fields can
    // be seen. Edit2 is read-only in this method, but that stops typing and not setText().
    if (!userMethod) c.edit("Edit2")->setText(QStringLiteral("old k"));
    c.edit("Edit3")->setText(QStringLiteral("old"));
    c.calculate();
    if (message.isEmpty()) {
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('|'))));
    } else {
        // Comparing the whole list also demands that one mistake brings up one message and not
        // several.
        QCOMPARE(messages_, QStringList{message});
        // A refused Calculate changes no field.
        QCOMPARE(c.text("Edit4"), alpha);
        QCOMPARE(c.text(userMethod ? "Edit2" : "Edit1"), count);
        // In the user-entered method Edit2 is the count, which the line above has already
        // compared.
        if (!userMethod) QCOMPARE(c.text("Edit2"), QStringLiteral("old k"));
    }
    QCOMPARE(c.text("Edit3"), rate);
}

void HelpForm2Test::commaLocale() {
    Calculator c;
    const QLocale german(QLocale::German, QLocale::Germany);
    c.form.openFrom(QStringLiteral("0,05"), german, 7, Scope::All, true);
    // The opening locale serves both ways: "0,05" is read with a decimal comma, and 0.05 / 21 is
    // written back with one. Calculate goes on using that locale for its input and its result.
    QCOMPARE(c.text("Edit4"), QStringLiteral("0,00238"));
    c.calculate();
    QCOMPARE(c.text("Edit3"), QStringLiteral("0,048808"));
    c.edit("Edit4")->setText(QStringLiteral("0.05"));  // a point is no decimal separator here
    c.calculate();
    QCOMPARE(messages_, QStringList{kAlphaMessage});
}

void HelpForm2Test::notANumberOnOpening_data() {
    QTest::addColumn<bool>("openBefore");
    QTest::newRow("closed calculator") << false;
    QTest::newRow("open calculator") << true;
}

void HelpForm2Test::notANumberOnOpening() {
    QFETCH(bool, openBefore);
    Calculator c;
    // Opened first with Scope::One and nominal alpha, so its caption, method and fields differ
    // from those the failed opening asks for. A partly applied opening would then be visible.
    if (openBefore) c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 4, Scope::One, false);
    const QString caption = c.form.windowTitle();
    const QStringList before = {c.text("Edit1"), c.text("Edit2"), c.text("Edit3")};

    c.form.openFrom(QStringLiteral("five %"), QLocale::c(), 7, Scope::All, true);

    // The conversion's message, quoting the text; the window stays as it was
    // but for the copied alpha text.
    QCOMPARE(messages_, QStringList{QStringLiteral("'five %' is not a valid number")});
    QCOMPARE(c.form.isVisible(), openBefore);
    QCOMPARE(c.form.windowTitle(), caption);
    QCOMPARE((QStringList{c.text("Edit1"), c.text("Edit2"), c.text("Edit3")}), before);
    QCOMPARE(c.text("Edit4"), QStringLiteral("five %"));
    // True only where the earlier Scope::One opening chose this button; the untouched form still
    // has the all-possible method selected.
    QCOMPARE(c.radio("rdo_user")->isChecked(), openBefore);
}

void HelpForm2Test::radioRules() {
    Calculator c;
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 5, Scope::All, false);
    c.calculate();
    QCOMPARE(c.text("Edit3"), QStringLiteral("0.401263"));

    // Selecting the button already selected runs nothing.
    c.radio("rdo_allp")->setChecked(true);
    QCOMPARE(c.text("Edit3"), QStringLiteral("0.401263"));
    QCOMPARE(c.text("Edit2"), QStringLiteral("10"));

    // Selecting the other one runs its handler.
    c.radio("rdo_user")->setChecked(true);
    QCOMPARE(c.text("Edit1"), QString());
    QCOMPARE(c.text("Edit3"), QString());
    QVERIFY(!c.edit("Edit1")->isEnabled());
    QVERIFY(!c.edit("Edit2")->isReadOnly());
    QVERIFY(!c.label("Label1")->isEnabled());
    QVERIFY(c.label("Label2")->isEnabled());

    c.edit("Edit2")->setText(QStringLiteral("4"));
    // Edit1 is disabled at this point, yet setText() still works. Both fields get a value so that
    // the handler's different treatment of them shows: Edit2 is cleared and Edit1 keeps its 6.
    c.edit("Edit1")->setText(QStringLiteral("6"));
    // Called directly and not through the button, so the handler has to move the selection itself
    // as well as set up the fields.
    c.form.rdo_allpClick();
    QVERIFY(c.radio("rdo_allp")->isChecked());
    QVERIFY(!c.radio("rdo_user")->isChecked());
    QCOMPARE(c.text("Edit2"), QString());
    QVERIFY(c.edit("Edit2")->isReadOnly());
    QVERIFY(c.edit("Edit1")->isEnabled());
    QCOMPARE(c.text("Edit1"), QStringLiteral("6"));
    QVERIFY(c.label("Label1")->isEnabled());
    QVERIFY(!c.label("Label2")->isEnabled());
}

void HelpForm2Test::closeResets_data() {
    QTest::addColumn<bool>("useEsc");
    QTest::newRow("Close button") << false;
    QTest::newRow("Esc") << true;
}

void HelpForm2Test::closeResets() {
    QFETCH(bool, useEsc);
    Calculator c;
    // Scope::One puts the form in the method that closing must undo, and Calculate fills Edit3.
    // From the all-possible method, a missing reset of the radio buttons would go unseen.
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 4, Scope::One, false);
    c.calculate();
    QVERIFY(!c.text("Edit3").isEmpty());
    if (useEsc) {
        QTest::keyClick(&c.form, Qt::Key_Escape);
    } else {
        auto* close = c.form.findChild<QPushButton*>(QStringLiteral("BitBtn2"));
        QCOMPARE(close->text(), QStringLiteral("&Close"));
        QTest::mouseClick(close, Qt::LeftButton);
    }
    QVERIFY(!c.form.isVisible());
    for (const char* e : {"Edit1", "Edit2", "Edit3", "Edit4"}) QVERIFY2(c.text(e).isEmpty(), e);
    QVERIFY(c.radio("rdo_allp")->isChecked());
    QVERIFY(c.edit("Edit1")->isEnabled());
    QVERIFY(c.edit("Edit2")->isReadOnly());

    // The next opening starts from the all-possible-tests method.
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 7, Scope::All, false);
    QVERIFY(c.form.isVisible());
    QCOMPARE(c.text("Edit1"), QStringLiteral("7"));
    QVERIFY(c.radio("rdo_allp")->isChecked());
}

void HelpForm2Test::windowHasNoTitleBarButtons() {
    Calculator c;
    const Qt::WindowFlags flags = c.form.windowFlags();
    // CustomizeWindowHint turns off the default title-bar hints, so the title hint has to be given
    // explicitly and the close box and system menu stay away.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    // Any request to close goes through Close, which clears the fields.
    c.form.openFrom(QStringLiteral("0.05"), QLocale::c(), 7, Scope::All, false);
    // close() stands for a request from outside the form, such as one from the window manager. The
    // opening had put 7 in Edit1, so an empty field shows that the clearing ran.
    c.form.close();
    QVERIFY(!c.form.isVisible());
    QCOMPARE(c.text("Edit1"), QString());
}

void HelpForm2Test::formulaPictures() {
    Calculator c;
    // The minus signs are U+2212 and not ASCII hyphens, and alpha is the Greek letter. The
    // comparison is exact, so the formula pictures must use the same characters.
    const QList<std::pair<const char*, QString>> pictures = {
        {"Image1", QStringLiteral("1 \u2212 (1 \u2212 \u03B1)^k")},
        {"Image2", QStringLiteral("p! / 2!(p \u2212 2)! = p(p \u2212 1) / 2")},
    };
    for (const auto& [name, formula] : pictures) {
        auto* picture = c.form.findChild<TFormulaPicture*>(QLatin1String(name));
        QVERIFY2(picture, name);
        QCOMPARE(picture->plainText(), formula);
        QCOMPARE(picture->accessibleName(), formula);
        const QSize size = picture->sizeHint();
        // A loose lower bound, since the real size depends on the font; it catches a picture that
        // reports next to no size.
        QVERIFY(size.width() > 40 && size.height() > 10);
        // The picture draws its formula: dark ink on a white ground.
        picture->resize(size);
        QImage image(size, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so without the fill, leftover memory could be counted
        // as ink.
        image.fill(Qt::white);
        picture->render(&image);
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) ++ink;
        QVERIFY2(ink > 20, name);
    }
}

QTEST_MAIN(HelpForm2Test)
#include "help_form2_test.moc"

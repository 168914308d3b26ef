// The main window in a locale whose decimal separator is a comma: the
// program's own numbers, the fields it reads and every number it writes.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "ui/common/locale_numbers.h"
#include "state/pair_index.h"
#include "state/simulation_state.h"
#include "ui/common/message_box.h"
#include "ui/main/main_form.h"

#include "main_window_fixture.h"

using rhox::ui::TForm1;

namespace {

using Window = rhox::test::MainWindow;

}  // namespace

// Each slot builds a window of its own after init has made German the default locale, so the start
// texts, the reading of fields and the results all meet the comma; cleanup puts the C locale back
// after each slot.
class MainLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void ownNumbersUseTheComma() {
        Window w;
        QCOMPARE(w.text("txt_m1"), QString("0,0"));
        QCOMPARE(w.text("txt_s7"), QString("1,0"));
        QCOMPARE(w.text("txt_a"), QString("0,05"));
        QCOMPARE(w.text("txt_n"), QString("28"));
        QCOMPARE(w.text("txt_67"), QString("0,00"));
        // The preset buttons write their numbers through the locale as well: 0.01 must arrive in
        // the field as 0,01.
        w.click("btn_01");
        QCOMPARE(w.text("txt_a"), QString("0,01"));
        w.click("Button6");
        QCOMPARE(w.text("txt_a"), QString("0,10"));
        w.click("btn_2");
        QCOMPARE(w.text("txt_12"), QString("0,20"));
        w.click("btn_5");
        QCOMPARE(w.text("txt_45"), QString("0,50"));
        // Choosing another number of variables resets this cell from 0,50, and the zero it writes
        // needs the comma too.
        w.get<QRadioButton>("rdo_2")->setChecked(true);
        QCOMPARE(w.text("txt_12"), QString("0,00"));
    }

    // The start-up texts run as they are.
    void runWithTheStartTexts() {
        Window w;
        w.set("txt_i", "300");
        w.set("txt_seed", "12,7");
        w.runClick();
        QCOMPARE(w.messages, QStringList());
        const rhox::SimulationState& s = *w.state;
        QCOMPARE(s.alpha, 0.05);
        QCOMPARE(s.pop_sd[0], 1.0);
        QCOMPARE(w.text("txt_seed"), QString("12"));
        QCOMPARE(s.sims_done, 300);
        // Two pairs are tested at the start, so the adjusted level is 0.05 / 2 = 0.025, shown with
        // five decimals.
        QCOMPARE(w.text("txt_b"), QString("(0,050 / 2) = 0,02500"));
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0,05)"));
        w.click("btn_h");
        // After btn_h the cell shows a proportion instead of a count. Dividing by 300.0 keeps the
        // fraction: 15 rejections would give 0.05, where integer division would give 0.
        QCOMPARE(w.text("txt_h12"), rhox::FixedText(s.rejects[0] / 300.0, 4, QLocale()));
        QVERIFY(w.text("txt_h12").contains(','));
        QVERIFY(!w.text("txt_h12").contains('.'));
        w.click("btn_b");
        QVERIFY(w.text("lbl_per").startsWith("(per test alpha = 0,0"));
    }

    void blankFieldsGetCommaDefaults() {
        Window w;
        w.set("txt_a", "");
        w.set("txt_m2", " ");
        w.set("txt_i", "5");
        w.set("txt_seed", "4");
        w.runClick();
        QCOMPARE(w.messages, QStringList());
        QCOMPARE(w.text("txt_a"), QString("0,05"));
        QCOMPARE(w.text("txt_m2"), QString("0,0"));
        QCOMPARE(w.state->sims_done, 5);
    }

    void typedCommaNumbersAreRead() {
        Window w;
        w.set("txt_a", "0,1");
        w.set("txt_m1", "2,5");
        w.set("txt_i", "10");
        w.set("txt_seed", "3");
        w.runClick();
        QCOMPARE(w.messages, QStringList());
        QCOMPARE(w.state->alpha, 0.1);
        QCOMPARE(w.state->pop_mean[0], 2.5);
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0,1)"));
        // A point is not this locale's decimal separator.
        w.set("txt_a", "0.1");
        // The earlier run left the message list empty, so the refusal must be its only entry. The
        // limits in the message text keep their points in this locale.
        w.runClick();
        QCOMPARE(w.messages,
                 QStringList({"You must enter an appropriate numeric value for alpha (0.0001 - 0.9999)"}));
    }

    void singleSampleTexts() {
        Window w;
        w.click("Button1");
        w.set("txt_seed", "77");
        w.runClick();
        QCOMPARE(w.messages, QStringList());
        // The comma serves both as decimal separator and between the two figures, as in
        // r=-0,12,p=0,534. Only r may carry a minus sign.
        const QRegularExpression pattern("^r=-?\\d,\\d\\d,p=\\d,\\d\\d\\d$");
        QVERIFY2(pattern.match(w.text("txt_h12")).hasMatch(), qPrintable(w.text("txt_h12")));
        QVERIFY2(pattern.match(w.text("txt_h13")).hasMatch(), qPrintable(w.text("txt_h13")));
    }

    // The same seed gives the same tallies whatever the locale.
    void sameTalliesAsWithAPoint() {
        int rejects[2][rhox::kNumPairs];
        for (int round = 0; round < 2; ++round) {
            // This overrides the locale set by init and has to come before the window is built;
            // round 0 is German, round 1 is C.
            QLocale::setDefault(round == 0 ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
            Window w;
            w.click("btn_2");
            w.get<QRadioButton>("rdo_4")->setChecked(true);
            // The change to four variables resets some correlations to zero, so the preset is
            // pressed again to fill them.
            w.click("btn_2");
            w.set("txt_i", "200");
            w.set("txt_seed", "4242");
            w.runClick();
            QCOMPARE(w.messages, QStringList());
            // The window ends with its round, so the tallies are copied out for the comparison
            // after the loop.
            std::copy(std::begin(w.state->rejects), std::end(w.state->rejects), rejects[round]);
        }
        QVERIFY(std::equal(std::begin(rejects[0]), std::end(rejects[0]), std::begin(rejects[1])));
    }
};

QTEST_MAIN(MainLocaleTest)
#include "main_locale_test.moc"

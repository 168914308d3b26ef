// The Run command on the main window: a run's display, validation failures
// with their messages and focus, blank fields, the keyboard, Stop, closing
// during a run, and agreement with rhox-batch.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QDialog>
#include <QtTest>
#include <memory>

#include "run/run.h"
#include "ui/common/locale_numbers.h"
#include "state/pair_index.h"
#include "state/simulation_state.h"
#include "state/validation.h"
#include "ui/common/message_box.h"
#include "ui/main/gauge.h"
#include "ui/main/main_form.h"

#include "main_window_fixture.h"

using rhox::ui::TForm1;

namespace {

const QColor kYellow(255, 255, 0), kAqua(0, 255, 255);

// A window on its own state, with message boxes captured.
using Window = rhox::test::MainWindow;

// Builds the object name of a result cell from the two digits of its pair: "12" gives txt_h12.
QString Cell(const char* digits) { return QStringLiteral("txt_h") + QLatin1String(digits); }

}  // namespace

// Each slot fills the fields of its own window and calls runClick, which comes back when the run
// has ended, so results can be checked on the next line. Whatever must happen during a run is
// queued beforehand with a timer and fires while runClick handles events. Tests that stop a run
// ask for up to 1000000 simulations, so that it cannot finish before the stop arrives.
class MainRunTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all the slots and fixes the decimal point, so the expected texts do not
    // depend on the locale of the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void thousandSimulationsWithThreeVariables() {
        Window w;
        w.set("txt_i", "1000");
        w.set("txt_seed", "12345");
        w.runClick();
        QVERIFY(w.messages.isEmpty());
        const rhox::SimulationState& s = *w.state;
        QCOMPARE(s.sims_done, 1000);
        QCOMPARE(s.run_seed, 12345);

        // The two tested pairs show their counts; the untested pair in use
        // shows 0.
        for (const char* d : {"12", "13"}) {
            // Subtracting '0' turns each digit character into its number, so "13" asks for the
            // index of the pair of variables 1 and 3.
            const int k = rhox::PairIndex(d[0] - '0', d[1] - '0');
            QVERIFY(s.rejects[k] >= 0 && s.rejects[k] <= 1000);
            QCOMPARE(w.text(Cell(d)), QString::number(s.rejects[k]));
        }
        // At alpha 0.05 a true null hypothesis is rejected in about 50 of 1000 simulations for
        // each tested pair, so a sum of 0 would mean that nothing was tallied.
        QVERIFY(s.rejects[0] + s.rejects[1] > 0);
        QCOMPARE(w.text("txt_h23"), QString("0"));
        QCOMPARE(w.text("txt_o2"), QString::number(s.fw_any));
        QCOMPARE(w.text("txt_o3"), QString::number(s.fw_one));
        QCOMPARE(w.text("txt_o4"), QString::number(s.fw_all));
        QCOMPARE(w.text("txt_b2"), QString::number(s.bonf_fw_any));
        QCOMPARE(w.text("txt_b3"), QString::number(s.bonf_fw_one));
        QCOMPARE(w.text("txt_b4"), QString::number(s.bonf_fw_all));
        // A simulation counted under fw_one or fw_all has at least one rejection, so it is counted
        // under fw_any as well, and fw_any cannot exceed the number of simulations.
        QVERIFY(s.fw_one <= s.fw_any && s.fw_all <= s.fw_any && s.fw_any <= 1000);
        // The adjusted level is the stricter one: a result significant at 0.025 is also
        // significant at 0.05, so no pair can have more adjusted than unadjusted rejections.
        for (int k = 0; k < rhox::kNumPairs; ++k) QVERIFY(s.bonf_rejects[k] <= s.rejects[k]);

        QCOMPARE(w.text("lbl_out"), QString("(out of 1000)"));
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0.05)"));
        // Alpha is printed with three decimals and the quotient with five; the divisor is the
        // number of tested pairs, here 2.
        QCOMPARE(w.text("txt_b"), QString("(0.050 / 2) = 0.02500"));
        QCOMPARE(w.text("GroupBox4"), QString("Number of Rejections (H0:Rho=0) ---- UNADJUSTED ALPHA"));
        QCOMPARE(w.text("lbl_sims"), QString("1000"));
        for (const char* name : {"btn_help", "Panel2", "btn_h", "Panel3", "btn_b", "btn_calc", "lbl_fin", "lbl_sims",
                                 "lbl_b", "txt_b", "lbl_b2", "lbl_out"})
            QVERIFY2(w.shown(name), name);
        // The gauge, the Stop button and lbl_0 belong to a run in progress and must be gone again;
        // txt_b2 stays hidden while the unadjusted results are on show.
        for (const char* name : {"ProgressBar1", "btn_stop", "lbl_0", "btn_backup", "txt_b2", "Label2"})
            QVERIFY2(!w.shown(name), name);
        for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4", "btn_run"})
            QVERIFY2(w.get(name)->isEnabled(), name);
        QVERIFY(!w.form->running());
        QCOMPARE(w.edit("txt_h12")->font().pointSize(), 13);
        QCOMPARE(w.colour("txt_h12"), kYellow);
        QCOMPARE(w.colour("txt_o2"), kAqua);
        QCOMPARE(w.gauge()->progress(), 1000);
        QCOMPARE(w.gauge()->maximum(), 1000);
        QCOMPARE(w.text("txt_seed"), QString("12345"));
    }

    // When the two-test help is offered after a run of several simulations.
    void helpButtonRule_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("offered");
        // Only this row has both zero correlations and two tests. Each of the next two rows breaks
        // one of those conditions: the first has r = .2, the second tests all three pairs.
        QTest::newRow("r=0, pairs with 1") << "btn_0" << "rdo_one" << true;
        QTest::newRow("r=.2, pairs with 1") << "btn_2" << "rdo_one" << false;
        QTest::newRow("r=0, all three pairs") << "btn_0" << "rdo_all" << false;
    }
    void helpButtonRule() {
        QFETCH(QString, preset);
        QFETCH(QString, scope);
        QFETCH(bool, offered);
        Window w;
        w.click(preset);
        w.select(scope);
        w.set("txt_i", "50");
        w.set("txt_seed", "7");
        w.runClick();
        QVERIFY(w.messages.isEmpty());
        QCOMPARE(w.shown("btn_help"), offered);
        // The calculator button is offered in each row, so only the help button depends on the
        // preset and the scope.
        QVERIFY(w.shown("btn_calc"));
    }

    // The smallest alpha allowed has to pass validation. Three decimals turn 0.0001 into 0.000 in
    // txt_b, while lbl_per still shows the whole number.
    void smallestAlphaTexts() {
        Window w;
        w.set("txt_a", "0.0001");
        w.set("txt_i", "20");
        w.set("txt_seed", "3");
        w.runClick();
        QVERIFY(w.messages.isEmpty());
        QVERIFY(w.text("txt_b").startsWith("(0.000 / 2) = "));
        QCOMPARE(w.text("lbl_per"), QString("(per test alpha = 0.0001)"));
    }

    // Each validation failure: its messages, in order, and the field that
    // gets the focus when the window is enabled again.
    void validationFailures_data() {
        // Each row spoils one field of an otherwise sound window. An empty focus column means that
        // the row makes no claim about the focus.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("focus");
        const QString size4 = "You must enter an appropriate INTEGER value for sample size (4-2000)";
        const QString alpha = "You must enter an appropriate numeric value for alpha (0.0001 - 0.9999)";
        QTest::newRow("mean") << "txt_m2" << "abc"
                              << QStringList{"You must enter an appropriate numeric value for the Variable 2 mean"}
                              << "txt_m2";
        QTest::newRow("sd not a number")
            << "txt_s1" << "x"
            << QStringList{"You must enter an appropriate numeric value for the Variable 1 standard deviation"}
            << "txt_s1";
        QTest::newRow("sd zero") << "txt_s3" << "0"
                                 << QStringList{"All population SD values must be greater than 0 -- check Variable 3"}
                                 << "";
        QTest::newRow("size not a number") << "txt_n" << "abc" << QStringList{size4} << "txt_n";
        // The size rows lie just outside the limits: 3 is one below the minimum of 4, and 2001 in
        // the next row is one above the maximum of 2000.
        QTest::newRow("size too small") << "txt_n" << "3" << QStringList{size4} << "";
        QTest::newRow("size too large") << "txt_n" << "2001" << QStringList{size4} << "";
        QTest::newRow("alpha not a number") << "txt_a" << "a" << QStringList{alpha} << "txt_a";
        QTest::newRow("alpha 1") << "txt_a" << "1" << QStringList{alpha} << "";
        QTest::newRow("alpha too small") << "txt_a" << "0.00009" << QStringList{alpha} << "";
        QTest::newRow("sims not a number")
            << "txt_i" << "ten"
            << QStringList{"You must enter an appropriate INTEGER value for Number of Simulations (1-1000000)"}
            << "txt_i";
        // A number outside the range gets a different message from text that is no number at all;
        // 1000001 and 0 are the nearest entries beyond either end.
        const QString simsRange =
            "You must enter an appropriate INTEGER value for Number of MONTE CARLO SIMULATIONS (1-1000000)... your "
            "entry was negative or too large.";
        QTest::newRow("sims too many") << "txt_i" << "1000001" << QStringList{simsRange} << "";
        QTest::newRow("sims zero") << "txt_i" << "0" << QStringList{simsRange} << "";
        QTest::newRow("seed")
            << "txt_seed" << "seven"
            << QStringList{"You must enter an appropriate INTEGER value between -2147483647 and 2147483647"}
            << "txt_seed";
        // Its 32 bits read -2147483648, a seed no other front end takes.
        QTest::newRow("seed rewritten out of range")
            << "txt_seed" << "2147483648"
            << QStringList{"You must enter an appropriate INTEGER value between -2147483647 and 2147483647"}
            << "txt_seed";
        // The limit applies to the ratio, not to the mean alone: with the starting SD of 1.0, 2e9
        // is 2e9 standard deviations from 0, twice what is allowed.
        QTest::newRow("mean too far out for its sd")
            << "txt_m2" << "2e9"
            << QStringList{"You must enter a mean within 1e9 standard deviations of 0 for Variable 2 (|mean| / SD at "
                           "most 1e9): further out the correlations lose their displayed digits"}
            << "txt_m2";
        QTest::newRow("sd too large")
            << "txt_s1" << "1e61"
            << QStringList{"You must enter a standard deviation of at most 1e60 for Variable 1: a larger one "
                           "overflows the sums of squares of a sample"}
            << "txt_s1";
        QTest::newRow("correlation")
            << "txt_13" << "x"
            << QStringList{"You must enter an appropriate numeric value for the Correlation between Variables 1 and 3"}
            << "txt_13";
    }
    void validationFailures() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        QFETCH(QString, focus);
        Window w;
        // Sound values go in first, so that a row aimed at txt_i or txt_seed overwrites them with
        // its bad entry.
        w.set("txt_i", "10");
        w.set("txt_seed", "5");
        w.set(field, text);
        w.runClick();
        QCOMPARE(w.messages, messages);
        QVERIFY(!w.state->run_ok);
        if (!focus.isEmpty()) QCOMPARE(w.form->focusWidget(), w.get(focus));
        // Restored window, empty results, nothing run.
        QVERIFY(!w.form->running());
        for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4", "btn_run"})
            QVERIFY2(w.get(name)->isEnabled(), name);
        for (const char* name : {"ProgressBar1", "btn_stop", "lbl_0", "Panel2", "Panel3", "btn_help", "lbl_fin"})
            QVERIFY2(!w.shown(name), name);
        // The result cells of all pairs must be blank, not 0, because a zero would look like the
        // outcome of a run.
        for (const auto& pr : rhox::kPairs) QVERIFY(w.text(Cell(pr.digits)).isEmpty());
        for (const char* name : {"txt_o2", "txt_o3", "txt_o4"}) QVERIFY(w.text(name).isEmpty());
        QCOMPARE(w.state->sims_done, 0);
        QVERIFY(w.text("lbl_out").isEmpty());

        // Corrected, the next run goes through.
        w.messages.clear();
        // Holds a sound text for each field used in the rows above. A row for a new field needs an
        // entry here, since value() gives an empty string for an unknown key and the blank field
        // would then take its default.
        const QMap<QString, QString> sound = {{"txt_m2", "0.0"}, {"txt_s1", "1.0"}, {"txt_s3", "1.0"},
                                              {"txt_n", "28"},   {"txt_a", "0.05"}, {"txt_i", "10"},
                                              {"txt_seed", "5"}, {"txt_13", "0.00"}};
        w.set(field, sound.value(field));
        w.runClick();
        QCOMPARE(w.messages, QStringList());
        // Ten simulations show that the failed attempt left nothing behind that blocks the next
        // run.
        QCOMPARE(w.state->sims_done, 10);
    }

    // Checking goes on after the first bad SD, so both messages appear, in order of the variables.
    // 0.00005 is above zero but below the limit of 0.0001, and is refused with the same text.
    void twoStandardDeviationsTooSmall() {
        Window w;
        w.set("txt_s1", "0");
        w.set("txt_s3", "0.00005");
        w.set("txt_s2", "0.0001");  // exactly the limit passes
        w.runClick();
        QCOMPARE(w.messages, QStringList({"All population SD values must be greater than 0 -- check Variable 1",
                                          "All population SD values must be greater than 0 -- check Variable 3"}));
    }

    // The window starts with three variables, so the mean of the fourth is not in use and its bad
    // text must not hold up the run.
    void fieldsNotInUseAreNotRead() {
        Window w;
        w.set("txt_m4", "not a number");
        w.set("txt_i", "10");
        w.set("txt_seed", "1");
        w.runClick();
        QVERIFY(w.messages.isEmpty());
        QCOMPARE(w.state->sims_done, 10);
    }

    // Each correlation is valid by itself, but not all together. Give variables 1 to 3 the weight
    // -2 and variables 4 to 7 the weight 1: the variance of the sum is 12 + 4 + 6 - 24 = -2, which
    // no population can have.
    void correlationsNoPopulationHasAreRefused() {
        Window w;
        w.click("btn_5");
        // Three variables are the starting choice, so the detour through four makes selecting
        // rdo_3 a real change, which triggers the reset of its cells.
        w.select("rdo_4");
        w.select("rdo_3");  // pairs of 1..3 back to 0.00, the rest stay 0.50
        w.select("rdo_7");
        w.set("txt_i", "10");
        w.set("txt_seed", "1");
        w.runClick();
        QCOMPARE(w.messages, QStringList({QString::fromUtf8(rhox::kNotPositiveDefiniteMessage)}));
        QCOMPARE(w.state->sims_done, 0);
        QVERIFY(!w.shown("btn_stop"));
    }

    void blankFieldsGetDefaults() {
        Window w;
        // A leading space makes the whole field count as blank: the 40 is dropped and the default
        // of 28 takes its place, as checked below.
        w.set("txt_n", " 40");
        w.set("txt_m1", "");
        w.set("txt_s7", "");  // hidden fields too
        w.set("txt_a", "");
        w.set("txt_i", "");
        w.set("txt_45", "");
        w.set("txt_seed", "");
        // Keep the run short: a stop is requested as soon as events flow.
        QTimer::singleShot(0, w.form.get(), [&] { w.form->btn_stopClick(); });
        w.runClick();
        QVERIFY(w.messages.isEmpty());
        QCOMPARE(w.text("txt_n"), QString("28"));
        QCOMPARE(w.text("txt_m1"), QString("0.0"));
        QCOMPARE(w.text("txt_s7"), QString("1.0"));
        QCOMPARE(w.text("txt_a"), QString("0.05"));
        QCOMPARE(w.text("txt_i"), QString("10000"));
        QCOMPARE(w.text("txt_45"), QString("0.0"));
        // The defaults must reach the state used by the run, not just the fields on the screen.
        QCOMPARE(w.state->sample_size, 28);
        QCOMPARE(w.state->num_sims, 10000);
        // A random seed below 10000000 was drawn, used and kept.
        bool ok = false;
        // The drawn seed is read back from the field. Converting it to a number and back must give
        // the same text, which rules out signs, spaces and leading zeros.
        const int seed = w.text("txt_seed").toInt(&ok);
        QVERIFY(ok);
        QVERIFY(seed >= 0 && seed < 10000000);
        QCOMPARE(w.text("txt_seed"), QString::number(seed));
        QCOMPARE(w.state->run_seed, seed);
    }

    void seedFieldShowsTheSeedInUse_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("shown");
        // The fraction is cut off, not rounded: 12.7 becomes 12.
        QTest::newRow("fraction") << "12.7" << "12";
        // Only the low 32 bits are kept and read as a signed number: 3000000000 - 4294967296 =
        // -1294967296.
        QTest::newRow("beyond 32 bits") << "3000000000" << "-1294967296";
        QTest::newRow("negative") << "-5" << "-5";
    }
    void seedFieldShowsTheSeedInUse() {
        QFETCH(QString, entry);
        QFETCH(QString, shown);
        Window w;
        w.set("txt_seed", entry);
        w.set("txt_i", "5");
        w.runClick();
        QCOMPARE(w.text("txt_seed"), shown);
        // The field and the state must agree, so that the seed on the screen is the one to type in
        // to repeat the run.
        QCOMPARE(w.state->run_seed, shown.toInt());
    }

    void stopRequestedAtOnce() {
        Window w;
        w.set("txt_i", "1000000");
        w.set("txt_seed", "99");
        // The timer is queued before the run begins but fires only once events are handled, when
        // the Stop button is already on show.
        QTimer::singleShot(0, w.form.get(), [&] {
            QVERIFY(w.shown("btn_stop"));
            for (int k = 0; k < 3; ++k) w.click("btn_stop");  // several presses act as one
        });
        w.runClick();
        const int done = w.state->sims_done;
        // Even an immediate stop lets at least one simulation finish, so the results never refer
        // to zero simulations.
        QVERIFY(done >= 1 && done < 1000000);
        // The labels must give the number completed, not the 1000000 asked for, because the counts
        // are out of that number.
        QCOMPARE(w.text("lbl_out"), QString("(out of %1)").arg(done));
        QCOMPARE(w.text("lbl_sims"), QString::number(done));
        QVERIFY(!w.shown("btn_stop"));
    }

    void stopAfterSomeSimulations() {
        Window w;
        w.set("txt_i", "1000000");
        w.set("txt_seed", "100");
        // Wait (in event turns, not time) until the gauge has passed 50.
        std::function<void()> watch = [&] {
            // As long as the gauge is below 50 the function queues itself again. It captures
            // itself by reference, which holds because runClick does not return until the run is
            // over and watch is still in scope.
            if (w.gauge()->progress() < 50)
                QTimer::singleShot(0, w.form.get(), watch);
            else
                w.click("btn_stop");
        };
        QTimer::singleShot(0, w.form.get(), watch);
        w.runClick();
        const int done = w.state->sims_done;
        QVERIFY(done >= 50 && done < 1000000);
        QCOMPARE(w.text("lbl_out"), QString("(out of %1)").arg(done));
        QCOMPARE(w.text("lbl_sims"), QString::number(done));
        QCOMPARE(w.text("txt_h12"), QString::number(w.state->rejects[0]));
        // The gauge may lag behind during a run, but at the end it has to match the number
        // completed.
        QCOMPARE(w.gauge()->progress(), done);
        // The next run is not stopped by the old request.
        w.set("txt_i", "30");
        w.runClick();
        QCOMPARE(w.state->sims_done, 30);
    }

    // A run that goes on for more than a second says, beside the gauge, how
    // long it still has to go; the estimate goes with the run.
    void timeLeftDuringALongRun() {
        Window w;
        // The largest sample size makes each simulation slow, so that the run lasts well beyond
        // the second after which the estimate appears.
        w.set("txt_n", "2000");
        w.set("txt_i", "1000000");
        w.set("txt_seed", "3");
        QString seen;
        std::function<void()> watch = [&] {
            if (!w.shown("lbl_time_left")) {
                QTimer::singleShot(20, w.form.get(), watch);
                return;
            }
            // The text is read before Stop is pressed, because the label is hidden when the run
            // ends.
            seen = w.text("lbl_time_left");
            w.click("btn_stop");
        };
        QTimer::singleShot(0, w.form.get(), watch);
        w.runClick();
        // Accepts seconds, minutes or hours with optional minutes, for example "about 45 s left"
        // or "about 2 h 5 min left".
        QVERIFY2(QRegularExpression("^about (\\d+ s|\\d+ min|\\d+ h( \\d+ min)?) left$").match(seen).hasMatch(),
                 qPrintable(seen));
        QVERIFY(w.state->sims_done < 1000000);
        QVERIFY(!w.shown("lbl_time_left"));
        // A short run never shows one.
        w.set("txt_n", "28");
        w.set("txt_i", "10");
        w.runClick();
        QVERIFY(!w.shown("lbl_time_left"));
    }

    void windowDuringARun() {
        Window w;
        w.click("btn_2");
        w.set("txt_i", "1000000");
        w.set("txt_seed", "8");
        // A failing check inside the lambda leaves only the lambda, not the slot. The flag is set
        // after the last of them, so it shows that all were reached and passed.
        bool checked = false;
        QTimer::singleShot(0, w.form.get(), [&] {
            QVERIFY(w.form->running());
            for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4", "btn_run"})
                QVERIFY2(!w.get(name)->isEnabled(), name);
            QVERIFY(w.shown("btn_stop") && w.shown("lbl_0") && w.shown("lbl_sims") && w.shown("ProgressBar1"));
            QCOMPARE(w.text("lbl_sims"), QString("1000000"));
            QVERIFY(w.shown("lbl_b") && w.shown("txt_b"));
            // Run, F9's menu entry and Reset do nothing now.
            w.form->btn_runClick();
            w.get<QAction>("Run1")->trigger();
            w.get<QAction>("Reset1")->trigger();
            // The number of variables, the 0.20 set by the preset and the chosen button must be as
            // they were, which shows that Reset was ignored.
            QCOMPARE(w.state->num_vars, 3);
            QCOMPARE(w.text("txt_12"), QString("0.20"));
            QVERIFY(w.get<QRadioButton>("rdo_3")->isChecked());
            checked = true;
            // Without this the run would go on through all 1000000 simulations before runClick
            // returned.
            w.click("btn_stop");
        });
        w.runClick();
        QVERIFY(checked);
        QVERIFY(w.state->sims_done < 1000000);
        QCOMPARE(w.state->run_seed, 8);
        QCOMPARE(w.text("txt_12"), QString("0.20"));
    }

    void enterRunsAndEscStops() {
        Window w;
        // Focus and shortcuts work only in an active window, so the test waits for activation
        // before it sends keys.
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.set("txt_i", "40");
        w.set("txt_seed", "11");
        w.edit("txt_n")->setFocus();
        QTest::keyClick(w.edit("txt_n"), Qt::Key_Return);
        // A key press only starts the run, unlike runClick, so the test has to wait for its end
        // before reading results.
        w.waitRun();
        QCOMPARE(w.state->sims_done, 40);
        QCOMPARE(w.text("lbl_out"), QString("(out of 40)"));

        // Enter on a focused button clicks that button, not Run.
        w.state->sims_done = 0;
        auto* set100 = w.get<QPushButton>("Button5");
        set100->setFocus();
        QTest::keyClick(set100, Qt::Key_Return);
        QCOMPARE(w.text("txt_i"), QString("100"));
        // The count was set to 0 by hand above, so a run started by mistake would show here as a
        // number other than 0.
        QCOMPARE(w.state->sims_done, 0);

        // Esc outside a run does nothing.
        QTest::keyClick(w.edit("txt_n"), Qt::Key_Escape);
        // A stop request recorded outside a run could otherwise be taken up by the next one.
        QVERIFY(!w.state->stop_requested);

        // Esc during a run stops it.
        w.set("txt_i", "1000000");
        QTimer::singleShot(0, w.form.get(), [&] { QTest::keyClick(w.edit("txt_o2"), Qt::Key_Escape); });
        // Key_Enter is the key on the numeric keypad and Key_Return the main one; both have to
        // start a run.
        QTest::keyClick(w.edit("txt_a"), Qt::Key_Enter);
        w.waitRun();
        QVERIFY(w.state->sims_done >= 1 && w.state->sims_done < 1000000);

        // F9 runs.
        w.set("txt_i", "25");
        // The key goes to the window itself rather than to a field, so F9 must work wherever the
        // focus is.
        QTest::keyClick(w.form.get(), Qt::Key_F9);
        w.waitRun();
        QCOMPARE(w.state->sims_done, 25);
    }

    // The run goes on its own thread: a modal dialog opened during it (its
    // own event loop) does not hold it up, and the counts keep growing.
    void runGoesOnWhileAModalDialogIsOpen() {
        Window w;
        w.set("txt_i", "1000000");
        w.set("txt_seed", "4");
        // Stays at -1 if the timer never fires, which the check after the run would catch.
        int atOpen = -1;
        bool grew = false;
        QTimer::singleShot(0, w.form.get(), [&] {
            QDialog dialog(w.form.get());
            atOpen = w.gauge()->progress();
            QTimer watch;
            watch.setInterval(10);
            // The dialog closes itself once the gauge has moved more than 100 beyond its value at
            // opening, which can happen only if simulations and display updates both continue
            // under the event loop of the dialog.
            QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
                if (w.gauge()->progress() > atOpen + 100) {
                    grew = true;
                    dialog.accept();
                }
            });
            watch.start();
            QTimer::singleShot(120000, &dialog, &QDialog::reject);  // (a run held up: give up)
            dialog.exec();
            // Reached only after the dialog has closed, by success or by the time limit; it ends
            // the long run so that runClick can return.
            w.click("btn_stop");
        });
        w.runClick();
        QVERIFY(atOpen >= 0);
        QVERIFY2(grew, "the run went on while the dialog was open");
        QVERIFY(w.state->sims_done > atOpen && w.state->sims_done < 1000000);
        QCOMPARE(w.text("lbl_out"), QString("(out of %1)").arg(w.state->sims_done));
    }

    void closingDuringARunStopsItAndCloses() {
        Window w;
        // Counts the closed signal. The refused close during the run must not emit it, so exactly
        // one is expected when the deferred close goes through.
        QSignalSpy closed(w.form.get(), &TForm1::closed);
        w.set("txt_i", "1000000");
        w.set("txt_seed", "21");
        QTimer::singleShot(0, w.form.get(), [&] {
            QVERIFY(!w.form->close());  // deferred until the run has ended
            QVERIFY(w.form->isVisible());
        });
        w.runClick();
        QVERIFY(!w.form->isVisible());
        QCOMPARE(closed.count(), 1);
        const int done = w.state->sims_done;
        QVERIFY(done >= 1 && done < 1000000);
        // Closing ends the run in the same way as Stop: the results of the completed simulations
        // are still written to the fields.
        QCOMPARE(w.text("lbl_out"), QString("(out of %1)").arg(done));
        QCOMPARE(w.text("txt_h12"), QString::number(w.state->rejects[0]));
        QVERIFY(!w.form->running());
    }

    // A window destroyed during a run (the program ending) stops the run
    // and waits for it before its record and tallies go.
    void destroyedDuringARun() {
        // Held by pointer so that the window can be destroyed at a chosen moment in the middle of
        // the run.
        auto w = std::make_unique<Window>();
        w->set("txt_i", "1000000");
        w->set("txt_seed", "5");
        // Calls the form directly, because runClick of the fixture would wait for the end of the
        // run.
        w->form->btn_runClick();
        QVERIFY(w->form->running());
        // Handles events until the gauge shows progress, so the destruction meets a run that is
        // really working and not one about to start.
        QTRY_VERIFY(w->gauge()->progress() > 0);
        // There is nothing left to check afterwards: the test passes if the destructor stops the
        // run and returns without a crash or a hang.
        w.reset();
    }

    // With no run in progress the window closes at once, in contrast to the deferred close above.
    void exitClosesTheWindow() {
        Window w;
        QSignalSpy closed(w.form.get(), &TForm1::closed);
        w.get<QAction>("Exit1")->trigger();
        QVERIFY(!w.form->isVisible());
        QCOMPARE(closed.count(), 1);
    }

    // The window and rhox-batch give the same tallies for the same seed.
    void agreesWithTheBatchTool_data() {
        QTest::addColumn<int>("vars");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("rho");
        QTest::addColumn<QString>("seed");
        // The preset button and the rho text must name the same correlation, since one sets up the
        // window and the other the batch tool. The rows cover 2, 10 and 20 tested pairs.
        QTest::newRow("3 vars, pairs with 1, r=0") << 3 << "one" << "btn_0" << "0" << "12345";
        QTest::newRow("5 vars, all pairs, r=.2") << 5 << "all" << "btn_2" << "0.20" << "777";
        QTest::newRow("7 vars, twenty pairs, r=.5") << 7 << "twenty" << "btn_5" << "0.50" << "31415";
    }
    void agreesWithTheBatchTool() {
        QFETCH(int, vars);
        QFETCH(QString, scope);
        QFETCH(QString, preset);
        QFETCH(QString, rho);
        QFETCH(QString, seed);
        const QString sims = "600", n = "30", alpha = "0.05";

        Window w;
        w.click(preset);
        // The layout is chosen before the scope, as the pairs on offer depend on the number of
        // variables: seven variables have 7 * 6 / 2 = 21 pairs, of which rdo_20 takes twenty.
        w.select(QString("rdo_%1").arg(vars));
        w.select(scope == "one" ? "rdo_one" : scope == "all" ? "rdo_all" : "rdo_20");
        w.click(preset);  // the layout commands reset some cells to 0.00
        w.set("txt_n", n);
        w.set("txt_a", alpha);
        w.set("txt_i", sims);
        w.set("txt_seed", seed);
        w.runClick();
        QVERIFY(w.messages.isEmpty());
        const rhox::SimulationState& s = *w.state;

        QProcess batch;
        // The batch tool gets the same settings as the window, and above all the same seed,
        // without which the two tallies could not be compared number by number.
        batch.start(RHOX_BATCH_PATH, {"--vars", QString::number(vars), "--scope", scope, "--n", n, "--alpha", alpha,
                                      "--sims", sims, "--seed", seed, "--rho", rho, "--format", "json"});
        QVERIFY(batch.waitForFinished(120000));
        // The output is parsed only after a normal exit, so a refused argument shows up here and
        // not as a mismatch of counts.
        QCOMPARE(batch.exitCode(), 0);
        const QJsonObject out = QJsonDocument::fromJson(batch.readAllStandardOutput()).object();
        QCOMPARE(out["sims_done"].toInt(), s.sims_done);
        const QJsonArray pairs = out["pairs"].toArray();
        // Equal sizes come first because the loop below uses each position in the output as an
        // index into the list of tested pairs.
        QCOMPARE(pairs.size(), s.num_tests);
        const auto tested = rhox::TestedPairs(w.form->scope(), s.num_vars);
        for (int i = 0; i < pairs.size(); ++i) {
            const QJsonObject p = pairs[i].toObject();
            // Turns the position among the tested pairs into the index among all pairs, by which
            // the tallies and labels are stored.
            const int k = tested[i];
            QCOMPARE(p["pair"].toString(), QString(rhox::kPairs[k].label));
            const int rejects = p["alpha"].toObject()["count"].toInt();
            QCOMPARE(rejects, s.rejects[k]);
            QCOMPARE(p["bonferroni"].toObject()["count"].toInt(), s.bonf_rejects[k]);
            // Checks the screen as well as the state, so all three places have to show the same
            // count.
            QCOMPARE(QString::number(rejects), w.text(Cell(rhox::kPairs[k].digits)));
        }
        const QJsonObject fw = out["family_wise"].toObject();
        // Follows the nesting of the output: first the figure (any, one or all), then the level
        // (alpha or bonferroni), then its count.
        auto count = [&](const char* figure, const char* level) {
            return fw[figure].toObject()[level].toObject()["count"].toInt();
        };
        QCOMPARE(count("any", "alpha"), s.fw_any);
        QCOMPARE(count("one", "alpha"), s.fw_one);
        QCOMPARE(count("all", "alpha"), s.fw_all);
        QCOMPARE(count("any", "bonferroni"), s.bonf_fw_any);
        QCOMPARE(count("one", "bonferroni"), s.bonf_fw_one);
        QCOMPARE(count("all", "bonferroni"), s.bonf_fw_all);
        QCOMPARE(QString::number(count("any", "alpha")), w.text("txt_o2"));
    }
};

QTEST_MAIN(MainRunTest)
#include "main_run_test.moc"

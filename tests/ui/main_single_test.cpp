// Single-sample analysis on the main window: "Set to 1", r and p texts, lime
// marks, the automatic-seed chain, Back Up, and the seed commands.
#include <QCheckBox>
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

// Palette base colours as the tests read them back. Here yellow is a pair cell without
// significance, aqua a family-wise field whose count is zero, and lime either of them once
// something is significant.
const QColor kYellow(255, 255, 0), kAqua(0, 255, 255), kLime(0, 255, 0);

using Window = rhox::test::MainWindow;

// The name comes from the pair's two digits, so the pair of variables 1 and 2 gives "txt_h12". The
// tests can thus walk kPairs instead of listing 21 field names.
QString Cell(const rhox::PairInfo& pr) { return QStringLiteral("txt_h") + QLatin1String(pr.digits); }

}  // namespace

// Every test builds its own Window, so seeds, counters and the automatic-seed flag start afresh
// each time. The tests act through the controls and then compare the window's texts and colours
// with the numbers in w.state. Runs are made with fixed seeds, which keeps the samples repeatable.
class MainSingleTest : public QObject {
    Q_OBJECT
private slots:
    // Must come before the first Window: the expected texts are formatted with QLocale(), which
    // takes this default, and the r and p pattern needs a point as decimal sign.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void setToOne() {
        Window w;
        w.click("Button1");
        QCOMPARE(w.text("GroupBox4"), QString("Single Sample Analysis (H0:Rho=0)"));
        QVERIFY(w.autoSeedBox());
        QVERIFY(w.state->auto_seed);
        QCOMPARE(w.text("txt_i"), QString("1"));
        // The button only prepares the single-sample mode. The counter moves when a run is made.
        QCOMPARE(w.state->single_runs, 0);
        // "Set 100" afterwards leaves the automatic seed on.
        w.click("Button5");
        QVERIFY(w.state->auto_seed && w.autoSeedBox());
        QCOMPARE(w.text("GroupBox4"), QString("Number of Rejections (H0:Rho=0)"));
        QCOMPARE(w.text("txt_i"), QString("100"));
    }

    // Four variables, all six pairs: every pair shows r and p; lime marks
    // follow p < alpha; the family-wise fields are lime where their count is
    // not zero.
    void singleSampleDisplay() {
        Window w;
        w.click("btn_5");
        w.select("rdo_4");
        // Pressed again after the change to four variables, so that the sample does not depend on
        // what the layout change does to correlations set earlier.
        w.click("btn_5");
        w.click("Button1");
        // A fixed seed makes the sample repeatable, which the check for at least one significant
        // pair relies on.
        w.set("txt_seed", "4711");
        w.runClick();
        QVERIFY(w.messages.isEmpty());
        const rhox::SimulationState& s = *w.state;
        QCOMPARE(s.sims_done, 1);
        // Four variables give 4 * 3 / 2 = 6 pairs, not just the three that involve variable 1.
        QCOMPARE(s.num_tests, 6);
        int significant = 0;
        for (const auto& pr : rhox::kPairs) {
            // The second variable is the higher one, so hi <= 4 picks exactly the pairs among
            // variables 1 to 4.
            if (pr.hi > 4) continue;
            const int k = pr.index;
            const QString expected = "r=" + rhox::FixedText(s.sample_r[k], 2, QLocale()) +
                                     ",p=" + rhox::FixedText(s.sample_p[k], 3, QLocale());
            QCOMPARE(w.text(Cell(pr)), expected);
            // Checks the shape separately from FixedText, which built the expected text:
            // "r=-0.12,p=0.034" fits, a p with two decimals or a minus sign does not.
            QVERIFY(QRegularExpression("^r=-?\\d\\.\\d\\d,p=\\d\\.\\d\\d\\d$").match(w.text(Cell(pr))).hasMatch());
            // The comparison is strict: a p equal to alpha is not significant and its cell stays
            // yellow.
            const bool below = s.sample_p[k] < s.alpha;
            significant += below;
            QCOMPARE(w.colour(Cell(pr)), below ? kLime : kYellow);
            QCOMPARE(w.edit(Cell(pr))->font().pointSize(), 12);
        }
        // Without a significant pair the loop above would have passed without once seeing a lime
        // cell.
        QVERIFY(significant > 0);  // with r=.5 and n=28 this sample has significant pairs
        // After one simulation a family-wise count is 0 or 1, so it simply says whether the event
        // happened in this sample.
        QCOMPARE(w.colour("txt_o2"), s.fw_any > 0 ? kLime : kAqua);
        QCOMPARE(w.colour("txt_o3"), s.fw_one > 0 ? kLime : kAqua);
        QCOMPARE(w.colour("txt_o4"), s.fw_all > 0 ? kLime : kAqua);
        QCOMPARE(w.colour("txt_b2"), s.bonf_fw_any > 0 ? kLime : kAqua);
        QCOMPARE(w.colour("txt_b4"), s.bonf_fw_all > 0 ? kLime : kAqua);
        // Ties the stored count to the pairs counted here: however many are significant, one
        // sample adds at most 1.
        QCOMPARE(s.fw_any, significant > 0 ? 1 : 0);
        QCOMPARE(w.text("txt_o2"), QString::number(s.fw_any));
        QCOMPARE(w.text("lbl_out"), QString("(out of 1)"));
        QCOMPARE(w.text("lbl_per"), QString());
        QCOMPARE(w.text("GroupBox4"), QString("Single Sample Analysis (H0:Rho=0)"));
        QVERIFY(w.shown("Panel3") && w.shown("btn_b"));
        for (const char* name : {"Panel2", "btn_h", "btn_calc", "btn_help", "btn_backup"})
            QVERIFY2(!w.shown(name), name);
        QCOMPARE(s.single_runs, 1);
    }

    // The pair fields are marked by the unadjusted test only.
    void limeMarksFollowTheUnadjustedTest() {
        Window w;
        w.click("btn_2");
        w.select("rdo_7");
        w.click("btn_2");
        w.set("txt_i", "1");
        // Look along a few seeds for a sample with a p between bonf_alpha and alpha.
        bool seen = false;
        // With 21 pairs the Bonferroni level is 0.05 / 21, about 0.00238, so a p of 0.01 is
        // significant only without the adjustment. The search ends after the first seed that has
        // such a p, but all pairs of that sample are still checked.
        for (int seed = 1; seed <= 60 && !seen; ++seed) {
            w.set("txt_seed", QString::number(seed));
            w.runClick();
            const rhox::SimulationState& s = *w.state;
            for (const auto& pr : rhox::kPairs) {
                const double p = s.sample_p[pr.index];
                if (p < s.alpha && p >= s.bonf_alpha) {
                    QCOMPARE(w.colour(Cell(pr)), kLime);
                    seen = true;
                }
            }
            // In contrast to the pair cells, this field follows the adjusted test.
            QCOMPARE(w.colour("txt_b2"), s.bonf_fw_any > 0 ? kLime : kAqua);
        }
        // Fails if no seed produced such a p, since the colour check would then never have run.
        QVERIFY(seen);
    }

    void sameSeedWithoutAutoSeedGivesTheSameSample() {
        Window w;
        w.set("txt_i", "1");
        w.set("txt_seed", "2024");
        w.runClick();
        const QStringList first = w.grid();
        w.runClick();
        // The generator is started from the seed field on each run, so an unchanged field must
        // repeat all texts of the grid.
        QCOMPARE(w.grid(), first);
        QCOMPARE(w.text("txt_seed"), QString("2024"));
        // Single runs without the automatic seed are not counted, and so there is no earlier
        // sample to back up to.
        QCOMPARE(w.state->single_runs, 0);
        QVERIFY(!w.shown("btn_backup"));
    }

    // "Set to 1", three chained runs s1, s2, s3, Back Up to s2, then the
    // chain goes on to s3 again.
    void chainAndBackUp() {
        Window w;
        w.click("Button1");
        w.set("txt_seed", "500");
        w.runClick();
        const QString s1 = w.text("txt_seed");
        // The first run of a chain uses the typed seed as it is. A new seed is drawn only from the
        // second run on.
        QCOMPARE(s1, QString("500"));
        QVERIFY(!w.shown("btn_backup"));
        w.runClick();
        const QString s2 = w.text("txt_seed");
        const QStringList sample2 = w.grid();
        QVERIFY(s2 != s1);
        QVERIFY(s2.toInt() >= 0 && s2.toInt() < 10000000);
        QVERIFY(w.shown("btn_backup"));
        w.runClick();
        const QString s3 = w.text("txt_seed");
        const QStringList sample3 = w.grid();
        QVERIFY(s3 != s2);
        QCOMPARE(w.state->single_runs, 3);

        w.click("btn_backup");
        // Back Up starts a run of its own, so the results may be read only after it has ended.
        w.waitRun();
        QCOMPARE(w.text("txt_seed"), s2);
        QCOMPARE(w.grid(), sample2);
        // Back Up ends the chain: the flag and its box go off, the counter returns to 0 and the
        // button disappears.
        QVERIFY(!w.state->auto_seed);
        QVERIFY(!w.autoSeedBox());
        QVERIFY(!w.shown("btn_backup"));
        QCOMPARE(w.state->single_runs, 0);

        w.get<QCheckBox>("CheckBox1")->click();
        QVERIFY(w.state->auto_seed);
        // The counter is 0 again, yet this run moves on to s3 instead of repeating s2 as the first
        // run of a new chain would. Back Up therefore has to put the chain back to where it stood
        // after s2.
        w.runClick();
        QCOMPARE(w.text("txt_seed"), s3);
        QCOMPARE(w.grid(), sample3);
    }

    // The same typed seed starts the same chain.
    void chainIsReproducible() {
        // Each pass has its own window, so the two chains share nothing but the typed seed.
        QStringList seeds[2];
        for (auto& chain : seeds) {
            Window w;
            w.click("Button1");
            w.set("txt_seed", "9001");
            for (int k = 0; k < 4; ++k) {
                w.runClick();
                chain << w.text("txt_seed");
            }
        }
        QCOMPARE(seeds[0], seeds[1]);
        // A set drops duplicates, so size 4 means that no seed came twice. Equal chains alone
        // would also pass if the seed never changed.
        QCOMPARE(QSet<QString>(seeds[0].begin(), seeds[0].end()).size(), 4);
    }

    void typingIntoTheSeedSwitchesAutoSeedOff_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::newRow("digit") << int(Qt::Key_5) << "5";
        QTest::newRow("letter") << int(Qt::Key_A) << "a";
        QTest::newRow("minus") << int(Qt::Key_Minus) << "-";
        // An empty text stands for a deletion: "12" then has to become "1" instead of growing by a
        // character.
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << "";
    }
    void typingIntoTheSeedSwitchesAutoSeedOff() {
        QFETCH(int, key);
        QFETCH(QString, typed);
        Window w;
        w.click("Button1");
        QVERIFY(w.state->auto_seed);
        w.set("txt_seed", "12");
        w.edit("txt_seed")->setFocus();
        // Puts the cursor at the end without selecting, so that the key adds to "12" or deletes
        // its last digit and does not replace the whole text.
        w.edit("txt_seed")->end(false);
        QTest::keyClick(w.edit("txt_seed"), Qt::Key(key), Qt::NoModifier);
        QVERIFY(!w.state->auto_seed);
        QVERIFY(!w.autoSeedBox());
        // The key reached the field unchanged.
        QCOMPARE(w.text("txt_seed"), typed.isEmpty() ? QString("1") : "12" + typed);
    }

    void commandsWritingTheSeedLeaveAutoSeedAlone() {
        Window w;
        w.click("Button1");
        w.click("Button3");
        QVERIFY(w.state->auto_seed && w.autoSeedBox());
        const int seed = w.text("txt_seed").toInt();
        QVERIFY(seed >= 0 && seed < 10000000);
        // Turning the text into a number and back would lose leading zeros, so "0042" would fail
        // here.
        QCOMPARE(w.text("txt_seed"), QString::number(seed));  // no leading zeros
        // The simulation generator's states are not touched.
        QCOMPARE(w.state->sample_rng_state, 0);
        // The random seed has to come from elsewhere, because drawing it from either generator
        // would move that state away from 0.
        QCOMPARE(w.state->autoseed_rng_state, 0);
        // Off stays off too.
        w.get<QCheckBox>("CheckBox1")->click();
        QVERIFY(!w.state->auto_seed);
        w.click("Button3");
        QVERIFY(!w.state->auto_seed && !w.autoSeedBox());
    }

    void randomSeedsDiffer() {
        Window w;
        QSet<QString> seen;
        for (int k = 0; k < 5; ++k) {
            w.click("Button3");
            seen.insert(w.text("txt_seed"));
        }
        // Two draws may coincide by chance, so the test asks only that the five are not all equal.
        QVERIFY(seen.size() >= 2);
    }

    void checkBoxAndAutoSeedStayEqual() {
        Window w;
        auto* box = w.get<QCheckBox>("CheckBox1");
        // Four clicks go through both directions twice and leave the box as it was at the start,
        // unchecked.
        for (int k = 0; k < 4; ++k) {
            box->click();
            QCOMPARE(w.state->auto_seed, box->isChecked());
        }
        // setChecked() emits toggled() but not clicked(), so the state has to follow the former to
        // stay equal to the box.
        box->setChecked(true);  // a command checking the box
        QVERIFY(w.state->auto_seed);
        box->setChecked(false);
        QVERIFY(!w.state->auto_seed);
    }
};

QTEST_MAIN(MainSingleTest)
#include "main_single_test.moc"

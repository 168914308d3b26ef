// The main window as it starts: controls, texts, visibility, colours, menu,
// tab order and the state it agrees with.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "state/pair_index.h"
#include "state/simulation_state.h"
#include "ui/main/gauge.h"
#include "ui/main/main_form.h"

using rhox::ui::TForm1;

namespace {

// QAbstractButton covers push buttons, radio buttons and check boxes alike. A widget of another
// kind, such as a plain panel or the gauge, gives an empty text, which is what the table of
// captions expects for it.
QString TextOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return QString();
}

const QColor kYellow(255, 255, 0), kAqua(0, 255, 255);

}  // namespace

// QtTest calls init() before and cleanup() after each test function, and for each row of a
// data-driven one, so every check sees a window that nobody has touched. The tests look controls
// up by object name through w() and compare them with literal values or with state_. No simulation
// is run here.
class MainStartupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<rhox::SimulationState> state_;
    // Declared after state_ because the form is built on that object: members are destroyed in
    // reverse order, so the form goes before the state it refers to.
    std::unique_ptr<TForm1> form_;

    // Callers use the result at once, so a wrong name stops the program with that name in the
    // message instead of ending in a null pointer.
    QWidget* w(const QString& name) {
        auto* found = form_->findChild<QWidget*>(name);
        if (!found) qFatal("no control %s", qPrintable(name));
        return found;
    }
    // Takes hidden parents up to the form into account, but not whether the form itself is on the
    // screen. A control in a hidden panel therefore counts as not shown.
    bool shown(const QString& name) { return w(name)->isVisibleTo(form_.get()); }

private slots:
    // The state gets its startup values before the form is built on it. A failing QVERIFY here
    // makes QtTest skip the test function that would have followed.
    void init() {
        QLocale::setDefault(QLocale::c());
        state_ = std::make_unique<rhox::SimulationState>();
        rhox::ResetToStartup(*state_);
        form_ = std::make_unique<TForm1>(*state_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    // The form goes first, while the state it was built on still exists.
    void cleanup() {
        form_.reset();
        state_.reset();
    }

    void windowFrame() {
        QCOMPARE(form_->objectName(), QString("Form1"));
        QCOMPARE(form_->windowTitle(), QString("RHOX: Corrimatic (version 18.9.8)"));
        // At least the classic client area, widened for the single-sample
        // texts, and with its frame within a 1366 x 768 screen and a taskbar.
        const QSize client = form_->centralWidget()->size();
        QVERIFY(client.width() >= 893 && client.height() >= 588);
        // The 16 and 40 are the allowance for the window frame, so the form itself may be at most
        // 1350 wide and 660 high. The limit of 700 leaves 68 of the 768 screen lines for the
        // taskbar.
        QVERIFY(form_->width() + 16 <= 1366 && form_->height() + 40 <= 700);
        QCOMPARE(form_->centralWidget()->palette().color(QPalette::Window), QColor(0, 128, 128));
        // Equal minimum and maximum sizes keep the user from resizing the window, so there is no
        // use for a maximize button either.
        QCOMPARE(form_->minimumSize(), form_->maximumSize());  // fixed size
        QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    }

    void captionsAndInitialTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        // The third value is the control's own visibility, not whether it can be seen. A control
        // inside a hidden panel has its own value, independent of the panel's.
        const QList<std::tuple<const char*, const char*, bool>> rows = {
            {"GroupBox1", "Population Parameters", true},
            {"Label16", "# of Variables:", true},
            {"Label22", " Mean ", true},
            {"Label23", "   SD   ", true},
            {"GroupBox2", "Monte Carlo Parameters", true},
            {"Label28", "Sample Size:", true},
            {"txt_n", "28", true},
            {"lbl_a", "Alpha (2-tailed):", true},
            {"txt_a", "0.05", true},
            {"btn_01", "Set alpha = .01", true},
            {"btn_05", "Set alpha = .05", true},
            {"Button6", "Set alpha = .10", true},
            {"btn_1t", "1-tail", false},
            {"btn_2t", "2-tail", false},
            {"lbl_b", "Adjusted Alpha:", false},
            {"txt_b", "", false},
            {"lbl_b2", "(Bonferroni adjustment)", false},
            {"Label24", "Monte Carlo Simulations:", true},
            {"txt_i", "10000", true},
            {"Button1", "Set to 1", true},
            {"Button5", "Set 100", true},
            {"Button4", "Set 10000", true},
            {"Button2", "Set 100000", true},
            {"Label4", "The pseudorandom generator needs an INTEGER value to get started:", true},
            {"Label25", "Random Generator Seed", true},
            {"txt_seed", "", true},
            {"Button3", "Set a Random Seed", true},
            {"CheckBox1", "Automatically set new seed for successive simulations", true},
            {"GroupBox3", "Population Correlations (Rho)", true},
            {"btn_0", "Set all r=0", true},
            {"btn_2", "Set all r=.2", true},
            {"btn_5", "Set all r=.5", true},
            {"Panel1", "", true},
            {"rdo_all", "Use ALL correlations", true},
            {"rdo_one", "Use only correlations with VAR 1", true},
            {"rdo_20", "Use 20 correlations", true},
            {"GroupBox4", "Number of Rejections (H0:Rho=0)", true},
            {"lbl_per", "", true},
            {"btn_help", "Type I error Help (2 tests)", false},
            {"Panel2", "", false},
            {"btn_h", "Show Proportions", false},
            {"lbl_out", "", true},
            {"Panel3", "", false},
            {"btn_b", "Show Bonferroni", false},
            {"btn_calc", "Family-wise Type I error", false},
            {"btn_reset", "Reset", false},
            {"GroupBox5", "Additional Monte Carlo Results", true},
            {"lbl_o2",
             "Number of Samples (i.e., Monte Carlo simulations) in which AT LEAST one (1) correlation was "
             "statistically significant.  Scholars call this the \"family-wise\" or \"experiment-wise\" Type I "
             "error rate when null hypotheses are true---i.e., population correlations are 0.00):",
             true},
            {"lbl_o3", "Number of Samples in which EXACTLY one (1) correlation was statistically significant:", true},
            {"lbl_o4", "Number of Samples in which ALL correlations were statistically significant:", true},
            {"lbl_un", "Unadjusted Alpha", true},
            {"Label2", "Bonferroni- adjusted Alpha", false},
            {"txt_o2", "", true},
            {"txt_o3", "", true},
            {"txt_o4", "", true},
            {"txt_b2", "", false},
            {"txt_b3", "", false},
            {"txt_b4", "", false},
            {"Panel4", "", true},
            {"lbl_0", "0", false},
            {"ProgressBar1", "", false},
            {"lbl_sims", "10000", false},
            {"lbl_fin", "Finished", false},
            {"btn_stop", "Stop Running", false},
            {"btn_run", "Run (F9)", true},
            {"btn_backup", "Back Up", false},
            {"Image1", "", true},
        };
        // The control's name is also the name of the row, so a failure says at once which control
        // differs.
        for (const auto& [name, text, visible] : rows)
            QTest::newRow(name) << QString(name) << QString(text) << visible;
    }
    void captionsAndInitialTexts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QCOMPARE(TextOf(w(name)), text);
        // The control's own visibility; one in a hidden panel is not seen.
        QCOMPARE(!w(name)->isHidden(), visible);
        // isHidden() looks at one widget only, whereas shown() includes its parents. Inside a
        // hidden parent the control must count as not shown whatever its own flag says.
        if (w(name)->parentWidget()->isHidden()) QVERIFY(!shown(name));
    }

    void perVariableRows() {
        // All seven rows exist from the start with their default texts. Choosing the number of
        // variables only shows or hides them, and at startup that number is 3.
        for (int k = 1; k <= 7; ++k) {
            const bool visible = k <= 3;
            QCOMPARE(TextOf(w(QString("lbl_v%1").arg(k))), QString("Variable %1:").arg(k));
            QCOMPARE(TextOf(w(QString("txt_m%1").arg(k))), QString("0.0"));
            QCOMPARE(TextOf(w(QString("txt_s%1").arg(k))), QString("1.0"));
            for (const char* prefix : {"lbl_v", "txt_m", "txt_s"})
                QCOMPARE(shown(QString("%1%2").arg(prefix).arg(k)), visible);
        }
        for (int n = 2; n <= 7; ++n) {
            auto* r = qobject_cast<QRadioButton*>(w(QString("rdo_%1").arg(n)));
            QCOMPARE(r->text(), QString::number(n));
            // Goes through all the choices, so it proves both that 3 is selected and that no other
            // number is.
            QCOMPARE(r->isChecked(), n == 3);
        }
        QVERIFY(qobject_cast<QRadioButton*>(w("rdo_one"))->isChecked());
        QVERIFY(!qobject_cast<QRadioButton*>(w("rdo_all"))->isChecked());
        QVERIFY(!qobject_cast<QRadioButton*>(w("rdo_20"))->isChecked());
        QVERIFY(!qobject_cast<QCheckBox*>(w("CheckBox1"))->isChecked());
    }

    void gridsShowTheStartLayout() {
        for (const auto& pr : rhox::kPairs) {
            const QString digits = QLatin1String(pr.digits);
            auto* corr = qobject_cast<QLineEdit*>(w("txt_" + digits));
            auto* res = qobject_cast<QLineEdit*>(w("txt_h" + digits));
            // Three variables with only the correlations of variable 1 leave the pairs (1, 2) and
            // (1, 3). The pair (2, 3) exists but is hidden, in both grids.
            const bool visible = pr.lo == 1 && pr.hi <= 3;
            QCOMPARE(corr->text(), QString("0.00"));
            // Cells of the population grid cannot be typed into, so their values change only
            // through the program's own commands.
            QVERIFY(corr->isReadOnly());
            QVERIFY(res->isReadOnly());
            QCOMPARE(shown("txt_" + digits), visible);
            QCOMPARE(shown("txt_h" + digits), visible);
            // Only the cell of the first pair starts with a text; the other twenty are empty.
            QCOMPARE(res->text(), pr.index == 0 ? QString("r=-321,p=023") : QString());
            // The colour is checked on hidden cells too, since a later layout change may show
            // them.
            QCOMPARE(res->palette().color(QPalette::Base), kYellow);
        }
        // Columns stand for the lower variable of a pair and so run from 1 to 6. The suffix "a"
        // belongs to the grid of population correlations and "c" to the result grid. Only column 1
        // is in use at startup.
        for (int c = 1; c <= 6; ++c) {
            QCOMPARE(TextOf(w(QString("lbl_%1a").arg(c))), QString(" VAR%1").arg(c));
            QCOMPARE(TextOf(w(QString("lbl_%1c").arg(c))), QString(" Variable %1").arg(c));
            QCOMPARE(shown(QString("lbl_%1a").arg(c)), c == 1);
            QCOMPARE(shown(QString("lbl_%1c").arg(c)), c == 1);
            QVERIFY(w(QString("lbl_%1a").arg(c))->font().underline());
            QVERIFY(w(QString("lbl_%1c").arg(c))->font().underline());
        }
        // Rows stand for the higher variable and so run from 2 to 7, with "b" for the population
        // grid and "d" for the result grid. Rows 2 and 3 are in use at startup.
        for (int r = 2; r <= 7; ++r) {
            QCOMPARE(TextOf(w(QString("lbl_%1b").arg(r))), QString("Var%1").arg(r));
            QCOMPARE(TextOf(w(QString("lbl_%1d").arg(r))), QString::number(r));
            QCOMPARE(shown(QString("lbl_%1b").arg(r)), r <= 3);
            QCOMPARE(shown(QString("lbl_%1d").arg(r)), r <= 3);
        }
    }

    void headersFormAStaircase() {
        // Each column header sits just above its column's topmost cell.
        for (const char* suffix : {"a", "c"}) {
            // The suffix is turned into a QString first, because comparing two plain C strings
            // with == would compare their addresses.
            const QString cellPrefix = QString(suffix) == "a" ? "txt_" : "txt_h";
            for (int c = 1; c <= 6; ++c) {
                QWidget* header = w(QString("lbl_%1%2").arg(c).arg(suffix));
                // The topmost cell of column c is the pair (c, c + 1): "txt_34" for column 3. Each
                // column starts one row lower than the one before, hence the staircase.
                QWidget* top = w(cellPrefix + QString("%1%2").arg(c).arg(c + 1));
                // Positions are relative to the parent widget, so the comparison relies on header
                // and cell having the same parent.
                QCOMPARE(header->x(), top->x());
                QVERIFY(header->geometry().bottom() < top->y());
                // bottom() is the last line that belongs to the header, so a cell directly below
                // it differs by 1. A difference of 4 means three free lines between them.
                QVERIFY(top->y() - header->geometry().bottom() <= 4);
            }
        }
        // Cells of one column share x; cells of one row share y.
        QCOMPARE(w("txt_h13")->x(), w("txt_h17")->x());
        // The second digit gives the row: both cells belong to variable 7 although they stand in
        // different columns.
        QCOMPARE(w("txt_h27")->y(), w("txt_h67")->y());
        QVERIFY(w("txt_h23")->x() > w("txt_h13")->x());
    }

    void stateAgreesWithTheWindow() {
        QCOMPARE(state_->num_vars, 3);
        // The two tests are the pairs (1, 2) and (1, 3), the same two that the grids show.
        QCOMPARE(state_->num_tests, 2);
        QVERIFY(state_->two_tailed);
        QVERIFY(!state_->auto_seed);
        // The form's scope has to match the selected radio button, "Use only correlations with VAR
        // 1".
        QCOMPARE(form_->scope(), rhox::Scope::One);
        QVERIFY(!form_->running());
    }

    void colours() {
        const QColor purple(128, 0, 128), navy(0, 0, 128), green(0, 128, 0), black(0, 0, 0), maroon(128, 0, 0),
            red(255, 0, 0);
        // One colour per variable, with variable k at index k - 1. Black is used twice, for
        // variables 4 and 7.
        const QColor byVar[] = {purple, navy, green, black, maroon, red, black};
        for (int k = 1; k <= 7; ++k) {
            // Labels are drawn with the WindowText colour and edit fields with Text, so each kind
            // is checked through its own palette role.
            QCOMPARE(w(QString("lbl_v%1").arg(k))->palette().color(QPalette::WindowText), byVar[k - 1]);
            QCOMPARE(w(QString("txt_m%1").arg(k))->palette().color(QPalette::Text), byVar[k - 1]);
            QCOMPARE(w(QString("txt_s%1").arg(k))->palette().color(QPalette::Text), byVar[k - 1]);
        }
        for (int c = 1; c <= 6; ++c) {
            // A column header has the colour of its variable, so column 2 is navy in both grids,
            // like the row "Variable 2" of the population parameters.
            QCOMPARE(w(QString("lbl_%1a").arg(c))->palette().color(QPalette::WindowText), byVar[c - 1]);
            QCOMPARE(w(QString("lbl_%1c").arg(c))->palette().color(QPalette::WindowText), byVar[c - 1]);
        }
        for (int r = 2; r <= 7; ++r) {
            // Row headers start at variable 2, so row 2 takes byVar[1], not the first entry.
            QCOMPARE(w(QString("lbl_%1b").arg(r))->palette().color(QPalette::WindowText), byVar[r - 1]);
            QCOMPARE(w(QString("lbl_%1d").arg(r))->palette().color(QPalette::WindowText), byVar[r - 1]);
        }
        // Names one colour outright, so that an error in the table or its index would show:
        // variable 5 is byVar[4].
        QCOMPARE(w("lbl_5b")->palette().color(QPalette::WindowText), maroon);
        for (const char* name : {"txt_o2", "txt_o3", "txt_o4", "txt_b2", "txt_b3", "txt_b4", "txt_b"})
            QCOMPARE(w(name)->palette().color(QPalette::Base), kAqua);
        const QList<std::pair<const char*, QColor>> backs = {
            {"GroupBox1", QColor(255, 251, 240)}, {"GroupBox2", QColor(166, 202, 240)},
            {"GroupBox3", QColor(192, 220, 192)}, {"Panel1", QColor(192, 220, 192)},
            {"GroupBox4", QColor(255, 255, 255)}, {"Panel4", QColor(192, 192, 192)},
            {"Panel2", QColor(255, 251, 240)},    {"Panel3", QColor(255, 251, 240)}};
        for (const auto& [name, colour] : backs) {
            QCOMPARE(w(name)->palette().color(QPalette::Window), colour);
            // Qt paints a child widget's own Window colour only when it fills its background.
            // Without the flag the palette entry would be right while the parent showed through.
            QVERIFY(w(name)->autoFillBackground());
        }
        QCOMPARE(w("lbl_per")->palette().color(QPalette::WindowText), maroon);
        QVERIFY(w("lbl_per")->font().bold());
        QVERIFY(w("Label4")->font().bold());
        QVERIFY(w("btn_run")->font().bold());
    }

    void readOnlyFields() {
        for (const char* name : {"txt_b", "txt_o2", "txt_o3", "txt_o4", "txt_b2", "txt_b3", "txt_b4"})
            QVERIFY(qobject_cast<QLineEdit*>(w(name))->isReadOnly());
        // The inputs stay editable. For the rows per variable the test takes a field of the first
        // and one of the last row; "txt_s7" is hidden at startup but must accept typing once it is
        // shown.
        for (const char* name : {"txt_n", "txt_a", "txt_i", "txt_seed", "txt_m1", "txt_s7"})
            QVERIFY(!qobject_cast<QLineEdit*>(w(name))->isReadOnly());
    }

    void gaugeStartsAtZero() {
        // Asking for TGauge also checks the type: a plain widget of the same name would give a
        // null pointer and fail on the next line.
        auto* gauge = form_->findChild<rhox::ui::TGauge*>("ProgressBar1");
        QVERIFY(gauge);
        QCOMPARE(gauge->progress(), 0);
    }

    void gaugeArithmetic() {
        rhox::ui::TGauge g;
        g.setMinimum(0);
        g.setMaximum(200);
        g.setProgress(0);
        // Fifty steps of 1 on a scale from 0 to 200 end at 50, and 50 / 200 is the fraction 0.25.
        for (int k = 0; k < 50; ++k) g.addProgress(1);
        QCOMPARE(g.progress(), 50);
        QCOMPARE(g.fraction(), 0.25);
        // Brings the sum to 550, far beyond the maximum of 200, yet the fraction must not exceed
        // 1.0.
        g.addProgress(500);
        QCOMPARE(g.fraction(), 1.0);  // the needle stops at the end of the dial
        // Minimum and maximum are now both 0. The empty range has to give 0.0 and must not lead to
        // a division by zero.
        g.setMaximum(0);
        QCOMPARE(g.fraction(), 0.0);
    }

    void mainMenu() {
        auto* bar = form_->menuBar();
        QStringList top;
        for (QAction* a : bar->actions()) top << a->text();
        // The & marks the letter that opens an entry from the keyboard. It is part of the action's
        // text and so has to be compared with it.
        QCOMPARE(top, QStringList({"&File", "&Reset", "&Options", "&Help"}));
        // Gives the entries of a menu in order, with "-" for a separator, so that the grouping is
        // checked together with the texts.
        auto items = [](QMenu* m) {
            QStringList out;
            for (QAction* a : m->actions()) out << (a->isSeparator() ? QString("-") : a->text());
            return out;
        };
        QCOMPARE(items(form_->findChild<QMenu*>("File1")), QStringList({"Run", "-", "Exit"}));
        QCOMPARE(items(form_->findChild<QMenu*>("Options1")),
                 QStringList({"Calculate Family-wise Type I error rate", "Simulation Details",
                              "Edit Population Correlations", "Power Curve"}));
        QCOMPARE(items(form_->findChild<QMenu*>("Help1")),
                 QStringList({"Probability Help (for 2 tests)", "-", "User Agreement", "About"}));
        auto* run = form_->findChild<QAction*>("Run1");
        // The same key that the caption "Run (F9)" of the run button promises.
        QCOMPARE(run->shortcut(), QKeySequence(Qt::Key_F9));
        for (const char* name : {"N2", "Exit1", "Reset1", "CalculateFamilywiseTypeIerrorrate1", "ProbabilityHelp1",
                                 "N3", "UserAgreement1", "About1"})
            QVERIFY2(form_->findChild<QAction*>(name), name);
        // Reset stands in the menu bar without a menu below it, so choosing it triggers the action
        // directly.
        QVERIFY(form_->findChild<QAction*>("Reset1")->menu() == nullptr);
    }

    void tabOrder() {
        // Follows Qt's focus chain, which also holds widgets that Tab passes over, such as labels.
        // Only the focus policy decides here, not visibility, so steps between controls hidden at
        // startup can be checked as well.
        auto nextOf = [this](const char* name) {
            // The next control that Tab can reach (of a radio group only the
            // selected choice).
            QWidget* x = w(name)->nextInFocusChain();
            while (x && !(x->focusPolicy() & Qt::TabFocus)) x = x->nextInFocusChain();
            return x ? x->objectName() : QString();
        };
        // The grid of correlations is walked row by row: 12, 13, 23, then 14. The family-wise
        // fields alternate between the two columns, from "txt_o2" to "txt_b2" and on to "txt_o3".
        const QList<std::pair<const char*, const char*>> steps = {
            {"rdo_7", "txt_m1"},    {"txt_m1", "txt_s1"},       {"txt_s1", "txt_m2"},     {"txt_s7", "txt_n"},
            {"txt_a", "btn_01"},    {"btn_05", "txt_i"},        {"Button1", "Button2"},   {"Button2", "txt_seed"},
            {"CheckBox1", "btn_1t"}, {"btn_2t", "txt_b"},       {"Button6", "Button5"},   {"Button5", "rdo_one"},
            {"rdo_20", "txt_12"},   {"txt_12", "txt_13"},       {"txt_13", "txt_23"},     {"txt_23", "txt_14"},
            {"txt_67", "btn_0"},    {"btn_0", "btn_5"},         {"btn_5", "btn_2"},       {"btn_2", "txt_h12"},
            {"txt_h67", "btn_h"},   {"btn_calc", "btn_help"},   {"btn_help", "btn_details"}, {"btn_details", "btn_reset"}, {"btn_reset", "txt_o2"},
            {"txt_o2", "txt_b2"},   {"txt_b2", "txt_o3"},       {"txt_b4", "btn_stop"},   {"btn_stop", "btn_run"},
            {"btn_run", "btn_backup"}};
        for (const auto& [from, to] : steps) QCOMPARE(nextOf(from), QString(to));
    }

    // The flag is read from the button itself, so it holds whichever control has the focus.
    void runIsTheDefaultButton() { QVERIFY(qobject_cast<QPushButton*>(w("btn_run"))->isDefault()); }
};

QTEST_MAIN(MainStartupTest)
#include "main_startup_test.moc"

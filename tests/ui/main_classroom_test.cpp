// The windows as a class meets them: single-sample texts whole in every
// layout, every window on a 1366 x 768 screen, Esc during a run, counts in
// full contrast, where the focus goes, Tab into radio groups, and message
// boxes that do not break a phrase.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "state/pair_index.h"
#include "ui/common/message_box.h"
#include "ui/details/details_form.h"
#include "ui/help/about_box.h"
#include "ui/help/help_form.h"
#include "ui/help/help_form2.h"
#include "ui/main/main_form.h"

#include "main_window_fixture.h"

using rhox::test::MainWindow;
using namespace rhox::ui;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

QString CellName(const rhox::PairInfo& pr) { return QStringLiteral("txt_h") + QLatin1String(pr.digits); }

// Runs `during` once, from the run's own event processing, while a run of
// a million simulations of seven variables is in progress, then stops it
// if `during` did not.
void DuringALongRun(MainWindow& w, const std::function<void()>& during) {
    w.select("rdo_7");
    w.select("rdo_all");
    bool ran = false;
    QTimer::singleShot(30, w.form.get(), [&] {
        ran = true;
        during();
        if (!w.state->stop_requested) w.form->btn_stop->click();
    });
    w.run("1000000", "77");
    QVERIFY(ran);
    QVERIFY(w.state->sims_done < 1000000);
}

// No edit field of the window shows selected text.
bool NoSelection(QWidget* window) {
    for (const QLineEdit* e : window->findChildren<QLineEdit*>())
        if (e->hasSelectedText()) return false;
    return true;
}

bool IsResultField(const QWidget* f) {
    if (!f) return false;
    const QString name = f->objectName();
    return name.startsWith(QStringLiteral("txt_h")) || name.startsWith(QStringLiteral("txt_o")) ||
           QRegularExpression(QStringLiteral("^txt_b\\d?$")).match(name).hasMatch();
}

// The window's outer size: its frame where the platform draws one, else its
// size and a typical frame (title bar and borders).
QSize FrameSize(const QWidget* w) {
    const QSize frame = w->frameGeometry().size();
    return frame != w->size() ? frame : w->size() + QSize(2 * 8, 32 + 8);
}

}  // namespace

class MainClassroomTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // 1. After "Set to 1" and Run, every visible cell of every layout shows
    // its r and p whole at 12 pt, and so would the widest texts.
    void singleSampleTextsWholeInEveryLayout_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("point") << QLocale::c();
        QTest::newRow("comma") << kGerman;
    }
    void singleSampleTextsWholeInEveryLayout() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        const QString sep = locale.decimalPoint();
        const QStringList widest = {QStringLiteral("r=-0") + sep + QStringLiteral("99,p=0") + sep + QStringLiteral("000"),
                                    QStringLiteral("r=-1") + sep + QStringLiteral("00,p=1") + sep + QStringLiteral("000")};
        for (int n = 2; n <= rhox::kMaxVars; ++n) {
            MainWindow w;
            w.select(QStringLiteral("rdo_%1").arg(n));
            w.select("rdo_all");
            w.click("Button1");
            w.run("1", "4711");
            QCOMPARE(w.state->sims_done, 1);
            int visible = 0;
            for (const auto& pr : rhox::kPairs) {
                QLineEdit* cell = w.edit(CellName(pr));
                if (!cell->isVisibleTo(w.form.get())) continue;
                ++visible;
                QCOMPARE(cell->font().pointSize(), 12);
                const QRect inner = ResultTextRect(cell);
                const QFontMetrics fm(cell->font());
                QVERIFY(inner.height() >= fm.height());
                QStringList texts = widest;
                texts.prepend(cell->text());
                for (const QString& t : texts) {
                    cell->setText(t);
                    QVERIFY2(fm.horizontalAdvance(t) <= inner.width(),
                             qPrintable(QStringLiteral("%1 vars, %2: '%3' is %4 px, the cell shows %5")
                                            .arg(n)
                                            .arg(CellName(pr), t)
                                            .arg(fm.horizontalAdvance(t))
                                            .arg(inner.width())));
                    // The character at the left edge of the text is the first: "r=" is seen.
                    QVERIFY(t.startsWith(QStringLiteral("r=")));
                    QCOMPARE(cell->cursorPositionAt(QPoint(inner.left() + 1, inner.center().y())), 0);
                }
                // Within the group box, in the triangle's arrangement.
                QVERIFY(w.form->GroupBox4->rect().contains(cell->geometry()));
            }
            QCOMPARE(visible, n * (n - 1) / 2);
        }
    }

    // 2. Every window fits a 1366 x 768 screen with room for a taskbar, with
    // nothing clipped; the single-line-border windows cannot be resized.
    void everyWindowFitsALaptopScreen_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("point") << QLocale::c();
        QTest::newRow("comma") << kGerman;
    }
    void everyWindowFitsALaptopScreen() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        MainWindow w;
        auto* about = new TAboutBox(w.form.get());
        auto* agreement = new TForm2(w.form.get());
        auto* help = new THelpForm(w.form->view(), w.form.get());
        auto* calculator = new THelpform2([] { return false; }, w.form.get());
        w.form->setSecondaryWindows(help, calculator, about, agreement);

        w.select("rdo_7");
        w.select("rdo_all");
        w.run("300", "5");
        w.form->SimulationDetails1Click();
        w.form->ProbabilityHelp1Click();
        w.form->CalculateFamilywiseTypeIerrorrate1Click();
        about->show();
        agreement->show();

        const std::vector<std::pair<QWidget*, bool>> windows = {
            {w.form.get(), true}, {help, false},     {calculator, true},
            {about, true},        {agreement, true}, {w.form->detailsForm(), false}};
        for (const auto& [window, fixed] : windows) {
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QString name = window->objectName();
            const QSize outer = FrameSize(window);
            QVERIFY2(outer.width() <= 1366 && outer.height() <= 700,
                     qPrintable(QStringLiteral("%1 is %2 x %3 with its frame")
                                    .arg(name)
                                    .arg(outer.width())
                                    .arg(outer.height())));
            // Nothing clipped: at least the size its layout needs, wrapped
            // texts included.
            QLayout* layout = window->layout();
            QVERIFY(layout);
            const QSize need = layout->totalMinimumSize();
            QVERIFY2(window->width() >= need.width() && window->height() >= need.height(), qPrintable(name));
            // Every wrapped text as tall as its width makes it.
            for (const QLabel* l : window->findChildren<QLabel*>()) {
                if (!l->wordWrap() || !l->isVisibleTo(window) || l->text().isEmpty()) continue;
                QVERIFY2(l->height() >= l->heightForWidth(l->width()),
                         qPrintable(QStringLiteral("%1: %2 is %3 high, needs %4")
                                        .arg(name, l->objectName())
                                        .arg(l->height())
                                        .arg(l->heightForWidth(l->width()))));
            }
            if (fixed) QVERIFY2(window->minimumSize() == window->maximumSize(), qPrintable(name));
        }
    }

    // 3. Esc stops a run whatever has the focus, also after a menu was opened
    // and closed with Esc (which leaves the menu bar in keyboard mode).
    void escStopsARunAfterAMenu() {
        MainWindow w;
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        bool menuOpened = false, stopped = false;
        DuringALongRun(w, [&] {
            QTest::keyClick(w.form.get(), Qt::Key_F, Qt::AltModifier);
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            menuOpened = menu == w.form->File1;
            if (menu) QTest::keyClick(menu, Qt::Key_Escape);
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w.form.get();
            QTest::keyClick(focus, Qt::Key_Escape);
            stopped = w.state->stop_requested;
        });
        QVERIFY(menuOpened);
        QVERIFY(stopped);
    }

    // 4. The running counts are black on yellow while the grid is disabled.
    void runningCountsInFullContrast() {
        MainWindow w;
        DuringALongRun(w, [&] {
            QVERIFY(!w.form->GroupBox4->isEnabled());
            QLineEdit* cell = w.edit("txt_h12");
            cell->setText(QStringLiteral("888"));
            const QImage img = cell->grab().toImage();
            int darkest = 255, yellow = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    darkest = std::min(darkest, qGray(c.rgb()));
                    yellow += c == QColor(255, 255, 0);
                }
            QVERIFY(yellow > img.width() * img.height() / 3);
            QVERIFY2(darkest < 40, qPrintable(QString::number(darkest)));
        });
    }

    // 5. The focus never lands in a result field with its text selected:
    // during and after a stopped run, after Reset, after a layout change
    // that hides the button last used.
    void focusStaysOnSensibleControls() {
        MainWindow w;
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.form->btn_run->setFocus();
        QWidget* duringFocus = nullptr;
        bool duringSelection = true;
        DuringALongRun(w, [&] {
            duringFocus = QApplication::focusWidget();
            duringSelection = !NoSelection(w.form.get());
            QTest::mouseClick(w.form->btn_stop, Qt::LeftButton);
        });
        QCOMPARE(duringFocus, static_cast<QWidget*>(w.form->btn_stop));
        QVERIFY(!duringSelection);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.form->btn_run));
        QVERIFY(NoSelection(w.form.get()));

        // After Reset, with the focus on a view button that Reset hides.
        QVERIFY(w.form->btn_b->isVisible());
        w.form->btn_b->setFocus();
        w.form->Reset1->trigger();
        QVERIFY(!w.form->btn_b->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.form->btn_run));
        QVERIFY(NoSelection(w.form.get()));

        // A layout command hides the button last used: the focus goes to the
        // control used, the number of variables.
        w.run("50", "6");
        w.form->btn_h->setFocus();
        w.select("rdo_5");
        QVERIFY(!w.form->btn_h->isVisible());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(!IsResultField(focus));
        QCOMPARE(focus, static_cast<QWidget*>(w.get("rdo_5")));
        QVERIFY(NoSelection(w.form.get()));

        // A run started with Enter in an entry field gives the focus back to it.
        w.edit("txt_n")->setFocus();
        w.run("50", "7");
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edit("txt_n")));
        QVERIFY(NoSelection(w.form.get()));
    }

    // 6. Tab enters a radio group on its selected choice and leaves it from
    // there; the arrow keys still move the choice.
    void tabLandsOnTheSelectedRadio() {
        MainWindow w;
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        QVERIFY(w.selected("rdo_one"));
        w.get("Button5")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.get("rdo_one"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.get("txt_12"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w.get("rdo_one"));
        QVERIFY(w.selected("rdo_one"));
        // Number of variables: back from the first mean lands on "3".
        w.edit("txt_m1")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w.get("rdo_3"));
        // The arrow keys move the choice, and the Tab stop with it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QVERIFY(w.selected("rdo_4"));
        QCOMPARE(QApplication::focusWidget(), w.get("rdo_4"));
        w.edit("txt_m1")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w.get("rdo_4"));
    }

    // 7. A message box shows its message exactly and on one line, as wide as
    // the message; a message too long for the screen breaks only outside
    // parentheses and number ranges.
    void messageBoxKeepsPhrasesWhole() {
        const QStringList messages = {
            QStringLiteral("You must enter an appropriate numeric value for alpha (0.0001 - 0.9999)"),
            QStringLiteral("You must enter an appropriate INTEGER value for Number of Simulations (1-1000000)"),
            QStringLiteral("You must enter an appropriate numeric value for the Correlation between Variable 6 "
                           "and Variable 7")};
        for (const QString& m : messages) {
            const auto box = MakeMessageBox(nullptr, m);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            auto* label = box->findChild<QLabel*>(QStringLiteral("lbl_message"));
            QCOMPARE(label->text(), m);
            QVERIFY(!label->wordWrap());
            QVERIFY(label->width() >= QFontMetrics(label->font()).horizontalAdvance(m));
            const QSize outer = FrameSize(box.get());
            QVERIFY(outer.width() <= 1366 && outer.height() <= 700);
            QVERIFY(box->findChild<QPushButton*>(QStringLiteral("btn_ok")));
        }
        const QString glued = GlueUnbreakable(messages[0] + QStringLiteral(", 1 - 2000 or (a b)"));
        QVERIFY(glued.contains(QStringLiteral("(0.0001\u00A0-\u00A00.9999)")));
        QVERIFY(glued.contains(QStringLiteral("1\u00A0-\u00A02000")));
        QVERIFY(glued.contains(QStringLiteral("(a\u00A0b)")));
        QVERIFY(glued.startsWith(QStringLiteral("You must enter")));
        // Too long for one line: wrapped, with the phrases glued.
        const QString longMessage = QString(QStringLiteral("word ")).repeated(80) + messages[0];
        const auto box = MakeMessageBox(nullptr, longMessage);
        auto* label = box->findChild<QLabel*>(QStringLiteral("lbl_message"));
        QVERIFY(label->wordWrap());
        QCOMPARE(label->text(), GlueUnbreakable(longMessage));
        QVERIFY(box->sizeHint().width() <= 1366);
    }
};

QTEST_MAIN(MainClassroomTest)
#include "main_classroom_test.moc"

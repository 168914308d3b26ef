// The Power Curve window: opened from the Options menu, it runs the main
// window's study at each n of its range off the user-interface thread, gives
// the same points as rhox-batch --sweep to the bit, refuses what a sweep
// refuses, stops keeping the completed points, and saves chart and data.
#include <QAction>
#include <QChart>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QRegularExpression>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include "common/study.h"
#include "main_window_fixture.h"
#include "report/sweep_report.h"
#include "run/sweep.h"
#include "ui/common/file_dialog.h"
#include "ui/common/placement.h"
#include "ui/power/power_chart.h"
#include "ui/power/power_form.h"

using rhox::ui::TPowerForm;

namespace {

struct Window : rhox::test::MainWindow {
    TPowerForm* power() { return form->powerForm(); }
    template <class T = QWidget>
    T* pget(const char* name) {
        auto* w = power()->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    void range(const QString& from, const QString& to, const QString& step, const QString& sims,
               const QString& target) {
        pget<QLineEdit>("txt_from")->setText(from);
        pget<QLineEdit>("txt_to")->setText(to);
        pget<QLineEdit>("txt_step")->setText(step);
        pget<QLineEdit>("txt_sims")->setText(sims);
        pget<QLineEdit>("txt_target")->setText(target);
    }
    // Start, and wait until the sweep and the exact lines are done.
    bool sweep() {
        pget<QPushButton>("btn_start")->click();
        if (!power()->busy()) return false;
        QElapsedTimer t;
        t.start();
        while (power()->busy() && t.elapsed() < 120000) QTest::qWait(20);
        return !power()->busy();
    }
};

// The data a save writes, through the replaced dialog.
QByteArray SavedData(TPowerForm* pf, const QString& path) {
    rhox::ui::SetSaveFileHook([&](const QString&, const QString&, const QString&) { return path; });
    pf->findChild<QPushButton*>(QStringLiteral("btn_savedata"))->click();
    rhox::ui::SetSaveFileHook({});
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The scatter points the chart shows, per series.
QList<int> ScatterCounts(TPowerForm* pf) {
    QList<int> counts;
    for (QAbstractSeries* s : pf->chartView()->chart()->series())
        if (auto* dots = qobject_cast<QScatterSeries*>(s)) counts << dots->count();
    return counts;
}

// The chart's title as the chart draws it: the text item that holds it,
// its lines joined by spaces.
QString DrawnTitle(TPowerForm* pf) {
    for (QGraphicsItem* item : pf->chartView()->scene()->items())
        if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item)) {
            QString t = text->toPlainText();
            if (!t.startsWith(QStringLiteral("Power by sample size"))) continue;
            for (QChar breaker : {QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator), QChar('\n')})
                t.replace(breaker, QLatin1Char(' '));
            return t;
        }
    return {};
}

QByteArray Batch(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(RHOX_BATCH_PATH), args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return "failed: " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

}  // namespace

class PowerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void openedFromTheOptionsMenuAndFitsTheScreen() {
        Window w;
        QVERIFY(!w.power()->isVisible());
        auto* action = w.get<QAction>("PowerCurve1");
        QCOMPARE(action->text(), QStringLiteral("Power Curve"));
        action->trigger();
        QVERIFY(w.power()->isVisible());
        QCOMPARE(w.power()->windowTitle(), QStringLiteral("Power Curve"));
        // Room for a frame and a taskbar on a 1366 x 768 screen.
        QVERIFY(w.power()->width() <= 1366 - 16);
        QVERIFY(w.power()->height() <= 700 - 40);
        QVERIFY(w.power()->minimumSizeHint().height() <= w.power()->height());
        // Nothing to save before a sweep.
        QVERIFY(!w.pget<QPushButton>("btn_savechart")->isEnabled());
        QVERIFY(!w.pget<QPushButton>("btn_savedata")->isEnabled());
    }

    void pointsAreThoseOfTheBatchTool_data() {
        QTest::addColumn<int>("vars");
        QTest::addColumn<QString>("scope");    // radio button
        QTest::addColumn<QString>("preset");   // correlation button
        QTest::addColumn<QString>("alpha");
        QTest::addColumn<bool>("oneTailed");
        QTest::addColumn<QStringList>("batch");  // the same study for rhox-batch
        QTest::newRow("4 variables, all pairs, rho .2")
            << 4 << "rdo_all" << "btn_2" << "0.05" << false
            << QStringList{"--vars", "4", "--scope", "all", "--rho", "0.2", "--alpha", "0.05"};
        QTest::newRow("3 variables, pairs with 1, rho .5, one-tailed .01")
            << 3 << "rdo_one" << "btn_5" << "0.01" << true
            << QStringList{"--vars", "3", "--scope", "one", "--rho", "0.5", "--alpha", "0.01", "--one-tailed"};
    }
    void pointsAreThoseOfTheBatchTool() {
        QFETCH(int, vars);
        QFETCH(QString, scope);
        QFETCH(QString, preset);
        QFETCH(QString, alpha);
        QFETCH(bool, oneTailed);
        QFETCH(QStringList, batch);
        Window w;
        w.select(QStringLiteral("rdo_%1").arg(vars));
        w.select(scope);
        w.click(preset);
        w.set("txt_a", alpha);
        if (oneTailed) w.click("btn_1t");
        w.set("txt_seed", "31");
        w.range("10", "50", "20", "1500", "0.6");
        QVERIFY(w.sweep());
        QVERIFY(w.messages.isEmpty());
        QCOMPARE(w.power()->sweep()->pointsDone(), 3);
        QVERIFY(w.pget<QLabel>("lbl_status")->text().startsWith(QStringLiteral("Finished")));

        QTemporaryDir dir;
        const QByteArray saved = SavedData(w.power(), dir.filePath("points.csv"));
        const QByteArray expected =
            Batch(batch + QStringList{"--sims", "1500", "--seed", "31", "--sweep", "n=10:50:20", "--target", "0.6",
                                      "--details", "--procedures", "--format", "csv"});
        QVERIFY(saved.size() > 100);
        QCOMPARE(saved, expected);

        // The chart's points are the rates of the sweep; its exact lines
        // carry the exact values at the points' n.
        const auto* chart = w.power()->chartView()->chart();
        int scatter = 0, exact = 0;
        for (QAbstractSeries* s : chart->series()) {
            if (auto* dots = qobject_cast<QScatterSeries*>(s)) {
                ++scatter;
                QCOMPARE(dots->count(), 3);
            } else if (auto* line = qobject_cast<QLineSeries*>(s); line && line->name().startsWith("Exact")) {
                ++exact;
                QCOMPARE(line->at(0).x(), 10.0);
                QCOMPARE(line->at(line->count() - 1).x(), 50.0);
            }
        }
        QCOMPARE(scatter, 4);
        QCOMPARE(exact, 2);  // one rho, at alpha and at Bonferroni
        const auto& p0 = w.power()->sweep()->points()[0];
        const auto* first = qobject_cast<QScatterSeries*>(chart->series()[exact]);
        QCOMPARE(first->at(0).y(), static_cast<double>(p0.run->effect_all) / p0.run->sims_done);
        QCOMPARE(w.power()->chartView()->bars().size(), 12u);  // an interval for every point
    }

    void refusesWhatASweepRefuses() {
        struct {
            QStringList range;  // from, to, step, sims, target
            QString alpha;
            QString message;
        } cases[] = {
            {{"50", "10", "10", "100", "0.8"}, "0.05", "The sample-size range from 50 to 10 is empty."},
            {{"2", "10", "2", "100", "0.8"}, "0.05", "Every sample size must lie from 4 to 2000 with 3 variables; 2 does not."},
            {{"10", "2000", "1", "100", "0.8"}, "0.05", "A sweep takes at most 200 sample sizes; this one has 1991."},
            {{"10", "20", "0", "100", "0.8"}, "0.05", "The step of a sample-size range must be at least 1."},
            {{"ten", "20", "5", "100", "0.8"}, "0.05", "You must enter whole numbers for the sample sizes (from, to and step)"},
            {{"10", "20", "5", "100", "1.5"}, "0.05", "You must enter a target power above 0 and at most 1 (e.g. 0.80)"},
            {{"10", "20", "5", "0", "0.8"}, "0.05",
             "You must enter an appropriate INTEGER value for Number of MONTE CARLO SIMULATIONS (1-1000000)... your "
             "entry was negative or too large."},
            {{"10", "20", "5", "100", "0.8"}, "abc", "You must enter an appropriate numeric value for alpha (0.0001 - 0.9999)"},
        };
        for (const auto& c : cases) {
            Window w;
            w.set("txt_a", c.alpha);
            w.range(c.range[0], c.range[1], c.range[2], c.range[3], c.range[4]);
            w.pget<QPushButton>("btn_start")->click();
            QCOMPARE(w.messages, QStringList{c.message});
            QVERIFY(!w.power()->busy());
            QVERIFY(!w.power()->sweep());
        }
    }

    void blankFieldsAndSeedAsARunFillsThem() {
        Window w;
        w.set("txt_seed", "");
        w.set("txt_a", "");
        w.range("10", "10", "1", "50", "0.8");
        QVERIFY(w.sweep());
        QVERIFY(w.messages.isEmpty());
        QCOMPARE(w.text("txt_a"), QStringLiteral("0.05"));
        bool ok = false;
        const int seed = w.text("txt_seed").toInt(&ok);
        QVERIFY(ok);
        QCOMPARE(w.power()->sweep()->base().seed, seed);
    }

    void stopKeepsTheCompletedPointsAndTheWindowAnswers() {
        Window w;
        w.select("rdo_7");
        w.select("rdo_all");
        w.click("btn_2");
        w.set("txt_seed", "5");
        w.range("8", "2000", "664", "200000", "0.8");
        w.pget<QPushButton>("btn_start")->click();
        QVERIFY(w.power()->running());
        QVERIFY(!w.pget<QPushButton>("btn_start")->isEnabled());
        QVERIFY(w.pget<QPushButton>("btn_stop")->isEnabled());
        // The event loop runs while the sweep works: the progress bar moves.
        QTRY_VERIFY_WITH_TIMEOUT(w.pget<QProgressBar>("prg_sweep")->value() > 0, 60000);
        w.pget<QPushButton>("btn_stop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.power()->busy(), 60000);
        const rhox::Sweep* sweep = w.power()->sweep();
        QVERIFY(sweep->pointsDone() < 4);
        QVERIFY(!sweep->points().back().done());
        QCOMPARE(w.pget<QLabel>("lbl_status")->text(),
                 QStringLiteral("Stopped: %1 of 4 sample sizes completed").arg(sweep->pointsDone()));
        QVERIFY(w.pget<QPushButton>("btn_start")->isEnabled());
        QVERIFY(!w.pget<QPushButton>("btn_stop")->isEnabled());
        // A target is placed only where every smaller n has completed.
        const QString reach = w.pget<QLabel>("lbl_reach")->text();
        auto at = QRegularExpression(QStringLiteral("reaches 0.80 (first at|at or below) n = (\\d+)")).globalMatch(reach);
        while (at.hasNext()) {
            const int n = at.next().captured(2).toInt();
            for (const auto& p : sweep->points())
                if (p.n < n) QVERIFY2(p.done(), qPrintable(reach));
        }
        if (sweep->pointsDone() > 0 && !sweep->points().front().done())
            QVERIFY2(reach.contains(QStringLiteral("not determined")), qPrintable(reach));
    }

    void tinyBonferroniLevelKeepsItsDigits() {
        Window w;
        w.select("rdo_7");
        w.select("rdo_all");
        w.set("txt_a", "0.0001");
        w.set("txt_seed", "3");
        w.range("10", "20", "10", "20", "0.8");
        QVERIFY(w.sweep());
        const QString study = w.pget<QLabel>("lbl_study")->text();
        QVERIFY2(study.contains(QStringLiteral("Bonferroni \u03B1 = 4.76e-06;")), qPrintable(study));
    }

    // Each n's points appear as soon as its run completes, while the others
    // still run; the status gives the share of the work the bar shows; there
    // is nothing to save until the chart shows something.
    void pointsAppearAsEachSampleSizeCompletes() {
        Window w;
        w.click("btn_5");
        w.set("txt_seed", "12");
        // The largest n starts first; with two workers 1005 and 10 complete
        // while 2000 still runs, with one 2000 completes while 1005 runs.
        w.range("10", "2000", "995", "20000", "0.8");
        w.pget<QPushButton>("btn_start")->click();
        QVERIFY(w.power()->running());
        QVERIFY(!w.pget<QPushButton>("btn_savechart")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!ScatterCounts(w.power()).isEmpty() && ScatterCounts(w.power())[0] > 0, 60000);
        QVERIFY(w.power()->running());
        const rhox::Sweep* sweep = w.power()->sweep();
        int done = 0;
        for (size_t i = 0; i < 3; ++i) done += sweep->pointDone(i) ? 1 : 0;
        QVERIFY(done >= 1);
        // Part of the sweep, drawn while the rest runs.
        for (int count : ScatterCounts(w.power())) QVERIFY(count >= 1 && count <= done && count < 3);
        QCOMPARE(ScatterCounts(w.power()).size(), 4);
        QVERIFY(w.power()->chartView()->bars().size() >= 4u);
        QVERIFY(w.pget<QPushButton>("btn_savechart")->isEnabled());
        // The status and the bar tell the same share.
        const QRegularExpression running(QStringLiteral("^Running: (\\d+) % done \\(largest n first\\); (\\d) of 3 "
                                                        "sample sizes completed(; about .+ left)?$"));
        const auto m = running.match(w.pget<QLabel>("lbl_status")->text());
        QVERIFY2(m.hasMatch(), qPrintable(w.pget<QLabel>("lbl_status")->text()));
        QCOMPARE(m.captured(1).toInt(), w.pget<QProgressBar>("prg_sweep")->value() * 100 /
                                            w.pget<QProgressBar>("prg_sweep")->maximum());
        QVERIFY(m.captured(2).toInt() >= 1);
        // Once it has run for a second, it says how long it still has to go.
        QTRY_VERIFY_WITH_TIMEOUT(
            QRegularExpression(QStringLiteral("; about (\\d+ s|\\d+ min|\\d+ h( \\d+ min)?) left$"))
                .match(w.pget<QLabel>("lbl_status")->text())
                .hasMatch(),
            60000);
        QVERIFY(w.power()->running());
        w.pget<QPushButton>("btn_stop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.power()->busy(), 60000);
        // Stopped: the completed points stay.
        for (int count : ScatterCounts(w.power())) QCOMPARE(count, sweep->pointsDone());
        QVERIFY(w.pget<QPushButton>("btn_savechart")->isEnabled());
    }

    // However wide the window (from its narrowest to a laptop screen's
    // width), the chart's title is drawn whole, on more lines if need be.
    void chartTitleIsNeverCut() {
        Window w;
        w.select("rdo_7");
        w.select("rdo_all");
        w.set("txt_seed", "-2000000000");
        w.range("10", "10", "1", "20", "0.8");
        w.form->PowerCurve1Click();
        QVERIFY(w.sweep());
        QCOMPARE(w.pget<QLabel>("lbl_status")->text(), QStringLiteral("Finished: 1 sample size"));
        const QString title = w.power()->chartView()->wrappedTitle();
        QVERIFY2(title.endsWith(QStringLiteral("(every tested \u03C1 is 0: no effect to find)")), qPrintable(title));
        const int narrowest = w.power()->minimumSizeHint().width();
        QVERIFY(narrowest <= 1366 - 16);
        for (int width : {narrowest, 900, 1000, 1100, 1220, 1350}) {
            w.power()->resize(width, 650);
            QTest::qWait(50);
            QCOMPARE(w.power()->width(), std::max(width, w.power()->minimumWidth()));
            const QString drawn = DrawnTitle(w.power());
            QVERIFY2(drawn == title, qPrintable(QStringLiteral("%1: %2").arg(width).arg(drawn)));
        }
    }

    void savesTheChartAsPngOrSvg() {
        Window w;
        w.click("btn_5");
        w.set("txt_seed", "2");
        w.range("10", "40", "10", "400", "0.8");
        QVERIFY(w.sweep());
        QTemporaryDir dir;
        QStringList asked;
        auto save = [&](const QString& path) {
            rhox::ui::SetSaveFileHook([&, path](const QString& caption, const QString&, const QString& filter) {
                asked << caption + ": " + filter;
                return path;
            });
            w.pget<QPushButton>("btn_savechart")->click();
            rhox::ui::SetSaveFileHook({});
        };
        save(dir.filePath("chart.png"));
        QCOMPARE(asked.last(), QStringLiteral("Save Chart: PNG picture (*.png);;SVG drawing (*.svg)"));
        const QImage png(dir.filePath("chart.png"));
        QVERIFY(!png.isNull());
        QCOMPARE(png.size() / w.power()->chartView()->devicePixelRatio(), w.power()->chartView()->size());
        save(dir.filePath("chart"));  // no suffix: a PNG
        QVERIFY(!QImage(dir.filePath("chart.png")).isNull());
        save(dir.filePath("chart.svg"));
        QFile svg(dir.filePath("chart.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray text = svg.readAll();
        QVERIFY(text.contains("<svg"));
        QVERIFY(text.contains("Power Curve"));
        QVERIFY(text.contains("Sample size n"));
        // Text is written at the size it was laid out at, in a font named by
        // its family: where a line is written in pieces (a change of script,
        // at each Greek letter), each piece starts where the one before it
        // ends in that font at the written size, as a renderer places them
        // (unhinted, at the exact size: measured 1000 pixels high and scaled).
        const QRegularExpression piece(QStringLiteral(
            "<text [^>]*x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" font-family=\"([^\"]*)\" font-size=\"([0-9.]+)\" "
            "font-weight=\"([0-9]+)\"[^>]*>([^<]*)</text>"));
        const QString svg_text = QString::fromUtf8(text);
        int pieces_checked = 0;
        // The generator writes each drawn text in a group of its own.
        for (const QString& group : svg_text.split(QStringLiteral("<g "))) {
            QString previous_y, previous_piece;
            double previous_end = 0.0;
            for (auto it = piece.globalMatch(group); it.hasNext();) {
                const auto m = it.next();
                const double x = m.captured(1).toDouble();
                QVERIFY2(QFontDatabase::families().contains(m.captured(3)), qPrintable(m.captured(3)));
                QFont font(m.captured(3));
                font.setHintingPreference(QFont::PreferNoHinting);
                font.setPixelSize(1000);
                const double scale = m.captured(4).toDouble() / 1000.0;
                font.setWeight(static_cast<QFont::Weight>(m.captured(5).toInt()));
                const QString words = m.captured(6).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
                if (m.captured(2) == previous_y) {
                    QVERIFY2(std::abs(x - previous_end) < 2.0,
                             qPrintable(QStringLiteral("'%1' ends at %2, '%3' starts at %4")
                                            .arg(previous_piece).arg(previous_end).arg(words).arg(x)));
                    ++pieces_checked;
                }
                previous_y = m.captured(2);
                previous_end = x + QFontMetricsF(font).horizontalAdvance(words) * scale;
                previous_piece = words;
            }
        }
        QVERIFY(pieces_checked >= 2);  // the title's rho and alpha at least
        // Cancelled: nothing written, nothing said.
        save(QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        QVERIFY(w.messages.isEmpty());
        // A place that cannot be written: said so.
        save(QStringLiteral("/nonexistent-directory/chart.png"));
        QCOMPARE(w.messages.size(), 1);
        QVERIFY(w.messages[0].startsWith(QStringLiteral("The chart could not be saved")));
        const QByteArray none = SavedData(w.power(), QStringLiteral("/nonexistent-directory/data.csv"));
        QVERIFY(none.isEmpty());
        QCOMPARE(w.messages.size(), 2);
        QVERIFY(w.messages[1].startsWith(QStringLiteral("The data could not be saved")));
    }

    // Where the window opens: beside the main window where the screen has
    // room, else against the edge with more room; never beyond the screen.
    void placeBesideTheMainWindow_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("at");
        const QRect wide(0, 0, 1920, 1080), laptop(0, 0, 1366, 768);
        QTest::newRow("right of it") << wide << QRect(100, 50, 1000, 700) << QSize(700, 600) << QPoint(1100, 50);
        QTest::newRow("right, exactly") << wide << QRect(0, 0, 1220, 700) << QSize(700, 600) << QPoint(1220, 0);
        QTest::newRow("left of it") << wide << QRect(900, 40, 1000, 700) << QSize(800, 600) << QPoint(100, 40);
        QTest::newRow("laptop, centred main: right edge")
            << laptop << QRect(183, 20, 1000, 728) << QSize(1222, 680) << QPoint(144, 20);
        QTest::newRow("laptop, main to the right: left edge")
            << laptop << QRect(300, 0, 1000, 728) << QSize(1222, 680) << QPoint(0, 0);
        QTest::newRow("lowered to fit") << wide << QRect(0, 700, 600, 300) << QSize(700, 600) << QPoint(600, 480);
        QTest::newRow("larger than the screen") << laptop << QRect(100, 10, 900, 700) << QSize(1500, 900)
                                                << QPoint(0, 0);
        QTest::newRow("second screen") << QRect(1920, 0, 1366, 768) << QRect(1950, 30, 600, 600) << QSize(700, 500)
                                       << QPoint(2550, 30);
        QTest::newRow("panel at the top") << QRect(0, 28, 1366, 740) << QRect(0, 0, 600, 500) << QSize(700, 500)
                                          << QPoint(600, 28);
    }
    void placeBesideTheMainWindow() {
        QFETCH(QRect, screen);
        QFETCH(QRect, main);
        QFETCH(QSize, frame);
        QFETCH(QPoint, at);
        const QPoint p = rhox::ui::PlaceBeside(screen, main, frame);
        QCOMPARE(p, at);
        const QRect placed(p, frame);
        QVERIFY(placed.left() >= screen.left() && placed.top() >= screen.top());
        if (frame.width() <= screen.width()) QVERIFY(placed.right() <= screen.right());
        if (frame.height() <= screen.height()) QVERIFY(placed.bottom() <= screen.bottom());
    }

    // A window of its own: not a child dialog the window manager keeps above
    // the main window, nor one kept on top; opened where PlaceBeside puts it.
    void opensBesideTheMainWindowAndNeverAboveIt() {
        Window w;
        TPowerForm* power = w.power();
        QVERIFY(!power->parentWidget());
        QCOMPARE(power->windowType(), Qt::Window);
        QVERIFY(!(power->windowFlags() & Qt::WindowStaysOnTopHint));
        w.form->move(20, 10);
        const QRect screen = w.form->screen()->availableGeometry();
        const QRect main = w.form->frameGeometry();
        w.get<QAction>("PowerCurve1")->trigger();
        const QSize frame = power->frameGeometry().size();
        // As large as it was made, as far as the screen and its own minimum allow.
        const QSize least = power->minimumSizeHint();
        QCOMPARE(power->size(), QSize(1220, 650).boundedTo(screen.size()).expandedTo(least));
        QVERIFY(power->isVisible());
        QVERIFY(power->windowHandle());
        QVERIFY(!power->windowHandle()->transientParent());
        QVERIFY(!(power->windowHandle()->flags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(power->frameGeometry().topLeft(), rhox::ui::PlaceBeside(screen, main, frame));
        // Moved by the user while open, it stays; opened again, it goes beside.
        power->move(5, 5);
        w.form->PowerCurve1Click();
        QCOMPARE(power->pos(), QPoint(5, 5));
        power->close();
        w.form->PowerCurve1Click();
        QCOMPARE(power->frameGeometry().topLeft(), rhox::ui::PlaceBeside(screen, main, frame));
        // Deleted with the main window.
        QPointer<TPowerForm> guard(power);
        w.form.reset();
        QVERIFY(guard.isNull());
    }

    // A stopped sweep whose first n did not complete, though larger ones
    // reach the target: the window says what the core finds, in its words.
    void undeterminedTargetInTheCoresWords() {
        const auto pairs = rhox::TestedPairs(rhox::Scope::One, 3);
        auto base = rhox::test::Validated(
            {.vars = 3, .scope = rhox::Scope::One, .n = "10", .sims = "400", .rho = "0.5", .seed = "4"});
        QVERIFY(base);
        rhox::RecordRunSeed(*base);
        rhox::Sweep sweep(*base, pairs, {10, 60, 120});
        for (size_t i : {1u, 2u}) {
            rhox::SimulationState single = *base;
            single.sample_size = sweep.points()[i].n;
            rhox::RunSimulations(single, pairs);
            sweep.recordPoint(i, single, nullptr);
        }
        const auto& points = sweep.points();
        QVERIFY(static_cast<double>(points[2].run->effect_all) / points[2].run->sims_done >= 0.8);
        const QString text = TPowerForm::FindingsText(points, 0.8, QLocale::c());
        const QStringList lines = text.split(QStringLiteral("<br>"));
        QCOMPARE(lines.size(), 4);
        const auto findings = rhox::FindTarget(points, 0.8);
        for (int i = 0; i < 4; ++i) {
            const QString core = QString::fromStdString(rhox::NotDeterminedText(findings[i], points));
            QCOMPARE(core, QStringLiteral("not determined: n = 10 did not complete"));
            QVERIFY2(lines[i].endsWith(QStringLiteral("</b>: ") + core + QLatin1Char('.')), qPrintable(lines[i]));
        }
        QVERIFY2(!text.contains(QStringLiteral("no completed n")), qPrintable(text));
    }

    // The file type chosen in the dialog decides the format written and the
    // extension a name gets.
    void saveChartFollowsTheChosenFileType() {
        Window w;
        w.click("btn_5");
        w.set("txt_seed", "2");
        w.range("10", "20", "10", "100", "0.8");
        QVERIFY(w.sweep());
        QTemporaryDir dir;
        const QString png = QStringLiteral("PNG picture (*.png)"), svg = QStringLiteral("SVG drawing (*.svg)");
        struct Case {
            QString name, filter, written;
            bool isSvg;
        } cases[] = {
            {"chart2", svg, "chart2.svg", true},      {"chart3", png, "chart3.png", false},
            {"chart4.png", svg, "chart4.png.svg", true}, {"chart5.SVG", svg, "chart5.SVG", true},
            {"chart6.svg", png, "chart6.svg.png", false}, {"chart7", QString(), "chart7.png", false},
        };
        for (const Case& c : cases) {
            const QStringList before = QDir(dir.path()).entryList(QDir::Files);
            rhox::ui::SetSaveFileHook([&](const QString&, const QString&, const QString&) {
                return rhox::ui::SaveChoice{dir.filePath(c.name), c.filter};
            });
            w.pget<QPushButton>("btn_savechart")->click();
            rhox::ui::SetSaveFileHook({});
            const QStringList after = QDir(dir.path()).entryList(QDir::Files);
            QCOMPARE(after.size(), before.size() + 1);  // one file, of the name below
            QFile f(dir.filePath(c.written));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(c.written));
            const QByteArray data = f.readAll();
            QVERIFY2(c.isSvg ? data.contains("<svg") : data.startsWith("\x89PNG"), qPrintable(c.written));
        }
        QVERIFY(w.messages.isEmpty());
    }

    void resolveSaveChoice() {
        using rhox::ui::ResolveSaveChoice;
        const QString filters = QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg)");
        const QString png = QStringLiteral("PNG picture (*.png)"), svg = QStringLiteral("SVG drawing (*.svg)");
        struct Case {
            QString path, filter, resolvedPath, resolvedFilter;
        } cases[] = {
            {"/t/chart2", svg, "/t/chart2.svg", svg},
            {"/t/chart2", png, "/t/chart2.png", png},
            {"/t/chart2.png", svg, "/t/chart2.png.svg", svg},
            {"/t/c.d/chart", svg, "/t/c.d/chart.svg", svg},
            {"/t/chart.Svg", svg, "/t/chart.Svg", svg},
            {"/t/chart.svg", "", "/t/chart.svg", svg},
            {"/t/chart", "", "/t/chart.png", png},
            {"/t/chart.jpg", "", "/t/chart.jpg.png", png},
            {"", svg, "", ""},
        };
        for (const Case& c : cases) {
            const rhox::ui::SaveChoice r = ResolveSaveChoice({c.path, c.filter}, filters);
            QCOMPARE(r.path, c.resolvedPath);
            QCOMPARE(r.filter, c.resolvedFilter);
        }
        QCOMPARE(rhox::ui::FilterSuffixes(QStringLiteral("Pictures (*.PNG *.jpeg);;x")),
                 (QStringList{"png", "jpeg"}));
        QCOMPARE(ResolveSaveChoice({QStringLiteral("/t/data"), QString()}, QStringLiteral("CSV file (*.csv)")).path,
                 QStringLiteral("/t/data.csv"));
    }
};

QTEST_MAIN(PowerTest)
#include "power_test.moc"

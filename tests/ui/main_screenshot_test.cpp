// The main window after a run, grabbed as a picture. With
// RHOX_WRITE_SCREENSHOT=path the picture is also written to that file.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "state/simulation_state.h"
#include "ui/common/message_box.h"
#include "ui/main/main_form.h"

using rhox::ui::TForm1;

class MainScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void grabsTheWindowAfterARun() {
        QLocale::setDefault(QLocale::c());
        QStringList messages;
        rhox::ui::SetMessageHook([&](const QString& m) { messages << m; });
        auto state = std::make_unique<rhox::SimulationState>();
        rhox::ResetToStartup(*state);
        TForm1 form(*state);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        form.findChild<QPushButton*>("btn_2")->click();
        form.findChild<QRadioButton*>("rdo_4")->setChecked(true);
        form.findChild<QLineEdit*>("txt_seed")->setText("20240601");
        form.findChild<QLineEdit*>("txt_i")->setText("2000");
        form.btn_runClick();
        QTRY_VERIFY_WITH_TIMEOUT(!form.running(), 300000);
        QVERIFY(messages.isEmpty());
        QCOMPARE(state->sims_done, 2000);

        const QPixmap shot = form.grab();
        QCOMPARE(shot.size() / shot.devicePixelRatio(), form.size());
        QVERIFY(form.width() + 16 <= 1366 && form.height() + 40 <= 700);
        // The result grid of the run is on the picture: the pixel in the
        // middle of cell (1, 2) is the grid's yellow.
        auto* cell = form.findChild<QLineEdit*>("txt_h12");
        const QPoint inCell = cell->mapTo(&form, QPoint(cell->width() - 4, cell->height() / 2));
        QCOMPARE(shot.toImage().pixelColor(inCell * shot.devicePixelRatio()), QColor(255, 255, 0));

        const QByteArray path = qgetenv("RHOX_WRITE_SCREENSHOT");
        if (!path.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(path)));
    }
};

QTEST_MAIN(MainScreenshotTest)
#include "main_screenshot_test.moc"

// The program's icon: every rendered size is in the resource, it shows the
// emblem (a maroon rho on a yellow disc), and the windows show that emblem.
#include <QLabel>
#include <QtTest>
#include <memory>

#include "state/simulation_state.h"
#include "ui/common/program_icon.h"
#include "ui/help/about_box.h"
#include "ui/main/main_form.h"

using rhox::ui::ProgramIcon;

class ProgramIconTest : public QObject {
    Q_OBJECT

private slots:
    void everySize_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 39, 48, 64, 128, 256}) QTest::addRow("%d", size) << size;
    }
    void everySize() {
        QFETCH(int, size);
        const QIcon icon = ProgramIcon();
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(size, size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);  // round: the corners are clear
    }

    // Points of the 39-pixel emblem, the size of the main window's corner.
    void emblem_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("colour");
        const QColor yellow(255, 255, 0), maroon(128, 0, 0);
        QTest::newRow("disc, left of the rho") << QPoint(8, 19) << yellow;
        QTest::newRow("inside the bowl") << QPoint(19, 19) << yellow;
        QTest::newRow("stem") << QPoint(14, 24) << maroon;
        QTest::newRow("top of the bowl") << QPoint(21, 10) << maroon;
    }
    void emblem() {
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        const QImage image = ProgramIcon().pixmap(39, 39).toImage();
        QCOMPARE(QColor(image.pixel(at)), colour);
    }

    void windowsShowTheEmblem() {
        rhox::SimulationState state;
        rhox::ResetToStartup(state);
        rhox::ui::TForm1 form(state);
        auto* corner = form.findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(corner);
        QCOMPARE(corner->pixmap().toImage(), ProgramIcon().pixmap(39, 39).toImage());

        rhox::ui::TAboutBox about;
        auto* icon = about.findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(icon);
        QCOMPARE(icon->pixmap().toImage(), ProgramIcon().pixmap(48, 48).toImage());
    }
};

QTEST_MAIN(ProgramIconTest)
#include "program_icon_test.moc"

// RHOX start-up: the state's defaults, the five windows, the event loop.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <memory>

#include "state/simulation_state.h"
#include "ui/common/program_icon.h"
#include "ui/help/about_box.h"
#include "ui/help/help_form.h"
#include "ui/help/help_form2.h"
#include "ui/main/main_form.h"

int main(int argc, char** argv) {
    // The one simulation state, with its start-up values before any window exists.
    auto state = std::make_unique<rhox::SimulationState>();
    rhox::ResetToStartup(*state);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RHOX"));
    QApplication::setWindowIcon(rhox::ui::ProgramIcon());
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(RHOX_APP_ID));

    using namespace rhox::ui;
    TForm1 form1(*state);
    auto* aboutBox = new TAboutBox(&form1);
    aboutBox->setObjectName(QStringLiteral("AboutBox"));
    auto* form2 = new TForm2(&form1);
    form2->setObjectName(QStringLiteral("Form2"));
    auto* helpForm = new THelpForm(form1.view(), &form1);
    helpForm->setObjectName(QStringLiteral("HelpForm"));
    auto* helpform2 = new THelpform2([&form1] { return form1.scope() == rhox::Scope::Twenty; }, &form1);
    helpform2->setObjectName(QStringLiteral("Helpform2"));
    form1.setSecondaryWindows(helpForm, helpform2, aboutBox, form2);

    // Closing the main window ends the program, whatever else is open.
    QObject::connect(&form1, &TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    form1.adjustSize();
    if (const QScreen* screen = form1.screen()) {
        QRect frame = form1.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form1.move(frame.topLeft());
    }
    form1.show();
    return app.exec();
}

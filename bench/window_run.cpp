// Times one run in the main window, for comparison with rhox-batch on the
// same job. Usage (offscreen): QT_QPA_PLATFORM=offscreen window_run VARS N SIMS RHO SEED
// RHO is one of the window's presets 0, 0.2, 0.5; all pairs are tested.
// Prints the seconds the Run command took and the family-wise counts.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <memory>

#include "state/simulation_state.h"
#include "ui/main/main_form.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: window_run VARS N SIMS RHO SEED\n");
        return 2;
    }
    QLocale::setDefault(QLocale::c());
    auto state = std::make_unique<rhox::SimulationState>();
    rhox::ResetToStartup(*state);
    rhox::ui::TForm1 form(*state);
    form.show();
    auto get = [&](const char* name) { return form.findChild<QWidget*>(QString::fromLatin1(name)); };
    static_cast<QRadioButton*>(get((std::string("rdo_") + argv[1]).c_str()))->setChecked(true);
    static_cast<QRadioButton*>(get("rdo_all"))->setChecked(true);
    const QString rho = QString::fromLatin1(argv[4]);
    static_cast<QPushButton*>(get(rho == "0.5" ? "btn_5" : rho == "0.2" ? "btn_2" : "btn_0"))->click();
    static_cast<QLineEdit*>(get("txt_n"))->setText(QString::fromLatin1(argv[2]));
    static_cast<QLineEdit*>(get("txt_i"))->setText(QString::fromLatin1(argv[3]));
    static_cast<QLineEdit*>(get("txt_seed"))->setText(QString::fromLatin1(argv[5]));
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QObject::connect(&form, &rhox::ui::TForm1::runEnded, &loop, &QEventLoop::quit);
    static_cast<QPushButton*>(get("btn_run"))->click();
    if (form.running()) loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("elapsed %.3f\nsims_done %d fw_any %d fw_one %d fw_all %d\n", seconds, state->sims_done,
                state->fw_any, state->fw_one, state->fw_all);
    return 0;
}

#include "ui/help/help_form.h"

namespace rhox::ui {

THelpForm::THelpForm(SimulationState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("HelpForm"));
}

bool THelpForm::showFor(const QString&, const QLocale&, bool, int) { return false; }

void THelpForm::BitBtn1Click() {
    state_.help2_open = false;
    hide();
}

}  // namespace rhox::ui

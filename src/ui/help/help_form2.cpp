#include "ui/help/help_form2.h"

namespace rhox::ui {

THelpform2::THelpform2(std::function<bool()>, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Helpform2"));
}

void THelpform2::openFrom(const QString&, const QLocale&, int, Scope, bool) {}
void THelpform2::BitBtn1Click() {}
void THelpform2::BitBtn2Click() { hide(); }
void THelpform2::rdo_allpClick() {}
void THelpform2::rdo_userClick() {}

}  // namespace rhox::ui

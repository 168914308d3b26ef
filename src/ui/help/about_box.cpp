#include "ui/help/about_box.h"

namespace rhox::ui {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) { setObjectName(QStringLiteral("AboutBox")); }
void TAboutBox::setTitleLine(const QString&) {}
void TAboutBox::BitBtn1Click() { accept(); }

TForm2::TForm2(QWidget* parent) : QDialog(parent) { setObjectName(QStringLiteral("Form2")); }
void TForm2::BitBtn1Click() { accept(); }

}  // namespace rhox::ui

#include "ui/common/message_box.h"

#include <QMessageBox>

namespace rhox::ui {

namespace {
std::function<void(const QString&)>& Hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
}  // namespace

void ShowMessage(QWidget* parent, const QString& text) {
    if (Hook()) {
        Hook()(text);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("RHOX"), text, QMessageBox::Ok, parent);
    box.exec();
}

void SetMessageHook(std::function<void(const QString&)> hook) { Hook() = std::move(hook); }

}  // namespace rhox::ui

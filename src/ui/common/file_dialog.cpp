#include "ui/common/file_dialog.h"

#include <QFileDialog>

namespace rhox::ui {

namespace {
SaveFileHook& Hook() {
    static SaveFileHook hook;
    return hook;
}
}  // namespace

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
    if (Hook()) return Hook()(caption, suggested, filter);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void SetSaveFileHook(SaveFileHook hook) { Hook() = std::move(hook); }

}  // namespace rhox::ui

// Every file the program saves is named through AskSaveFileName, so tests can
// answer the dialog without a modal loop.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace rhox::ui {

// The usual save dialog: returns the chosen path, or an empty string when
// the user cancels. `filter` as QFileDialog takes it ("PNG image (*.png)").
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);

// Replaces the dialog by `hook` (tests); an empty function restores it.
using SaveFileHook = std::function<QString(const QString& caption, const QString& suggested, const QString& filter)>;
void SetSaveFileHook(SaveFileHook hook);

}  // namespace rhox::ui

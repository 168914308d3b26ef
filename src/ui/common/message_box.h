// Every modal message of the program goes through ShowMessage, so tests can
// capture the texts without a modal loop.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace rhox::ui {

// Shows `text` in a modal box with an OK button (or hands it to the hook).
void ShowMessage(QWidget* parent, const QString& text);

// Replaces the box by `hook` (tests); an empty function restores the box.
void SetMessageHook(std::function<void(const QString&)> hook);

}  // namespace rhox::ui

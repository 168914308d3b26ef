// Every modal message of the program goes through ShowMessage, so tests can
// capture the texts without a modal loop.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace rhox::ui {

// Shows `text` in a modal box with an OK button (or hands it to the hook).
void ShowMessage(QWidget* parent, const QString& text);

// Replaces the box by `hook` (tests); an empty function restores the box.
void SetMessageHook(std::function<void(const QString&)> hook);

// The box ShowMessage shows, not yet shown. It is as wide as the message's
// line when that fits the screen; a longer message wraps, but never inside
// parentheses or a number range such as "0.0001 - 0.9999". Its text label
// is named "lbl_message", its button "btn_ok".
std::unique_ptr<QDialog> MakeMessageBox(QWidget* parent, const QString& text);

// The message with the blanks inside parentheses and around the dash of a
// number range made non-breaking: where a wrapped message may not break.
QString GlueUnbreakable(const QString& text);

}  // namespace rhox::ui

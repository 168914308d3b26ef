// Every file the program saves is named through AskSaveFile, so tests can
// answer the dialog without a modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

class QWidget;

namespace rhox::ui {

// What the user chose in a save dialog: a path (empty: cancelled) and the
// file type, one of the dialog's filters as offered ("SVG drawing (*.svg)").
struct SaveChoice {
    SaveChoice() = default;
    // A path alone: the file type is the filter whose extension the name
    // has, or the first filter.
    SaveChoice(QString p, QString f = {}) : path(std::move(p)), filter(std::move(f)) {}
    QString path;
    QString filter;
};

// The extensions a filter names, lower case and without "*.":
// "PNG picture (*.png *.PNG)" gives png.
QStringList FilterSuffixes(const QString& filter);

// The file to write for a choice made among `filters` (";;" between them, as
// QFileDialog takes them): the chosen filter decides the file type, and a
// name that does not end in one of that filter's extensions gets its first
// one ("chart2" with "SVG drawing (*.svg)" is written as chart2.svg). A
// choice without a filter takes the filter of the name's extension, or the
// first. A cancelled choice stays empty.
SaveChoice ResolveSaveChoice(const SaveChoice& chosen, const QString& filters);

// The usual save dialog, resolved as above: returns an empty path when the
// user cancels.
SaveChoice AskSaveFile(QWidget* parent, const QString& caption, const QString& suggested, const QString& filters);

// Replaces the dialog by `hook` (tests); an empty function restores it.
using SaveFileHook =
    std::function<SaveChoice(const QString& caption, const QString& suggested, const QString& filters)>;
void SetSaveFileHook(SaveFileHook hook);

}  // namespace rhox::ui

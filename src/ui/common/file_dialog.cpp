/*
 * Asks for the name of a file to save, through the dialog or a hook in its place, and settles path
 * and file type together. Both routes end in ResolveSaveChoice, so a hook's answer gets the same
 * extension rules as a user's.
 */
#include "ui/common/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace rhox::ui {

namespace {
SaveFileHook& Hook() {
    static SaveFileHook hook;
    return hook;
}
}  // namespace

QStringList FilterSuffixes(const QString& filter) {
    // The class excludes "*", so "*.*" and a bare "*" yield no suffix.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s)*;]+)"));
    QStringList out;
    for (auto it = pattern.globalMatch(filter); it.hasNext();) {
        const QString suffix = it.next().captured(1).toLower();
        if (!out.contains(suffix)) out << suffix;
    }
    return out;
}

SaveChoice ResolveSaveChoice(const SaveChoice& chosen, const QString& filters) {
    if (chosen.path.isEmpty()) return {};
    const QStringList offered = filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    // Only the part after the last dot counts, in lower case to match FilterSuffixes.
    const QString suffix = QFileInfo(chosen.path).suffix().toLower();
    QString filter = chosen.filter;
    if (filter.isEmpty()) {
        for (const QString& f : offered)
            if (FilterSuffixes(f).contains(suffix)) {
                filter = f;
                break;
            }
        if (filter.isEmpty() && !offered.isEmpty()) filter = offered.front();
    }
    SaveChoice out{chosen.path, filter};
    const QStringList suffixes = FilterSuffixes(filter);
    // "chart.png" with an SVG filter becomes "chart.png.svg": the extension is added, not
    // replaced. A filter without suffixes leaves the name alone.
    if (!suffixes.isEmpty() && !suffixes.contains(suffix)) out.path += QLatin1Char('.') + suffixes.front();
    return out;
}

SaveChoice AskSaveFile(QWidget* parent, const QString& caption, const QString& suggested, const QString& filters) {
    SaveChoice chosen;
    if (Hook()) {
        chosen = Hook()(caption, suggested, filters);
    } else {
        // The dialog opens on the filter of the suggested name.
        chosen.filter = ResolveSaveChoice({suggested}, filters).filter;
        chosen.path = QFileDialog::getSaveFileName(parent, caption, suggested, filters, &chosen.filter);
    }
    return ResolveSaveChoice(chosen, filters);
}

void SetSaveFileHook(SaveFileHook hook) { Hook() = std::move(hook); }

}  // namespace rhox::ui

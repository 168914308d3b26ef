// Number texts in the window's locale: the core's number texts with the
// symbols of a QLocale (decimal point, signs, exponent, digits).
#pragma once

#include <QLocale>
#include <QString>
#include <optional>

#include "state/number_text.h"

namespace rhox {

NumberFormat NumberFormatOf(const QLocale& loc);

inline QString FixedText(double v, int decimals, const QLocale& loc) {
    return QString::fromStdString(FixedText(v, decimals, NumberFormatOf(loc)));
}
inline QString GeneralText(double v, const QLocale& loc) {
    return QString::fromStdString(GeneralText(v, NumberFormatOf(loc)));
}
inline QString LevelText(double v, const QLocale& loc) {
    return QString::fromStdString(LevelText(v, NumberFormatOf(loc)));
}
inline std::optional<double> ReadReal(const QString& text, const QLocale& loc) {
    return ReadReal(text.toStdString(), NumberFormatOf(loc));
}
inline std::optional<int> ReadInt(const QString& text, const QLocale& loc) {
    return ReadInt(text.toStdString(), NumberFormatOf(loc));
}

}  // namespace rhox

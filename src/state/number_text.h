// Number texts in the user's locale: the one place where the program turns
// numbers into texts and texts into numbers.
#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace rhox {

// Fixed-point text with exactly `decimals` digits after the locale's decimal
// separator, no group separators. A value that is not a number, or infinite,
// is written as NonFiniteText gives it, never as "nan" or "inf".
QString FixedText(double v, int decimals, const QLocale& loc);
// Shortest text with at most 15 significant digits, no trailing zeros
// (0.05 -> "0.05", 0.10 -> "0.1").
QString GeneralText(double v, const QLocale& loc);
// "undefined" for NaN, "infinite" or "-infinite" for an infinity.
QString NonFiniteText(double v);
// A significance level as the headers show it: 5 decimals, or, below
// 0.00001 where 5 decimals would show nothing, 3 significant digits
// (0.02500, 0.00238, 4.76e-06).
QString LevelText(double v, const QLocale& loc);
// Plain decimal integer.
QString IntText(long long v);
// Shortest text that reads back as the same double, with a decimal point
// (never a comma) and always a point or an exponent, so that it stays a real
// in JSON and CSV: 0.05, 0.0, 1e-05.
QString RoundTripText(double v);

// Strict conversions: plain decimal numbers in the locale's format (an
// exponent is accepted for reals); anything else, and non-finite values,
// give nullopt.
std::optional<double> ReadReal(const QString& text, const QLocale& loc);
std::optional<int> ReadInt(const QString& text, const QLocale& loc);

}  // namespace rhox

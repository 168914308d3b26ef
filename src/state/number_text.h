// Number texts: the one place where the program turns numbers into texts and
// texts into numbers. The window hands in its locale's symbols as a
// NumberFormat; reports and the batch tool use the plain format.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rhox {

// The symbols a number is written with (UTF-8). The default is the plain
// format: 0.05, -1.5e-06.
struct NumberFormat {
    std::string decimal_point = ".";
    std::string negative_sign = "-";
    std::string positive_sign = "+";
    std::string exponential = "e";
    std::string zero_digit = "0";  // the digits are the ten characters from it
};

// Fixed-point text with exactly `decimals` digits after the decimal point, no
// group separators. A value that rounds to zero has no sign. A value that is
// not a number, or infinite, is written as NonFiniteText gives it, never as
// "nan" or "inf".
std::string FixedText(double v, int decimals, const NumberFormat& f = {});
// Shortest text with at most 15 significant digits, no trailing zeros
// (0.05 -> "0.05", 0.10 -> "0.1", 1.5e-06, 1e+20).
std::string GeneralText(double v, const NumberFormat& f = {});
// "undefined" for NaN, "infinite" or "-infinite" for an infinity.
std::string NonFiniteText(double v);
// A significance level as the headers show it: 5 decimals, or, below
// 0.00001 where 5 decimals would show nothing, 3 significant digits
// (0.02500, 0.00238, 4.76e-06).
std::string LevelText(double v, const NumberFormat& f = {});
// Plain decimal integer.
std::string IntText(long long v);
// Shortest text that reads back as the same double, with a decimal point
// (never a comma) and always a point or an exponent, so that it stays a real
// in JSON and CSV: 0.05, 0.0, 1e-05.
std::string RoundTripText(double v);

// Strict conversions: plain decimal numbers in the given format, with an
// optional sign and surrounding white space; for reals an exponent (e or E,
// or the format's own) and a leading or trailing decimal point (.5, 5.) are
// accepted. Group separators, hexadecimal, non-finite values, and reals that
// overflow or underflow to zero give nullopt, as do integers outside int.
std::optional<double> ReadReal(std::string_view text, const NumberFormat& f = {});
std::optional<int> ReadInt(std::string_view text, const NumberFormat& f = {});

}  // namespace rhox

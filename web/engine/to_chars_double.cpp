// The shortest text that reads back as the same double, in the form the
// plain std::to_chars overload gives: fixed or scientific, whichever has
// fewer characters (fixed on a tie), exponent with a sign and at least two
// digits; a whole number in fixed form with all its exact digits.
#include "to_chars_double.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace std {

to_chars_result to_chars(char* first, char* last, double value) {
    std::string out;
    if (std::isnan(value)) {
        out = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
    } else if (value == 0.0) {
        out = std::signbit(value) ? "-0" : "0";
    } else {
        // The fewest significant digits that round-trip.
        char sci[40];
        for (int digits = 1; digits <= 17; ++digits) {
            std::snprintf(sci, sizeof sci, "%.*e", digits - 1, value);
            if (std::strtod(sci, nullptr) == value) break;
        }
        // sci: [-]d[.ddd]e(+|-)XX
        std::string s(sci);
        const bool negative = s[0] == '-';
        if (negative) s.erase(0, 1);
        const size_t e = s.find('e');
        std::string mantissa = s.substr(0, e);
        const int exponent = std::atoi(s.c_str() + e + 1);
        std::string digits;
        for (char c : mantissa)
            if (c != '.') digits += c;
        // Scientific form as to_chars writes it.
        std::string scientific = digits.substr(0, 1);
        if (digits.size() > 1) scientific += "." + digits.substr(1);
        char exp_text[16];
        std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        scientific += exp_text;
        // Fixed form.
        std::string fixed;
        const int n = static_cast<int>(digits.size());
        if (exponent >= n - 1) {
            // A whole number: its exact digits, as printf's %.0f gives them.
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", negative ? -value : value);
            fixed = whole;
        } else if (exponent >= 0) {
            fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." + digits.substr(static_cast<size_t>(exponent + 1));
        } else {
            fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
        out = (negative ? "-" : "") + (fixed.size() <= scientific.size() ? fixed : scientific);
    }
    if (static_cast<size_t>(last - first) < out.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc{}};
}

}  // namespace std

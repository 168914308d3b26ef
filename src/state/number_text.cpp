#include "state/number_text.h"

#include <charconv>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace rhox {

namespace {

// UTF-8 of one code point.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The first code point of UTF-8 text (0 for empty text).
char32_t FirstCodePoint(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = static_cast<unsigned char>(s[0]);
    const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (static_cast<int>(s.size()) < len) return b;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int i = 1; i < len; ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return c;
}

// The ten digits of a format.
struct Digits {
    std::string d[10];
    explicit Digits(const NumberFormat& f) {
        const char32_t zero = f.zero_digit.empty() ? U'0' : FirstCodePoint(f.zero_digit);
        for (int k = 0; k < 10; ++k) d[k] = Utf8(zero + static_cast<char32_t>(k));
    }
};

// Plain text (digits, '.', '-', '+', 'e') in the format's symbols.
std::string Localized(const std::string& plain, const NumberFormat& f) {
    const bool plain_format = f.decimal_point == "." && f.negative_sign == "-" && f.positive_sign == "+" &&
                              f.exponential == "e" && (f.zero_digit.empty() || f.zero_digit == "0");
    if (plain_format) return plain;
    const Digits digits(f);
    std::string out;
    for (const char c : plain) {
        if (c >= '0' && c <= '9')
            out += digits.d[c - '0'];
        else if (c == '.')
            out += f.decimal_point;
        else if (c == '-')
            out += f.negative_sign;
        else if (c == '+')
            out += f.positive_sign;
        else if (c == 'e')
            out += f.exponential;
        else
            out += c;
    }
    return out;
}

// The double nearest to a checked plain real, in any C library locale.
// Where the standard library has no from_chars for double (libc++ before
// version 20), a stream in the classic locale reads it; RHOX_NO_FROM_CHARS
// takes that way anywhere, for the tests.
std::optional<double> Convert(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L && !defined(RHOX_NO_FROM_CHARS)
    double v = 0.0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
#else
    std::istringstream is{std::string(s)};
    is.imbue(std::locale::classic());
    double v = 0.0;
    is >> v;
    if (is.fail()) return std::nullopt;
    return v;
#endif
}

// printf's %.Nf (fixed) or %.Ng (general) in the plain format, whatever the
// C library's locale, with exact ties rounded away from zero (0.125 to 2
// decimals is 0.13), as the window has always written them.
std::string Plain(double v, int precision, bool fixed) {
    auto print = [&](double x, int p, bool scientific) {
        std::ostringstream os;
        os.imbue(std::locale::classic());
        if (fixed)
            os << std::fixed;
        else if (scientific)
            os << std::scientific;
        os << std::setprecision(p) << x;
        return os.str();
    };
    // A tie is exact in binary, with a 5 in the first dropped digit and
    // nothing after it; a double that is not a tie shows a nonzero digit
    // within 17 digits after that 5.
    constexpr int kMore = 25;
    const std::string exact = fixed ? print(v, precision + kMore, false) : print(v, precision - 1 + kMore, true);
    const size_t first = fixed ? exact.find('.') + 1 + static_cast<size_t>(precision)
                               : exact.find_first_of("123456789") + 1 + static_cast<size_t>(precision);
    bool tie = v != 0.0 && first < exact.size() && exact[first] == '5';
    for (size_t i = first + 1; tie && i < exact.size() && exact[i] >= '0' && exact[i] <= '9'; ++i)
        tie = exact[i] == '0';
    if (!tie) return print(v, precision, false);
    // One unit more in the last digit kept, carried through nines.
    std::string kept = exact.substr(0, first);
    if (kept.back() == '.') kept.pop_back();
    for (size_t i = kept.size();;) {
        if (i == 0 || kept[i - 1] == '-') {
            kept.insert(i, "1");
            break;
        }
        char& c = kept[--i];
        if (c == '.') continue;
        if (c != '9') {
            ++c;
            break;
        }
        c = '0';
    }
    if (fixed) return kept;
    // In general form the rounded digits (15 at most) are read back and
    // written again, so that the form (fixed or exponent) is printf's.
    const auto rounded = Convert(kept + exact.substr(exact.find('e')));
    return print(rounded ? *rounded : v, precision, false);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool StartsWith(std::string_view s, size_t pos, std::string_view prefix) {
    return !prefix.empty() && s.substr(pos, prefix.size()) == prefix;
}

// The text in plain symbols, without surrounding white space; nullopt for a
// character that has no place in a number of the format.
std::optional<std::string> Plainly(std::string_view text, const NumberFormat& f) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    text = text.substr(b, e - b);
    const Digits digits(f);
    const std::string_view minus_sign = "\u2212";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // The format's own symbols first: a sign may carry a direction mark.
        const std::pair<std::string_view, char> symbols[] = {{f.decimal_point, '.'},
                                                             {f.negative_sign, '-'},
                                                             {f.positive_sign, '+'},
                                                             {f.exponential, 'e'},
                                                             {minus_sign, '-'}};
        bool matched = false;
        for (const auto& [symbol, plain] : symbols)
            if (StartsWith(text, i, symbol)) {
                out += plain;
                i += symbol.size();
                matched = true;
                break;
            }
        if (matched) continue;
        for (int k = 0; k < 10 && !matched; ++k)
            if (digits.d[k] != std::string(1, static_cast<char>('0' + k)) && StartsWith(text, i, digits.d[k])) {
                out += static_cast<char>('0' + k);
                i += digits.d[k].size();
                matched = true;
            }
        if (matched) continue;
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '-' || c == '+')
            out += c;
        else if (c == 'e' || c == 'E')
            out += 'e';
        else
            return std::nullopt;  // among them a '.' that is not the format's decimal point
        ++i;
    }
    return out;
}

// [sign] (digits [. [digits]] | . digits) [e [sign] digits];
// `nonzero_mantissa` tells whether the mantissa has a digit other than 0.
bool IsReal(std::string_view s, bool& nonzero_mantissa) {
    size_t i = 0;
    auto digits = [&](bool& nonzero) {
        const size_t start = i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            if (s[i] != '0') nonzero = true;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    nonzero_mantissa = false;
    size_t mantissa = digits(nonzero_mantissa);
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits(nonzero_mantissa);
    }
    if (mantissa == 0) return false;
    if (i < s.size() && s[i] == 'e') {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        bool ignored = false;
        if (digits(ignored) == 0) return false;
    }
    return i == s.size();
}

}  // namespace

std::string FixedText(double v, int decimals, const NumberFormat& f) {
    if (!std::isfinite(v)) return NonFiniteText(v);
    // A value that rounds to zero is written without a sign.
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i) scale *= 10.0;
    if (std::fabs(v) < 0.5 / scale) v = 0.0;
    return Localized(Plain(v, decimals, true), f);
}

std::string GeneralText(double v, const NumberFormat& f) {
    if (!std::isfinite(v)) return NonFiniteText(v);
    if (v == 0.0) v = 0.0;  // no "-0"
    return Localized(Plain(v, 15, false), f);
}

std::string LevelText(double v, const NumberFormat& f) {
    if (!std::isfinite(v)) return NonFiniteText(v);
    if (v > 0.0 && v < 0.00001) return Localized(Plain(v, 3, false), f);
    return FixedText(v, 5, f);
}

std::string NonFiniteText(double v) {
    if (std::isnan(v)) return "undefined";
    return v > 0 ? "infinite" : "-infinite";
}

std::string IntText(long long v) { return std::to_string(v); }

std::string RoundTripText(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string t(buf, res.ptr);
    if (t.find_first_of(".en") == std::string::npos) t += ".0";
    return t;
}

std::optional<double> ReadReal(std::string_view text, const NumberFormat& f) {
    const auto plain = Plainly(text, f);
    bool nonzero = false;
    if (!plain || !IsReal(*plain, nonzero)) return std::nullopt;
    const auto v = Convert(*plain);
    // Out of the double range: overflow, or a nonzero number read as 0.
    if (!v || !std::isfinite(*v) || (*v == 0.0 && nonzero)) return std::nullopt;
    return v;
}

std::optional<int> ReadInt(std::string_view text, const NumberFormat& f) {
    const auto plain = Plainly(text, f);
    if (!plain || plain->empty()) return std::nullopt;
    std::string_view s = *plain;
    const bool negative = s[0] == '-';
    if (s[0] == '+' || s[0] == '-') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    long long v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace rhox

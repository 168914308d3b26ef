// Small text helpers for the core's messages and reports (standard C++ only).
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rhox {

// `pattern` with %1 .. %9 replaced by args[0] .. args[8] in one pass: a '%'
// in an argument is copied as it is, never replaced in turn. A '%' followed
// by anything else, or by a number without an argument, stays as written.
inline std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 16 * args.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const size_t a = static_cast<size_t>(pattern[i + 1] - '1');
            if (a < args.size()) {
                out += *(args.begin() + a);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

inline std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// The number of characters (code points) of UTF-8 text.
inline size_t CharCount(std::string_view s) {
    size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// `s` padded with spaces to `width` characters, on the right (left-aligned)
// or on the left (right-aligned); longer text is kept whole.
inline std::string PadRight(std::string_view s, size_t width) {
    std::string out(s);
    const size_t n = CharCount(s);
    if (n < width) out.append(width - n, ' ');
    return out;
}
inline std::string PadLeft(std::string_view s, size_t width) {
    const size_t n = CharCount(s);
    std::string out(n < width ? width - n : 0, ' ');
    return out += s;
}

// A list of texts built up with <<, joined at the end.
class StringList : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;
    StringList& operator<<(std::string s) {
        push_back(std::move(s));
        return *this;
    }
    StringList& operator<<(const StringList& more) {
        insert(end(), more.begin(), more.end());
        return *this;
    }
    std::string join(std::string_view separator) const { return Join(*this, separator); }
};

// Text written piece by piece into columns: while a field width is set,
// each piece (a text or an integer) is padded to it, on the right after
// Left, on the left after Right (the start). Width(0) ends the columns.
struct Width {
    constexpr explicit Width(size_t w) : width(w) {}
    size_t width;
};
inline constexpr struct LeftAlign {
} Left;
inline constexpr struct RightAlign {
} Right;

class TextStream {
public:
    TextStream& operator<<(std::string_view s) {
        out_ += left_ ? PadRight(s, width_) : PadLeft(s, width_);
        return *this;
    }
    TextStream& operator<<(const std::string& s) { return *this << std::string_view(s); }
    TextStream& operator<<(const char* s) { return *this << std::string_view(s); }
    TextStream& operator<<(char c) { return *this << std::string_view(&c, 1); }
    template <std::integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>) TextStream& operator<<(T v) {
        return *this << std::to_string(v);
    }
    TextStream& operator<<(Width w) {
        width_ = w.width;
        return *this;
    }
    TextStream& operator<<(LeftAlign) {
        left_ = true;
        return *this;
    }
    TextStream& operator<<(RightAlign) {
        left_ = false;
        return *this;
    }
    const std::string& str() const { return out_; }

private:
    std::string out_;
    size_t width_ = 0;
    bool left_ = false;
};

}  // namespace rhox

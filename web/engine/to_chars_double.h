// The plain std::to_chars overload for double, for a standard library that
// declares only the integer ones (emscripten 3.1.6's libc++). Included into
// the engine's translation units by the web build only (-include).
#pragma once

#include <charconv>

namespace std {
to_chars_result to_chars(char* first, char* last, double value);
}  // namespace std

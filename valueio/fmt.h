// Formatting helpers of the value library (not part of its interface).
#pragma once
#include <string>

// printf into a text sized to fit: nothing is ever cut.
std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));

// True when the format consumes exactly the arguments named by kinds, in
// order: 'i' an int, 'l' a long, 'd' a double, 's' a text. Besides those
// directives it may hold only literal text and "%%". Anything that printf
// could misread (another directive, '*', '$', %n, a length that does not
// match) makes it false, and so does a width or precision above 1000.
bool fmt_takes(const char *format, const char *kinds);

// The format with each 'L' length of an integer directive made 'l', so a
// 32-bit conversion such as "%Ld" reads a long, not a long long.
std::string long_int(std::string format);

// Decimal digit test that does not depend on the locale.
inline bool digit(char c) { return c >= '0' && c <= '9'; }

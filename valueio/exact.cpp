#include "exact.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The shortest digits that read back as v, in scientific form: from
// to_chars where the C++ library has it for doubles; else (emscripten's
// older libc++) the fewest printf digits that read back, which are the
// same but, rarely, next to a power of two, where they can be one longer.
std::string scientific(double v)
{
    char buf[64];
#if defined(__cpp_lib_to_chars) || (defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE >= 11)
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return std::string(buf, r.ptr);
#else
    for (int p = 0; p < 17; ++p) {
        snprintf(buf, sizeof buf, "%.*e", p, v);
        if (strtod(buf, nullptr) == v)
            break;
    }
    return buf;
#endif
}

} // namespace

// The shortest digits and their exponent, laid out as a JSON writer does.
std::string exact(double v)
{
    std::string s = scientific(v);
    std::string sign;
    if (s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    size_t e = s.find('e');
    int exp10 = atoi(s.c_str() + e + 1);
    std::string digits = s.substr(0, 1) + (e > 1 ? s.substr(2, e - 2) : "");
    if (digits == "0")
        return sign + "0.0";
    int k = static_cast<int>(digits.size());
    int n = exp10 + 1;   // where the point falls, counted from the first digit
    if (k <= n && n <= 15)
        return sign + digits + std::string(static_cast<size_t>(n - k), '0') + ".0";
    if (0 < n && n <= 15)
        return sign + digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
    if (-4 < n && n <= 0)
        return sign + "0." + std::string(static_cast<size_t>(-n), '0') + digits;
    char x[16];
    snprintf(x, sizeof x, "e%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
    return sign + digits.substr(0, 1) + (k > 1 ? "." + digits.substr(1) : "") + x;
}

Plain plain_number(const std::string &text, double &v)
{
    if (text.empty())
        return Plain::empty;
    if (text.find_first_not_of("0123456789+-.eE") != std::string::npos ||
        text.find_first_of("0123456789") == std::string::npos)
        return Plain::not_number;
    char *end = nullptr;
    errno = 0;
    double d = strtod(text.c_str(), &end);
    if (*end != '\0' || end == text.c_str())
        return Plain::not_number;
    if (std::isinf(d))
        return Plain::out_of_range;
    v = d;
    return Plain::number;
}

std::string read_plain(const std::string &text, double &v)
{
    switch (plain_number(text, v)) {
    case Plain::number:
        return "";
    case Plain::empty:
        return "an empty value";
    case Plain::out_of_range:
        return "'" + shown(text) + "' is out of range";
    case Plain::not_number:
        break;
    }
    return "'" + shown(text) + "' is not a number";
}

std::string shown(const std::string &text)
{
    std::string r;
    for (size_t i = 0; i < text.size() && i < shown_most; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            r += "\\n";
        } else if (c == '\t') {
            r += "\\t";
        } else if (c == '\r') {
            r += "\\r";
        } else if (c >= 0x20 && c < 0x7f) {
            r += static_cast<char>(c);
        } else {
            char x[8];
            snprintf(x, sizeof x, "\\x%02x", c);
            r += x;
        }
    }
    return text.size() > shown_most ? r + "..." : r;
}

std::string lowered(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

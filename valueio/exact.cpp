#include "exact.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The shortest digits that read back as v, by {fmt} (the same on every
// platform, whatever its C++ library has), as significant digits without
// leading or trailing zeros and the power of ten of the first: 0.0125 is
// "125" and -2. A zero is "0".
struct Digits {
    bool negative;
    std::string digits;
    int exp10;
};

Digits digits_of(double v)
{
    char buf[64];
    auto end = fmt::format_to_n(buf, sizeof buf - 1, "{}", v).out;
    std::string s(buf, end);
    Digits d{s[0] == '-', "", 0};
    if (d.negative)
        s.erase(0, 1);
    size_t e = s.find('e');
    int shift = e == std::string::npos ? 0 : atoi(s.c_str() + e + 1);
    std::string mantissa = s.substr(0, e);
    size_t point = mantissa.find('.');
    int whole = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    if (point != std::string::npos)
        mantissa.erase(point, 1);
    size_t first = mantissa.find_first_not_of('0');
    if (first == std::string::npos)
        return {d.negative, "0", 0};
    size_t last = mantissa.find_last_not_of('0');
    d.digits = mantissa.substr(first, last - first + 1);
    d.exp10 = whole - 1 - static_cast<int>(first) + shift;
    return d;
}

// The digits laid out: plain from 10^lo to below 10^hi, a whole number
// with `whole` after it; else one digit, the rest and the exponent with
// at least `width` digits.
std::string laid_out(const Digits &d, int lo, int hi, const char *whole, int width)
{
    std::string sign = d.negative ? "-" : "";
    if (d.digits == "0")
        return sign + "0" + whole;
    int k = static_cast<int>(d.digits.size());
    int n = d.exp10 + 1;   // where the point falls, counted from the first digit
    if (k <= n && n <= hi)
        return sign + d.digits + std::string(static_cast<size_t>(n - k), '0') + whole;
    if (0 < n && n <= hi)
        return sign + d.digits.substr(0, static_cast<size_t>(n)) + "." + d.digits.substr(static_cast<size_t>(n));
    if (lo < n && n <= 0)
        return sign + "0." + std::string(static_cast<size_t>(-n), '0') + d.digits;
    char x[16];
    snprintf(x, sizeof x, "e%c%0*d", d.exp10 < 0 ? '-' : '+', width, std::abs(d.exp10));
    return sign + d.digits.substr(0, 1) + (k > 1 ? "." + d.digits.substr(1) : "") + x;
}

} // namespace

std::string exact(double v)
{
    return laid_out(digits_of(v), -4, 15, ".0", 2);
}

std::string shortest(double v)
{
    return laid_out(digits_of(v), -6, 21, "", 1);
}

std::string between(double lo, double hi)
{
    return "must lie between " + shortest(lo) + " and " + shortest(hi);
}

std::string either(const std::vector<std::string> &words)
{
    std::string s;
    for (size_t i = 0; i < words.size(); ++i)
        s += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return s;
}

std::string listed(const std::vector<std::string> &words)
{
    std::string s;
    for (const std::string &w : words)
        s += (s.empty() ? "" : ", ") + w;
    return s;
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

bool same_bits(double a, double b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

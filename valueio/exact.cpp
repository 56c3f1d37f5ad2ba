#include "exact.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The shortest digits that read back as v, by {fmt}'s Dragonbox (the
// same on every platform, whatever its C++ library has; the algorithm its
// "{}" uses), as significant digits without leading or trailing zeros and
// the power of ten of the first: 0.0125 is "125" and -2. A zero is "0".
struct Digits {
    bool negative;
    int count;
    int exp10;
    char digits[24];
};

Digits digits_of(double v)
{
    Digits d{std::signbit(v), 1, 0, {'0'}};
    if (v == 0)
        return d;
    auto dec = fmt::detail::dragonbox::to_decimal(std::fabs(v));
    uint64_t n = dec.significand;   // Dragonbox leaves no trailing zeros
    int e = dec.exponent;
    int k = fmt::detail::count_digits(n);
    fmt::detail::format_decimal(d.digits, n, k);
    d.count = k;
    d.exp10 = e + k - 1;
    return d;
}

// The digits laid out at p: plain from 10^lo to below 10^hi, a whole
// number with `whole` after it; else one digit, the rest and the exponent
// with at least `width` digits. At most 32 characters; returns their end.
char *laid_out(char *p, const Digits &d, int lo, int hi, const char *whole, int width)
{
    auto put = [&p](const char *from, int n) {
        memcpy(p, from, static_cast<size_t>(n));
        p += n;
    };
    auto zeros = [&p](int n) {
        memset(p, '0', static_cast<size_t>(n));
        p += n;
    };
    int wl = static_cast<int>(strlen(whole));
    if (d.negative)
        *p++ = '-';
    int k = d.count;
    if (k == 1 && d.digits[0] == '0') {
        *p++ = '0';
        put(whole, wl);
        return p;
    }
    int n = d.exp10 + 1;   // where the point falls, counted from the first digit
    if (k <= n && n <= hi) {
        put(d.digits, k);
        zeros(n - k);
        put(whole, wl);
    } else if (0 < n && n <= hi) {
        put(d.digits, n);
        *p++ = '.';
        put(d.digits + n, k - n);
    } else if (lo < n && n <= 0) {
        put("0.", 2);
        zeros(-n);
        put(d.digits, k);
    } else {
        *p++ = d.digits[0];
        if (k > 1) {
            *p++ = '.';
            put(d.digits + 1, k - 1);
        }
        *p++ = 'e';
        *p++ = d.exp10 < 0 ? '-' : '+';
        char x[8];
        int m = 0;
        for (int a = std::abs(d.exp10); a || m < width; a /= 10)
            x[m++] = static_cast<char>('0' + a % 10);
        while (m)
            *p++ = x[--m];
    }
    return p;
}

} // namespace

char *exact_to(char *out, double v)
{
    return laid_out(out, digits_of(v), -4, 15, ".0", 2);
}

void append_exact(std::string &out, double v)
{
    char buf[40];
    out.append(buf, exact_to(buf, v));
}

std::string exact(double v)
{
    char buf[40];
    return std::string(buf, exact_to(buf, v));
}

std::string shortest(double v)
{
    char buf[40];
    return std::string(buf, laid_out(buf, digits_of(v), -6, 21, "", 1));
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
    const char *end = text.data() + text.size();
    double d = 0;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // from_chars reads as strtod does, correctly rounded, without its
    // locale, its leading '+' or its errno; beyond a double's range (either
    // way) it leaves the value to strtod, which says which. (Where the
    // library has no from_chars for doubles, strtod alone.)
    const char *from = text.data();
    if (*from == '+' && from + 1 < end && from[1] != '-' && from[1] != '+')
        ++from;
    auto [at, ec] = std::from_chars(from, end, d);
    if (ec == std::errc::result_out_of_range) {
        char *stop = nullptr;
        d = strtod(text.c_str(), &stop);
        at = stop;
        ec = std::errc();
    }
    if (ec != std::errc() || at != end)
        return Plain::not_number;
#else
    char *at = nullptr;
    d = strtod(text.c_str(), &at);
    if (at != end || at == text.c_str())
        return Plain::not_number;
#endif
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

namespace {

// The fixed digits of a double with up to three decimals, exactly: the
// double is m 2^e, so v 10^d is the integer m 10^d shifted by e, rounded
// to the nearest, ties to even, as printf rounds. False where that integer
// would not fit in 64 bits (numbers beyond 2^53 or below 2^-10, and more
// decimals), for {fmt} to write.
bool small_fixed(std::string &out, int decimals, double v)
{
    static const uint64_t tens[] = {1, 10, 100, 1000};
    if (decimals < 0 || decimals > 3)
        return false;
    int exp = 0;
    double frac = std::frexp(std::fabs(v), &exp);   // |v| = frac 2^exp, frac in [0.5, 1) or 0
    uint64_t m = static_cast<uint64_t>(std::ldexp(frac, 53));
    int e = exp - 53;
    uint64_t scaled = m * tens[decimals], q = 0;   // m < 2^53, 10^3 < 2^10: no overflow
    if (m == 0) {
        q = 0;
    } else if (e >= 0) {
        if (e > 10 || (e > 0 && (scaled >> (64 - e)) != 0))
            return false;   // beyond 64 bits
        q = scaled << e;
    } else {
        int shift = -e;
        if (shift > 63)
            return false;
        uint64_t rest = scaled & ((uint64_t{1} << shift) - 1), half = uint64_t{1} << (shift - 1);
        q = scaled >> shift;
        if (rest > half || (rest == half && (q & 1)))
            ++q;
    }
    char digits[24];
    char *end = std::to_chars(digits, digits + sizeof digits, q).ptr;
    size_t n = static_cast<size_t>(end - digits), d = static_cast<size_t>(decimals);
    if (std::signbit(v))
        out += '-';
    if (n <= d) {   // 0.0ddd
        out += '0';
        if (d) {
            out += '.';
            out.append(d - n, '0');
            out.append(digits, n);
        }
        return true;
    }
    out.append(digits, n - d);
    if (d) {
        out += '.';
        out.append(digits + (n - d), d);
    }
    return true;
}

} // namespace

void append_fixed(std::string &out, int decimals, double v)
{
    if (!std::isfinite(v))
        out += fixed(decimals, v);
    else if (!small_fixed(out, decimals, v))
        fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:.{}f}"), v, decimals);
}

std::string fixed(int decimals, double v)
{
    // {fmt}'s fixed digits are the C library's, correctly rounded (ties to
    // even, as printf's): the same text, several times sooner. Not a
    // number or an infinity as printf writes it.
    if (std::isfinite(v)) {
        std::string out;
        append_fixed(out, decimals, v);
        return out;
    }
    char small[64];
    int n = snprintf(small, sizeof small, "%.*lf", decimals, v);
    if (n >= 0 && static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        snprintf(&s[0], s.size() + 1, "%.*lf", decimals, v);
    return s;
}

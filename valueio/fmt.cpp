/*
 * Formats text with vsnprintf and checks or adapts printf formats held as text. fmt_takes scans a
 * format directive by directive, passing widths and precisions with number and asking kind which
 * argument each letter consumes, then matches that against the expected list. long_int rewrites
 * length modifiers and checks nothing. No state is kept between calls.
 */
#include "fmt.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

std::string fmt(const char *format, ...)
{
    va_list a, b;
    va_start(a, format);
    // The measuring pass uses up a, so the writing pass needs its own copy.
    va_copy(b, a);
    int n = vsnprintf(nullptr, 0, format, a);
    va_end(a);
    std::string s;
    if (n > 0) {
        s.resize(static_cast<size_t>(n));
        vsnprintf(&s[0], s.size() + 1, format, b);
    }
    va_end(b);
    return s;
}

// Skips a run of digits; false when its value exceeds 1000.
static bool number(const char *&p)
{
    long v = 0;
    while (digit(*p)) {
        v = v * 10 + (*p++ - '0');
        // Tested after each digit, so a long run of digits cannot overflow v.
        if (v > 1000)
            return false;
    }
    return true;
}

// The argument kind that a conversion letter with a length modifier
// ('h', 'l' or 0 for none) consumes, or 0 when none is allowed.
static char kind(char c, char len)
{
    // strchr also finds the terminating NUL, so a format that ends early must be excluded first.
    if (c && strchr("diouxX", c))
        return len == 'l' ? 'l' : 'i';
    if (c && strchr("eEfFgGaA", c))
        return len == 'h' ? 0 : 'd';
    if (c == 'c')
        return len ? 0 : 'i';
    if (c == 's')
        return len ? 0 : 's';
    return 0;
}

bool fmt_takes(const char *format, const char *kinds)
{
    for (const char *p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (*++p == '%')
            continue;
        while (*p && strchr("-+ #0'", *p))
            ++p;
        if (!number(p))
            return false;
        if (*p == '.' && !number(++p))
            return false;
        char len = 0;
        if (*p == 'h') {
            len = 'h';
            if (*++p == 'h')
                ++p;
        } else if (*p == 'l') {
            len = 'l';
            ++p;
        }
        char k = kind(*p, len);
        // Also false when kinds has run out, as k is then compared with its closing NUL.
        if (!k || *kinds != k)
            return false;
        ++kinds;
    }
    return *kinds == 0;
}

std::string long_int(std::string format)
{
    for (size_t p = 0; p < format.size(); ++p) {
        if (format[p] != '%')
            continue;
        size_t q = p + 1;
        while (q < format.size() && strchr("-+ #0'.0123456789", format[q]))
            ++q;
        if (q + 1 < format.size() && format[q] == 'L' && strchr("diu", format[q + 1]))
            format[q] = 'l';
        // Steps past the character that ended the scan, so the second '%' of "%%Ld" does not start
        // a directive and the text stays unchanged.
        p = q;
    }
    return format;
}

#include "console.h"
#include "fmt.h"
#include "valueio.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

// Inserts ',' between the thousands left of the anchor: the last '.', or
// else the end of the last digit before `end`.
static void group(std::string &s, size_t end)
{
    size_t dot = s.rfind('.');
    long a = static_cast<long>(dot != std::string::npos ? dot : end);
    if (dot == std::string::npos)
        while (a > 0 && !digit(s[static_cast<size_t>(a) - 1]))
            --a;
    for (long p = a - 3; p > 0; p -= 3)
        if (digit(s[static_cast<size_t>(p) - 1]))
            s.insert(static_cast<size_t>(p), 1, ',');
}

// |x| × 10^-e. Below 1e-308 the power itself overflows, so the value is
// scaled up first; the mantissa of such a tiny value is then still right.
static double scale(double x, int e)
{
    double p = std::pow(10.0, -e);
    if (std::isinf(p))
        return (std::fabs(x) * 1e16) * std::pow(10.0, -e - 16);
    return std::fabs(x) * p;
}

// Engineering form of a finite value: a mantissa from 1 to below 1000 and
// an exponent that is a multiple of three, then the trailing text.
// Zero shows as "0 E0". The mantissa is held at the value's precision.
static bool eng(double x, bool dbl, const char *trail, std::string &s)
{
    int16_t e = 0;
    double m = 0;
    if (x != 0) {
        e = static_cast<int16_t>(std::floor(std::log10(std::fabs(x))));
        m = dbl ? scale(x, e) : static_cast<float>(scale(x, e));
        while (!(e % 3 == 0 && m >= 1)) {
            m = dbl ? m * 10 : static_cast<float>(static_cast<float>(m) * 10);
            e = static_cast<int16_t>(e - 1);
        }
    }
    double sign = x > 0 ? 1 : x < 0 ? -1 : 0;
    int n;
    if (dbl) {
        m = m * sign;
        n = ndec(&m, "lf");
    } else {
        float mf = static_cast<float>(static_cast<float>(m) * static_cast<float>(sign));
        m = mf;
        n = ndec(&mf, "f");
    }
    std::string f = fmt("%%.%d%s E%%-d", n, dbl ? "lf" : "f") + trail;
    if (!fmt_takes(f.c_str(), "di"))
        return false;
    s = fmt(f.c_str(), m, static_cast<int>(e));
    return true;
}

// The shown text of a floating value (codes 8 and 9).
static bool real_text(signed char code, const void *v, const char *conv, std::string f, std::string &s)
{
    bool dbl = code == 9;
    double x = dbl ? *static_cast<const double *>(v) : *static_cast<const float *>(v);
    const char *letter = strpbrk(conv, "eEfFgG");
    const char *trail = letter + 1;
    if (!strchr(conv, '%'))
        f = fmt("%%.%d%s%c", ndec(v, conv), dbl ? "l" : "", *letter) + trail;
    if (!fmt_takes(f.c_str(), "d"))
        return false;
    s = fmt(f.c_str(), x);
    size_t end = s.size();
    if (std::isfinite(x) && s.find_first_of("eE") != std::string::npos) {
        if (!eng(x, dbl, trail, s))
            return false;
        end = s.find(" E");
    }
    group(s, end);
    return true;
}

// The shown text of any value; false when the format is refused.
static bool text(signed char code, const void *v, const char *conv, std::string &s)
{
    std::string f = strchr(conv, '%') ? std::string(conv) : "%" + std::string(conv);
    const char *fc = f.c_str();
    int i;
    long l;
    switch (code) {
    case 0:
        i = *static_cast<const signed char *>(v);
        break;
    case 1:
        if (!fmt_takes(fc, "s"))
            return false;
        s = fmt(fc, static_cast<const char *>(v));
        return true;
    case 2:
    case 4:
        i = *static_cast<const int16_t *>(v);
        break;
    case 3:
    case 5:
        i = *static_cast<const uint16_t *>(v);
        break;
    case 6:
    case 7:
        f = long_int(f);
        fc = f.c_str();
        l = code == 6 ? static_cast<long>(*static_cast<const int32_t *>(v))
                      : static_cast<long>(*static_cast<const uint32_t *>(v));
        if (!fmt_takes(fc, "l"))
            return false;
        s = fmt(fc, l);
        group(s, s.size());
        return true;
    default:
        return real_text(code, v, conv, f, s);
    }
    if (!fmt_takes(fc, "i"))
        return false;
    s = fmt(fc, i);
    if (code >= 4)
        group(s, s.size());
    return true;
}

void vpr(const char *label, const void *v, const char *conv)
{
    signed char code = cf(conv);
    std::string s;
    if (code < 0 || code > 9 || !text(code, v, conv, s)) {
        con_puts("vpr ERROR");
        return;
    }
    s.resize(strlen(s.c_str()));   // the printed text is a C text: the character 0 prints nothing
    FILE *out = con_out();
    if (*label)
        fprintf(out, "%s = ", label);
    if (strchr(conv, '\n') && !strchr(s.c_str(), '\n'))
        s += '\n';
    fprintf(out, "%s", s.c_str());
}

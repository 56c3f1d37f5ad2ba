#include "console.h"
#include "fmt.h"
#include "valueio.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// The default truncated toward zero as a 64-bit integer; NaN gives 0 and
// values beyond the range give its nearest end.
static int64_t trunc64(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775808.0)
        return INT64_MAX;
    if (d < -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(d);
}

// Low bits of the truncated default, read as T.
template <class T> static T low(double d)
{
    return static_cast<T>(static_cast<uint64_t>(trunc64(d)));
}

static bool blank(char c) { return c && strchr(" \t\n\v\f\r", c); }

// A number in thousands groups, as the prompts show their defaults
// ("1,000", "-1,234.5"), without its commas: after blanks and a sign, one
// to three digits and the longest run of groups of a comma and three
// digits that no digit follows. Any other reply comes back as it is.
static std::string ungrouped(const std::string &line)
{
    size_t n = line.size(), p = 0;
    while (p < n && blank(line[p]))
        ++p;
    if (p < n && (line[p] == '+' || line[p] == '-'))
        ++p;
    size_t lead = p;
    while (p < n && digit(line[p]))
        ++p;
    if (p == lead || p - lead > 3)
        return line;
    std::string number = line.substr(0, p), run;
    size_t end = 0;   // where the groups taken end; 0 for none
    while (p + 3 < n && line[p] == ',' && digit(line[p + 1]) && digit(line[p + 2]) && digit(line[p + 3])) {
        run += line.substr(p + 1, 3);
        p += 4;
        if (p == n || !digit(line[p])) {
            number += run;
            run.clear();
            end = p;
        }
    }
    return end ? number + line.substr(end) : line;
}

// Shows the default, reads a line and stores the parsed value or the
// default. The scan format is one of this file's, matching T; numbers may
// come in thousands groups, characters as they are.
template <class T>
static bool ask(void *dest, const char *conv, T def, const char *scan, const std::string &suffix)
{
    vpr("", &def, conv);
    fprintf(con_out(), "%s", suffix.c_str());
    std::string line;
    if (!con_line(line))
        return false;
    if (strcmp(scan, "%c") != 0)
        line = ungrouped(line);
    T v;
    if (sscanf(line.c_str(), scan, &v) == 1)
        def = v;
    memcpy(dest, &def, sizeof def);
    return true;
}

// A text (code 1): the current text stands for the default.
static bool ask_text(std::string *dest)
{
    fprintf(con_out(), "%s] ? ", dest->c_str());
    std::string line;
    if (!con_line(line))
        return false;
    line.resize(strlen(line.c_str()));   // the typed text ends at a NUL byte
    if (!line.empty())
        *dest = line;
    return true;
}

bool vin(const char *label, void *dest, const char *conv, double def, const char *units)
{
    fprintf(con_out(), "%s [", label);
    std::string suffix = *units ? fmt(" %s] ? ", units) : std::string("] ? ");
    signed char code = cf(conv);
    const char *letter = strpbrk(conv, "eEfFgG");
    char scan[8] = "%";
    switch (code) {
    case 0:
        return ask(dest, conv, low<char>(def), "%c", suffix);
    case 1:
        return ask_text(static_cast<std::string *>(dest));
    case 2:
    case 4:
        return ask(dest, conv, low<int16_t>(def), "%" SCNd16, suffix);
    case 3:
    case 5:
        return ask(dest, conv, low<uint16_t>(def), "%" SCNu16, suffix);
    case 6:
        return ask(dest, conv, low<int32_t>(def), "%" SCNd32, suffix);
    case 7:
        return ask(dest, conv, low<uint32_t>(def), "%" SCNu32, suffix);
    case 8:
        scan[1] = *letter;
        return ask(dest, conv, static_cast<float>(def), scan, suffix);
    case 9:
        scan[1] = 'l';
        scan[2] = *letter;
        return ask(dest, conv, def, scan, suffix);
    default:
        con_puts("VIN ERROR");
        return true;
    }
}

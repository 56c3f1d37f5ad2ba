// Dates and times: the calendar's days counted from 1970, a date and an
// ISO 8601 time read strictly, and a time written in UTC.
#include "dates.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar
// (Howard Hinnant's days_from_civil).
long days_from_civil(long y, long m, long d)
{
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(long z, long &y, long &m, long &d)
{
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

// A date as the calendar has it, YYYY-MM-DD in digits from 1900 on, as
// days since 1970-01-01 into day; false for anything else.
bool day_of(const std::string &text, long &day)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (size_t i = 0; i < 10; ++i)
        if (i != 4 && i != 7 && !(text[i] >= '0' && text[i] <= '9'))
            return false;
    int y = std::atoi(text.substr(0, 4).c_str()), m = std::atoi(text.substr(5, 2).c_str()),
        d = std::atoi(text.substr(8, 2).c_str());
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > days[m - 1] + (m == 2 && leap))
        return false;
    day = days_from_civil(y, m, d);
    return true;
}

const char *const date_formats[4] = {"%Y-%m-%d", "%m/%d/%Y", "%d/%m/%Y", "%d.%m.%Y"};

bool date_format_known(const std::string &format)
{
    for (const char *f : date_formats)
        if (format == f)
            return true;
    return false;
}

bool date_as(const std::string &text, const std::string &format, std::string &iso)
{
    if (format == date_formats[0]) {
        iso = text;
        return true;
    }
    if (!date_format_known(format))
        return false;
    char sep = format[2];
    // Its three parts, digits each: the day and the month of one or two,
    // the year of four.
    std::string part[3];
    size_t k = 0;
    for (char c : text) {
        if (c == sep) {
            if (++k > 2)
                return false;
        } else if (c >= '0' && c <= '9') {
            part[k] += c;
        } else {
            return false;
        }
    }
    if (k != 2 || part[2].size() != 4 || part[0].empty() || part[0].size() > 2 || part[1].empty() || part[1].size() > 2)
        return false;
    const std::string &day = format[1] == 'd' ? part[0] : part[1], &month = format[1] == 'd' ? part[1] : part[0];
    iso = part[2] + "-" + (month.size() == 1 ? "0" : "") + month + "-" + (day.size() == 1 ? "0" : "") + day;
    return true;
}

bool iso_time(const std::string &text, double &t)
{
    // Digits where the form has them (sscanf would take a space for one).
    static const size_t digits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    for (size_t i : digits)
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
    int y, mo, d, h, mi, used = 0;
    char sep;
    double s;
    if (sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%lf%n", &y, &mo, &d, &sep, &h, &mi, &s, &used) != 7)
        return false;
    if ((sep != 'T' && sep != ' ') || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || !(s >= 0 && s < 61) ||
        text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':')
        return false;
    long days = days_from_civil(y, mo, d);
    long cy, cm, cd;
    civil_from_days(days, cy, cm, cd);
    if (cd != d)   // the 30th of February
        return false;
    std::string zone = text.substr(static_cast<size_t>(used));
    double shift = 0;
    if (zone == "Z" || zone.empty()) {
    } else {
        int zh, zm, n = 0;
        if ((zone[0] != '+' && zone[0] != '-') || sscanf(zone.c_str() + 1, "%2d:%2d%n", &zh, &zm, &n) != 2 ||
            static_cast<size_t>(n) + 1 != zone.size() || zh > 23 || zm > 59)
            return false;
        shift = (zone[0] == '+' ? 1 : -1) * (zh * 3600.0 + zm * 60.0);
    }
    t = static_cast<double>(days) * 86400 + h * 3600.0 + mi * 60.0 + s - shift;
    return true;
}

std::string iso_of(double t)
{
    double whole = std::floor(t);
    long secs = static_cast<long>(whole);
    long days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    long rest = secs - days * 86400;
    long y, m, d;
    civil_from_days(days, y, m, d);
    long ms = std::lround((t - whole) * 1000);
    if (ms == 1000)
        ms = 999;
    char out[48];
    if (ms)
        snprintf(out, sizeof out, "%04ld-%02ld-%02ldT%02ld:%02ld:%02ld.%03ldZ", y, m, d, rest / 3600, rest / 60 % 60, rest % 60, ms);
    else
        snprintf(out, sizeof out, "%04ld-%02ld-%02ldT%02ld:%02ld:%02ldZ", y, m, d, rest / 3600, rest / 60 % 60, rest % 60);
    return out;
}

std::string date_of(double t)
{
    return iso_of(std::floor(t / 86400) * 86400).substr(0, 10);
}

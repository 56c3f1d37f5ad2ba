#include "sensor.h"

#include "use.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Whether the bytes are UTF-8 text without control characters other
// than white space.
bool text_like(const std::string &s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
                return false;
            ++i;
            continue;
        }
        size_t n = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
        if (!n || i + n > s.size() || c >= 0xf5)
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

std::string trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A decimal number, all of the text: no hex, no inf or nan.
bool decimal(const std::string &s, double &v)
{
    if (s.empty() || s.size() > 64 || s.find_first_of("xXnN") != std::string::npos)
        return false;
    char *end = nullptr;
    v = strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(v);
}

// The member a dotted path names, or nullptr.
const nlohmann::json *member(const nlohmann::json &j, const std::string &path)
{
    const nlohmann::json *at = &j;
    size_t from = 0;
    while (true) {
        size_t dot = path.find('.', from);
        std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (!at->is_object())
            return nullptr;
        auto it = at->find(key);
        if (it == at->end())
            return nullptr;
        at = &*it;
        if (dot == std::string::npos)
            return at;
        from = dot + 1;
    }
}

bool field_of(const std::string &payload, const std::string &field, nlohmann::json &doc, const nlohmann::json *&v,
              std::string &why)
{
    if (!text_like(payload)) {
        why = "not text";
        return false;
    }
    doc = nlohmann::json::parse(payload, nullptr, false);
    if (doc.is_discarded()) {
        why = "not json";
        return false;
    }
    v = member(doc, field);
    if (!v) {
        why = "no " + field + " in it";
        return false;
    }
    return true;
}

} // namespace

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

bool payload_number(const std::string &payload, const std::string &field, double &v, std::string &why)
{
    if (field.empty()) {
        if (!text_like(payload)) {
            why = "not text";
            return false;
        }
        if (!decimal(trimmed(payload), v)) {
            why = "not a finite number";
            return false;
        }
        return true;
    }
    nlohmann::json doc;
    const nlohmann::json *x = nullptr;
    if (!field_of(payload, field, doc, x, why))
        return false;
    if (x->is_number()) {
        v = x->get<double>();
        if (std::isfinite(v))
            return true;
    } else if (x->is_string() && decimal(trimmed(x->get<std::string>()), v)) {
        return true;
    }
    why = field + " is not a finite number";
    return false;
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

bool payload_time(const std::string &payload, const std::string &field, double &t, std::string &why)
{
    nlohmann::json doc;
    const nlohmann::json *x = nullptr;
    if (!field_of(payload, field, doc, x, why))
        return false;
    if (x->is_number()) {
        t = x->get<double>();
        if (std::isfinite(t) && t >= 0 && t < 32503680000.0)   // before the year 3000
            return true;
    } else if (x->is_string() && iso_time(x->get<std::string>(), t)) {
        return true;
    }
    why = field + " is not a time (ISO 8601, or seconds since 1970)";
    return false;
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

Filtered filtered(Sensor &s, double raw, double time)
{
    Filtered f{raw, false, 0, 0, false};
    // A spike is judged a reading late: the one before this, far from the
    // median of those before it while this one is back near it (a refill
    // moves the level and stays there, a spike does not).
    if (s.recent.size() >= 5) {
        std::vector<double> before(s.recent.end() - 5, s.recent.end() - 1);
        double m = median_of(before), prev = s.recent.back();
        if (std::fabs(prev - m) > s.spike_at && std::fabs(raw - m) <= s.spike_at) {
            f.spike = true;
            f.spiked = prev;
            ++s.spikes;
        }
    }
    s.recent.push_back(raw);
    if (s.recent.size() > sensor_recent)
        s.recent.erase(s.recent.begin());
    size_t n = std::min(s.recent.size(), static_cast<size_t>(s.size));
    f.value = n == 1 ? raw : median_of(std::vector<double>(s.recent.end() - static_cast<std::ptrdiff_t>(n), s.recent.end()));
    if (s.recent.size() >= 10) {
        std::vector<double> d;
        for (size_t i = 1; i < s.recent.size(); ++i)
            d.push_back(s.recent[i] - s.recent[i - 1]);
        double md = median_of(d);
        for (double &x : d)
            x = std::fabs(x - md);
        f.noise = 1.4826 * median_of(d) / std::sqrt(2.0);
    }
    if (s.same_count && raw == s.same) {
        ++s.same_count;
    } else {
        s.same = raw;
        s.same_since = time;
        s.same_count = 1;
    }
    f.stuck = s.same_count >= 30 && time - s.same_since >= 12 * 3600.0;
    return f;
}

/*
 * Reads numbers, times and device names out of message payloads and filters a sensor's readings. A
 * payload has to pass as UTF-8 text first; then payload_number takes it whole when no field is
 * given, and otherwise it is parsed as JSON and a dotted path is followed to the member. The
 * payload readers return false with a reason, and the parser is told not to throw. filtered keeps
 * its history in the caller's Sensor, so it needs one call per reading, in order of time.
 */
#include "sensor.h"

#include "exact.h"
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
        // The lead byte gives the length: 0xc3 gives 2, 0xe2 gives 3, 0xf0 gives 4. Continuation
        // bytes, 0xc0 and 0xc1 give 0; 0xf5 and above come out as 3 and are refused by the next
        // test.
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

// A decimal number, all of the text: no hex, no inf or nan; none beyond
// a double's range.
bool decimal(const std::string &s, double &v)
{
    return plain_number(s, v) == Plain::number;
}

// The member a dotted path names, or nullptr.
const nlohmann::json *member(const nlohmann::json &j, const std::string &path)
{
    const nlohmann::json *at = &j;
    size_t from = 0;
    while (true) {
        size_t dot = path.find('.', from);
        std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        // An array or plain value midway ends the search: a.0 finds nothing in {"a":[5]}.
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

// v points into doc, so the caller owns doc and must keep it as long as v is used.
bool field_of(const std::string &payload, const std::string &field, nlohmann::json &doc, const nlohmann::json *&v,
              std::string &why)
{
    if (!text_like(payload)) {
        why = "not text";
        return false;
    }
    // The last argument turns exceptions off; bad text gives a discarded value instead.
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
    // Reached by true, null, objects, arrays and texts that are no number, as well as by a number
    // that is not finite.
    why = field + " is not a finite number";
    return false;
}


std::string device_key(const std::string &name)
{
    std::string out;
    for (char c : name)
        if (c != ':' && c != '-')
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

std::vector<std::string> message_devices(const std::string &payload, const std::string &topic, const std::string &fields)
{
    std::vector<std::string> names;
    // With <= the last level counts even when empty: "a/b" gives a and b, "a/" gives a and an
    // empty name.
    for (size_t from = 0; from <= topic.size();) {
        size_t slash = std::min(topic.find('/', from), topic.size());
        names.push_back(device_key(topic.substr(from, slash - from)));
        from = slash + 1;
    }
    if (fields.empty() || !text_like(payload))
        return names;
    nlohmann::json doc = nlohmann::json::parse(payload, nullptr, false);
    for (size_t from = 0; from <= fields.size() && !doc.is_discarded();) {
        size_t comma = std::min(fields.find(',', from), fields.size());
        const nlohmann::json *v = member(doc, fields.substr(from, comma - from));
        if (v && v->is_string())
            names.push_back(device_key(v->get<std::string>()));
        from = comma + 1;
    }
    return names;
}

double sound_corrected(double reading, double celsius)
{
    // At 0 °C the factor is 331.3 / 343.42, so a reading of 1000 becomes about 964.7.
    return reading * ((331.3 + 0.606 * celsius) / (331.3 + 0.606 * 20));
}

bool payload_time(const std::string &payload, const std::string &field, double &t, std::string &why)
{
    nlohmann::json doc;
    const nlohmann::json *x = nullptr;
    if (!field_of(payload, field, doc, x, why))
        return false;
    if (x->is_number()) {
        t = x->get<double>();
        // A count of milliseconds such as 1700000000000 is beyond the limit and refused.
        if (std::isfinite(t) && t >= 0 && t < 32503680000.0)   // before the year 3000
            return true;
    } else if (x->is_string() && iso_time(x->get<std::string>(), t)) {
        return true;
    }
    why = field + " is not a time (ISO 8601, or seconds since 1970)";
    return false;
}



Filtered filtered(Sensor &s, double raw, double time)
{
    Filtered f{raw, false, 0, 0, false};
    // A spike is judged a reading late: the one before this, far from the
    // median of those before it while this one is back near it (a refill
    // moves the level and stays there, a spike does not).
    if (s.recent.size() >= 5) {
        // Say 100, 100, 101, 100, 140 are stored, spike_at is 5 and raw is 100. The four before
        // 140 have the median 100; 140 is 40 away and raw is 0 away, so 140 is the spike. With a
        // raw of 141 it would pass as a new level.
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
    // Until size readings have come in, the median is taken over those there are.
    size_t n = std::min(s.recent.size(), static_cast<size_t>(s.size));
    f.value = n == 1 ? raw : median_of(std::vector<double>(s.recent.end() - static_cast<std::ptrdiff_t>(n), s.recent.end()));
    if (s.recent.size() >= 10) {
        std::vector<double> d;
        for (size_t i = 1; i < s.recent.size(); ++i)
            d.push_back(s.recent[i] - s.recent[i - 1]);
        // Taking off the median difference removes a steady trend: a level that falls by 2 each
        // time leaves deviations of 0 and no noise. 1.4826 scales the median deviation to a normal
        // distribution's standard deviation, and the root of 2 is divided out because a difference
        // carries the scatter of two readings.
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
    // Both must hold: at one reading a minute the 12 hours decide, at one an hour the thirtieth
    // equal reading comes after 29 hours.
    f.stuck = s.same_count >= 30 && time - s.same_since >= 12 * 3600.0;
    return f;
}

#include "watched.h"

#include "cells.h"
#include "exact.h"
#include "request.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// What the call says of a refusal, with where a tank file gave it.
std::string said(const Refusal &r)
{
    if (!r.origin.empty())
        return r.origin + ": " + r.key + ": " + r.why;
    return r.why;
}

// The number of a fill's json member ("percent", "litres").
bool member_number(const std::string &json, const char *key, double &v)
{
    std::string k = std::string("\"") + key + "\":";
    size_t at = json.find(k);
    if (at == std::string::npos)
        return false;
    const char *from = json.c_str() + at + k.size();
    char *end = nullptr;
    v = strtod(from, &end);
    return end != from;
}

std::string alerts(const Watched &w)
{
    std::string out;
    for (const Alert &a : alert_names)
        if (a.on(w))
            out += (out.empty() ? "" : ",") + json_string(a.name);
    return "[" + out + "]";
}

std::string number_or_null(bool known, double v)
{
    if (!known || !std::isfinite(v))
        return "null";
    Json_object o;
    o.number("x", v);
    return o.text.substr(5);   // {"x":...
}

} // namespace

const Alert alert_names[alert_count] = {
    {"low", "low", [](const Watched &w) { return w.low_given && w.volume <= w.low; }, false},
    {"sudden drop", "sudden_drop", [](const Watched &w) { return w.dropping; }, false},
    {"rising water", "rising_water", [](const Watched &w) { return w.rising; }, true},
    {"sensor noisy", "sensor_noisy", [](const Watched &w) { return w.noisy; }, false},
    {"sensor stuck", "sensor_stuck", [](const Watched &w) { return w.stuck; }, false},
    {"out of range", "out_of_range", [](const Watched &w) { return w.out_of_range; }, false},
};

bool low_of(const std::string &text, bool gallons, double capacity, double &low)
{
    std::string t = lowered(text);
    char *end = nullptr;
    double v = strtod(t.c_str(), &end);
    std::string unit = end ? std::string(end) : "";
    while (!unit.empty() && unit.front() == ' ')
        unit.erase(unit.begin());
    if (end == t.c_str() || !std::isfinite(v) || v < 0 || t.find_first_of("xn") < static_cast<size_t>(end - t.c_str()))
        return false;
    if (unit == "%")
        low = v / 100 * capacity;
    else if (unit == "l")
        low = gallons ? v / gallon_litres() : v;
    else if (unit == "gal")
        low = gallons ? v : v * gallon_litres();
    else
        return false;
    return low <= capacity;
}

std::string watched_of(const Tank_config &k, Watched &w)
{
    w.conf = k;
    Call c;
    std::string text;
    if (std::string why = file_text(k.tank, k.at + ": tank", text); !why.empty())
        return why;
    if (Refusal bad = tank_file(text, k.tank, c.asked, c.from))
        return said(bad);
    if (std::string why = read_chart(c.asked, c.from.chart_path); !why.empty())
        return why;
    c.command = Command::fill;
    c.asked.format = "json";
    c.ullage = k.ullage;
    if (k.ullage)
        c.asked.ullage = "-";
    else
        c.asked.stick = "-";
    if (Refusal bad = bulk_of(c, w.bulk))
        return said(from_file(bad, c.asked, c.from));
    w.water = !k.water_field.empty();
    w.call = c;
    const Request &r = w.bulk.request;
    if (!(r.volumes.capacity > 0) || !r.volumes.unit)
        return k.at + ": tank: its volume is not known (a unit, or a chart's volumes, is needed)";
    const Unit *tank_unit = r.volumes.unit, *sensor = k.unit.empty() ? tank_unit : unit_named(k.unit);
    w.converted = sensor != tank_unit;
    w.per = sensor->millimetres / tank_unit->millimetres;
    w.gallons = tank_unit->cubic_inches > 0;
    w.capacity = w.gallons ? (r.volumes.capacity * tank_unit->cubic_inches) / gallon_cubic_inches
                           : r.volumes.capacity * tank_unit->litres;
    w.depth = (stick_most(r) - stick_least(r)) / w.per;
    w.sensor.size = w.water_sensor.size = k.median;
    w.sensor.spike_at = w.water_sensor.spike_at = 0.02 * w.depth;
    w.use.refill = 0.02 * w.capacity;
    w.use.deadband = 0.002 * w.capacity;
    if (!k.low.empty()) {
        if (!low_of(k.low, w.gallons, w.capacity, w.low))
            return k.at + ": low: must be a percentage (25%), litres (300L) or US gallons (80gal) within the tank, not " +
                   shown(k.low);
        w.low_given = true;
    }
    return "";
}

std::string state_json(const Watched &w)
{
    Json_object o;
    o.string("time", iso_of(w.time));
    std::string s = o.text;
    // The fill's own members, as the call wrote them.
    size_t open = w.fill.find('{'), close = w.fill.rfind('}');
    if (open != std::string::npos && close != std::string::npos && close > open + 1)
        s += "," + w.fill.substr(open + 1, close - open - 1);
    Json_object m;
    if (w.conf.ullage)
        m.number("ullage", w.reading);
    if (w.water)
        m.number("water", w.water_level);
    m.number("raw", w.raw);
    const Use &u = w.use;
    m.member("rate", number_or_null(u.known, u.rate));
    m.member("rate_low", number_or_null(u.known, u.low));
    m.member("rate_high", number_or_null(u.known, u.high));
    double days = 0, lo = 0, hi = 0, empty = 0, e_lo = 0, e_hi = 0;
    bool left = days_until(u, w.volume, w.low_given ? w.low : 0, days, lo, hi);
    bool to_empty = days_until(u, w.volume, 0, empty, e_lo, e_hi);
    m.member("days_left", number_or_null(left, days));
    m.member("days_left_low", number_or_null(left, lo));
    m.member("days_left_high", number_or_null(left, hi));
    m.member("days_to_empty", number_or_null(to_empty, empty));
    bool order = left && w.conf.lead_days > 0;
    m.member("order_by", order ? json_string(date_of(w.time + (days - w.conf.lead_days) * 86400)) : "null");
    m.number("used", u.used);
    m.member("dropped", std::to_string(w.dropped));
    m.member("spikes", std::to_string(w.sensor.spikes));
    m.member("alerts", alerts(w));
    return s + "," + m.text.substr(1) + "}";
}

namespace {

// Rising water: the water's level more than 0.5 % of the tank's depth
// above its lowest of the last 24 hours.
void water_at(Watched &w, double time, double level)
{
    long hour = static_cast<long>(std::floor(time / 3600));
    if (!w.water_hours.empty() && w.water_hours.back().first == hour)
        w.water_hours.back().second = std::min(w.water_hours.back().second, level);
    else
        w.water_hours.emplace_back(hour, level);
    while (w.water_hours.size() > 1 && w.water_hours.front().first <= hour - 24)
        w.water_hours.pop_front();
    double lowest = level;
    for (const auto &[h, l] : w.water_hours)
        lowest = std::min(lowest, l);
    w.water_level = level;
    w.rising = level - lowest > 0.005 * w.depth * w.per;
}

} // namespace

bool watched_reading(Watched &w, const std::string &payload, double now, std::string &state, Stored &row,
                     std::string &why, std::string &notice)
{
    state.clear();
    notice.clear();
    double raw = 0, water_raw = 0, time = now;
    if (!payload_number(payload, w.conf.field, raw, why) ||
        (w.water && !payload_number(payload, w.conf.water_field, water_raw, why)) ||
        (!w.conf.time_field.empty() && !payload_time(payload, w.conf.time_field, time, why))) {
        ++w.dropped;
        return false;
    }
    auto reading_text = [&](double sensor_reading, double &reading) {
        reading = w.converted ? sensor_reading * w.per : sensor_reading;
        char text[40];
        snprintf(text, sizeof text, "%.17g", reading);
        return std::string(text);
    };
    // The core judges each reading on its own: one outside the tank is
    // dropped before it reaches the median.
    double reading = 0;
    std::string out;
    Refusal bad;
    if (!bulk_row(w.bulk, reading_text(raw, reading), out, bad)) {
        why = said(bad);
        ++w.dropped;
        bool was = w.out_of_range;
        w.out_of_range = true;
        if (!was && !w.fill.empty())
            state = w.state = state_json(w);
        return false;
    }
    w.out_of_range = false;
    Filtered f = filtered(w.sensor, raw, time);
    if (f.spike) {
        char line[160];
        snprintf(line, sizeof line, "a spike: %.17g, far from the readings around it; the median held", f.spiked);
        notice = line;
    }
    double water = 0;
    if (w.water) {
        // The water's reading through its own median into this reading's
        // call: the fill's water and product volumes with it.
        Call c = w.call;
        c.asked.water = reading_text(filtered(w.water_sensor, water_raw, time).value, water);
        Bulk b;
        out.clear();
        if (Refusal no = bulk_of(c, b); no || !bulk_row(b, reading_text(f.value, reading), out, bad)) {
            why = said(no ? no : bad);
            ++w.dropped;
            return false;
        }
    } else if (f.value != raw) {
        out.clear();
        if (!bulk_row(w.bulk, reading_text(f.value, reading), out, bad)) {
            why = said(bad);
            ++w.dropped;
            return false;
        }
    }
    double volume = 0, percent = 0;
    if (!member_number(out, w.gallons ? "us_gallons" : "litres", volume) || !member_number(out, "percent", percent)) {
        why = "the fill gave no volume";
        ++w.dropped;
        return false;
    }
    w.noisy = f.noise > 0.01 * w.depth;
    w.stuck = f.stuck;
    // A sudden drop: below the last hour's volume by more than 5 % of the
    // tank and more than three hours of the use.
    const Use &u = w.use;
    double usual = u.known && u.rate > 0 ? 3 * u.rate / 24 : 0;
    w.dropping = !u.volumes.empty() && time - u.times.back() <= 2 * 3600.0 &&
                 u.volumes.back() - volume > std::max(0.05 * w.capacity, usual);
    use_add(w.use, time, volume);
    if (w.water)
        water_at(w, time, water);
    w.time = time;
    w.raw = raw;
    w.reading = reading;
    w.volume = volume;
    w.percent = percent;
    w.fill = out;
    state = w.state = state_json(w);
    row = Stored{time, raw, reading, volume, percent};
    return true;
}

void watched_history(Watched &w, const Stored &row)
{
    use_add(w.use, row.time, row.volume);
}

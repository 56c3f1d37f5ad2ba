/*
 * Turns a configured tank into a judged fill, then each sensor payload into a state json and a row
 * to store. watched_of comes first, since it sets the units, capacity, depth and low level the
 * rest reads. watched_reading parses, corrects, judges and filters a payload in that order, and
 * writes the last reading's fields near its end, so a dropped payload leaves the previous reading
 * in place. state_json builds its text from those fields and from the outlook watched_refit made.
 * Sensor scatter and depth are in the sensor's unit, readings given to the fill in the tank's.
 */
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

// The sensor's noise as a volume: its scatter over the tank's mean
// volume a unit of the sensor's reading.
double volume_noise(const Watched &w)
{
    // Scatter and depth share the sensor's unit, so the quotient is a share of the tank: 10 mm of
    // scatter over 2000 mm in a 2000 litre tank is 10 litres. A depth of 0 gives 0 and avoids the
    // division.
    return w.depth > 0 ? w.sensor_noise * w.capacity / w.depth : 0;
}

// The ids of the alerts that are on, as a json array in the order of alert_names, or "[]" when
// none is. The caller puts it in as a raw member, so the brackets and quotes are made here.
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
    // Json has no way to write infinity or NaN, so these become null just as an unknown value
    // does.
    if (!known || !std::isfinite(v))
        return "null";
    std::string s;
    append_exact(s, v);   // as Json_object::number writes it
    return s;
}

} // namespace

// The position of an entry is its bit in alert_bits and its place in the state's array, so
// reordering changes both. There must be alert_count initialisers: a missing one would leave a
// null test for the loops to call. Rising water looks at w.wet first because a tank without a
// water reading has none.
const Alert alert_names[alert_count] = {
    {"low", "low", [](const Watched &w) { return w.low_on; }, false},
    {"sudden drop", "sudden_drop", [](const Watched &w) { return w.dropping; }, false},
    {"rising water", "rising_water", [](const Watched &w) { return w.wet && w.wet->rising; }, true},
    {"sensor noisy", "sensor_noisy", [](const Watched &w) { return w.noisy; }, false},
    {"sensor stuck", "sensor_stuck", [](const Watched &w) { return w.stuck; }, false},
    {"sensor stale", "sensor_stale", [](const Watched &w) { return w.stale; }, false},
    {"out of range", "out_of_range", [](const Watched &w) { return w.out_of_range; }, false},
};

std::string event_json(const Event &e)
{
    Json_object o;
    o.string("time", iso_of(e.time));
    o.number("volume", e.volume);
    o.number("before", e.before);
    o.number("after", e.after);
    return o.close();
}

unsigned alert_bits(const Watched &w)
{
    // Entry i sets bit i: low (bit 0) with sensor noisy (bit 3) gives 1 + 8 = 9.
    unsigned bits = 0;
    for (int i = 0; i < alert_count; ++i)
        if (alert_names[i].on(w))
            bits |= 1u << i;
    return bits;
}

bool low_of(const std::string &text, bool gallons, double capacity, double &low)
{
    // A share of the tank, or a volume with its unit (the space between
    // them allowed).
    auto plain = [](std::string n, double &v) {
        // Takes one space off an end at a time, the back first, until neither end has one.
        while (!n.empty() && (n.back() == ' ' || n.front() == ' '))
            n.erase(n.back() == ' ' ? n.size() - 1 : 0, 1);
        return read_plain(n, v).empty() && v >= 0;
    };
    double v = 0;
    std::string number;
    Volume_unit unit = volume_suffix(text, number);
    if (unit == Volume_unit::none) {
        if (text.empty() || text.back() != '%' || !plain(text.substr(0, text.size() - 1), v))
            return false;
        // 25% of a capacity of 2000 is 500.
        low = v / 100 * capacity;
    } else if (!plain(number, v)) {
        return false;
    } else if (unit == Volume_unit::litres) {
        // The result is in the tank's own volume unit, so a level is converted only when its
        // suffix differs from it: 300L stays 300 in a litre tank and becomes about 79.3 in a
        // gallon tank.
        low = gallons ? v / gallon_litres() : v;
    } else {
        low = gallons ? v : v * gallon_litres();
    }
    // A level equal to the capacity is accepted. The low argument has been written even when this
    // returns false, so callers must go by the result.
    return low <= capacity;
}

// Order matters here: the tank file and its chart fill in the request, bulk_of judges it, and only
// then are the capacity and units known from which depth, spike limits and a percentage low level
// are worked out.
std::string watched_of(const Tank_config &k, Watched &w)
{
    w.conf = k;
    Call c;
    c.asked.preset = k.preset;
    std::string text;
    if (!k.tank.empty()) {
        if (std::string why = file_text(k.tank, line_of(k, "tank") + ": tank", text); !why.empty())
            return why;
        if (Refusal bad = tank_file(text, k.tank, c.asked, c.from))
            return said(bad);
    }
    if (std::string why = read_chart(c.asked, c.from.chart_path); !why.empty())
        return why;
    // The command and format are set after the tank file is read. The reading is given as "-" in
    // the stick or ullage member; the actual readings come later, through bulk_values.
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
    if (w.water) {
        w.wet = std::make_unique<Wet>();
        // A copy, because bulk_water is applied to it for each reading while w.bulk keeps the fill
        // as it was judged. The copy has to follow bulk_of.
        w.wet->bulk = w.bulk;
    }
    const Request &r = w.bulk.request;
    if (!(r.volumes.capacity > 0) || !r.volumes.unit)
        return line_of(k, "tank") + ": tank: its volume is not known (a unit, or a chart's volumes, is needed)";
    const Unit *tank_unit = r.volumes.unit, *sensor = k.unit.empty() ? tank_unit : unit_named(k.unit);
    // Compares the unit pointers; with no unit in the config both are the tank's and no reading is
    // converted.
    w.converted = sensor != tank_unit;
    // A sensor in millimetres on a tank in centimetres gives 1 / 10 = 0.1, so a reading of 1500
    // becomes 150.
    w.per = sensor->millimetres / tank_unit->millimetres;
    w.gallons = tank_unit->cubic_inches > 0;
    w.capacity = w.gallons ? (r.volumes.capacity * tank_unit->cubic_inches) / gallon_cubic_inches
                           : r.volumes.capacity * tank_unit->litres;
    // Dividing by per brings the span into the sensor's unit: 200 cm / 0.1 is 2000 mm. The spike
    // limit below, 2 % of it, is then 40 mm, comparable with the unconverted values the filter is
    // given.
    w.depth = (stick_most(r) - stick_least(r)) / w.per;
    w.sensor.size = k.median;
    w.sensor.spike_at = 0.02 * w.depth;
    if (w.wet) {
        w.wet->sensor.size = k.median;
        w.wet->sensor.spike_at = 0.02 * w.depth;
    }
    w.use.capacity = w.capacity;
    if (!k.low.empty()) {
        if (!low_of(k.low, w.gallons, w.capacity, w.low))
            return line_of(k, "low") + ": low: must be a percentage (25%), litres (300L) or US gallons (80gal) within the tank, not " +
                   shown(k.low);
        w.low_given = true;
    }
    return "";
}

std::string state_json(const Watched &w)
{
    // This object is left unclosed; its members are joined with those of m at the end.
    Json_object o;
    o.string("time", iso_of(w.time));
    // The fill's own members, as the call has them (with the water's
    // where the row is of the water's fill).
    for (const Column &c : (w.wet_row ? w.wet->bulk : w.bulk).stream.columns)
        o.number(c.name, w.at.*c.value);
    std::string s = o.text;
    Json_object m;
    if (w.conf.ullage)
        m.number("ullage", w.reading);
    if (w.water)
        m.number("water", w.wet->level);
    m.number("raw", w.raw);
    if (w.conf.air)   // the air's temperature the reading was corrected for (null: none known yet)
        m.member("corrected_for", number_or_null(w.corrected, w.corrected_for));
    double rate = 0, r_lo = 0, r_hi = 0;
    bool known = week_rate(w.outlook, w.time, rate, r_lo, r_hi);
    m.member("rate", number_or_null(known, rate));
    m.member("rate_low", number_or_null(known, r_lo));
    m.member("rate_high", number_or_null(known, r_hi));
    double noise = volume_noise(w), days = 0, lo = 0, hi = 0, empty = 0, e_lo = 0, e_hi = 0;
    // The noise is squared because a variance is passed. Without a low level the days left run to
    // empty, the same as days_to_empty.
    bool left = days_until(w.outlook, w.time, w.volume - (w.low_given ? w.low : 0), noise * noise, days, lo, hi);
    bool to_empty = days_until(w.outlook, w.time, w.volume, noise * noise, empty, e_lo, e_hi);
    m.member("days_left", number_or_null(left, days));
    m.member("days_left_low", number_or_null(left, lo));
    m.member("days_left_high", number_or_null(left, hi));
    m.member("days_to_empty", number_or_null(to_empty, empty));
    // With 12 days left and 5 lead days the order date is 7 days after the reading; with 3 days
    // left the difference is held at 0 and the reading's own date is given.
    bool order = left && w.conf.lead_days > 0;
    m.member("order_by", order ? json_string(date_of(w.time + std::max(days - w.conf.lead_days, 0.0) * 86400)) : "null");
    m.string("model", model_name(w.model.kind));
    m.member("history_days", std::to_string(w.model.days));
    bool dd = w.model.kind == Model::weather;
    // Degree days in the weather's own degrees, the factor both ways.
    double per_degree = w.fahrenheit ? w.model.slope / 1.8 : w.model.slope;
    m.member("base_temperature", number_or_null(dd, w.fahrenheit ? w.model.tb * 1.8 + 32 : w.model.tb));
    m.member("degree_days_per_unit", number_or_null(dd && per_degree > 0, 1 / per_degree));
    m.member("use_per_degree_day", number_or_null(dd, per_degree));
    m.number("used", w.use.used);
    m.number("lost", w.use.lost);
    if (w.conf.heating_value > 0)
        m.number("energy", w.use.used * w.conf.heating_value);
    m.member("dropped", std::to_string(w.dropped));
    m.member("spikes", std::to_string(w.sensor.spikes));
    m.member("alerts", alerts(w));
    // Drops the opening brace of m so that both texts make one object. The comma is sound because
    // m has at least "raw" in it.
    return s + "," + m.text.substr(1) + "}";
}

namespace {

// Rising water: the water's level more than 0.5 % of the tank's depth
// above its lowest of the last 24 hours.
void water_at(Watched &w, double time, double level)
{
    // The last day's hours in order, each its lowest: a reading out of
    // order goes into its own hour, or nowhere when older than the day.
    long hour = static_cast<long>(std::floor(time / 3600));
    long newest = w.wet->hours.empty() ? hour : std::max(hour, w.wet->hours.back().first);
    // The pair's very low second value makes the search land on this hour's entry whatever level
    // it holds, or on the place to insert one.
    auto at = std::lower_bound(w.wet->hours.begin(), w.wet->hours.end(), std::make_pair(hour, -1e300));
    // With the newest hour at 100, hours 77 to 100 are kept and 76 is too old.
    if (hour > newest - 24) {
        if (at != w.wet->hours.end() && at->first == hour)
            at->second = std::min(at->second, level);
        else
            w.wet->hours.insert(at, {hour, level});
    }
    size_t old = 0;
    // Stops before the last entry, so the erase leaves at least one hour.
    while (old + 1 < w.wet->hours.size() && w.wet->hours[old].first <= newest - 24)
        ++old;
    w.wet->hours.erase(w.wet->hours.begin(), w.wet->hours.begin() + static_cast<std::ptrdiff_t>(old));
    // Starting from the current level keeps the rise from being negative, also when the reading
    // was too old to be put in.
    double lowest = level;
    for (const auto &[h, l] : w.wet->hours)
        lowest = std::min(lowest, l);
    w.wet->level = level;
    // The level is in the tank's unit and depth in the sensor's, hence per: 2000 mm × 0.1 is 200
    // cm, and the alert needs a rise of more than 1 cm.
    w.wet->rising = level - lowest > 0.005 * w.depth * w.per;
}

} // namespace

bool watched_reading(Watched &w, const std::string &payload, double now, std::string &state, Stored &row,
                     std::string &why, std::string &notice)
{
    state.clear();
    notice.clear();
    // Without a time field in the config the arrival time stands as the reading's time.
    double raw = 0, water_raw = 0, time = now;
    if (!payload_number(payload, w.conf.field, raw, why) ||
        (w.water && !payload_number(payload, w.conf.water_field, water_raw, why)) ||
        (!w.conf.time_field.empty() && !payload_time(payload, w.conf.time_field, time, why))) {
        ++w.dropped;
        return false;
    }
    // A retained payload with the same raw value and no newer time is a repeat. The empty why
    // tells the caller so, and it is not counted as dropped.
    if (w.retained && w.filled && raw == w.raw && (w.conf.time_field.empty() || time <= w.time)) {
        why.clear();
        return false;
    }
    if (time > w.future_after) {
        why = "dated " + iso_of(time) + ", beyond the clock";
        ++w.dropped;
        // The drop count is part of the state, so it is built again, but only once a reading has
        // been taken, since the state describes that reading.
        if (w.filled)
            state = w.state = state_json(w);
        return false;
    }
    // A sensor's own quality below what it is trusted at drops the reading.
    if (!w.conf.quality_field.empty()) {
        double q = 0;
        if (!payload_number(payload, w.conf.quality_field, q, why)) {
            ++w.dropped;
            return false;
        }
        if (q < w.conf.min_quality) {
            why = "its quality " + shortest(q) + " is below " + shortest(w.conf.min_quality);
            ++w.dropped;
            if (w.filled)
                state = w.state = state_json(w);
            return false;
        }
    }
    // An ultrasonic sensor in air reads at 20 °C's speed of sound: its
    // reading at the air's own temperature, from the payload, the
    // weather, or as given.
    double value = raw;
    if (w.conf.air) {
        double celsius = 0;
        bool known = true;
        // A configured payload field has no fallback: if it is missing or out of range the reading
        // is dropped, not corrected by the weather. The negated range test also catches NaN.
        if (!w.conf.temperature_field.empty()) {
            if (!payload_number(payload, w.conf.temperature_field, celsius, why) || !(celsius >= -90 && celsius <= 70)) {
                if (why.empty())
                    why = w.conf.temperature_field + " is beyond any air on earth: " + shortest(celsius);
                ++w.dropped;
                return false;
            }
        } else if (w.weather && w.weather->read) {
            celsius = w.weather->latest;
        } else if (w.conf.air_fixed) {
            celsius = w.conf.air_temperature;
        } else {
            known = false;
        }
        // When no temperature is known the reading goes on uncorrected and the state shows null
        // for corrected_for.
        w.corrected = known;
        w.corrected_for = celsius;
        if (known)
            value = sound_corrected(raw, celsius);
    }
    // A sensor's reading in the tank's unit.
    auto in_tank = [&](double sensor_reading) { return w.converted ? sensor_reading * w.per : sensor_reading; };
    // The core judges each reading on its own: one outside the tank is
    // dropped before it reaches the median.
    double reading = 0;
    Row at;
    Refusal bad;
    if (!bulk_values(w.bulk, reading = in_tank(value), at, bad)) {
        why = said(bad);
        ++w.dropped;
        // The state is returned only as the alert turns on; further readings outside the tank just
        // raise the count, without a new state each time.
        bool was = w.out_of_range;
        w.out_of_range = true;
        if (!was && w.filled)
            state = w.state = state_json(w);
        return false;
    }
    w.out_of_range = false;
    // The filter works in the sensor's unit, as its spike limit does; conversion to the tank's
    // unit comes after it.
    Filtered f = filtered(w.sensor, value, time);
    if (f.spike) {
        char line[160];
        snprintf(line, sizeof line, "a spike: %s, far from the readings around it; the median held", shortest(f.spiked).c_str());
        notice = line;
    }
    double water = 0;
    if (w.wet) {
        // The water's reading through its own median into this reading's
        // fill: its water and product volumes with it.
        water = in_tank(filtered(w.wet->sensor, water_raw, time).value);
        Refusal no = bulk_water(w.wet->bulk, water);
        // The row is worked out only if the water was accepted, and again even for an unchanged
        // median, because the earlier row came from the fill without this water.
        if (no || !bulk_values(w.wet->bulk, reading = in_tank(f.value), at, bad)) {
            why = said(no ? no : bad);
            ++w.dropped;
            return false;
        }
    } else if (f.value != value && !bulk_values(w.bulk, reading = in_tank(f.value), at, bad)) {
        why = said(bad);
        ++w.dropped;
        return false;
    }
    // By now the row belongs to the filtered value: either worked out again above, or still the
    // first one because the filter returned the value unchanged.
    double volume = w.gallons ? at.us_gallons : at.litres, percent = at.percent;
    w.noisy = f.noise > 0.01 * w.depth;
    w.sensor_noise = f.noise;
    // Measured before use_add is given this reading. A reading out of order adds no interval, and
    // a sixteenth pushes out the oldest.
    if (w.use.day_last > 0 && time > w.use.day_last) {
        w.intervals.push_back(time - w.use.day_last);
        if (w.intervals.size() > 15)
            w.intervals.erase(w.intervals.begin());
    }
    double rate = 0, r_lo = 0, r_hi = 0;
    // The rate and noise have to be in w.use before use_add is called with it; an unknown rate
    // goes in as 0.
    w.use.rate = week_rate(w.outlook, time, rate, r_lo, r_hi) ? rate : 0;
    w.use.noise = volume_noise(w);
    Taken step = use_add(w.use, time, volume);
    // A delivery ends the low alert at once, without waiting for the margin below. Any other event
    // is a loss, shown for 86400 seconds, one day, from its own time.
    if (step.event) {
        w.events.push_back(step.e);
        if (step.e.delivery)
            w.low_on = false;
        else
            w.loss_until = step.e.time + 86400;
    }
    w.dropping = time < w.loss_until;
    w.day_closed = step.day;
    // Fitting again is kept for a closed day or a missing outlook, and comes before state_json so
    // that the new state uses the new outlook.
    if (step.day || !w.outlook.known)
        watched_refit(w);
    // Stuck only where the level should have moved: the same reading for
    // 12 hours while the use would have taken 1 % of the tank.
    w.stuck = f.stuck && w.use.rate > 0 && w.use.rate * (time - w.sensor.same_since) / 86400 >= 0.01 * w.capacity;
    // The gap between on and off stops the alert flickering around the level: in a 2000 litre tank
    // with low at 500 it comes on at 500 and goes off above 600, or higher if three times the
    // noise is more than 100. Between the two it stays as it was.
    if (w.low_given) {
        if (volume <= w.low)
            w.low_on = true;
        else if (volume > w.low + std::max(0.05 * w.capacity, 3 * volume_noise(w)))
            w.low_on = false;
    }
    if (w.water)
        water_at(w, time, water);
    w.stale = false;
    // From here the reading becomes the tank's last one. All of these must be set before
    // state_json, which reads them from w.
    w.time = time;
    w.raw = raw;
    w.reading = reading;
    w.volume = volume;
    w.percent = percent;
    w.at = at;
    w.filled = true;
    w.wet_row = w.wet != nullptr;
    state = w.state = state_json(w);
    row = Stored{time, raw, reading, volume, percent};
    return true;
}

void watched_restored(Watched &w, const Stored &row)
{
    Row at;
    Refusal bad;
    // The stored reading is already filtered and in the tank's unit, so it goes straight to the
    // fill. If the fill refuses it, the tank stays without a last reading.
    if (!bulk_values(w.bulk, row.reading, at, bad))
        return;
    w.time = row.time;
    w.raw = row.raw;
    w.reading = row.reading;
    w.volume = row.volume;
    w.percent = row.percent;
    w.at = at;
    w.filled = true;
    // The row came from w.bulk, and state_json must use the columns of the same fill.
    w.wet_row = false;
    w.low_on = w.low_given && row.volume <= w.low;
}

void watched_refit(Watched &w)
{
    static const Weather none;
    const Weather &wx = w.weather ? *w.weather : none;
    w.model = model_of(w.use.days, wx, w.conf.heats);
    // LONG_MIN marks that the use has no current day yet; the day of the last reading, counted
    // from the epoch, is taken then.
    long day = w.use.day == LONG_MIN ? static_cast<long>(std::floor(w.time / 86400)) : w.use.day;
    w.outlook = outlook_of(w.model, wx, day, w.capacity);
}

double stale_after(const Watched &w)
{
    // The median keeps one long outage from stretching the limit. Hourly readings give 3 hours,
    // unless the configured silence is longer.
    double usual = w.intervals.empty() ? 0 : median_of(w.intervals);
    return std::max(w.conf.stale, 3 * usual);
}

bool watched_stale(Watched &w, double clock)
{
    // Without a reading there is no time to measure the silence from.
    if (!w.filled)
        return false;
    bool stale = clock - w.time > stale_after(w);
    // Only a change builds a new state, so repeated calls during one silence return true once.
    if (stale == w.stale)
        return false;
    w.stale = stale;
    w.state = state_json(w);
    return true;
}

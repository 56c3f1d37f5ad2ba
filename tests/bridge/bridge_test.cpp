// The bridge's parts without a broker: its config, what it reads from
// payloads, the filters, the use a day on a simulated month, and a
// tank's state against the lying cylinder's closed form.
#include "config.h"
#include "discovery.h"
#include "sensor.h"
#include "use.h"
#include "watched.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

using nlohmann::json;

namespace {

// A flat-ended lying cylinder's contents, in litres, at a level h (mm):
// the circular segment's area times the length.
double litres(double d, double len, double h)
{
    double r = 0.5 * d;
    return len * (r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(2 * r * h - h * h)) * 1e-6;
}

std::string folder()
{
    std::string dir = testing::TempDir() + "bridge_test";
    std::string cmd = "mkdir -p '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    return dir;
}

void write(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

const char *oil = "shape = \"horizontal\"\ndiameter = 1000\nlength = 2000\nunit = \"mm\"\n";

std::string config_text(const std::string &tank_extra)
{
    return "[[tank]]\nname = \"oil\"\ntank = \"oil.toml\"\ntopic = \"sensors/oil\"\n" + tank_extra;
}

// A config and its tank, loaded as the bridge loads them.
Watched watched(const std::string &tank_extra)
{
    std::string dir = folder();
    write(dir + "/oil.toml", oil);
    Config c;
    std::string why = config_of(config_text(tank_extra), dir + "/tanks.toml", c);
    EXPECT_EQ(why, "");
    Watched w;
    if (why.empty()) {
        why = watched_of(c.tanks[0], w);
        EXPECT_EQ(why, "");
    }
    return w;
}

} // namespace

TEST(BridgeConfig, DefaultsAndPaths)
{
    Config c;
    ASSERT_EQ(config_of(config_text("reading = \"ullage\"\nmedian = 5\nlow = \"25%\"\nlead_days = 10\n"), "/etc/tanks.toml", c), "");
    EXPECT_EQ(c.host, "127.0.0.1");
    EXPECT_EQ(c.port, 1883);
    EXPECT_EQ(c.prefix, "dipstick");
    EXPECT_EQ(c.discovery, "homeassistant");
    EXPECT_EQ(c.store, "/etc/tanks.db");
    ASSERT_EQ(c.tanks.size(), 1u);
    EXPECT_EQ(c.tanks[0].tank, "/etc/oil.toml");
    EXPECT_TRUE(c.tanks[0].ullage);
    EXPECT_EQ(c.tanks[0].median, 5);
    EXPECT_EQ(c.tanks[0].lead_days, 10);
    Config b;
    ASSERT_EQ(config_of("broker = \"[::1]:8883\"\ndiscovery = \"\"\n" + config_text(""), "t.toml", b), "");
    EXPECT_EQ(b.host, "::1");
    EXPECT_EQ(b.port, 8883);
    EXPECT_EQ(b.discovery, "");
}

TEST(BridgeConfig, PasswordFromItsFile)
{
    std::string dir = folder();
    write(dir + "/mqtt.pw", "s3cret word\n");
    Config c;
    ASSERT_EQ(config_of("user = \"tanks\"\npassword_file = \"mqtt.pw\"\n" + config_text(""), dir + "/tanks.toml", c), "");
    EXPECT_EQ(c.user, "tanks");
    EXPECT_EQ(c.password, "s3cret word");
    Config none;
    std::string why = config_of("password_file = \"absent.pw\"\n" + config_text(""), dir + "/tanks.toml", none);
    EXPECT_NE(why.find("password_file: cannot read"), std::string::npos) << why;
}

TEST(BridgeConfig, Refusals)
{
    struct Case {
        std::string text, why;
    } cases[] = {
        {"", "t.toml: a [[tank]] table is needed for each tank"},
        {"password = \"x\"\n" + config_text(""), "t.toml:1: password: not a key of the bridge's config"},
        {"broker = \"localhost\"\n" + config_text(""), "t.toml: broker: must be host:port, not localhost"},
        {"broker = \"h:70000\"\n" + config_text(""), "t.toml: broker: must be host:port, not h:70000"},
        {"prefix = \"a/#\"\n" + config_text(""), "t.toml: prefix: must be a topic without + or #"},
        {config_text("median = 4.5\n"), "t.toml:1: median: must be a whole number of readings"},
        {config_text("median = 0\n"), "t.toml:5: median: must be a number from 1 to 101"},
        {config_text("reading = \"depth\"\n"), "t.toml:1: reading: must be stick or ullage, not depth"},
        {config_text("unit = \"furlong\"\n"), "t.toml:1: unit: must be mm, cm, m, in or ft, not furlong"},
        {config_text("colour = 1\n"), "t.toml:5: colour: not a key of a tank"},
        {"[[tank]]\nname = \"oil tank\"\ntank = \"a\"\ntopic = \"x\"\n",
         "t.toml:1: name: must be letters, digits, _ or -, at most 64 of them"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"x/+\"\n", "t.toml:1: topic: must be a topic without + or #"},
        {config_text("") + config_text(""), "t.toml:5: name: oil names two tanks"},
        {"[[tank]]\nname = 3\n", "t.toml:2: name: must be a text"},
        {config_text("water_field = \"water\"\n"), "t.toml:1: water_field: needs field, the product's reading in the same json payload"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        Config c;
        EXPECT_EQ(config_of(k.text, "t.toml", c), k.why);
    }
}

TEST(BridgePayload, NumbersAndTheirRefusals)
{
    struct Case {
        const char *payload, *field;
        bool ok;
        double v;
        const char *why;
    } cases[] = {
        {"850", "", true, 850, ""},
        {" 850.5\r\n", "", true, 850.5, ""},
        {"-1e2", "", true, -100, ""},
        {"850mm", "", false, 0, "not a finite number"},
        {"nan", "", false, 0, "not a finite number"},
        {"inf", "", false, 0, "not a finite number"},
        {"1e999", "", false, 0, "not a finite number"},
        {"0x10", "", false, 0, "not a finite number"},
        {"", "", false, 0, "not a finite number"},
        {"8\xff" "5", "", false, 0, "not text"},
        {"8\0" "5", "", false, 0, "not text"},
        {"{\"distance\": 812}", "distance", true, 812, ""},
        {"{\"distance\": \"812.25\"}", "distance", true, 812.25, ""},
        {"{\"sensor\": {\"level\": {\"mm\": 42}}}", "sensor.level.mm", true, 42, ""},
        {"{\"sensor\": {\"level\": 42}}", "sensor.level.mm", false, 0, "no sensor.level.mm in it"},
        {"{\"distance\": true}", "distance", false, 0, "distance is not a finite number"},
        {"{\"distance\": null}", "distance", false, 0, "distance is not a finite number"},
        {"{\"distance\": \"NaN\"}", "distance", false, 0, "distance is not a finite number"},
        {"{\"level\": 3}", "distance", false, 0, "no distance in it"},
        {"812", "distance", false, 0, "no distance in it"},
        {"{\"distance\": 8", "distance", false, 0, "not json"},
        {"[1, 2]", "distance", false, 0, "no distance in it"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.payload);
        double v = 0;
        std::string why;
        std::string payload = std::string(k.payload) == "8" ? std::string("8\0" "5", 3) : k.payload;
        EXPECT_EQ(payload_number(payload, k.field, v, why), k.ok);
        EXPECT_EQ(why, k.why);
        if (k.ok) {
            EXPECT_EQ(v, k.v);
        }
    }
}

TEST(BridgePayload, Times)
{
    // Against Python's datetime (timezone.utc).
    struct Case {
        const char *text;
        bool ok;
        double t;
    } cases[] = {
        {"2027-01-03T12:00:00Z", true, 1798977600},
        {"2027-01-03 12:00:00", true, 1798977600},
        {"2027-01-03T13:30:00+01:30", true, 1798977600},
        {"2027-01-03T10:00:00-02:00", true, 1798977600},
        {"2024-02-29T23:59:30Z", true, 1709251170},
        {"2027-01-03T12:00:00.25Z", true, 1798977600.25},
        {"1969-12-31T00:00:00Z", true, -86400},
        {"2026-02-29T00:00:00Z", false, 0},
        {"2026- 9- 4T00:00:00Z", false, 0},
        {"2027-01-03T24:00:00Z", false, 0},
        {"2027-01-03T12:00:00 Z", false, 0},
        {"2027-01-03", false, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        double t = 0;
        EXPECT_EQ(iso_time(k.text, t), k.ok);
        if (k.ok) {
            EXPECT_EQ(t, k.t);
        }
    }
    EXPECT_EQ(iso_of(1798977600), "2027-01-03T12:00:00Z");
    EXPECT_EQ(iso_of(1709251170.5), "2024-02-29T23:59:30.500Z");
    EXPECT_EQ(iso_of(-86400), "1969-12-31T00:00:00Z");
    EXPECT_EQ(date_of(1798977600 + 43199), "2027-01-03");
    double t = 0;
    std::string why;
    EXPECT_TRUE(payload_time("{\"t\": 1798977600}", "t", t, why));
    EXPECT_EQ(t, 1798977600);
    EXPECT_TRUE(payload_time("{\"at\": {\"t\": \"2027-01-03T12:00:00Z\"}}", "at.t", t, why));
    EXPECT_EQ(t, 1798977600);
    EXPECT_FALSE(payload_time("{\"t\": \"yesterday\"}", "t", t, why));
    EXPECT_EQ(why, "t is not a time (ISO 8601, or seconds since 1970)");
}

TEST(BridgeSensor, MedianHoldsASpikeAndCountsIt)
{
    Sensor s;
    s.size = 5;
    s.spike_at = 20;
    double readings[] = {500, 501, 499, 500, 502, 900, 501, 500};
    std::vector<double> medians;
    long spikes_seen = 0;
    for (size_t i = 0; i < std::size(readings); ++i) {
        Filtered f = filtered(s, readings[i], static_cast<double>(i) * 60);
        medians.push_back(f.value);
        if (f.spike) {
            ++spikes_seen;
            EXPECT_EQ(f.spiked, 900);
            EXPECT_EQ(i, 6u);   // judged when the next reading is back
        }
    }
    EXPECT_EQ(spikes_seen, 1);
    EXPECT_EQ(s.spikes, 1);
    for (double m : medians)
        EXPECT_LE(std::fabs(m - 500), 2);
}

TEST(BridgeSensor, ARefillIsNotASpike)
{
    Sensor s;
    s.size = 3;
    s.spike_at = 20;
    for (int i = 0; i < 10; ++i)
        filtered(s, 800, i * 60.0);
    for (int i = 10; i < 20; ++i)
        EXPECT_FALSE(filtered(s, 200, i * 60.0).spike);
    EXPECT_EQ(s.spikes, 0);
    EXPECT_EQ(filtered(s, 200, 1200).value, 200);
}

TEST(BridgeSensor, NoiseAndStuck)
{
    // The robust scatter of successive differences, over 2: the noise's
    // standard deviation, within a fifth, on a slow drain.
    std::mt19937_64 gen(7);
    std::normal_distribution<double> noise(0, 3);
    for (int run = 0; run < 20; ++run) {
        Sensor s;
        double sum = 0;
        int n = 0;
        for (int i = 0; i < 600; ++i) {
            Filtered f = filtered(s, 500 + i * 0.01 + noise(gen), i * 60.0);
            if (i >= 30) {
                sum += f.noise;
                ++n;
            }
        }
        EXPECT_NEAR(sum / n, 3, 0.6);
    }
    Sensor s;
    Filtered f{};
    for (int i = 0; i < 29; ++i)
        f = filtered(s, 640, i * 3600.0);
    EXPECT_FALSE(f.stuck);   // 28 hours, but 29 readings
    f = filtered(s, 640, 29 * 3600.0);
    EXPECT_TRUE(f.stuck);
    f = filtered(s, 641, 30 * 3600.0);
    EXPECT_FALSE(f.stuck);
    Sensor fast;
    for (int i = 0; i < 100; ++i)
        f = filtered(fast, 640, i * 60.0);
    EXPECT_FALSE(f.stuck);   // 100 readings, but not 12 hours
}

// A simulated month: a 1,000 L tank used at 30 L a day in a daily rhythm
// (twice as much by day as by night), read every 10 minutes with noise of
// 2 L and a spike now and then, refilled on day 12. The days left at the
// end within a tenth of the truth, and Sen's interval around the rate.
TEST(BridgeUse, DaysLeftOnASimulatedMonth)
{
    std::mt19937_64 gen(11);
    std::normal_distribution<double> noise(0, 2);
    std::uniform_real_distribution<double> u(0, 1);
    int covered = 0, runs = 40;
    for (int run = 0; run < runs; ++run) {
        Use use;
        use.refill = 20;
        use.deadband = 2;
        double v = 900, t0 = 1798977600;
        for (int i = 0; i < 30 * 144; ++i) {
            double t = t0 + i * 600.0;
            double hour = std::fmod(i / 6.0, 24);
            double rate = (hour >= 7 && hour < 19 ? 40.0 : 20.0) / 144;   // a day: 12 h at 40, 12 at 20
            v -= rate;
            if (i == 12 * 144)
                v += 600;
            double read = v + noise(gen) + (u(gen) < 0.01 ? 300 : 0);
            use_add(use, t, read);
        }
        ASSERT_TRUE(use.known);
        EXPECT_NEAR(use.rate, 30, 3);
        covered += use.low <= 30 && 30 <= use.high;
        double days, lo, hi;
        ASSERT_TRUE(days_until(use, v, 100, days, lo, hi));
        double truth = (v - 100) / 30;
        EXPECT_NEAR(days, truth, 0.1 * truth);
        EXPECT_LE(lo, days);
        EXPECT_GE(hi, days);
        EXPECT_LE(use.times.size(), use_hours);
    }
    // Hourly points in a daily rhythm are not independent, so Sen's
    // interval is not held to 95 %; it still holds the rate most often.
    EXPECT_GE(covered, runs / 2);
}

TEST(BridgeUse, ARefillStartsAgainAndTheCounterSkipsIt)
{
    Use use;
    use.refill = 20;
    use.deadband = 2;
    double t0 = 1798977600;
    for (int h = 0; h < 24; ++h)
        use_add(use, t0 + h * 3600.0, 500 - h * 1.25);
    EXPECT_TRUE(use.known);
    EXPECT_NEAR(use.rate, 30, 1e-9);
    use_add(use, t0 + 24 * 3600.0, 900);
    use_add(use, t0 + 25 * 3600.0, 899);
    EXPECT_EQ(use.times.size(), 25u);   // the rise not yet kept by the next hour
    use_add(use, t0 + 26 * 3600.0, 898);
    EXPECT_EQ(use.times.size(), 2u);
    EXPECT_FALSE(use.known);
    // Counted: falls of 2 L or more (11 of 2.5 L before the refill, then
    // 900 to 898), never the refill's rise.
    EXPECT_NEAR(use.used, 29.5, 1e-9);
    double days, lo, hi;
    EXPECT_FALSE(days_until(use, 899, 100, days, lo, hi));
}

TEST(BridgeTank, StateIsTheFillOfTheMedian)
{
    Watched w = watched("reading = \"ullage\"\nunit = \"cm\"\nmedian = 3\nlow = \"25%\"\nlead_days = 10\n");
    ASSERT_TRUE(w.converted);
    EXPECT_NEAR(w.capacity, litres(1000, 2000, 1000), 1e-9);
    EXPECT_EQ(w.low, 0.25 * w.capacity);
    std::string state, why, notice;
    Stored row{};
    const char *payloads[] = {"30", "31.5", "30.5"};
    for (const char *p : payloads)
        ASSERT_TRUE(watched_reading(w, p, 1798977600, state, row, why, notice)) << why;
    json j = json::parse(state);
    // The median, 30.5 cm, is an ullage of 305 mm: a level of 695 mm.
    EXPECT_EQ(j["raw"], 30.5);
    EXPECT_EQ(j["ullage"], 305);
    EXPECT_EQ(j["stick"], 695);
    EXPECT_NEAR(j["litres"].get<double>(), litres(1000, 2000, 695), 1e-9);
    EXPECT_NEAR(j["percent"].get<double>(), 100 * litres(1000, 2000, 695) / w.capacity, 1e-9);
    EXPECT_EQ(j["time"], "2027-01-03T12:00:00Z");
    EXPECT_EQ(j["alerts"], json::array());
    EXPECT_TRUE(j["rate"].is_null());
    EXPECT_TRUE(j["days_left"].is_null());
    EXPECT_EQ(row.reading, 305);
    EXPECT_EQ(row.volume, j["litres"].get<double>());
    // Out of the tank: dropped, and the state says so once.
    EXPECT_FALSE(watched_reading(w, "120", 1798977660, state, row, why, notice));
    EXPECT_EQ(why, "must lie between 0 and the depth 1000, not 1200");
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(json::parse(state)["alerts"], json::array({"out of range"}));
    EXPECT_EQ(json::parse(state)["dropped"], 1);
    EXPECT_FALSE(watched_reading(w, "abc", 1798977660, state, row, why, notice));
    EXPECT_TRUE(state.empty());
    // Low: at 25 % and below.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(watched_reading(w, "80", 1798977720, state, row, why, notice));
    j = json::parse(state);
    EXPECT_EQ(j["alerts"], json::array({"low"}));
    EXPECT_EQ(j["dropped"], 2);
    EXPECT_NEAR(j["litres"].get<double>(), litres(1000, 2000, 200), 1e-9);
}

TEST(BridgeTank, DaysLeftAndTheOrderDate)
{
    // 1,570.8 L; 30 L a day from 1,000 L, read hourly with time in the
    // payload: 14 days to the low level of 580 L (the order 10 days before).
    Watched w = watched("field = \"level\"\ntime_field = \"time\"\nlow = \"580L\"\nlead_days = 10\n");
    double t0 = 1798977600;
    std::string state, why, notice;
    Stored row{};
    // The level for a volume, by bisection on the closed form.
    auto level = [](double v) {
        double lo = 0, hi = 1000;
        for (int i = 0; i < 200; ++i) {
            double mid = 0.5 * (lo + hi);
            (litres(1000, 2000, mid) < v ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    };
    for (int h = 0; h <= 48; ++h) {
        double t = t0 + h * 3600.0;
        char payload[160];
        snprintf(payload, sizeof payload, "{\"level\": %.17g, \"time\": %.17g}", level(1000 - 30.0 * h / 24), t);
        ASSERT_TRUE(watched_reading(w, payload, 0, state, row, why, notice)) << why;
    }
    json j = json::parse(state);
    EXPECT_NEAR(j["rate"].get<double>(), 30, 1e-6);
    EXPECT_NEAR(j["days_left"].get<double>(), (940 - 580) / 30.0, 1e-6);
    EXPECT_NEAR(j["days_to_empty"].get<double>(), 940 / 30.0, 1e-6);
    EXPECT_EQ(j["order_by"], "2027-01-07");   // 2027-01-05T12:00 + 12 days - 10
    EXPECT_NEAR(j["used"].get<double>(), 60, 2.5);
}

// A probe that reads the water under the product too: the fill's water
// and product volumes against the closed form, and rising water when the
// water's level has risen 0.5 % of the depth (5 mm) over the day.
TEST(BridgeTank, WaterUnderTheProduct)
{
    Watched w = watched("field = \"level\"\nwater_field = \"water\"\ntime_field = \"t\"\n");
    ASSERT_TRUE(w.water);
    std::string state, why, notice;
    Stored row{};
    double t0 = 1798977600;
    auto at = [&](double level, double water, double t) {
        char p[120];
        snprintf(p, sizeof p, "{\"level\": %.17g, \"water\": %.17g, \"t\": %.17g}", level, water, t);
        return watched_reading(w, p, 0, state, row, why, notice);
    };
    ASSERT_TRUE(at(600, 50, t0)) << why;
    json j = json::parse(state);
    EXPECT_EQ(j["water"], 50);
    EXPECT_NEAR(j["water_volume"].get<double>() * 1e-6, litres(1000, 2000, 50), 1e-9);
    EXPECT_NEAR(j["product_volume"].get<double>() * 1e-6, litres(1000, 2000, 600) - litres(1000, 2000, 50), 1e-9);
    EXPECT_EQ(j["alerts"], json::array());
    // Steady within 4 mm for a day: no alert; then 6 mm above the day's lowest.
    for (int h = 1; h <= 24; ++h) {
        ASSERT_TRUE(at(600, 50 + (h % 2) * 4, t0 + h * 3600.0)) << why;
        EXPECT_EQ(json::parse(state)["alerts"], json::array()) << h;
    }
    ASSERT_TRUE(at(600, 56, t0 + 25 * 3600.0));
    EXPECT_EQ(json::parse(state)["alerts"], json::array({"rising water"}));
    // Water above the product, or no water in the payload: dropped.
    EXPECT_FALSE(at(300, 400, t0 + 26 * 3600.0));
    EXPECT_FALSE(watched_reading(w, "{\"level\": 600, \"t\": 1798977600}", 0, state, row, why, notice));
    EXPECT_EQ(why, "no water in it");
    Config c;
    c.tanks.push_back(w.conf);
    EXPECT_EQ(discovery(c, w, "1.0").size(), 5u + alert_count);
}

TEST(BridgeTank, LowLevels)
{
    struct Case {
        const char *text;
        bool gallons, ok;
        double low;
    } cases[] = {
        {"25%", false, true, 250}, {"300L", false, true, 300}, {"300 l", false, true, 300},
        {"80gal", true, true, 80}, {"80GAL", false, true, 80 * 3.785411784}, {"378.5411784L", true, true, 100},
        {"2000L", false, false, 0}, {"-5%", false, false, 0}, {"25", false, false, 0},
        {"nan%", false, false, 0}, {"0x10L", false, false, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        double low = 0;
        EXPECT_EQ(low_of(k.text, k.gallons, 1000, low), k.ok);
        if (k.ok) {
            EXPECT_NEAR(low, k.low, 1e-9);
        }
    }
}

TEST(BridgeDiscovery, EachEntityAsHomeAssistantTakesIt)
{
    Watched w = watched("low = \"25%\"\n");
    Config c;
    c.tanks.push_back(w.conf);
    auto configs = discovery(c, w, "1.0");
    ASSERT_EQ(configs.size(), 5u + alert_count - 1);   // no rising water where no water is read
    std::set<std::string> ids;
    for (const auto &[topic, payload] : configs) {
        SCOPED_TRACE(topic);
        json j = json::parse(payload);
        std::string id = j["unique_id"];
        EXPECT_TRUE(ids.insert(id).second);
        EXPECT_EQ(topic, "homeassistant/" + std::string(topic.find("binary_sensor") != std::string::npos ? "binary_sensor" : "sensor") +
                             "/" + id + "/config");
        EXPECT_EQ(j["state_topic"], "dipstick/oil/state");
        EXPECT_EQ(j["availability_topic"], "dipstick/status");
        EXPECT_EQ(j["device"]["identifiers"], json::array({"dipstick_oil"}));
        EXPECT_TRUE(j["value_template"].is_string());
    }
    json contents = json::parse(configs[0].second), used = json::parse(configs[4].second);
    EXPECT_EQ(contents["device_class"], "volume_storage");
    EXPECT_EQ(contents["state_class"], "measurement");
    EXPECT_EQ(contents["unit_of_measurement"], "L");
    EXPECT_EQ(contents["value_template"], "{{ value_json.litres }}");
    EXPECT_EQ(used["device_class"], "volume");
    EXPECT_EQ(used["state_class"], "total_increasing");
    json low = json::parse(configs[5].second);
    EXPECT_EQ(low["device_class"], "problem");
    EXPECT_EQ(low["value_template"], "{{ 'ON' if 'low' in value_json.alerts else 'OFF' }}");
    c.discovery = "";
    EXPECT_TRUE(discovery(c, w, "1.0").empty());
}

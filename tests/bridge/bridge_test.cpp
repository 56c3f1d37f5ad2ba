// The bridge's parts without a broker: its config, what it reads from
// payloads, the filters, the use a day on a simulated month, and a
// tank's state against the lying cylinder's closed form.
#include "config.h"
#include "discovery.h"
#include "forecast.h"
#include "sensor.h"
#include "use.h"
#include "watched.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include <unistd.h>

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
    // A folder of the process's own: the tests run side by side.
    std::string dir = testing::TempDir() + "bridge_test_" + std::to_string(getpid());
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
    EXPECT_EQ(c.tanks[0].stale, 3 * 3600.0);
    EXPECT_TRUE(c.tanks[0].heats);
    Config k;
    ASSERT_EQ(config_of("[weather]\ntopic = \"outdoor\"\nunit = \"F\"\nnormals = \"normals.csv\"\n" +
                            config_text("stale = \"90min\"\nweather = false\nheating_value = 10.35\n"),
                        "/etc/tanks.toml", k),
              "");
    EXPECT_EQ(k.weather.topic, "outdoor");
    EXPECT_TRUE(k.weather.fahrenheit);
    EXPECT_EQ(k.weather.normals, "/etc/normals.csv");
    EXPECT_EQ(k.tanks[0].stale, 5400);
    EXPECT_FALSE(k.tanks[0].heats);
    EXPECT_EQ(k.tanks[0].heating_value, 10.35);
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
        {"broker = \"localhost\"\n" + config_text(""), "t.toml:1: broker: must be host:port, not localhost"},
        {"broker = \"h:70000\"\n" + config_text(""), "t.toml:1: broker: must be host:port, not h:70000"},
        {"prefix = \"a/#\"\n" + config_text(""), "t.toml:1: prefix: must be a topic without + or #, not beginning with $"},
        // Each at its key's own line, not the table's.
        {config_text("median = 4.5\n"), "t.toml:5: median: must be a whole number of readings"},
        {config_text("median = 0\n"), "t.toml:5: median: must be a number from 1 to 31"},
        {config_text("median = 101\n"), "t.toml:5: median: must be a number from 1 to 31"},   // no more is kept
        {config_text("reading = \"depth\"\n"), "t.toml:5: reading: must be stick or ullage, not depth"},
        {config_text("unit = \"furlong\"\n"), "t.toml:5: unit: must be mm, cm, m, in or ft, not furlong"},
        {config_text("colour = 1\n"), "t.toml:5: colour: not a key of a tank"},
        {"[[tank]]\nname = \"oil tank\"\ntank = \"a\"\ntopic = \"x\"\n",
         "t.toml:2: name: must be letters, digits, _ or -, at most 64 of them"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"x/+\"\n",
         "t.toml:4: topic: a wildcard topic needs device, the device whose messages are this tank's"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"x/+y\"\ndevice = \"d\"\n",
         "t.toml:4: topic: must be a topic whose wildcards stand for whole levels (+ one, # the rest), not # alone, not "
         "beginning with $"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"+/+/state\"\ndevice = \"d\"\n",
         "t.toml:4: topic: +/+/state matches the bridge's own topics (it would hear what it publishes)"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"x\"\nprofile = \"zigbee\"\n",
         "t.toml:5: profile: must be esphome, tasmota, ble-propane, ttn-v3 or chirpstack-v4, not zigbee"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"x\"\nspeed_of_sound = \"air\"\n",
         "t.toml:5: speed_of_sound: needs the air's temperature: temperature_field, air_temperature or a [weather] topic"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"$share/g/x\"\n",
         "t.toml:4: topic: must be a topic without + or #, not beginning with $"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"x/\xef\xbf\xbf\"\n",
         "t.toml:4: topic: must be a topic without + or #, not beginning with $"},   // a noncharacter libmosquitto refuses
        // Topics it would hear its own messages on.
        {"prefix = \"homeassistant\"\n" + config_text(""),
         "t.toml:1: prefix: must be neither the discovery prefix homeassistant nor under it or above it: the bridge would hear "
         "its own messages"},
        {"prefix = \"ha\"\ndiscovery = \"ha/discovery\"\n" + config_text(""),
         "t.toml:1: prefix: must be neither the discovery prefix ha/discovery nor under it or above it: the bridge would hear "
         "its own messages"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"dipstick/oil/state\"\n",
         "t.toml:4: topic: dipstick/oil/state is the bridge's own (it publishes there itself)"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"homeassistant/sensor/x/config\"\n",
         "t.toml:4: topic: homeassistant/sensor/x/config is the bridge's own (it publishes there itself)"},
        {"[[tank]]\nname = \"oil\"\ntank = \"a\"\ntopic = \"homeassistant/status\"\n",
         "t.toml:4: topic: homeassistant/status is Home Assistant's status, which the bridge answers"},
        {config_text("") + "[[tank]]\nname = \"gas\"\ntank = \"oil.toml\"\ntopic = \"sensors/oil\"\n",
         "t.toml:8: topic: takes the same messages as the tank at t.toml:1 (the same topic and field): which is whose?"},
        {"client_id = \"my bridge\"\n" + config_text(""), "t.toml:1: client_id: must be letters, digits, _ or -, at most 64 of them"},
        {"max_payload = 10\n" + config_text(""), "t.toml:1: max_payload: must be a number from 1024 to 2.68435e+08"},
        {"[[tank]]\nname = \"oil\"\ntopic = \"x\"\n", "t.toml:1: tank: the tank file (or a preset) is needed"},
        {config_text("") + config_text(""), "t.toml:6: name: oil names two tanks"},
        {"[[tank]]\nname = 3\n", "t.toml:2: name: must be a text"},
        {config_text("water_field = \"water\"\n"), "t.toml:5: water_field: needs field, the product's reading in the same json payload"},
        {config_text("stale = \"3 weeks\"\n"),
         "t.toml:5: stale: must be hours (3), or a time with its unit (90min, 3h, 2d), from a minute to 30 days"},
        {config_text("stale = 0\n"),
         "t.toml:5: stale: must be hours (3), or a time with its unit (90min, 3h, 2d), from a minute to 30 days"},
        {config_text("weather = \"no\"\n"), "t.toml:5: weather: must be true or false"},
        {config_text("heating_value = -1\n"), "t.toml:5: heating_value: must be a number from 0.001 to 1000"},
        {"[weather]\ntopic = \"t\"\nunit = \"K\"\n" + config_text(""), "t.toml:3: unit: must be C or F, not K"},
        {"[weather]\nfield = \"t\"\n" + config_text(""), "t.toml:1: weather: a topic or a forecast_topic is needed"},
        {"[weather]\ntopic = \"t\"\nwind = 3\n" + config_text(""), "t.toml:3: wind: not a key of the weather"},
        {"weather = 3\n" + config_text(""), "t.toml:1: weather: must be a [weather] table"},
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

// A simulated tank, apart from the bridge: a lying cylinder 1 m across
// and 2 m long (1,570.8 L) burning `per_day` litres a day, twice as fast
// by day as by night, read every `every` seconds as an ultrasonic sensor
// reads it (the ullage, with Gaussian noise, a spike now and then,
// rounded to the millimetre), a delivery to 90 % whenever it falls below
// 30 %, and a siphoning of `theft` litres over ten minutes on day 20.
struct Simulated {
    double burned = 0, stolen = 0;
    std::vector<double> delivered;
    std::vector<double> used;          // the state's used after each reading
    std::vector<std::string> states;
    long drops_flagged = 0;            // readings whose state had sudden drop
    long low_turned_on = 0;
};

Simulated simulate(Watched &w, double per_day, double noise_mm, int days, double every = 300, double theft = 0,
                   unsigned seed = 3)
{
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> noise(0, noise_mm);
    std::uniform_real_distribution<double> u(0, 1);
    auto level = [](double v) {   // the level of a volume, by bisection on the closed form
        double lo = 0, hi = 1000;
        for (int i = 0; i < 80; ++i) {
            double mid = 0.5 * (lo + hi);
            (litres(1000, 2000, mid) < v ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    };
    Simulated out;
    double cap = litres(1000, 2000, 1000), v = 0.8 * cap, t0 = 1798934400;   // 2027-01-03T00:00Z
    bool was_low = false;
    std::string state, why, notice;
    Stored row{};
    for (double t = t0; t < t0 + days * 86400.0; t += every) {
        double hour = std::fmod((t - t0) / 3600, 24);
        double rate = per_day / 86400 * (hour >= 7 && hour < 19 ? 4.0 / 3 : 2.0 / 3);
        double burn = std::min(rate * every, v);
        v -= burn;
        out.burned += burn;
        double day = (t - t0) / 86400;
        if (theft > 0 && day >= 20 && day < 20 + 600 / 86400.0) {
            double take = theft * every / 600;
            v -= take;
            out.stolen += take;
        }
        if (v < 0.3 * cap) {
            out.delivered.push_back(0.9 * cap - v);
            v = 0.9 * cap;
        }
        double ullage = 1000 - level(v) + noise(gen) + (u(gen) < 0.005 ? -150 * u(gen) : 0);
        char p[120];
        snprintf(p, sizeof p, "{\"d\": %.17g, \"t\": %.17g}", std::round(ullage), t);
        if (!watched_reading(w, p, 0, state, row, why, notice))
            continue;
        json j = json::parse(state);
        out.used.push_back(j["used"].get<double>());
        bool low = false, drop = false;
        for (const json &a : j["alerts"]) {
            low |= a == "low";
            drop |= a == "sudden drop";
        }
        out.low_turned_on += low && !was_low;
        was_low = low;
        out.drops_flagged += drop;
        out.states.push_back(state);
    }
    return out;
}

const char *sensor_row = "reading = \"ullage\"\nfield = \"d\"\ntime_field = \"t\"\nmedian = 5\nlow = \"35%\"\n";

// What the tank gave, whatever the sensor's noise: within 3 % of what it
// burned, never falling, each delivery found within 2 % of what came.
TEST(BridgeUse, UsedCountsTheOilNotTheNoise)
{
    for (double noise : {0.0, 1.0, 2.0, 4.0}) {
        SCOPED_TRACE(noise);
        Watched w = watched(sensor_row);
        Simulated s = simulate(w, 40, noise, 40, 120);
        ASSERT_GE(s.delivered.size(), 1u);
        EXPECT_NEAR(s.used.back(), s.burned, 0.03 * s.burned);
        for (size_t i = 1; i < s.used.size(); ++i)
            ASSERT_GE(s.used[i], s.used[i - 1]) << i;
        std::vector<Event> found;
        for (const Event &e : w.events)
            if (e.delivery)
                found.push_back(e);
        ASSERT_EQ(found.size(), s.delivered.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i].volume, s.delivered[i], 0.02 * s.delivered[i]);
        EXPECT_EQ(w.use.lost, 0);
    }
}

// A siphoning of 30 L from a tank burning 15 L a day: a sudden drop,
// set aside from the counter and from the use a day.
TEST(BridgeUse, ASuddenLossIsAnEventNotUse)
{
    Watched w = watched(sensor_row);
    Simulated s = simulate(w, 15, 2, 23, 300, 30);
    EXPECT_GT(s.drops_flagged, 0);
    EXPECT_NEAR(w.use.lost, s.stolen, 0.1 * s.stolen);
    EXPECT_NEAR(s.used.back(), s.burned, 0.03 * s.burned);
    json j = json::parse(s.states.back());
    ASSERT_TRUE(j["rate"].is_number()) << j;
    EXPECT_NEAR(j["rate"].get<double>(), 15, 1.5);
    // And a tank without theft never says so.
    Watched calm = watched(sensor_row);
    EXPECT_EQ(simulate(calm, 15, 2, 23, 300).drops_flagged, 0);
}

// The low alert at a level the noise plays about: on once, and off only
// after the delivery.
TEST(BridgeUse, LowAlertDoesNotFlap)
{
    Watched w = watched(sensor_row);
    Simulated s = simulate(w, 40, 4, 40, 120);
    ASSERT_GE(s.delivered.size(), 1u);
    EXPECT_EQ(s.low_turned_on, static_cast<long>(s.delivered.size()));
}

TEST(BridgeUse, StuckOnlyWhereTheLevelShouldMove)
{
    // An idle tank read steadily for two days: never stuck.
    Watched w = watched(sensor_row);
    std::string state, why, notice;
    Stored row{};
    double t0 = 1798934400;
    for (int i = 0; i < 2 * 24 * 12; ++i) {
        char p[80];
        snprintf(p, sizeof p, "{\"d\": 400, \"t\": %.17g}", t0 + i * 300.0);
        ASSERT_TRUE(watched_reading(w, p, 0, state, row, why, notice));
        ASSERT_EQ(json::parse(state)["alerts"], json::array()) << i;
    }
    // A tank in use whose sensor then holds one reading: stuck once the use
    // would have taken 1 % of the tank.
    Watched used = watched(sensor_row);
    Simulated s = simulate(used, 40, 2, 10, 300);
    double last = json::parse(s.states.back())["ullage"], t = t0 + 10 * 86400.0;
    bool stuck = false;
    for (int i = 0; i < 24 * 12 && !stuck; ++i) {
        char p[80];
        snprintf(p, sizeof p, "{\"d\": %.17g, \"t\": %.17g}", last, t + i * 300.0);
        ASSERT_TRUE(watched_reading(used, p, 0, state, row, why, notice));
        json j = json::parse(state);
        for (const json &a : j["alerts"])
            stuck |= a == "sensor stuck";
    }
    EXPECT_TRUE(stuck);
}

TEST(BridgeUse, StaleBySilenceAtTheBridgesClock)
{
    Watched w = watched(sensor_row);
    Simulated s = simulate(w, 40, 2, 2, 300);
    double last = w.time;
    EXPECT_EQ(stale_after(w), 3 * 3600.0);
    EXPECT_FALSE(watched_stale(w, last + 2 * 3600));
    EXPECT_TRUE(watched_stale(w, last + 3 * 3600 + 1));
    EXPECT_EQ(json::parse(w.state)["alerts"], json::array({"sensor stale"}));
    EXPECT_FALSE(watched_stale(w, last + 12 * 3600));   // no change, nothing to publish
    std::string state, why, notice;
    Stored row{};
    ASSERT_TRUE(watched_reading(w, "{\"d\": 400, \"t\": " + std::to_string(last + 12 * 3600) + "}", 0, state, row, why, notice));
    EXPECT_EQ(json::parse(state)["alerts"], json::array());
    // A sensor that reads every two hours is stale after six.
    Watched slow = watched(sensor_row);
    simulate(slow, 40, 2, 3, 7200);
    EXPECT_EQ(stale_after(slow), 6 * 3600.0);
    // One that reads every six hours still reads its days whole: the use
    // a day is known.
    Watched sparse = watched(sensor_row);
    Simulated s6 = simulate(sparse, 40, 2, 12, 6 * 3600);
    json j = json::parse(s6.states.back());
    ASSERT_TRUE(j["rate"].is_number()) << j;
    EXPECT_NEAR(j["rate"].get<double>(), 40, 4);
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
    // 1,570.8 L; 30 L a day from 1,300 L, read hourly with the time in
    // the payload, exactly: after ten days the use a day is the recent
    // days' 30 L, the days left to the low level of 580 L the volume's
    // distance to it over 30, the order ten days before.
    Watched w = watched("field = \"level\"\ntime_field = \"time\"\nlow = \"580L\"\nlead_days = 10\n");
    double t0 = 1798934400;
    std::string state, why, notice;
    Stored row{};
    auto level = [](double v) {
        double lo = 0, hi = 1000;
        for (int i = 0; i < 200; ++i) {
            double mid = 0.5 * (lo + hi);
            (litres(1000, 2000, mid) < v ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    };
    for (int h = 0; h <= 10 * 24; ++h) {
        char payload[160];
        snprintf(payload, sizeof payload, "{\"level\": %.17g, \"time\": %.17g}", level(1300 - 30.0 * h / 24), t0 + h * 3600.0);
        ASSERT_TRUE(watched_reading(w, payload, 0, state, row, why, notice)) << why;
        if (h == 5 * 24) {
            json early = json::parse(state);
            EXPECT_TRUE(early["rate"].is_null());   // five days: not yet
            EXPECT_EQ(early["model"], "learning");
        }
    }
    json j = json::parse(state);
    double v = j["litres"];
    EXPECT_EQ(j["model"], "recent days");
    EXPECT_NEAR(j["rate"].get<double>(), 30, 0.05);
    EXPECT_NEAR(j["days_left"].get<double>(), (v - 580) / 30.0, 0.05);
    EXPECT_LE(j["days_left_low"].get<double>(), j["days_left"].get<double>());
    EXPECT_GE(j["days_left_high"].get<double>(), j["days_left"].get<double>());
    EXPECT_NEAR(j["days_to_empty"].get<double>(), v / 30.0, 0.1);
    // 2027-01-13T00:00 + (1,000 - 580) / 30 days - 10.
    EXPECT_EQ(j["order_by"], "2027-01-17");
    EXPECT_NEAR(j["used"].get<double>(), 300, 1.5);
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
    // Readings out of order keep the day's hours a day long: no more work
    // a reading than in order.
    for (int h = 0; h < 500; ++h)
        ASSERT_TRUE(at(600, 50, t0 + ((h * 37) % 500) * 3600.0)) << why;
    EXPECT_LE(w.wet->hours.size(), 25u);
    for (size_t i = 1; i < w.wet->hours.size(); ++i)
        EXPECT_LT(w.wet->hours[i - 1].first, w.wet->hours[i].first);
    // Water above the product, or no water in the payload: dropped.
    EXPECT_FALSE(at(300, 400, t0 + 26 * 3600.0));
    EXPECT_FALSE(watched_reading(w, "{\"level\": 600, \"t\": 1798977600}", 0, state, row, why, notice));
    EXPECT_EQ(why, "no water in it");
    Config c;
    c.tanks.push_back(w.conf);
    EXPECT_EQ(discovery(c, w, "1.0").size(), 7u + alert_count);   // no energy without a heating value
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
    c.client_id = "b1";
    c.tanks.push_back(w.conf);
    auto configs = discovery(c, w, "1.0");
    ASSERT_EQ(configs.size(), 7u + alert_count - 1);   // no rising water where no water is read, no energy
    std::set<std::string> ids;
    for (const auto &[topic, payload] : configs) {
        SCOPED_TRACE(topic);
        json j = json::parse(payload);
        std::string id = j["unique_id"];
        EXPECT_TRUE(ids.insert(id).second);
        EXPECT_EQ(topic, "homeassistant/" + std::string(topic.find("binary_sensor") != std::string::npos ? "binary_sensor" : "sensor") +
                             "/" + id + "/config");
        EXPECT_EQ(j["state_topic"], "dipstick/oil/state");
        EXPECT_EQ(j["availability_topic"], "dipstick/b1/status");   // the bridge's own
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
    json rate = json::parse(configs[5].second), order = json::parse(configs[6].second);
    EXPECT_EQ(rate["unit_of_measurement"], "L/d");
    EXPECT_EQ(rate["value_template"], "{{ value_json.rate }}");
    EXPECT_EQ(order["device_class"], "date");
    EXPECT_FALSE(order.contains("state_class"));
    EXPECT_FALSE(order.contains("unit_of_measurement"));
    json low = json::parse(configs[7].second);
    EXPECT_EQ(low["device_class"], "problem");
    EXPECT_EQ(low["value_template"], "{{ 'ON' if 'low' in value_json.alerts else 'OFF' }}");
    json stale = json::parse(configs[11].second);
    EXPECT_EQ(stale["name"], "sensor stale");
    EXPECT_EQ(stale["device_class"], "problem");
    // With a heating value, the energy as the Energy dashboard takes it.
    Watched heating = watched("heating_value = 10.35\n");
    auto with = discovery(c, heating, "1.0");
    ASSERT_EQ(with.size(), configs.size() + 1);
    json energy = json::parse(with[7].second);
    EXPECT_EQ(energy["device_class"], "energy");
    EXPECT_EQ(energy["state_class"], "total_increasing");
    EXPECT_EQ(energy["unit_of_measurement"], "kWh");
    EXPECT_EQ(energy["value_template"], "{{ value_json.energy }}");
    c.discovery = "";
    EXPECT_TRUE(discovery(c, w, "1.0").empty());
}

// A tank of the config named by its preset alone, with no tank file: the
// preset's tank, its capacity the closed form of its dimensions (the
// 275-gallon oil tank's inside, 26.85 by 43.85 by 59.85 inches).
TEST(BridgeConfig, APresetForATank)
{
    std::string dir = folder();
    Config c;
    ASSERT_EQ(config_of("[[tank]]\nname = \"oil\"\npreset = \"oil-275-vertical\"\ntopic = \"sensors/oil\"\n",
                        dir + "/tanks.toml", c),
              "");
    Watched w;
    ASSERT_EQ(watched_of(c.tanks[0], w), "");
    double inside = (M_PI * 26.85 * 26.85 / 4 + 26.85 * (43.85 - 26.85)) * 59.85;
    EXPECT_NEAR(w.bulk.request.volumes.capacity, inside, 1e-9 * inside);
    Config bad;
    ASSERT_EQ(config_of("[[tank]]\nname = \"oil\"\npreset = \"oil-280\"\ntopic = \"sensors/oil\"\n", dir + "/tanks.toml", bad), "");
    Watched none;
    EXPECT_NE(watched_of(bad.tanks[0], none).find("not a preset"), std::string::npos);
}

// An ultrasonic sensor in air over a winter's day: the air from −10 °C at
// dawn to +5 °C in the afternoon; the sensor times its echo and reads it
// at 20 °C's speed of sound. Corrected by the payload's temperature, each
// reading is its true air gap within a millimetre; as read, it is off by
// up to 5.5 %. A profile's field is a key inside its decoded payload.
TEST(BridgeSensor, SpeedOfSoundCorrectedOverADay)
{
    Watched w = watched("reading = \"ullage\"\nfield = \"d\"\nunit = \"mm\"\nspeed_of_sound = \"air\"\ntemperature_field = \"c\"\n");
    std::string state, why, notice;
    Stored row{};
    const double c20 = 331.3 + 0.606 * 20;
    for (int hour = 0; hour < 24; ++hour) {
        double air = -2.5 - 7.5 * std::cos(2 * M_PI * (hour - 3) / 24.0);   // −10 at 03:00, +5 at 15:00
        double gap = 400 + 2 * hour;                                         // the oil going down
        double echo = 2 * gap / 1000 / (331.3 + 0.606 * air);               // seconds there and back
        double read = c20 * echo / 2 * 1000;                                 // what the sensor says, mm
        char p[120];
        snprintf(p, sizeof p, "{\"d\": %.3f, \"c\": %.2f}", read, air);
        ASSERT_TRUE(watched_reading(w, p, 1.8e9 + 3600.0 * hour, state, row, why, notice)) << why;
        json j = json::parse(state);
        EXPECT_NEAR(j["ullage"].get<double>(), gap, 1.0) << hour << " " << air;
        EXPECT_NEAR(j["corrected_for"].get<double>(), air, 0.005);
        if (hour == 3) {
            EXPECT_GT(read - gap, 20);   // uncorrected, two centimetres and more
        }
    }
    // Without a temperature in the payload: the weather's last reading,
    // else the fixed one.
    Watched fixed = watched("reading = \"ullage\"\nfield = \"d\"\nunit = \"mm\"\nspeed_of_sound = \"air\"\nair_temperature = -10\n");
    double at_minus_10 = 400 * c20 / (331.3 + 0.606 * -10);
    char p[80];
    snprintf(p, sizeof p, "{\"d\": %.3f}", at_minus_10);
    ASSERT_TRUE(watched_reading(fixed, p, 1.8e9, state, row, why, notice)) << why;
    EXPECT_NEAR(json::parse(state)["ullage"].get<double>(), 400, 1.0);
    Weather outdoors;
    weather_observe(outdoors, 1.8e9, 20);
    fixed.weather = &outdoors;
    snprintf(p, sizeof p, "{\"d\": %.3f}", 401.0);
    ASSERT_TRUE(watched_reading(fixed, p, 1.8e9 + 60, state, row, why, notice)) << why;
    EXPECT_NEAR(json::parse(state)["ullage"].get<double>(), 401, 1e-9);   // at 20 °C the reading is as it is
    EXPECT_EQ(json::parse(state)["corrected_for"], 20);
    Config c;
    ASSERT_EQ(config_of("[[tank]]\nname = \"lora\"\ntank = \"a\"\ntopic = \"application/1/device/+/event/up\"\n"
                        "profile = \"chirpstack-v4\"\ndevice = \"0004a30b001c0530\"\nfield = \"distance_median\"\n",
                        "t.toml", c),
              "");
    EXPECT_EQ(c.tanks[0].field, "object.distance_median");
    EXPECT_EQ(c.tanks[0].unit, "mm");
    EXPECT_EQ(c.tanks[0].time_field, "time");
    EXPECT_TRUE(c.tanks[0].ullage);
}

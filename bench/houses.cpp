// Houses heated by oil through a winter of real weather (New York's daily
// highs and lows, NOAA), each tank read by an ultrasonic sensor through a
// real broker to the bridge, and what the bridge says held against what
// the simulated houses did. Nothing here is the bridge's: the houses,
// their use, their sensors, deliveries, forecasts and normals are this
// program's own.
//
//   houses DIPSTICK WEATHER.csv [--days 160] [--start 2013-10-15] [--every 600] [--seed 1] [--houses 6] [--paced no]
//
// (--paced no publishes the whole winter at once, QoS 1, without waiting
// for the bridge.)
//
// prints a line a house and the whole run's figures; exits 1 when a
// figure misses what doc/bridge.md claims.
#include "processes.h"

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;
using nlohmann::json;

namespace {

constexpr double day_s = 86400;

long days_from_civil(long y, long m, long d)
{
    tm g{};
    g.tm_year = static_cast<int>(y) - 1900;
    g.tm_mon = static_cast<int>(m) - 1;
    g.tm_mday = static_cast<int>(d);
    return static_cast<long>(timegm(&g) / 86400);
}

std::string date_text(long day)
{
    time_t t = static_cast<time_t>(day) * 86400;
    tm g{};
    gmtime_r(&t, &g);
    char s[16];
    strftime(s, sizeof s, "%Y-%m-%d", &g);
    return s;
}

struct Daily {
    double high, low;
};

// New York's days, by day since 1970.
std::map<long, Daily> read_weather(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::map<long, Daily> days;
    std::getline(in, line);
    while (std::getline(in, line)) {
        long y, m, d;
        double hi, lo;
        if (sscanf(line.c_str(), "%ld-%ld-%ld,%lf,%lf", &y, &m, &d, &hi, &lo) == 5)
            days[days_from_civil(y, m, d)] = {hi, lo};
    }
    return days;
}

// The normals: for each day of the year the mean of (high + low) / 2 over
// the years outside the run, smoothed over a month.
std::vector<double> normals_from(const std::map<long, Daily> &w, long from, long to)
{
    std::vector<double> sum(366, 0), n(366, 0);
    for (const auto &[day, d] : w) {
        if (day >= from - 30 && day <= to + 30)
            continue;
        time_t t = static_cast<time_t>(day) * 86400;
        tm g{};
        gmtime_r(&t, &g);
        int slot = static_cast<int>(days_from_civil(2000, g.tm_mon + 1, g.tm_mday) - days_from_civil(2000, 1, 1));
        sum[static_cast<size_t>(slot)] += 0.5 * (d.high + d.low);
        n[static_cast<size_t>(slot)] += 1;
    }
    std::vector<double> out(366);
    for (int i = 0; i < 366; ++i) {
        double s = 0, c = 0;
        for (int k = -15; k <= 15; ++k) {
            size_t j = static_cast<size_t>((i + k + 366) % 366);
            s += sum[j];
            c += n[j];
        }
        out[static_cast<size_t>(i)] = s / c;
    }
    return out;
}

// A house: its tank (a lying cylinder, in inches: US gallons), its use
// (a base load and the day's degree days below its own base temperature
// over its factor, each day off by its people, more by day than by
// night), its sensor.
struct House {
    std::string name;
    double diameter, length;     // in
    double base, per_dd, tb;     // gal a day, gal a °C-day, °C
    double people;               // a day's use scatter, a share of it
    double noise_mm;
    double loss_day = -1, loss_gal = 0;
    double silent_day = -1;      // 12 hours without a reading from 06:00
    // The run's truth.
    std::vector<double> t, volume;   // at each reading
    std::vector<double> burned;      // burned up to each reading
    std::vector<std::pair<double, double>> deliveries;   // time, gallons
    double capacity = 0, low = 0;
};

double segment_gal(const House &h, double level)
{
    double r = 0.5 * h.diameter, x = std::clamp(level, 0.0, h.diameter);
    double area = r * r * std::acos((r - x) / r) - (r - x) * std::sqrt(std::max(2 * r * x - x * x, 0.0));
    return area * h.length / 231;
}

double level_of(const House &h, double gal)
{
    double lo = 0, hi = h.diameter;
    for (int i = 0; i < 100; ++i) {
        double mid = 0.5 * (lo + hi);
        (segment_gal(h, mid) < gal ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// The day's temperature at an hour: the low at 06:00, the high at 15:00,
// between them by a cosine.
double temperature_at(const std::map<long, Daily> &w, double t)
{
    long day = static_cast<long>(std::floor(t / day_s));
    double hour = (t - static_cast<double>(day) * day_s) / 3600;
    auto at = [&](long d) {
        auto it = w.find(d);
        return it == w.end() ? w.begin()->second : it->second;
    };
    Daily today = at(day);
    if (hour < 6) {
        Daily y = at(day - 1);
        double f = (hour + 9) / 15;
        return y.high + (today.low - y.high) * 0.5 * (1 - std::cos(M_PI * f));
    }
    if (hour < 15)
        return today.low + (today.high - today.low) * 0.5 * (1 - std::cos(M_PI * (hour - 6) / 9));
    Daily next = at(day + 1);
    double f = (hour - 15) / 15;
    return today.high + (next.low - today.high) * 0.5 * (1 - std::cos(M_PI * f));
}

struct Seen {
    std::mutex mu;
    std::condition_variable cv;
    std::map<std::string, std::vector<json>> states;      // by house
    std::map<std::string, std::vector<json>> deliveries;
    std::map<std::string, double> latest;                 // the latest state's time, by house
    bool retained_delivery = false;
    bool online = false;
    std::map<std::string, int> configs;
};

double iso_seconds(const std::string &s)
{
    tm g{};
    double sec = 0;
    int y, mo, d, h, mi;
    if (sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &sec) != 6)
        return 0;
    (void)g;
    return static_cast<double>(days_from_civil(y, mo, d)) * day_s + h * 3600.0 + mi * 60.0 + sec;
}

void on_message(mosquitto *, void *ctx, const mosquitto_message *m)
{
    Seen &s = *static_cast<Seen *>(ctx);
    std::string topic = m->topic, payload(static_cast<const char *>(m->payload), static_cast<size_t>(m->payloadlen));
    std::lock_guard<std::mutex> lock(s.mu);
    if (topic == "dipstick/status") {
        s.online = payload == "online";
        s.cv.notify_all();
        return;
    }
    if (topic.rfind("homeassistant/", 0) == 0) {
        ++s.configs[topic];
        return;
    }
    size_t a = topic.find('/'), b = topic.rfind('/');
    if (a == std::string::npos || a == b)
        return;
    std::string house = topic.substr(a + 1, b - a - 1), what = topic.substr(b + 1);
    json j = json::parse(payload, nullptr, false);
    if (j.is_discarded())
        return;
    if (what == "state") {
        s.latest[house] = iso_seconds(j.value("time", ""));
        s.states[house].push_back(std::move(j));
        s.cv.notify_all();
    } else if (what == "delivery") {
        if (m->retain)
            s.retained_delivery = true;
        s.deliveries[house].push_back(std::move(j));
    }
}

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: houses DIPSTICK WEATHER.csv [--days N] [--start YYYY-MM-DD] [--every S] [--seed N] [--houses N]\n");
        return 2;
    }
    std::string dipstick = argv[1];
    std::map<long, Daily> weather = read_weather(argv[2]);
    int run_days = 160, every = 600, houses_n = 6;
    bool paced = true;
    unsigned seed = 1;
    long start = days_from_civil(2013, 10, 15);
    for (int i = 3; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        if (k == "--days")
            run_days = atoi(argv[i + 1]);
        else if (k == "--every")
            every = atoi(argv[i + 1]);
        else if (k == "--seed")
            seed = static_cast<unsigned>(atoi(argv[i + 1]));
        else if (k == "--houses")
            houses_n = atoi(argv[i + 1]);
        else if (k == "--paced")
            paced = std::string(argv[i + 1]) != "no";
        else if (k == "--start") {
            long y, m, d;
            sscanf(argv[i + 1], "%ld-%ld-%ld", &y, &m, &d);
            start = days_from_civil(y, m, d);
        }
    }
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> gauss(0, 1);
    std::uniform_real_distribution<double> uni(0, 1);
    long end = start + run_days;
    std::vector<double> normals = normals_from(weather, start, end);

    // Six houses, as homes differ: tanks of 275, 330, 500 and 1,000 US
    // gallons, base temperatures from 13 to 17 °C, quiet and noisy sensors.
    auto house = [](const char *name, double d, double l, double base, double per, double tb, double people, double noise) {
        House h;
        h.name = name;
        h.diameter = d;
        h.length = l;
        h.base = base;
        h.per_dd = per;
        h.tb = tb;
        h.people = people;
        h.noise_mm = noise;
        return h;
    };
    std::vector<House> houses = {
        house("a", 38, 56, 0.3, 0.42, 15.5, 0.10, 2),  house("b", 38, 67, 0.5, 0.55, 14.0, 0.15, 4),
        house("c", 37, 107, 0.8, 0.90, 16.0, 0.10, 1), house("d", 38, 56, 0.2, 0.35, 13.0, 0.20, 3),
        house("e", 48, 128, 1.0, 1.20, 17.0, 0.12, 2), house("f", 38, 67, 0.4, 0.50, 15.0, 0.10, 2),
    };
    houses.resize(static_cast<size_t>(std::clamp(houses_n, 1, 6)));
    houses[std::min<size_t>(1, houses.size() - 1)].loss_day = 70.4;   // 20 gallons siphoned
    houses[std::min<size_t>(1, houses.size() - 1)].loss_gal = 20;
    houses.back().silent_day = 90;

    // The truth, reading by reading.
    for (House &h : houses) {
        h.capacity = segment_gal(h, h.diameter);
        h.low = 0.3 * h.capacity;
        double v = 0.8 * h.capacity, burned = 0;
        double daily_factor = 1;
        long day_now = -1;
        double order_at = -1;
        for (double t = static_cast<double>(start) * day_s; t < static_cast<double>(end) * day_s; t += every) {
            long day = static_cast<long>(std::floor(t / day_s));
            if (day != day_now) {
                day_now = day;
                daily_factor = std::max(0.2, 1 + h.people * gauss(gen));
            }
            // A day's degree days as dealers count them: below the base,
            // the day's mean of its high and low.
            auto it = weather.find(day);
            double mean = it == weather.end() ? h.tb : 0.5 * (it->second.high + it->second.low);
            double hour = std::fmod(t / 3600, 24);
            double rhythm = hour >= 6 && hour < 22 ? 1.2 : 0.6;   // warmer by day
            double use = (h.base + h.per_dd * std::max(0.0, h.tb - mean)) * daily_factor * rhythm * every / day_s;
            use = std::min(use, v);
            v -= use;
            burned += use;
            double d = t / day_s - static_cast<double>(start);
            if (h.loss_day > 0 && d >= h.loss_day && d < h.loss_day + 600 / day_s)
                v -= h.loss_gal * every / 600;
            // The dealer comes a day or two after the tank falls below a
            // quarter, and fills it to 85 %.
            if (v < 0.25 * h.capacity && order_at < 0)
                order_at = t + (1 + uni(gen)) * day_s;
            if (order_at > 0 && t >= order_at) {
                h.deliveries.emplace_back(t, 0.85 * h.capacity - v);
                v = 0.85 * h.capacity;
                order_at = -1;
            }
            h.t.push_back(t);
            h.volume.push_back(v);
            h.burned.push_back(burned);
        }
    }

    // The broker, the bridge's config and its tanks.
    char dir_template[] = "/tmp/houses.XXXXXX";
    std::string dir = mkdtemp(dir_template);
    int port = free_port();
    pid_t broker = spawn({"mosquitto", "-p", std::to_string(port)}, dir + "/broker.err");
    for (int i = 0; i < 500 && !listening(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        std::ofstream n(dir + "/normals.csv");
        n << "date,temperature\n";
        for (int i = 0; i < 366; ++i) {
            long y, m, d;
            long z = days_from_civil(2000, 1, 1) + i;
            (void)y;
            std::string s = date_text(z);
            sscanf(s.c_str(), "%ld-%ld-%ld", &y, &m, &d);
            char line[32];
            snprintf(line, sizeof line, "%02ld-%02ld,%.2f\n", m, d, normals[static_cast<size_t>(i)]);
            n << line;
        }
        std::ofstream c(dir + "/houses.toml");
        c << "broker = \"127.0.0.1:" << port << "\"\n"
          << "[weather]\ntopic = \"weather/outdoor\"\nfield = \"t\"\ntime_field = \"time\"\n"
             "forecast_topic = \"weather/forecast\"\nnormals = \"normals.csv\"\n";
        for (const House &h : houses) {
            std::ofstream(dir + "/" + h.name + ".toml")
                << "shape = \"horizontal\"\ndiameter = " << h.diameter << "\nlength = " << h.length << "\nunit = \"in\"\n";
            c << "[[tank]]\nname = \"" << h.name << "\"\ntank = \"" << h.name << ".toml\"\ntopic = \"oil/" << h.name
              << "\"\nreading = \"ullage\"\nunit = \"mm\"\nfield = \"d\"\ntime_field = \"time\"\nmedian = 5\nlow = \"30%\"\n"
                 "lead_days = 7\nheating_value = 39.2\n";
        }
    }
    pid_t bridge = spawn({dipstick, "watch", dir + "/houses.toml"}, dir + "/bridge.err");
    mosquitto_lib_init();
    Seen seen;
    mosquitto *m = mosquitto_new(nullptr, true, &seen);
    mosquitto_message_callback_set(m, on_message);
    mosquitto_connect(m, "127.0.0.1", port, 60);
    mosquitto_subscribe(m, nullptr, "dipstick/#", 1);
    mosquitto_subscribe(m, nullptr, "homeassistant/#", 1);
    mosquitto_subscribe(m, nullptr, "dipstick/status", 1);
    mosquitto_loop_start(m);
    {
        // Nothing is published before the bridge is there to hear it.
        std::unique_lock<std::mutex> lock(seen.mu);
        seen.cv.wait_for(lock, std::chrono::seconds(30), [&] { return seen.online; });
    }
    auto publish = [&](const std::string &topic, const std::string &payload) {
        while (mosquitto_publish(m, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false) ==
               MOSQ_ERR_OVERSIZE_PACKET)
            ;
    };

    // The run, in time: the hour's temperature, each morning a forecast of
    // seven days (the days as they came, off by an error that grows with
    // the lead), and each house's reading.
    std::mt19937_64 sensor_gen(seed + 100);
    size_t steps = houses[0].t.size();
    std::vector<double> fc_error(8, 0);
    for (size_t i = 0; i < steps; ++i) {
        double t = houses[0].t[i];
        if (std::fmod(t, 3600) < every) {
            char p[96];
            snprintf(p, sizeof p, "{\"t\": %.2f, \"time\": %.0f}", temperature_at(weather, t), t);
            publish("weather/outdoor", p);
        }
        if (std::fmod(t - 6 * 3600 + day_s, day_s) < every) {
            long day = static_cast<long>(std::floor(t / day_s));
            json list = json::array();
            for (int k = 0; k < 8; ++k) {
                auto it = weather.find(day + k);
                if (it == weather.end())
                    continue;
                double e = (1.0 + 0.4 * k) * gauss(gen);
                list.push_back({{"datetime", date_text(day + k) + "T00:00:00-05:00"},
                                {"temperature", std::round((it->second.high + e) * 10) / 10},
                                {"templow", std::round((it->second.low + e) * 10) / 10},
                                {"condition", "cloudy"}});
            }
            publish("weather/forecast", json{{"forecast", list}}.dump());
        }
        for (House &h : houses) {
            double d = t / day_s - static_cast<double>(start);
            if (h.silent_day > 0 && d >= h.silent_day + 0.25 && d < h.silent_day + 0.75)
                continue;
            double ullage = (h.diameter - level_of(h, h.volume[i])) * 25.4;
            std::normal_distribution<double> noise(0, h.noise_mm);
            double reading = ullage + noise(sensor_gen);
            if (uni(sensor_gen) < 0.003)
                reading += (uni(sensor_gen) < 0.5 ? -1 : 1) * 200 * uni(sensor_gen);   // an echo off the wall
            char p[96];
            snprintf(p, sizeof p, "{\"d\": %.0f, \"time\": %.0f}", std::round(reading), t);
            publish("oil/" + h.name, p);
        }
        // Six hours at a time, the bridge caught up before the next.
        if ((paced && (i + 1) % static_cast<size_t>(day_s / 4 / every) == 0) || i + 1 == steps) {
            std::unique_lock<std::mutex> lock(seen.mu);
            seen.cv.wait_for(lock, std::chrono::seconds(30), [&] {
                for (const House &h : houses) {
                    double last = h.t[i];
                    if (h.silent_day > 0 && std::fabs(t / day_s - static_cast<double>(start) - h.silent_day - 0.5) < 0.3)
                        continue;
                    if (seen.latest[h.name] < last - 1)
                        return false;
                }
                return true;
            });
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(bridge, SIGTERM);
    waitpid(bridge, nullptr, 0);
    mosquitto_disconnect(m);
    mosquitto_loop_stop(m, false);
    mosquitto_destroy(m);
    kill(broker, SIGTERM);
    waitpid(broker, nullptr, 0);

    // What the bridge said, against the truth.
    std::lock_guard<std::mutex> lock(seen.mu);
    bool ok = true;
    std::vector<double> err_ratio_num, err_ratio_den, widths, cover_days, cover_rate;
    double all_err = 0, all_base = 0;
    long points = 0, covered = 0, rate_points = 0, rate_covered = 0;
    printf("house  burned    used   err%%  deliveries  found  worst%%  low-on  points  err  base  cover  width/left  rate-cover\n");
    for (const House &h : houses) {
        const auto &st = seen.states[h.name];
        auto truth_at = [&](double t) {
            size_t k = static_cast<size_t>(std::lower_bound(h.t.begin(), h.t.end(), t) - h.t.begin());
            return std::min(k, h.t.size() - 1);
        };
        // used: the last, and never falling.
        double used = 0, prev = 0;
        bool falls = false;
        for (const json &s : st) {
            double u = s.value("used", 0.0);
            falls |= u < prev - 1e-9;
            prev = u;
            used = u;
        }
        double burned = h.burned.back();
        double used_err = 100 * (used - burned) / burned;
        // Deliveries announced.
        const auto &dl = seen.deliveries[h.name];
        double worst = 0;
        size_t matched = 0;
        for (const auto &[t, gal] : h.deliveries) {
            for (const json &d : dl)
                if (std::fabs(iso_seconds(d.value("time", "")) - t) < 3 * 3600) {
                    worst = std::max(worst, 100 * std::fabs(d.value("volume", 0.0) - gal) / gal);
                    ++matched;
                    break;
                }
        }
        // The low alert: each time it comes on, against each time the
        // tank fell to the low level.
        int crossings = 0;
        for (size_t j = 1; j < h.volume.size(); ++j)
            crossings += h.volume[j] <= h.low && h.volume[j - 1] > h.low;
        int low_on = 0;
        bool was = false;
        bool stale_seen = false, stale_cleared = false;
        bool loss_seen = false;
        for (const json &s : st) {
            bool low = false, stale = false, loss = false;
            for (const json &a : s["alerts"]) {
                low |= a == "low";
                stale |= a == "sensor stale";
                loss |= a == "sudden drop";
            }
            low_on += low && !was;
            was = low;
            if (stale)
                stale_seen = true;
            else if (stale_seen)
                stale_cleared = true;
            loss_seen |= loss;
        }
        // The days left, once a day at noon from day 21 on, where the truth
        // is 2 to 45 days ahead; the rate from the last week's true use
        // beside it.
        double err = 0, base = 0, loss_next_day = -1;
        long n = 0, in = 0, r_n = 0, r_in = 0;
        std::vector<double> w;
        for (long day = start + 21; day < end - 7; ++day) {
            double noon = static_cast<double>(day) * day_s + 12 * 3600;
            const json *s = nullptr;
            for (const json &x : st)
                if (iso_seconds(x.value("time", "")) >= noon) {
                    s = &x;
                    break;
                }
            if (!s)
                continue;
            double t = iso_seconds(s->value("time", ""));
            size_t k = truth_at(t);
            // The truth: when the volume (no delivery in between) reaches the low level.
            double when = -1;
            for (size_t j = k; j < h.t.size(); ++j) {
                if (j > k && h.volume[j] > h.volume[j - 1] + 1)
                    break;
                if (h.volume[j] <= h.low) {
                    when = h.t[j];
                    break;
                }
            }
            // The week's mean use, and the coming week's.
            size_t wk = truth_at(t - 7 * day_s), next = truth_at(t + 7 * day_s);
            double last_week = (h.burned[k] - h.burned[wk]) / 7, coming = (h.burned[next] - h.burned[k]) / 7;
            if (s->contains("rate") && (*s)["rate"].is_number() && t + 7 * day_s < h.t.back()) {
                ++r_n;
                r_in += (*s)["rate_low"].get<double>() <= coming && coming <= (*s)["rate_high"].get<double>();
            }
            if (when < 0)
                continue;
            double truth = (when - t) / day_s;
            if (truth < 2 || truth > 45 || !(*s)["days_left"].is_number())
                continue;
            double said = (*s)["days_left"].get<double>();
            double v = h.volume[k];
            double naive = last_week > 0 ? (v - h.low) / last_week : 1e9;
            if (h.loss_day > 0 && day == start + static_cast<long>(std::ceil(h.loss_day)))
                loss_next_day = std::fabs(said - truth) / std::max(std::fabs(naive - truth), 0.5);
            err += std::fabs(said - truth);
            base += std::fabs(naive - truth);
            ++n;
            double lo = (*s)["days_left_low"].get<double>();
            double hi = (*s)["days_left_high"].is_number() ? (*s)["days_left_high"].get<double>() : 1e9;
            in += lo <= truth && truth <= hi;
            w.push_back((hi - lo) / said);
        }
        all_err += err;
        all_base += base;
        points += n;
        covered += in;
        rate_points += r_n;
        rate_covered += r_in;
        widths.insert(widths.end(), w.begin(), w.end());
        double dn = static_cast<double>(n), drn = static_cast<double>(r_n);
        printf("%-5s %7.1f %7.1f %6.2f %10zu %6zu %7.2f %7d %7ld %4.2f %5.2f %6.2f %11.2f %11.2f%s%s%s%s\n", h.name.c_str(),
               burned, used, used_err, h.deliveries.size(), matched, worst, low_on, n, n ? err / dn : 0.0, n ? base / dn : 0.0,
               n ? static_cast<double>(in) / dn : 0.0, median(w), r_n ? static_cast<double>(r_in) / drn : 0.0,
               falls ? "  used FELL" : "", h.loss_day > 0 ? (loss_seen ? "  loss flagged" : "  loss NOT flagged") : "",
               h.silent_day > 0 ? (stale_seen && stale_cleared ? "  stale flagged and cleared" : "  stale NOT flagged") : "",
               low_on != crossings ? "  LOW ALERT NOT ONCE A CROSSING" : "");
        ok &= !falls && std::fabs(used_err) <= 3 && matched == h.deliveries.size() && worst <= 2;
        if (h.loss_day > 0)
            printf("      the day after the loss: days left off by %.2f of the last week's rate's error\n", loss_next_day);
        ok &= h.loss_day < 0 || loss_seen;
        ok &= low_on == crossings;
        ok &= h.silent_day < 0 || (stale_seen && stale_cleared);
    }
    double ratio = all_base > 0 ? all_err / all_base : 0;
    double cover = points ? static_cast<double>(covered) / static_cast<double>(points) : 0;
    double rate_cover = rate_points ? static_cast<double>(rate_covered) / static_cast<double>(rate_points) : 0;
    printf("all: days left error %.3f of a rate from the last week's use (%ld points), its interval holding the truth %.3f, "
           "median width %.3f of the days left; the use a day's interval holding the next week's %.3f (%ld); "
           "deliveries retained: %s\n",
           ratio, points, cover, median(widths), rate_cover, rate_points, seen.retained_delivery ? "yes" : "no");
    ok &= ratio <= 0.65 && cover >= 0.8 && median(widths) <= 0.5 && rate_cover >= 0.8 && !seen.retained_delivery;
    if (system(("rm -rf '" + dir + "'").c_str()) != 0)
        fprintf(stderr, "houses: %s is left behind\n", dir.c_str());
    return ok ? 0 : 1;
}

// The bridge against a real broker: mosquitto on the loopback, on a free
// port, started and stopped by each test; the built program watching it;
// a client of the test's own publishing the sensor's payloads and
// reading what the bridge publishes.
#include "call.h"
#include "dates.h"
#include "processes.h"

#include <gtest/gtest.h>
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

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

extern char **environ;

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Its exit status (128 + n when signal n ended it), waiting at most 10 s.
int ended(pid_t pid)
{
    for (int i = 0; i < 1000; ++i) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// How many times text stands in what was said.
size_t times_in(const std::string &said, const std::string &text)
{
    size_t n = 0;
    for (size_t at = 0; (at = said.find(text, at)) != std::string::npos; ++at)
        ++n;
    return n;
}

// Waits (30 s at most) until the file holds the text.
bool file_says(const std::string &path, const std::string &text)
{
    for (int i = 0; i < 3000; ++i) {
        if (slurp(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The test's own client: every message it sees, the last on each topic.
struct Client {
    mosquitto *m = nullptr;
    std::mutex mu;
    std::condition_variable cv;
    std::map<std::string, std::string> last;
    std::map<std::string, int> count;
    std::vector<std::pair<std::string, std::string>> all;

    explicit Client(int port, const char *subscribe = "#", const std::string &cafile = "", const char *user = nullptr,
                    const char *password = nullptr)
    {
        m = mosquitto_new(nullptr, true, this);
        if (!cafile.empty()) {
            EXPECT_EQ(mosquitto_tls_set(m, cafile.c_str(), nullptr, nullptr, nullptr, nullptr), MOSQ_ERR_SUCCESS);
        }
        if (user)
            mosquitto_username_pw_set(m, user, password);
        mosquitto_message_callback_set(m, [](mosquitto *, void *self, const mosquitto_message *msg) {
            Client &c = *static_cast<Client *>(self);
            std::lock_guard<std::mutex> lock(c.mu);
            std::string p(static_cast<const char *>(msg->payload), static_cast<size_t>(msg->payloadlen));
            c.last[msg->topic] = p;
            ++c.count[msg->topic];
            c.all.emplace_back(msg->topic, p);
            c.cv.notify_all();
        });
        EXPECT_EQ(mosquitto_connect(m, "127.0.0.1", port, 30), MOSQ_ERR_SUCCESS);
        mosquitto_subscribe(m, nullptr, subscribe, 1);
        mosquitto_loop_start(m);
    }
    ~Client()
    {
        mosquitto_disconnect(m);
        mosquitto_loop_stop(m, false);
        mosquitto_destroy(m);
    }
    void publish(const std::string &topic, const std::string &payload, bool retain = false)
    {
        mosquitto_publish(m, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retain);
    }
    // Waits (10 s at most) until what it has seen satisfies the test.
    bool wait(const std::function<bool(Client &)> &until, std::chrono::milliseconds most = 10000ms)
    {
        std::unique_lock<std::mutex> lock(mu);
        return cv.wait_for(lock, most, [&] { return until(*this); });
    }
    // The last message on a topic: at() inside a wait's test, which holds
    // the lock; seen() outside.
    std::string at(const std::string &topic) const
    {
        auto it = last.find(topic);
        return it == last.end() ? "" : it->second;
    }
    std::string seen(const std::string &topic)
    {
        std::lock_guard<std::mutex> lock(mu);
        return at(topic);
    }
    int counted(const std::string &topic)
    {
        std::lock_guard<std::mutex> lock(mu);
        return count[topic];
    }
};

// A flat-ended lying cylinder's contents, in litres, at a level h (mm).
double litres(double d, double len, double h)
{
    double r = 0.5 * d;
    return len * (r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(2 * r * h - h * h)) * 1e-6;
}

double now()
{
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()) * 1e-3;
}

std::string iso_year(double t)
{
    time_t s = static_cast<time_t>(t);
    tm g{};
    gmtime_r(&s, &g);
    return std::to_string(1900 + g.tm_year);
}

struct Broker : testing::Test {
    int port = free_port();
    pid_t broker = -1, bridge = -1;
    std::string dir, config, err;

    void SetUp() override
    {
        mosquitto_lib_init();
        dir = testing::TempDir() + "broker_test_" + std::to_string(getpid()) + "_" + std::to_string(port);
        ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
        std::ofstream(dir + "/oil.toml") << "shape = \"horizontal\"\ndiameter = 1000\nlength = 2000\nunit = \"mm\"\n";
        config = dir + "/tanks.toml";
        err = dir + "/bridge.err";
        std::ofstream(config) << "broker = \"127.0.0.1:" << port << "\"\nclient_id = \"test\"\n"
                              << "[[tank]]\nname = \"oil\"\ntank = \"oil.toml\"\ntopic = \"sensors/oil\"\n"
                                 "reading = \"ullage\"\nfield = \"distance\"\ntime_field = \"time\"\nmedian = 3\n"
                                 "low = \"25%\"\nlead_days = 10\n";
        start_broker();
    }
    void TearDown() override
    {
        if (bridge > 0) {
            kill(bridge, SIGKILL);
            waitpid(bridge, nullptr, 0);
        }
        stop_broker();
        mosquitto_lib_cleanup();
    }
    void start_broker(const std::string &conf = "")
    {
        broker = conf.empty() ? spawn({"mosquitto", "-p", std::to_string(port)}, dir + "/broker.err")
                              : spawn({"mosquitto", "-c", conf}, dir + "/broker.err");
        ASSERT_GT(broker, 0) << "mosquitto is not installed";
        for (int i = 0; i < 500 && !listening(port); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(listening(port));
    }
    void stop_broker()
    {
        if (broker > 0) {
            kill(broker, SIGTERM);
            ended(broker);
            broker = -1;
        }
    }
    void start_bridge()
    {
        bridge = spawn({DIPSTICK, "watch", config}, err);
        ASSERT_GT(bridge, 0);
    }
    int stop_bridge()
    {
        kill(bridge, SIGTERM);
        int status = ended(bridge);
        bridge = -1;
        return status;
    }
    // The sensor's payload: the distance down, in mm, at a time.
    static std::string payload(double distance, double t)
    {
        char p[120];
        snprintf(p, sizeof p, "{\"distance\": %.17g, \"time\": %.17g}", distance, t);
        return p;
    }
};

bool online(Client &c)
{
    return c.at("dipstick/test/status") == "online";
}

// The last state whose raw reading is this one.
bool state_with_raw(Client &c, double raw)
{
    auto it = c.last.find("dipstick/oil/state");
    return it != c.last.end() && json::parse(it->second, nullptr, false).value("raw", -1.0) == raw;
}

} // namespace

TEST_F(Broker, DiscoveryRetainedAndSentAgainWhenHomeAssistantComesOnline)
{
    start_bridge();
    Client ha(port);
    ASSERT_TRUE(ha.wait(online));
    auto configs = [](Client &c) {
        int n = 0;
        for (const auto &[topic, k] : c.count)
            n += topic.rfind("homeassistant/", 0) == 0 && topic.size() > 7 && topic.substr(topic.size() - 7) == "/config";
        return n;
    };
    ASSERT_TRUE(ha.wait([&](Client &c) { return configs(c) == 13; }));
    json contents = json::parse(ha.seen("homeassistant/sensor/dipstick_oil_contents/config"));
    EXPECT_EQ(contents["device_class"], "volume_storage");
    EXPECT_EQ(contents["state_class"], "measurement");
    EXPECT_EQ(contents["availability_topic"], "dipstick/test/status");
    // A later subscriber gets them retained; Home Assistant's birth brings
    // them again.
    Client later(port, "homeassistant/#");
    ASSERT_TRUE(later.wait([&](Client &c) { return configs(c) == 13; }));
    int before = ha.counted("homeassistant/sensor/dipstick_oil_contents/config");
    ha.publish("homeassistant/status", "online");
    ASSERT_TRUE(ha.wait([&](Client &c) { return c.count["homeassistant/sensor/dipstick_oil_contents/config"] > before; }));
}

TEST_F(Broker, StateIsTheFillOfTheMedianAndBadPayloadsAreDropped)
{
    start_bridge();
    Client c(port);
    ASSERT_TRUE(c.wait(online));
    double t = now();
    c.publish("sensors/oil", payload(300, t));
    c.publish("sensors/oil", payload(900, t + 1));   // a spike, within the tank
    c.publish("sensors/oil", payload(310, t + 2));
    ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 310); }));
    json s = json::parse(c.seen("dipstick/oil/state"));
    // The median of 300, 900 and 310: an ullage of 310 mm, a level of 690.
    EXPECT_EQ(s["ullage"], 310);
    EXPECT_NEAR(s["litres"].get<double>(), litres(1000, 2000, 690), 1e-9);
    json fill = json::parse(call(R"({"command":"fill","shape":"horizontal","dims":["1000","2000"],"unit":"mm","ullage":"310","format":"json"})"));
    EXPECT_EQ(s["litres"], fill["litres"]);
    EXPECT_EQ(s["percent"], fill["percent"]);
    EXPECT_EQ(s["stick"], fill["stick"]);
    // Six bad payloads: not a number, NaN, outside the tank, the field
    // missing, bytes that are not text, json cut short. Each dropped with
    // a line; the bridge goes on, its state counting them.
    const std::string bad[] = {"{\"distance\": \"full\", \"time\": 1}", "{\"distance\": NaN}", payload(1500, t + 3),
                               "{\"level\": 300}", std::string("{\"distance\": 3\xff\xfe}"), "{\"distance\": 3"};
    for (const std::string &p : bad)
        c.publish("sensors/oil", p);
    c.publish("sensors/oil", payload(305, t + 4));
    ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 305); }));
    s = json::parse(c.seen("dipstick/oil/state"));
    EXPECT_EQ(s["dropped"], 6);
    EXPECT_EQ(s["alerts"], json::array());
    EXPECT_EQ(stop_bridge(), 128 + SIGTERM);
    std::string lines = slurp(err);
    EXPECT_EQ(times_in(lines, "a reading dropped"), 6u) << lines;
}

TEST_F(Broker, ReconnectsWhenTheBrokerComesBack)
{
    start_bridge();
    {
        Client c(port);
        ASSERT_TRUE(c.wait(online));
        c.publish("sensors/oil", payload(400, now()));
        ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 400); }));
    }
    stop_broker();   // a broker without persistence: its retained messages go with it
    ASSERT_TRUE(file_says(err, "went away")) << slurp(err);   // the bridge has seen it go
    start_broker();
    Client c(port);
    // Online again, and the state it had published again.
    ASSERT_TRUE(c.wait(online, 30000ms)) << slurp(err);
    ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 400); }));
    c.publish("sensors/oil", payload(420, now()));
    ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 420); }));
}

TEST_F(Broker, OfflineWhenStoppedAndItsHistoryKept)
{
    start_bridge();
    double t0 = 1798977600;
    {
        Client c(port);
        ASSERT_TRUE(c.wait(online));
        for (int i = 0; i < 5; ++i)
            c.publish("sensors/oil", payload(300 + i, t0 + i * 60));
        ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 304); }));
    }
    EXPECT_EQ(stop_bridge(), 128 + SIGTERM);
    Client after(port, "dipstick/test/status");
    ASSERT_TRUE(after.wait([](Client &k) { return k.at("dipstick/test/status") == "offline"; }));
    // The store, closed whole: every reading, as the median gave it.
    FILE *p = popen((std::string(DIPSTICK) + " history '" + config + "' --tank oil --format csv").c_str(), "r");
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    EXPECT_EQ(pclose(p), 0);
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "time,raw,ullage,litres,percent\r");
    double medians[] = {300, 300.5, 301, 302, 303};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(std::getline(in, line));
        SCOPED_TRACE(line);
        char time[32];
        double raw, ullage, volume, percent;
        ASSERT_EQ(sscanf(line.c_str(), "%31[^,],%lf,%lf,%lf,%lf", time, &raw, &ullage, &volume, &percent), 5);
        EXPECT_EQ(raw, 300 + i);
        EXPECT_EQ(ullage, medians[i]);
        EXPECT_NEAR(volume, litres(1000, 2000, 1000 - medians[i]), 1e-9);
    }
    EXPECT_FALSE(std::getline(in, line));
    p = popen((std::string(DIPSTICK) + " history '" + config + "' --tank oil --since 2027-01-03T12:03:00Z --format json").c_str(), "r");
    out.clear();
    while (fgets(buf, sizeof buf, p))
        out += buf;
    EXPECT_EQ(pclose(p), 0);
    json h = json::parse(out);
    ASSERT_EQ(h["readings"].size(), 2u);
    EXPECT_EQ(h["readings"][0]["time"], "2027-01-03T12:03:00Z");
}

// A simulated month, the readings' times in the payloads: 1,000 L used
// at 30 L a day, read every hour with 2 mm of noise, refilled on day 10.
// The days left within a tenth of the truth; after a restart, the use is
// known again from the store.
TEST_F(Broker, DaysLeftOnASimulatedMonth)
{
    start_bridge();
    Client c(port);
    ASSERT_TRUE(c.wait(online));
    auto distance = [](double v) {   // the ullage of a volume, by bisection on the closed form
        double lo = 0, hi = 1000;
        for (int i = 0; i < 100; ++i) {
            double mid = 0.5 * (lo + hi);
            (litres(1000, 2000, mid) < v ? lo : hi) = mid;
        }
        return 1000 - 0.5 * (lo + hi);
    };
    unsigned seed = 5;
    auto noise = [&seed] {   // a triangle of ±2 mm
        seed = seed * 1103515245u + 12345u;
        double a = (seed >> 8) % 1000 / 1000.0;
        seed = seed * 1103515245u + 12345u;
        double b = (seed >> 8) % 1000 / 1000.0;
        return 2 * (a + b - 1);
    };
    double end = std::floor(now() / 3600) * 3600, start = end - 30 * 86400.0, v = 1200, raw = 0;
    for (int h = 0; h <= 30 * 24; ++h) {
        if (h == 10 * 24)
            v += 300;
        raw = std::round((distance(v) + noise()) * 1000) / 1000;
        c.publish("sensors/oil", payload(raw, start + h * 3600.0));
        v -= 30.0 / 24;
        if (h % 50 == 0)
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(c.wait([&](Client &k) { return state_with_raw(k, raw); }, 30000ms));
    json s = json::parse(c.seen("dipstick/oil/state"));
    double volume = s["litres"], low = 0.25 * litres(1000, 2000, 1000);
    double truth = (volume - low) / 30;
    ASSERT_TRUE(s["days_left"].is_number()) << s;
    EXPECT_NEAR(s["days_left"].get<double>(), truth, 0.1 * truth);
    EXPECT_NEAR(s["rate"].get<double>(), 30, 3);
    EXPECT_LE(s["days_left_low"].get<double>(), s["days_left"].get<double>());
    EXPECT_GE(s["days_left_high"].get<double>(), s["days_left"].get<double>());
    EXPECT_NEAR(s["days_to_empty"].get<double>(), volume / 30, 0.1 * volume / 30);
    EXPECT_TRUE(s["order_by"].is_string());
    EXPECT_EQ(stop_bridge(), 128 + SIGTERM);
    ASSERT_TRUE(c.wait([](Client &k) { return k.at("dipstick/test/status") == "offline"; }));
    start_bridge();
    ASSERT_TRUE(c.wait(online));
    c.publish("sensors/oil", payload(raw + 0.5, std::max(now(), end + 1)));
    ASSERT_TRUE(c.wait([&](Client &k) { return state_with_raw(k, raw + 0.5); }));
    s = json::parse(c.seen("dipstick/oil/state"));
    EXPECT_TRUE(s["rate"].is_number()) << s;
}

// Over TLS, with a user whose password the config reads from its file:
// a broker that takes no one else.
TEST_F(Broker, TlsWithAUserAndAPasswordFile)
{
    stop_broker();
    std::string key = dir + "/server.key", cert = dir + "/server.crt", pw = dir + "/broker.pw";
    ASSERT_EQ(system(("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + cert +
                      "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null").c_str()), 0);
    ASSERT_EQ(system(("mosquitto_passwd -b -c '" + pw + "' tanks 's3cret word' 2>/dev/null").c_str()), 0);
    ASSERT_EQ(system(("chmod 644 '" + key + "' '" + pw + "'").c_str()), 0);
    std::ofstream(dir + "/broker.conf") << "listener " << port << " 127.0.0.1\ncafile " << cert << "\ncertfile " << cert
                                        << "\nkeyfile " << key << "\nallow_anonymous false\npassword_file " << pw << "\n";
    start_broker(dir + "/broker.conf");
    std::ofstream(dir + "/mqtt.pw") << "s3cret word\n";
    std::ofstream(config) << "broker = \"127.0.0.1:" << port << "\"\nclient_id = \"test\"\ncafile = \"server.crt\"\nuser = \"tanks\"\n"
                          << "password_file = \"mqtt.pw\"\n[[tank]]\nname = \"oil\"\ntank = \"oil.toml\"\n"
                             "topic = \"sensors/oil\"\nreading = \"ullage\"\nfield = \"distance\"\n";
    start_bridge();
    Client c(port, "#", cert, "tanks", "s3cret word");
    ASSERT_TRUE(c.wait(online)) << slurp(err) << slurp(dir + "/broker.err");
    c.publish("sensors/oil", "{\"distance\": 250}");
    ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 250); }));
    EXPECT_NEAR(json::parse(c.seen("dipstick/oil/state"))["litres"].get<double>(), litres(1000, 2000, 750), 1e-9);
    EXPECT_EQ(stop_bridge(), 128 + SIGTERM);
    ASSERT_TRUE(c.wait([](Client &k) { return k.at("dipstick/test/status") == "offline"; }));
}

namespace {

// A command's standard output and exit status, its standard error kept
// apart in err.
std::string run(const std::string &command, int &status)
{
    FILE *p = popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    int st = pclose(p);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// The ullage (mm) of a volume (L) in the test's lying cylinder.
double ullage_of(double v)
{
    double lo = 0, hi = 1000;
    for (int i = 0; i < 100; ++i) {
        double mid = 0.5 * (lo + hi);
        (litres(1000, 2000, mid) < v ? lo : hi) = mid;
    }
    return 1000 - 0.5 * (lo + hi);
}

} // namespace

// A fortnight at 30 L a day with a delivery of 600 L on day 9: the
// delivery announced once, not retained, within 2 % of what came, kept in
// the store and written by history; used the oil burned, never the
// delivery, and kept across a restart.
TEST_F(Broker, DeliveriesAnnouncedAndKept)
{
    start_bridge();
    Client c(port);
    ASSERT_TRUE(c.wait(online));
    double end = std::floor(now() / 3600) * 3600, start = end - 14 * 86400.0, v = 1100, raw = 0;
    unsigned seed = 9;
    for (int k = 0; k <= 14 * 24 * 6; ++k) {   // every ten minutes
        if (k == 9 * 24 * 6)
            v += 600;
        seed = seed * 1103515245u + 12345u;
        raw = std::round(ullage_of(v) + ((seed >> 8) % 5) - 2.0);   // ±2 mm, to the millimetre
        c.publish("sensors/oil", payload(raw, start + k * 600.0));
        v -= 30.0 / 144;
        if (k % 100 == 0)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(c.wait([&](Client &k) { return k.count["dipstick/oil/delivery"] >= 1 && state_with_raw(k, raw); }, 30000ms));
    json d = json::parse(c.seen("dipstick/oil/delivery"));
    EXPECT_NEAR(d["volume"].get<double>(), 600, 12);
    EXPECT_NEAR(d["after"].get<double>() - d["before"].get<double>(), d["volume"].get<double>(), 1e-9);
    double t = 0;
    std::string time = d["time"];
    ASSERT_EQ(sscanf(time.c_str(), "%*d-%*d-%*dT%*d:%*d:%lfZ", &t), 1) << time;
    EXPECT_EQ(c.counted("dipstick/oil/delivery"), 1);
    json s = json::parse(c.seen("dipstick/oil/state"));
    EXPECT_NEAR(s["used"].get<double>(), 14 * 30, 0.03 * 14 * 30);
    // Not retained: a client that comes later hears no delivery (the
    // broker sends what is retained before its own probe comes back).
    Client later(port, "#");
    later.publish("dipstick/probe", "x");
    ASSERT_TRUE(later.wait([](Client &k) { return k.count["dipstick/probe"] > 0; }));
    EXPECT_EQ(later.counted("dipstick/oil/delivery"), 0);
    EXPECT_FALSE(later.seen("dipstick/oil/state").empty());   // the state is retained
    double used = s["used"];
    EXPECT_EQ(stop_bridge(), 128 + SIGTERM);
    // Its offline heard before the next one's online is waited for.
    ASSERT_TRUE(c.wait([](Client &k) { return k.at("dipstick/test/status") == "offline"; }));
    int status = 0;
    std::string out = run(std::string(DIPSTICK) + " history '" + config + "' --tank oil --deliveries --format json", status);
    EXPECT_EQ(status, 0);
    json h = json::parse(out);
    ASSERT_EQ(h["deliveries"].size(), 1u) << out;
    EXPECT_EQ(h["deliveries"][0]["volume"], d["volume"]);
    EXPECT_EQ(h["unit"], "L");
    start_bridge();
    ASSERT_TRUE(c.wait(online));
    c.publish("sensors/oil", payload(raw + 1, std::max(now(), end + 1)));
    ASSERT_TRUE(c.wait([&](Client &k) { return state_with_raw(k, raw + 1); }));
    EXPECT_GE(json::parse(c.seen("dipstick/oil/state"))["used"].get<double>(), used);
}

// Use that follows the weather: 2 L a day and 1 L a degree day below
// 15 °C, through three weeks whose days swing between -5 and 15 °C, the
// temperature read hourly; the fitted base temperature and factor, both
// ways, and the energy.
TEST_F(Broker, UseByTheWeather)
{
    std::ofstream(config) << "broker = \"127.0.0.1:" << port << "\"\nclient_id = \"test\"\n"
                          << "[weather]\ntopic = \"outdoor/temperature\"\nfield = \"t\"\ntime_field = \"time\"\n"
                             "forecast_topic = \"outdoor/forecast\"\n"
                             "[[tank]]\nname = \"oil\"\ntank = \"oil.toml\"\ntopic = \"sensors/oil\"\nreading = \"ullage\"\n"
                             "field = \"distance\"\ntime_field = \"time\"\nheating_value = 10\n";
    start_bridge();
    Client c(port);
    ASSERT_TRUE(c.wait(online));
    double start = 1798934400 - 40 * 86400.0, v = 1500;
    auto temp = [](int day) { return 5 + 10 * std::cos(2 * M_PI * day / 9.0); };
    for (int h = 0; h < 30 * 24; ++h) {
        int day = h / 24;
        double t = start + h * 3600.0;
        char p[96];
        snprintf(p, sizeof p, "{\"t\": %.3f, \"time\": %.0f}", temp(day), t);
        c.publish("outdoor/temperature", p);
        c.publish("sensors/oil", payload(ullage_of(v), t));
        v -= (2 + std::max(0.0, 15 - temp(day))) / 24;
        if (h % 48 == 0)
            std::this_thread::sleep_for(10ms);
    }
    double last = ullage_of(v + (2 + std::max(0.0, 15 - temp(29))) / 24);
    ASSERT_TRUE(c.wait([&](Client &k) { return state_with_raw(k, last); }, 30000ms));
    json s = json::parse(c.seen("dipstick/oil/state"));
    ASSERT_EQ(s["model"], "degree days") << s;
    EXPECT_NEAR(s["base_temperature"].get<double>(), 15, 1);
    EXPECT_NEAR(s["use_per_degree_day"].get<double>(), 1, 0.1);
    EXPECT_NEAR(s["degree_days_per_unit"].get<double>() * s["use_per_degree_day"].get<double>(), 1, 1e-12);
    EXPECT_EQ(s["energy"].get<double>(), s["used"].get<double>() * 10);
    // A forecast of a warm week lowers the use to come.
    double rate = s["rate"];
    json days = json::array();
    for (int k = 0; k < 7; ++k) {
        char date[32];
        snprintf(date, sizeof date, "2026-12-%02d", 24 + k);
        days.push_back({{"datetime", std::string(date) + "T00:00:00+00:00"}, {"temperature", 20}, {"templow", 16}});
    }
    c.publish("outdoor/forecast", json{{"weather.home", {{"forecast", days}}}}.dump());
    ASSERT_TRUE(c.wait([&](Client &k) {
        json j = json::parse(k.at("dipstick/oil/state"), nullptr, false);
        return j.is_object() && j["rate"].is_number() && j["rate"].get<double>() < rate - 1;
    })) << c.seen("dipstick/oil/state");
    EXPECT_NEAR(json::parse(c.seen("dipstick/oil/state"))["rate"].get<double>(), 2, 0.5);
}

TEST_F(Broker, CheckSaysWhatItWouldWatchOrNamesTheKeysLine)
{
    int status = 0;
    std::string out = run(std::string(DIPSTICK) + " watch --check '" + config + "'", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("oil: horizontal"), std::string::npos) << out;
    EXPECT_NE(out.find("on sensors/oil"), std::string::npos) << out;
    std::ofstream(config) << "[[tank]]\nname = \"oil\"\ntank = \"oil.toml\"\ntopic = \"sensors/oil\"\n"
                             "median = 5\nlow = \"80gallons\"\n";
    out = run(std::string(DIPSTICK) + " watch --check '" + config + "' 2>&1", status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out, "dipstick: " + config + ":6: low: must be a percentage (25%), litres (300L) or US gallons (80gal) within the tank, not 80gallons\n");
}

namespace {

// A process's peak resident size, in kB.
long peak_kb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

long stored(const std::string &config, const std::string &tank)
{
    int status = 0;
    std::string out = run(std::string(DIPSTICK) + " history '" + config + "' --tank " + tank + " --format csv", status);
    long lines = 0;
    for (char c : out)
        lines += c == '\n';
    return status == 0 ? lines - 1 : -1;
}

} // namespace

// Configs that would make the bridge hear its own messages: refused.
TEST_F(Broker, CheckRefusesTheBridgesOwnTopics)
{
    int status = 0;
    std::ofstream(config) << "prefix = \"homeassistant\"\n[[tank]]\nname = \"oil\"\ntank = \"oil.toml\"\ntopic = \"sensors/oil\"\n";
    std::string out = run(std::string(DIPSTICK) + " watch --check '" + config + "' 2>&1", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find(":1: prefix: must be neither the discovery prefix"), std::string::npos) << out;
    std::ofstream(config) << "[[tank]]\nname = \"oil\"\ntank = \"oil.toml\"\ntopic = \"dipstick/oil/state\"\n";
    out = run(std::string(DIPSTICK) + " watch --check '" + config + "' 2>&1", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find(":4: topic: dipstick/oil/state is the bridge's own"), std::string::npos) << out;
}

// Home Assistant's online said 5,000 times to a bridge of 100 tanks: one
// announce at a time, and its memory bounded.
TEST_F(Broker, OnlineFloodKeepsMemoryBounded)
{
    {
        std::ofstream c(config);
        c << "broker = \"127.0.0.1:" << port << "\"\nclient_id = \"test\"\n";
        for (int i = 0; i < 100; ++i)
            c << "[[tank]]\nname = \"t" << i << "\"\ntank = \"oil.toml\"\ntopic = \"sensors/t" << i << "\"\n";
    }
    start_bridge();
    Client c(port, "dipstick/#");
    ASSERT_TRUE(c.wait(online));
    c.publish("sensors/t3", "400");
    ASSERT_TRUE(c.wait([](Client &k) { return !k.at("dipstick/t3/state").empty(); }));
    long before = peak_kb(bridge);
    for (int i = 0; i < 5000; ++i)
        c.publish("homeassistant/status", "online");
    c.publish("sensors/t7", "400");
    ASSERT_TRUE(c.wait([](Client &k) { return !k.at("dipstick/t7/state").empty(); }, 60000ms));
    EXPECT_GT(before, 0);
#ifndef SANITIZED
    long peak = peak_kb(bridge);
    // (Under the sanitizers, freed memory is held in quarantine.)
    EXPECT_LT(peak - before, 20 * 1024);   // each online had queued 11 messages a tank
    EXPECT_LT(peak, 100 * 1024);
#endif
}

// A 20 MB payload: dropped unread and counted in the state; retained on
// the sensor's topic, it does not stop the next start.
TEST_F(Broker, GiantPayloadDroppedAndCounted)
{
    start_bridge();
    Client c(port);
    ASSERT_TRUE(c.wait(online));
    c.publish("sensors/oil", payload(300, now()));
    ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 300); }));
    std::string giant(20 * 1024 * 1024, ' ');
    giant.front() = '[';
    giant.back() = ']';
    c.publish("sensors/oil", giant, true);
    c.publish("sensors/oil", payload(301, now()));
    ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 301); }, 30000ms));
    EXPECT_EQ(json::parse(c.seen("dipstick/oil/state"))["dropped"], 1);
    EXPECT_NE(slurp(err).find("a payload dropped unread: 20971520 bytes, above max_payload (65536)"), std::string::npos);
#ifndef SANITIZED
    EXPECT_LT(peak_kb(bridge), 200 * 1024);   // the packet as libmosquitto holds it, twice at the most
#endif
    EXPECT_EQ(stop_bridge(), 128 + SIGTERM);
    ASSERT_TRUE(c.wait([](Client &k) { return k.at("dipstick/test/status") == "offline"; }));
    start_bridge();   // the giant is still retained there
    ASSERT_TRUE(c.wait(online));
    c.publish("sensors/oil", payload(302, now()));
    ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 302); }));
}

// Two bridges started together, each of its own config: distinct client
// ids, each stable across a restart, each storing every reading of its
// own; a second bridge on the same store refused in words.
TEST_F(Broker, TwoBridgesEachItsOwn)
{
    std::string second = dir + "/b";
    ASSERT_EQ(system(("mkdir -p '" + second + "' && cp '" + dir + "/oil.toml' '" + second + "/'").c_str()), 0);
    for (const std::string &d : {dir, second})
        std::ofstream(d + "/tanks.toml") << "broker = \"127.0.0.1:" << port << "\"\n[[tank]]\nname = \"" << (d == dir ? "a" : "b")
                                         << "\"\ntank = \"oil.toml\"\ntopic = \"sensors/" << (d == dir ? "a" : "b") << "\"\n";
    int status = 0;
    std::string ids[2];
    for (int k = 0; k < 2; ++k) {
        std::string out = run(std::string(DIPSTICK) + " watch --check '" + (k ? second : dir) + "/tanks.toml'", status);
        size_t at = out.find(" as dipstick-");
        ASSERT_NE(at, std::string::npos) << out;
        ids[k] = out.substr(at + 4, 17);
    }
    EXPECT_NE(ids[0], ids[1]);
    Client c(port);
    pid_t a = spawn({DIPSTICK, "watch", dir + "/tanks.toml"}, err), b = spawn({DIPSTICK, "watch", second + "/tanks.toml"}, err);
    auto both_online = [&](Client &k) {
        return k.at("dipstick/" + ids[0] + "/status") == "online" && k.at("dipstick/" + ids[1] + "/status") == "online";
    };
    ASSERT_TRUE(c.wait(both_online)) << slurp(err);
    for (int i = 0; i < 40; ++i) {
        c.publish("sensors/a", std::to_string(300 + i));
        c.publish("sensors/b", std::to_string(500 + i));
    }
    auto raw_of = [](Client &k, const char *tank) {
        json j = json::parse(k.at(std::string("dipstick/") + tank + "/state"), nullptr, false);
        return j.is_object() ? j.value("raw", -1.0) : -1.0;
    };
    ASSERT_TRUE(c.wait([&](Client &k) { return raw_of(k, "a") == 339 && raw_of(k, "b") == 539; }));
    // The same store again: refused at once.
    std::string again = run(std::string(DIPSTICK) + " watch '" + dir + "/tanks.toml' 2>&1", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(again.find("is in use by another bridge (process " + std::to_string(a) + ")"), std::string::npos) << again;
    // Every reading stored (the broker kept them while each came up).
    for (pid_t p : {a, b}) {
        kill(p, SIGTERM);
        EXPECT_EQ(ended(p), 128 + SIGTERM);
    }
    EXPECT_EQ(stored(dir + "/tanks.toml", "a"), 40);
    EXPECT_EQ(stored(second + "/tanks.toml", "b"), 40);
    // The same id after a restart.
    std::string out = run(std::string(DIPSTICK) + " watch --check '" + dir + "/tanks.toml'", status);
    EXPECT_NE(out.find(" as " + ids[0]), std::string::npos);
}

// A reading dated in the future: dropped, counted, never stored, and the
// use a day as it was.
TEST_F(Broker, FutureReadingDropped)
{
    start_bridge();
    Client c(port);
    ASSERT_TRUE(c.wait(online));
    double t = now();
    c.publish("sensors/oil", payload(300, t));
    ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 300); }));
    c.publish("sensors/oil", payload(310, 32503679999));
    c.publish("sensors/oil", "{\"distance\": 311, \"time\": \"9999-12-31T23:59:59Z\"}");
    c.publish("sensors/oil", payload(301, t + 1));
    ASSERT_TRUE(c.wait([](Client &k) { return state_with_raw(k, 301); }));
    json s = json::parse(c.seen("dipstick/oil/state"));
    EXPECT_EQ(s["dropped"], 2);
    EXPECT_EQ(s["time"].get<std::string>().substr(0, 4), iso_year(t + 1));
    EXPECT_EQ(stop_bridge(), 128 + SIGTERM);
    EXPECT_EQ(stored(config, "oil"), 2);
}

// used never falls, across three kills: each state goes out only after
// its readings are in the store, and the store's counter comes back.
TEST_F(Broker, UsedNeverFallsAcrossKills)
{
    Client c(port);
    double t = now() - 30 * 86400.0, v = 1400, seen_most = 0;
    int reading = 0;
    for (int kill_at = 0; kill_at < 4; ++kill_at) {
        start_bridge();
        ASSERT_TRUE(c.wait(online));
        for (int i = 0; i < 150; ++i, ++reading) {
            v -= 2;   // falls of 2 L, an hour apart
            c.publish("sensors/oil", payload(std::round(ullage_of(v) * 10) / 10, t + reading * 3600.0));
        }
        std::string state;
        ASSERT_TRUE(c.wait([&](Client &k) {
            json j = json::parse(k.at("dipstick/oil/state"), nullptr, false);
            return j.is_object() && j["used"].get<double>() > seen_most;
        })) << kill_at << " " << c.seen("dipstick/oil/state") << slurp(err);
        double used = json::parse(c.seen("dipstick/oil/state"))["used"];
        EXPECT_GE(used, seen_most);
        seen_most = used;
        if (kill_at < 3) {
            kill(bridge, SIGKILL);
            waitpid(bridge, nullptr, 0);
            bridge = -1;
            // Its will said, before the next one comes online.
            ASSERT_TRUE(c.wait([](Client &k) { return k.at("dipstick/test/status") == "offline"; }));
        }
        // Every state ever seen since: never below what was seen before.
        std::lock_guard<std::mutex> lock(c.mu);
        double most = 0;
        for (const auto &[topic, p] : c.all) {
            if (topic != "dipstick/oil/state")
                continue;
            double u = json::parse(p)["used"];
            EXPECT_GE(u, most - 1e-9);
            most = std::max(most, u);
        }
    }
}

// A broker whose certificate the bridge's authority did not sign: the
// failure said on standard error in words, once, and counted.
TEST_F(Broker, TlsFailureSaid)
{
    stop_broker();
    std::string key = dir + "/server.key", cert = dir + "/server.crt", other = dir + "/other.crt", okey = dir + "/other.key";
    for (const auto &[k, c] : {std::make_pair(key, cert), std::make_pair(okey, other)})
        ASSERT_EQ(system(("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + k + "' -out '" + c +
                          "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null").c_str()), 0);
    ASSERT_EQ(system(("chmod 644 '" + key + "'").c_str()), 0);
    std::ofstream(dir + "/broker.conf") << "listener " << port << " 127.0.0.1\ncertfile " << cert << "\nkeyfile " << key
                                        << "\nallow_anonymous true\n";
    start_broker(dir + "/broker.conf");
    std::ofstream(config) << "broker = \"127.0.0.1:" << port << "\"\ncafile = \"other.crt\"\n[[tank]]\nname = \"oil\"\n"
                             "tank = \"oil.toml\"\ntopic = \"sensors/oil\"\n";
    start_bridge();
    ASSERT_TRUE(file_says(err, "certificate verify failed")) << slurp(err);
    ASSERT_TRUE(file_says(err, "(the same again: 2 tries)")) << slurp(err);   // tried again, counted, not said again
    std::string said = slurp(err);
    EXPECT_LE(times_in(said, "certificate verify failed"), 2u) << said;
}

// A store the bridge cannot write: refused at its start, in words.
TEST_F(Broker, UnwritableStoreRefusedAtStart)
{
    std::ofstream(config, std::ios::app) << "";
    std::string db = dir + "/tanks.db";
    int status = 0;
    run(std::string(DIPSTICK) + " watch --check '" + config + "'", status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(system(("touch '" + db + "' '" + db + ".lock' && chmod 444 '" + db + "' && chmod 666 '" + db + ".lock'").c_str()), 0);
    // Root writes a read-only file all the same: the bridge is run as nobody.
    std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // (A build in a folder nobody may enter cannot be run so.)
    std::string program = DIPSTICK, beside = program.substr(0, program.rfind('/') + 1) + "dipstick-bridge";
    if (!as.empty() && system((as + "sh -c 'test -x \"$0\" && test -x \"$1\" && test -r \"$2\"' '" + program + "' '" + beside +
                               "' '" + config + "'").c_str()) != 0)
        GTEST_SKIP() << "nobody cannot run the build here";
    std::string out = run(as + DIPSTICK + " watch '" + config + "' 2>&1", status);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(out.find("cannot write the store") != std::string::npos || out.find("readonly database") != std::string::npos)
        << out;
}

// The status as bridges before said it, on the prefix's own status topic,
// is still said; the entities' availability is the bridge's own.
TEST_F(Broker, SharedStatusStillSaid)
{
    start_bridge();
    Client c(port);
    ASSERT_TRUE(c.wait([](Client &k) { return k.at("dipstick/status") == "online" && k.at("dipstick/test/status") == "online"; }));
    EXPECT_EQ(stop_bridge(), 128 + SIGTERM);
    ASSERT_TRUE(c.wait([](Client &k) { return k.at("dipstick/status") == "offline" && k.at("dipstick/test/status") == "offline"; }));
}

// The sensor platforms' own payloads through a real broker, one tank a
// profile: a LoRaWAN uplink (The Things Stack v3's envelope) picked by
// its device's EUI under a wildcard topic, another device's ignored, and
// ChirpStack v4's by its device id; a Tasmota HC-SR04 reading in
// centimetres; ESPHome's plain number in metres; a BLE gateway's propane
// sensor under a wildcard, its readings of poor quality dropped and
// counted.
TEST_F(Broker, SensorPlatformsPayloadsByTheirProfiles)
{
    std::ofstream(config) << "broker = \"127.0.0.1:" << port << "\"\nclient_id = \"test\"\n"
                          << "[[tank]]\nname = \"lora\"\ntank = \"oil.toml\"\ntopic = \"v3/farm@ttn/devices/+/up\"\n"
                             "profile = \"ttn-v3\"\ndevice = \"70:B3:D5:7E:D0:00:00:07\"\n"
                             "[[tank]]\nname = \"garage\"\ntank = \"oil.toml\"\ntopic = \"tele/garage/SENSOR\"\nprofile = \"tasmota\"\n"
                             "[[tank]]\nname = \"propane\"\ntank = \"oil.toml\"\ntopic = \"home/gw/BTtoMQTT/+\"\n"
                             "profile = \"ble-propane\"\ndevice = \"aa:bb:cc:dd:ee:ff\"\n"
                             "[[tank]]\nname = \"north\"\ntank = \"oil.toml\"\ntopic = \"application/7/device/+/event/up\"\n"
                             "profile = \"chirpstack-v4\"\ndevice = \"north-field\"\n"
                             "[[tank]]\nname = \"house\"\ntank = \"oil.toml\"\ntopic = \"esphome/oiltank/sensor/distance/state\"\n"
                             "profile = \"esphome\"\n";
    start_bridge();
    Client c(port);
    ASSERT_TRUE(c.wait(online));
    auto uplink = [](const char *id, const char *eui, double mm) {
        json u = {{"end_device_ids", {{"device_id", id}, {"dev_eui", eui}}},
                  {"received_at", iso_of(now())},
                  {"uplink_message", {{"decoded_payload", {{"distance", mm}, {"battery", 3.6}}}}}};
        return u.dump();
    };
    c.publish("v3/farm@ttn/devices/tank-7/up", uplink("tank-7", "70B3D57ED0000007", 310));
    c.publish("tele/garage/SENSOR", R"({"Time":"2027-01-04T10:00:00","SR04":{"Distance":41.2}})");
    c.publish("home/gw/BTtoMQTT/AABBCCDDEEFF", R"({"id":"AA:BB:CC:DD:EE:FF","lvl_cm":40.5,"tempc":3,"quality":3})");
    c.publish("home/gw/BTtoMQTT/AABBCCDDEEFF", R"({"id":"AA:BB:CC:DD:EE:FF","lvl_cm":12,"tempc":3,"quality":1})");
    c.publish("home/gw/BTtoMQTT/AABBCCDDEEFF", R"({"id":"AA:BB:CC:DD:EE:FF","lvl_cm":40.4,"tempc":3,"quality":2})");
    json chirp = {{"deviceInfo", {{"devEui", "0004a30b001c0530"}, {"deviceName", "north-field"}}},
                  {"time", iso_of(now())},
                  {"object", {{"distance", 275}}}};
    c.publish("application/7/device/0004a30b001c0530/event/up", chirp.dump());
    c.publish("esphome/oiltank/sensor/distance/state", "0.3305");
    // Other devices under the same wildcards, then the last word.
    c.publish("v3/farm@ttn/devices/tank-3/up", uplink("tank-3", "70B3D57ED0000003", 900));
    c.publish("home/gw/BTtoMQTT/112233445566", R"({"id":"11:22:33:44:55:66","lvl_cm":70,"quality":3})");
    c.publish("tele/garage/SENSOR", R"({"Time":"2027-01-04T10:00:05","SR04":{"Distance":41}})");
    auto has = [](Client &k, const char *topic, const char *key, double v) {
        json s = json::parse(k.at(topic), nullptr, false);
        return !s.is_discarded() && s.value(key, -1.0) == v;
    };
    ASSERT_TRUE(c.wait([&](Client &k) { return has(k, "dipstick/garage/state", "raw", 41); })) << c.seen("dipstick/garage/state");
    ASSERT_TRUE(c.wait([&](Client &k) {
        return has(k, "dipstick/lora/state", "raw", 310) && has(k, "dipstick/propane/state", "raw", 40.4) &&
               has(k, "dipstick/north/state", "raw", 275) && has(k, "dipstick/house/state", "raw", 0.3305);
    })) << c.seen("dipstick/lora/state") << "\n" << c.seen("dipstick/propane/state") << "\n" << c.seen("dipstick/north/state");
    EXPECT_EQ(json::parse(c.seen("dipstick/north/state"))["ullage"], 275);
    EXPECT_NEAR(json::parse(c.seen("dipstick/house/state"))["ullage"].get<double>(), 330.5, 1e-9);
    json lora = json::parse(c.seen("dipstick/lora/state")), garage = json::parse(c.seen("dipstick/garage/state")),
         propane = json::parse(c.seen("dipstick/propane/state"));
    // Millimetres down from the top of a 1,000 mm tank; centimetres down;
    // centimetres up from the bottom.
    EXPECT_EQ(lora["ullage"], 310);
    EXPECT_EQ(lora["stick"], 690);
    EXPECT_EQ(lora["dropped"], 0);
    EXPECT_NEAR(garage["stick"].get<double>(), 1000 - 410, 1e-9);
    EXPECT_NEAR(propane["stick"].get<double>(), 404, 1e-9);
    EXPECT_FALSE(propane.contains("ullage"));
    EXPECT_EQ(propane["dropped"], 1);   // the reading of quality 1; the other sensor's is not this tank's
    EXPECT_EQ(stop_bridge(), 128 + SIGTERM);
    EXPECT_EQ(times_in(slurp(err), "its quality 1 is below 2"), 1u) << slurp(err);
}

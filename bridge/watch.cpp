// dipstick watch: the bridge's loop. Each sensor's payloads through its
// tank into a retained state (once a round for a tank whose payloads came
// faster than a round: the state then is of all of them; at once where its
// alerts changed), published only once the round's readings are
// committed; the status online while connected and offline as the will
// and when stopped; discovery retained, and sent again when Home
// Assistant comes online (one announce at a time); reconnection with a
// backoff that doubles to a minute; every reading stored. Whatever the
// broker or a publisher does, what it holds is bounded: a payload above
// max_payload is dropped unread, and while the broker is not taking what
// is sent a tank's states supersede each other instead of queueing.
#include "watch.h"

#include "cells.h"
#include "discovery.h"
#include "exact.h"
#include "platform.h"
#include "request.h"
#include "sensor.h"
#include "store.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <thread>
#include <unordered_map>

namespace {

constexpr size_t urgent_most = 1000;   // the alert changes a round keeps in order; beyond, folded
constexpr int deepest = 64;            // a json payload nested deeper is dropped unread

struct Bridge {
    Bridge(const Config &c, std::vector<Watched> &t, Store &s, const char *v, Weather &w)
        : config(c), tanks(t), store(s), version(v), weather(w)
    {
    }
    const Config &config;
    std::vector<Watched> &tanks;
    Store &store;
    const char *version;
    Weather &weather;
    // The bridge's clock: the wall clock, or where payloads carry their
    // time the latest they carried (running on with the wall clock while
    // that time was the present, standing while it was a history replayed).
    double latest = -1, latest_wall = 0;
    bool latest_live = false;
    double checked = 0;        // when the sensors' silences were last checked
    double next_silence = 0;   // and the soonest a sensor can fall silent
    std::unordered_map<std::string, std::vector<size_t>> by_topic;
    std::vector<std::string> wildcards;   // the topics of by_topic with + or #
    std::vector<size_t> hearing;          // the tanks the message at hand is for
    // What waits for the round's commit: the tanks whose state moved, the
    // states whose alerts changed (in order), the deliveries.
    std::vector<size_t> moved;
    std::vector<char> is_moved;
    std::vector<std::pair<size_t, std::string>> urgent;
    std::vector<std::pair<std::string, std::string>> deliveries;
    // The announce to Home Assistant: the ids of its messages still going
    // out, and whether another was asked for meanwhile.
    std::set<int> announcing;
    bool announce_wanted = false;
    mosquitto *mosq = nullptr;
    bool connected = false;
    bool got = false;          // a message came in this round
    int pending = -1;          // the offline message's id, until it is sent
    std::string fault;         // the store's, once it fails
    // The last cause of failing to reach the broker, and how often since.
    std::string cause;
    long tries = 0;
    long dropped_elsewhere = 0;   // oversized or too deep on the weather's topics
};

double now()
{
    using namespace std::chrono;
    return static_cast<double>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) * 1e-6;
}

void publish(Bridge &b, const std::string &topic, const std::string &payload, int qos, int *mid = nullptr, bool retain = true)
{
    mosquitto_publish(b.mosq, mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos, retain);
}

double clock_of(const Bridge &b)
{
    if (b.latest < 0)
        return now();
    return b.latest_live ? b.latest + (now() - b.latest_wall) : b.latest;
}

void carried(Bridge &b, double t)
{
    if (t <= b.latest)
        return;
    b.latest = t;
    b.latest_wall = now();
    b.latest_live = std::fabs(t - b.latest_wall) < 600;
}

void fail(Bridge &b, const std::string &why)
{
    if (!why.empty() && b.fault.empty())
        b.fault = why;
}

void moved(Bridge &b, size_t i)
{
    if (!b.is_moved[i]) {
        b.is_moved[i] = 1;
        b.moved.push_back(i);
    }
}

// Why the broker cannot be reached, said once a cause: the same again is
// counted (said at 2, 10, 100, ... tries), and the count said when the
// cause changes or it connects.
void say(Bridge &b, const std::string &cause)
{
    if (cause == b.cause) {
        ++b.tries;
        long n = b.tries;
        while (n % 10 == 0)
            n /= 10;
        if (b.tries == 2 || (n == 1 && b.tries >= 10))
            fprintf(stderr, "dipstick: (the same again: %ld tries)\n", b.tries);
        return;
    }
    if (b.tries > 1)
        fprintf(stderr, "dipstick: (that, %ld tries)\n", b.tries);
    fprintf(stderr, "dipstick: %s\n", cause.c_str());
    b.cause = cause;
    b.tries = 1;
}

std::string broker_at(const Bridge &b)
{
    return "the broker at " + b.config.host + ":" + std::to_string(b.config.port);
}

// The discovery, the status and the states, once no announce is still
// going out: Home Assistant saying online again and again asks for one.
void announce(Bridge &b)
{
    if (!b.announcing.empty()) {
        b.announce_wanted = true;
        return;
    }
    b.announce_wanted = false;
    int mid = 0;
    publish(b, status_topic(b.config), "online", 1, &mid);
    b.announcing.insert(mid);
    publish(b, shared_status_topic(b.config), "online", 1);
    for (const Watched &w : b.tanks)
        for (const auto &[topic, payload] : discovery(b.config, w, b.version)) {
            publish(b, topic, payload, 1, &mid);
            b.announcing.insert(mid);
        }
    for (const Watched &w : b.tanks)
        if (!w.state.empty())
            publish(b, state_topic(b.config, w.conf.name), w.state, 0);
}

// A new connection: the subscriptions (never hearing its own messages;
// the sensors' at QoS 1, so that the broker keeps a burst for it), and
// the announce.
void subscribe(Bridge &b)
{
    int no_local = MQTT_SUB_OPT_NO_LOCAL;
    for (const auto &[topic, which] : b.by_topic)
        mosquitto_subscribe_v5(b.mosq, nullptr, topic.c_str(), 1, no_local, nullptr);
    if (!b.config.discovery.empty())
        mosquitto_subscribe_v5(b.mosq, nullptr, (b.config.discovery + "/status").c_str(), 0, no_local, nullptr);
    for (const std::string *t : {&b.config.weather.topic, &b.config.weather.forecast_topic})
        if (!t->empty())
            mosquitto_subscribe_v5(b.mosq, nullptr, t->c_str(), 1, no_local, nullptr);
    b.announcing.clear();
    announce(b);
}

void on_connect(mosquitto *, void *ctx, int rc)
{
    Bridge &b = *static_cast<Bridge *>(ctx);
    if (rc != 0) {
        say(b, broker_at(b) + " refused the connection: " + mosquitto_reason_string(rc));
        return;
    }
    if (b.tries > 1)
        fprintf(stderr, "dipstick: connected to %s after %ld tries\n", broker_at(b).c_str(), b.tries);
    b.cause.clear();
    b.tries = 0;
    b.connected = true;
    subscribe(b);
}

void on_disconnect(mosquitto *, void *ctx, int)
{
    static_cast<Bridge *>(ctx)->connected = false;
}

void on_publish(mosquitto *, void *ctx, int mid)
{
    Bridge &b = *static_cast<Bridge *>(ctx);
    if (mid == b.pending)
        b.pending = -1;
    if (b.announcing.erase(mid) && b.announcing.empty() && b.announce_wanted)
        announce(b);
}

// libmosquitto's own errors (a certificate it cannot verify, a TLS
// handshake that fails): said once a cause.
void on_log(mosquitto *, void *ctx, int level, const char *text)
{
    if (level & MOSQ_LOG_ERR)
        say(*static_cast<Bridge *>(ctx), broker_at(*static_cast<Bridge *>(ctx)) + ": " + text);
}

void take(Bridge &b, Watched &w, const std::string &payload)
{
    std::string state, why, notice;
    Stored row{};
    double used = w.use.used, lost = w.use.lost;
    if (watched_reading(w, payload, now(), state, row, why, notice)) {
        if (!w.conf.time_field.empty())
            carried(b, row.time);
        fail(b, store_add(b.store, w.conf.name, row));
        if (w.day_closed)
            fail(b, store_day(b.store, w.conf.name, w.use.days.back()));
        for (const Event &e : w.events) {
            fail(b, store_event(b.store, w.conf.name, e));
            if (!e.delivery)
                continue;
            b.deliveries.emplace_back(delivery_topic(b.config, w.conf.name), event_json(e));
        }
        w.events.clear();
        if (w.use.used != used || w.use.lost != lost || w.day_closed)
            fail(b, store_use(b.store, w.conf.name, w.use));
    } else if (!why.empty()) {
        fprintf(stderr, "dipstick: %s: a reading dropped: %s\n", w.conf.name.c_str(), why.c_str());
    }
    if (!notice.empty())
        fprintf(stderr, "dipstick: %s: %s\n", w.conf.name.c_str(), notice.c_str());
}

// The outdoor temperature, or a forecast: the weather known, and the use
// to come of each tank that heats made again.
void weather_message(Bridge &b, const std::string &topic, const std::string &payload)
{
    const Weather_config &wc = b.config.weather;
    if (topic == wc.topic) {
        double t = 0, time = clock_of(b);
        std::string why;
        if (!payload_number(payload, wc.field, t, why) ||
            (!wc.time_field.empty() && !payload_time(payload, wc.time_field, time, why))) {
            fprintf(stderr, "dipstick: weather: a reading dropped: %s\n", why.c_str());
            return;
        }
        double c = wc.fahrenheit ? (t - 32) / 1.8 : t;
        if (!(c >= -90 && c <= 70)) {
            fprintf(stderr, "dipstick: weather: a reading dropped: %s is beyond any weather on earth\n", shortest(t).c_str());
            return;
        }
        if (time > now() + future_most) {
            fprintf(stderr, "dipstick: weather: a reading dropped: dated %s, beyond the clock\n", iso_of(time).c_str());
            return;
        }
        if (!wc.time_field.empty())
            carried(b, time);
        weather_observe(b.weather, time, c);
        long day = static_cast<long>(std::floor(time / 86400));
        const auto &d = b.weather.observed[day];
        fail(b, store_weather(b.store, day, d.first, d.second));
    }
    if (topic == wc.forecast_topic) {
        std::map<long, double> days;
        std::string why;
        if (!forecast_of(payload, wc.fahrenheit, days, why)) {
            fprintf(stderr, "dipstick: weather: a forecast dropped: %s\n", why.c_str());
            return;
        }
        weather_forecast(b.weather, static_cast<long>(std::floor(clock_of(b) / 86400)), days);
        for (size_t i = 0; i < b.tanks.size(); ++i) {
            Watched &w = b.tanks[i];
            if (!w.conf.heats)
                continue;
            watched_refit(w);
            if (w.filled) {
                w.state = state_json(w);
                moved(b, i);
            }
        }
    }
}

// A state whose alerts changed: published in its turn after the commit,
// never folded into a later one of the same round (unless the round has
// more such than it keeps).
void urgently(Bridge &b, size_t i)
{
    if (b.urgent.size() < urgent_most)
        b.urgent.emplace_back(i, b.tanks[i].state);
    else
        moved(b, i);
}

// Each sensor's silence, as the bridge's clock moves (whether a second
// passed or a replayed history moved it on). Only when the soonest a
// sensor could fall silent has come are the tanks looked over.
void check_silences(Bridge &b)
{
    double c = clock_of(b);
    if (c < b.next_silence || std::fabs(c - b.checked) < 1)
        return;
    b.checked = c;
    double next = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < b.tanks.size(); ++i) {
        Watched &w = b.tanks[i];
        if (watched_stale(w, c))
            urgently(b, i);
        if (w.filled && !w.stale)
            next = std::min(next, w.time + stale_after(w));
    }
    b.next_silence = next;
}

// How deep a json text nests (outside its strings), counted up to most.
int depth_of(const char *p, size_t n, int most)
{
    int depth = 0, deepest_seen = 0;
    bool in_string = false;
    for (size_t i = 0; i < n; ++i) {
        char c = p[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            deepest_seen = std::max(deepest_seen, ++depth);
            if (deepest_seen > most)
                return deepest_seen;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest_seen;
}

// The tanks a message is for, into b.hearing: those of its topic and those
// whose wildcard matches it, each where it names no device or the
// message names its own (by the topic alone where the payload is not
// read).
const std::vector<size_t> &listeners(Bridge &b, const std::string &topic, const std::string *payload)
{
    b.hearing.clear();
    std::string fields_read;
    std::vector<std::string> names;
    bool named = false;
    auto add = [&](const std::vector<size_t> &tanks) {
        for (size_t i : tanks) {
            const Tank_config &k = b.tanks[i].conf;
            if (!k.device.empty()) {
                const std::string &fields = payload ? k.device_fields : fields_read;
                if (!named || fields != fields_read) {   // the payload read once for the tanks of one profile
                    names = message_devices(payload ? *payload : "", topic, fields);
                    fields_read = fields;
                    named = true;
                }
                if (std::find(names.begin(), names.end(), device_key(k.device)) == names.end())
                    continue;
            }
            b.hearing.push_back(i);
        }
    };
    if (auto it = b.by_topic.find(topic); it != b.by_topic.end())
        add(it->second);
    for (const std::string &w : b.wildcards)
        if (topic_matches(w, topic))
            add(b.by_topic[w]);
    return b.hearing;
}

// A payload too long or too deep, dropped before it is read: counted in
// each of its tanks' states, and said once a tank.
bool refused_unread(Bridge &b, const mosquitto_message *m, const std::string &topic)
{
    size_t size = static_cast<size_t>(std::max(m->payloadlen, 0));
    std::string why;
    if (static_cast<double>(size) > b.config.max_payload)
        why = std::to_string(size) + " bytes, above max_payload (" + std::to_string(static_cast<long>(b.config.max_payload)) + ")";
    else if (depth_of(static_cast<const char *>(m->payload), size, deepest) > deepest)
        why = "nested deeper than " + std::to_string(deepest);
    if (why.empty())
        return false;
    const std::vector<size_t> &tanks = listeners(b, topic, nullptr);
    if (tanks.empty()) {
        if (b.dropped_elsewhere++ == 0)
            fprintf(stderr, "dipstick: %s: a payload dropped unread: %s (said once)\n", topic.c_str(), why.c_str());
        return true;
    }
    for (size_t i : tanks) {
        Watched &w = b.tanks[i];
        if (w.oversized++ == 0)
            fprintf(stderr, "dipstick: %s: a payload dropped unread: %s (said once)\n", w.conf.name.c_str(), why.c_str());
        ++w.dropped;
        if (w.filled) {
            w.state = state_json(w);
            moved(b, i);
        }
    }
    return true;
}

void message(Bridge &b, const mosquitto_message *m)
{
    std::string topic = m->topic;
    if (refused_unread(b, m, topic))
        return;
    std::string payload(static_cast<const char *>(m->payload), static_cast<size_t>(m->payloadlen));
    if (!b.config.discovery.empty() && topic == b.config.discovery + "/status") {
        if (payload == "online")
            announce(b);
        return;
    }
    if (topic == b.config.weather.topic || topic == b.config.weather.forecast_topic)
        weather_message(b, topic, payload);
    for (size_t i : listeners(b, topic, &payload)) {
        Watched &w = b.tanks[i];
        std::string before = w.state;
        unsigned alerts = alert_bits(w);
        w.retained = m->retain;
        w.future_after = now() + future_most;
        take(b, w, payload);
        if (alert_bits(w) != alerts && !w.state.empty())
            urgently(b, i);
        else if (w.state != before)
            moved(b, i);
        if (w.filled)
            b.next_silence = std::min(b.next_silence, w.time + stale_after(w));
    }
    check_silences(b);
}

void on_message(mosquitto *, void *ctx, const mosquitto_message *m)
{
    Bridge &b = *static_cast<Bridge *>(ctx);
    try {
        message(b, m);
    } catch (const std::bad_alloc &) {
        fail(b, "out of memory");
    }
}

// After the round's commit: the deliveries, the states whose alerts
// changed in their order, then each moved tank's last. While the broker
// is not taking what was sent, nothing more is queued: the states wait,
// each superseding the last.
void publish_committed(Bridge &b)
{
    for (const auto &[topic, payload] : b.deliveries)
        publish(b, topic, payload, 1, nullptr, false);
    b.deliveries.clear();
    bool backlog = mosquitto_want_write(b.mosq) && mosquitto_loop_write(b.mosq, 1) == MOSQ_ERR_SUCCESS &&
                   mosquitto_want_write(b.mosq);
    if (backlog) {
        for (const auto &[i, state] : b.urgent)
            moved(b, i);
        b.urgent.clear();
        return;
    }
    for (const auto &[i, state] : b.urgent)
        publish(b, state_topic(b.config, b.tanks[i].conf.name), state, 0);
    b.urgent.clear();
    for (size_t i : b.moved) {
        publish(b, state_topic(b.config, b.tanks[i].conf.name), b.tanks[i].state, 0);
        b.is_moved[i] = 0;
    }
    b.moved.clear();
}

// The round's readings committed, then what waited for them published.
void commit(Bridge &b)
{
    if (b.store.open)
        fail(b, store_commit(b.store));
    if (b.fault.empty() && b.connected)
        publish_committed(b);
}

// A round: the packets the socket holds, read while bytes wait (one poll
// a round, not one a packet), committed, the states they moved published,
// what is queued written, and the keep-alive (a broker that stops reading
// stops answering it, and the connection is dropped and taken up again).
// Under TLS, whose buffered bytes the socket does not count, the
// library's own round.
int round(Bridge &b)
{
    int rc = MOSQ_ERR_SUCCESS;
    if (!b.config.cafile.empty()) {
        rc = mosquitto_loop(b.mosq, 100, 1);
        check_silences(b);
        commit(b);
        return rc;
    }
    int sock = mosquitto_socket(b.mosq);
    if (sock < 0)
        return MOSQ_ERR_NO_CONN;
    pollfd p{sock, static_cast<short>(POLLIN | (mosquitto_want_write(b.mosq) ? POLLOUT : 0)), 0};
    bool woke = poll(&p, 1, 100) > 0;
    // What the round writes (the acknowledgements, the states) goes out
    // in full segments, and the rest at once when it ends: neither a
    // segment a packet nor a state held back for an acknowledgement.
    if (woke)
        hold_writes(sock, true);
    if (woke && (p.revents & (POLLIN | POLLHUP | POLLERR)))
        for (int k = 0; k < 10000 && rc == MOSQ_ERR_SUCCESS && b.fault.empty(); ++k) {
            b.got = true;
            rc = mosquitto_loop_read(b.mosq, 1);
            int waiting = 0;
            if (rc != MOSQ_ERR_SUCCESS || ioctl(sock, FIONREAD, &waiting) != 0 || waiting <= 0)
                break;
        }
    check_silences(b);
    commit(b);
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(b.mosq))
        rc = mosquitto_loop_write(b.mosq, 1);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop_misc(b.mosq);
    if (woke && mosquitto_socket(b.mosq) == sock)
        hold_writes(sock, false);
    return rc;
}

// What the store kept: the weather's days; each tank's counters, its
// days and the use a day from them, and its last reading as its state
// (a reading or a day dated beyond the clock passed over).
void recall(Store &s, Weather &weather, std::vector<Watched> &tanks)
{
    double until = now() + future_most;
    store_weathers(s, weather, until);
    for (Watched &w : tanks) {
        w.weather = &weather;
        store_counters(s, w.conf.name, w.use, until);
        store_days(s, w.conf.name, w.use.days, until);
        Stored last{};
        if (store_last(s, w.conf.name, until, last))
            watched_restored(w, last);
        watched_refit(w);
        if (w.filled)
            w.state = state_json(w);
    }
}

// Says offline and waits (a few seconds at most) for it to go out.
void sign_off(Bridge &b)
{
    if (!b.connected)
        return;
    publish(b, shared_status_topic(b.config), "offline", 1);
    publish(b, status_topic(b.config), "offline", 1, &b.pending);
    for (int i = 0; i < 50 && b.pending != -1 && b.connected; ++i)
        mosquitto_loop(b.mosq, 100, 1);
    mosquitto_disconnect(b.mosq);
    mosquitto_loop(b.mosq, 100, 1);
}

} // namespace

int watch(const Config &config, std::vector<Watched> &tanks, const char *version)
{
    // One bridge a store.
    if (std::string why = lock_file(config.store + ".lock"); !why.empty()) {
        fprintf(stderr, "dipstick: the store '%s' is %s\n", config.store.c_str(), why.c_str());
        return 2;
    }
    Store store;
    if (std::string why = store_open(config.store, store); !why.empty()) {
        fprintf(stderr, "dipstick: %s\n", why.c_str());
        return 2;
    }
    Weather weather;
    if (!config.weather.normals.empty()) {
        std::string text;
        std::string why = file_text(config.weather.normals, "normals", text);
        if (why.empty())
            why = normals_of(text, config.weather.normals, config.weather.fahrenheit, weather.normals);
        if (!why.empty()) {
            fprintf(stderr, "dipstick: %s\n", why.c_str());
            store_close(store);
            return 2;
        }
    }
    recall(store, weather, tanks);
    stop_on_signals();
    mosquitto_lib_init();
    Bridge b(config, tanks, store, version, weather);
    for (size_t i = 0; i < tanks.size(); ++i)
        b.by_topic[tanks[i].conf.topic].push_back(i);
    for (const auto &[topic, which] : b.by_topic)
        if (topic.find_first_of("+#") != std::string::npos)
            b.wildcards.push_back(topic);
    b.is_moved.assign(tanks.size(), 0);
    b.mosq = mosquitto_new(config.client_id.c_str(), true, &b);
    int status = 0;
    if (!b.mosq) {
        fprintf(stderr, "dipstick: out of memory\n");
        status = 2;
    }
    if (b.mosq) {
        mosquitto_int_option(b.mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        // As many QoS 1 messages on their way to it as MQTT allows: a
        // burst waits in the connection, not in the broker's short queue.
        mosquitto_int_option(b.mosq, MOSQ_OPT_RECEIVE_MAXIMUM, 65535);
        // What is written outside a round goes at once; a round's own
        // writes are held together (round()).
        mosquitto_int_option(b.mosq, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_connect_callback_set(b.mosq, on_connect);
        mosquitto_disconnect_callback_set(b.mosq, on_disconnect);
        mosquitto_publish_callback_set(b.mosq, on_publish);
        mosquitto_message_callback_set(b.mosq, on_message);
        mosquitto_log_callback_set(b.mosq, on_log);
        std::string will = status_topic(config);
        mosquitto_will_set(b.mosq, will.c_str(), 7, "offline", 1, true);
        if (!config.user.empty())
            mosquitto_username_pw_set(b.mosq, config.user.c_str(), config.password.empty() ? nullptr : config.password.c_str());
        if (!config.cafile.empty() &&
            mosquitto_tls_set(b.mosq, config.cafile.c_str(), nullptr, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
            fprintf(stderr, "dipstick: cafile: cannot use '%s'\n", config.cafile.c_str());
            status = 2;
        }
    }
    bool tried = false;
    double backoff = 1, next_try = 0;
    // Why the broker cannot be reached, and the next try after the backoff,
    // which doubles to a minute.
    auto later = [&](const char *what, int rc, int err) {
        say(b, broker_at(b) + what + " " + (rc == MOSQ_ERR_ERRNO ? strerror(err) : mosquitto_strerror(rc)) +
                   "; trying again, every minute at the most");
        next_try = now() + backoff;
        backoff = std::min(backoff * 2, 60.0);
    };
    while (status == 0 && !stop_signal()) {
        if (!b.connected && now() >= next_try) {
            int rc = tried ? mosquitto_reconnect(b.mosq) : mosquitto_connect(b.mosq, config.host.c_str(), config.port, 30);
            int err = errno;
            tried = true;
            // A connection under way is given ten seconds to be answered.
            next_try = now() + 10;
            if (rc != MOSQ_ERR_SUCCESS) {
                later(":", rc, err);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
        }
        b.got = false;
        bool was = b.connected;
        int rc = round(b), err = errno;
        if (b.connected)
            backoff = 1;
        if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN) {
            if (was || next_try <= now())
                later(" went away:", rc, err);
            b.connected = false;
        } else if (rc == MOSQ_ERR_NO_CONN) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!b.fault.empty()) {
            fprintf(stderr, "dipstick: %s\n", b.fault.c_str());
            status = 2;
        }
    }
    if (b.mosq) {
        // What the last round read is committed before it signs off.
        if (store.open)
            store_commit(store);
        sign_off(b);
        mosquitto_destroy(b.mosq);
    }
    mosquitto_lib_cleanup();
    store_close(store);
    int n = stop_signal();
    return n ? 128 + n : status;
}

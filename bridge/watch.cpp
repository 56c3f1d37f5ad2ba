// dipstick watch: the bridge's loop. Each sensor's payloads through its
// tank into a retained state (once a round for a tank whose payloads came
// faster than a round: the state then is of all of them); the status online while connected and
// offline as the will and when stopped; discovery retained, and sent
// again when Home Assistant comes online; reconnection with a backoff
// that doubles to a minute; every reading stored.
#include "watch.h"

#include "discovery.h"
#include "stop.h"
#include "store.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unordered_map>

namespace {

struct Bridge {
    const Config &config;
    std::vector<Watched> &tanks;
    Store &store;
    const char *version;
    std::unordered_map<std::string, std::vector<size_t>> by_topic;
    std::vector<size_t> moved;     // the tanks whose state this round changed
    std::vector<char> is_moved;
    mosquitto *mosq = nullptr;
    bool connected = false;
    bool got = false;          // a message came in this round
    int pending = -1;          // the offline message's id, until it is sent
    std::string fault;         // the store's, once it fails
};

double now()
{
    using namespace std::chrono;
    return static_cast<double>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) * 1e-6;
}

void publish(Bridge &b, const std::string &topic, const std::string &payload, int qos, int *mid = nullptr)
{
    mosquitto_publish(b.mosq, mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos, true);
}

// What a new connection needs: the subscriptions, the status, the
// discovery and the states the broker may have lost.
void announce(Bridge &b)
{
    for (const auto &[topic, which] : b.by_topic)
        mosquitto_subscribe(b.mosq, nullptr, topic.c_str(), 0);
    if (!b.config.discovery.empty())
        mosquitto_subscribe(b.mosq, nullptr, (b.config.discovery + "/status").c_str(), 0);
    publish(b, status_topic(b.config), "online", 1);
    for (const Watched &w : b.tanks)
        for (const auto &[topic, payload] : discovery(b.config, w, b.version))
            publish(b, topic, payload, 1);
    for (const Watched &w : b.tanks)
        if (!w.state.empty())
            publish(b, state_topic(b.config, w.conf.name), w.state, 0);
}

void on_connect(mosquitto *, void *ctx, int rc)
{
    Bridge &b = *static_cast<Bridge *>(ctx);
    if (rc != 0) {
        fprintf(stderr, "dipstick: the broker refused the connection: %s\n", mosquitto_connack_string(rc));
        return;
    }
    b.connected = true;
    announce(b);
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
}

void take(Bridge &b, Watched &w, const std::string &payload)
{
    std::string state, why, notice;
    Stored row{};
    double used = w.use.used;
    if (watched_reading(w, payload, now(), state, row, why, notice)) {
        if (std::string bad = store_add(b.store, w.conf.name, row); !bad.empty() && b.fault.empty())
            b.fault = bad;
        if (w.use.used != used)
            if (std::string bad = store_total(b.store, w.conf.name, w.use.used, w.use.mark); !bad.empty() && b.fault.empty())
                b.fault = bad;
    } else {
        fprintf(stderr, "dipstick: %s: a reading dropped: %s\n", w.conf.name.c_str(), why.c_str());
    }
    if (!notice.empty())
        fprintf(stderr, "dipstick: %s: %s\n", w.conf.name.c_str(), notice.c_str());
}

void on_message(mosquitto *, void *ctx, const mosquitto_message *m)
{
    Bridge &b = *static_cast<Bridge *>(ctx);
    std::string topic = m->topic, payload(static_cast<const char *>(m->payload), static_cast<size_t>(m->payloadlen));
    if (!b.config.discovery.empty() && topic == b.config.discovery + "/status") {
        if (payload == "online")
            announce(b);
        return;
    }
    auto it = b.by_topic.find(topic);
    if (it == b.by_topic.end())
        return;
    for (size_t i : it->second) {
        std::string before = b.tanks[i].state;
        take(b, b.tanks[i], payload);
        if (b.tanks[i].state != before && !b.is_moved[i]) {
            b.is_moved[i] = 1;
            b.moved.push_back(i);
        }
    }
}

void publish_moved(Bridge &b)
{
    for (size_t i : b.moved) {
        publish(b, state_topic(b.config, b.tanks[i].conf.name), b.tanks[i].state, 0);
        b.is_moved[i] = 0;
    }
    b.moved.clear();
}

// A round: the packets the socket holds, read while bytes wait (one poll
// a round, not one a packet), the states they moved published, what is
// queued written, and the keep-alive. Under TLS, whose buffered bytes the
// socket does not count, the library's own round.
int round(Bridge &b)
{
    int rc = MOSQ_ERR_SUCCESS;
    if (!b.config.cafile.empty()) {
        rc = mosquitto_loop(b.mosq, 100, 1);
        publish_moved(b);
        return rc;
    }
    int sock = mosquitto_socket(b.mosq);
    if (sock < 0)
        return MOSQ_ERR_NO_CONN;
    pollfd p{sock, static_cast<short>(POLLIN | (mosquitto_want_write(b.mosq) ? POLLOUT : 0)), 0};
    if (poll(&p, 1, 100) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)))
        for (int k = 0; k < 10000 && rc == MOSQ_ERR_SUCCESS; ++k) {
            b.got = true;
            rc = mosquitto_loop_read(b.mosq, 1);
            int waiting = 0;
            if (rc != MOSQ_ERR_SUCCESS || ioctl(sock, FIONREAD, &waiting) != 0 || waiting <= 0)
                break;
        }
    publish_moved(b);
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(b.mosq))
        rc = mosquitto_loop_write(b.mosq, 1);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop_misc(b.mosq);
    return rc;
}

// Each tank's use from the store's last week, and its counter.
void recall(Store &s, std::vector<Watched> &tanks)
{
    double since = now() - static_cast<double>(use_hours) * 3600;
    for (Watched &w : tanks) {
        std::vector<Stored> rows;
        store_rows(s, w.conf.name, since, rows);
        for (const Stored &r : rows)
            watched_history(w, r);
        double used, mark;
        if (store_counter(s, w.conf.name, used, mark)) {
            w.use.used = used;
            w.use.mark = mark;
        }
    }
}

// Says offline and waits (a few seconds at most) for it to go out.
void sign_off(Bridge &b)
{
    if (!b.connected)
        return;
    publish(b, status_topic(b.config), "offline", 1, &b.pending);
    for (int i = 0; i < 50 && b.pending != -1 && b.connected; ++i)
        mosquitto_loop(b.mosq, 100, 1);
    mosquitto_disconnect(b.mosq);
    mosquitto_loop(b.mosq, 100, 1);
}

} // namespace

int watch(const Config &config, std::vector<Watched> &tanks, const char *version)
{
    Store store;
    if (std::string why = store_open(config.store, store); !why.empty()) {
        fprintf(stderr, "dipstick: %s\n", why.c_str());
        return 2;
    }
    recall(store, tanks);
    stop_on_signals();
    mosquitto_lib_init();
    Bridge b{config, tanks, store, version, {}, {}, {}, nullptr, false, false, -1, {}};
    for (size_t i = 0; i < tanks.size(); ++i)
        b.by_topic[tanks[i].conf.topic].push_back(i);
    b.is_moved.assign(tanks.size(), 0);
    char id[64];
    snprintf(id, sizeof id, "dipstick-%ld", static_cast<long>(now() * 1000) % 100000000);
    b.mosq = mosquitto_new(id, true, &b);
    int status = 0;
    if (!b.mosq) {
        fprintf(stderr, "dipstick: out of memory\n");
        status = 2;
    }
    if (b.mosq) {
        mosquitto_int_option(b.mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_connect_callback_set(b.mosq, on_connect);
        mosquitto_disconnect_callback_set(b.mosq, on_disconnect);
        mosquitto_publish_callback_set(b.mosq, on_publish);
        mosquitto_message_callback_set(b.mosq, on_message);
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
    double backoff = 1, next_try = 0, began = 0;
    // Why the broker cannot be reached, and the next try after the backoff,
    // which doubles to a minute.
    auto later = [&](const char *what, int rc, int err) {
        fprintf(stderr, "dipstick: the broker at %s:%d%s %s; trying again in %g s\n", config.host.c_str(), config.port, what,
                rc == MOSQ_ERR_ERRNO ? strerror(err) : mosquitto_strerror(rc), backoff);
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
        // A round's readings go in together: committed when the messages
        // pause, or half a second after the transaction began.
        if (store.open && began == 0)
            began = now();
        if (store.open && (!b.got || now() - began > 0.5)) {
            if (std::string bad = store_commit(store); !bad.empty() && b.fault.empty())
                b.fault = bad;
            began = 0;
        }
        if (!b.fault.empty()) {
            fprintf(stderr, "dipstick: %s\n", b.fault.c_str());
            status = 2;
        }
    }
    if (b.mosq) {
        sign_off(b);
        mosquitto_destroy(b.mosq);
    }
    mosquitto_lib_cleanup();
    store_close(store);
    int n = stop_signal();
    return n ? 128 + n : status;
}

// How long a sensor's reading takes to reach a listener, through the
// broker alone and as the bridge's state: a sensor (a client with its
// library's defaults) publishes a reading to bench/t<i> every 1/RATE
// seconds, round-robin over TANKS topics, each reading a value of its
// own; one listener takes both the readings and the states the bridge
// publishes for them (dipstick/t<i>/state, whose "raw" is the reading),
// and each arrival is timed from the moment its reading was handed to
// the socket. Every tank has had a reading first, unmeasured. Prints the
// medians and the 99th percentiles, and their ratios. The sensor
// publishes at QoS (0 or 1):
// bench/latency PORT TANKS RATE SECONDS QOS.
#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The reading numbered k, in mm of ullage: each one its own, all within
// the tank's upper half.
double reading(long k) { return 100 + static_cast<double>(k % 400000) * 0.001; }
long numbered(double v) { return std::lround((v - 100) / 0.001); }

struct Heard {
    std::vector<double> reading, state;   // arrivals, by the reading's number; 0: none
    long subscribed = 0;
};

void on_message(mosquitto *, void *ctx, const mosquitto_message *m)
{
    Heard &h = *static_cast<Heard *>(ctx);
    double at = seconds();
    if (m->retain)   // a state kept from before: not one of these readings'
        return;
    std::string payload(static_cast<const char *>(m->payload), static_cast<size_t>(m->payloadlen));
    bool state = strncmp(m->topic, "dipstick/", 9) == 0;
    double v = 0;
    if (state) {
        size_t raw = payload.find("\"raw\":");
        if (raw == std::string::npos)
            return;
        v = atof(payload.c_str() + raw + 6);
    } else {
        v = atof(payload.c_str());
    }
    long k = numbered(v);
    std::vector<double> &into = state ? h.state : h.reading;
    if (k >= 0 && static_cast<size_t>(k) < into.size() && into[static_cast<size_t>(k)] == 0)
        into[static_cast<size_t>(k)] = at;
}

void on_subscribe(mosquitto *, void *ctx, int, int, const int *) { ++static_cast<Heard *>(ctx)->subscribed; }

// The q-quantile of the delays, in ms.
double quantile(std::vector<double> d, double q)
{
    if (d.empty())
        return NAN;
    std::sort(d.begin(), d.end());
    size_t k = static_cast<size_t>(std::ceil(q * static_cast<double>(d.size()))) - 1;
    return d[std::min(k, d.size() - 1)] * 1000;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: latency PORT TANKS RATE SECONDS QOS\n");
        return 2;
    }
    int port = atoi(argv[1]);
    long tanks = atol(argv[2]);
    double rate = atof(argv[3]), length = atof(argv[4]);
    int qos = atoi(argv[5]);
    long warm = tanks, n = warm + static_cast<long>(rate * length);
    mosquitto_lib_init();
    Heard h;
    h.reading.assign(static_cast<size_t>(n), 0);
    h.state.assign(static_cast<size_t>(n), 0);
    mosquitto *listener = mosquitto_new(nullptr, true, &h), *sensor = mosquitto_new(nullptr, true, nullptr);
    if (!listener || !sensor || mosquitto_connect(listener, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS ||
        mosquitto_connect(sensor, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS) {
        fprintf(stderr, "latency: cannot connect\n");
        return 2;
    }
    mosquitto_message_callback_set(listener, on_message);
    mosquitto_subscribe_callback_set(listener, on_subscribe);
    mosquitto_subscribe(listener, nullptr, "bench/#", qos);
    mosquitto_subscribe(listener, nullptr, "dipstick/+/state", qos);
    mosquitto_loop_start(listener);
    while (h.subscribed < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<double> sent(static_cast<size_t>(n), 0);
    auto publish = [&](long k) {
        std::string topic = "bench/t" + std::to_string(k % tanks);
        char payload[32];
        int len = snprintf(payload, sizeof payload, "%.3f", reading(k));
        sent[static_cast<size_t>(k)] = seconds();
        mosquitto_publish(sensor, nullptr, topic.c_str(), len, payload, qos, false);
    };
    for (long k = 0; k < warm; ++k) {   // every tank once, as fast as it goes
        publish(k);
        if (k % 64 == 63)
            mosquitto_loop(sensor, 0, 1);
    }
    for (double until = seconds() + 3; seconds() < until;)
        mosquitto_loop(sensor, 10, 1);
    double start = seconds();
    for (long k = warm; k < n; ++k) {
        double at = start + static_cast<double>(k - warm) / rate;
        while (seconds() < at)
            mosquitto_loop(sensor, std::max(0, static_cast<int>((at - seconds()) * 1000) - 1), 1);
        publish(k);
    }
    for (double until = seconds() + 3; seconds() < until;)
        mosquitto_loop(sensor, 10, 1);
    mosquitto_disconnect(listener);
    mosquitto_loop_stop(listener, false);
    std::vector<double> broker, bridge;
    for (long k = warm; k < n; ++k) {
        size_t i = static_cast<size_t>(k);
        if (h.reading[i] > 0)
            broker.push_back(h.reading[i] - sent[i]);
        if (h.state[i] > 0)
            bridge.push_back(h.state[i] - sent[i]);
    }
    double b50 = quantile(broker, 0.5), b99 = quantile(broker, 0.99), s50 = quantile(bridge, 0.5),
           s99 = quantile(bridge, 0.99);
    printf("%ld tanks, %g readings a second at QoS %d, %ld measured: broker alone %zu heard, p50 %.3f ms, p99 %.3f ms; "
           "the bridge's state %zu heard, p50 %.3f ms, p99 %.3f ms; ratio p50 %.2f, p99 %.2f\n",
           tanks, rate, qos, n - warm, broker.size(), b50, b99, bridge.size(), s50, s99, s50 / b50, s99 / b99);
    mosquitto_disconnect(sensor);
    mosquitto_destroy(sensor);
    mosquitto_destroy(listener);
    mosquitto_lib_cleanup();
    return 0;
}

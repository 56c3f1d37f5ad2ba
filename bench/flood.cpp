// Publishes N sensor payloads (QoS 0) round-robin over T topics
// bench/t0 .. bench/t<T-1> as fast as the broker takes them, then one
// more to bench/t0, 99.5 (the others are whole numbers), that says the
// rest came before it; and waits until they have all gone out:
// bench/flood PORT TANKS MESSAGES.
#include <mosquitto.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: flood PORT TANKS MESSAGES\n");
        return 2;
    }
    int port = atoi(argv[1]);
    long tanks = atol(argv[2]), n = atol(argv[3]);
    mosquitto_lib_init();
    mosquitto *m = mosquitto_new(nullptr, true, nullptr);
    if (!m || mosquitto_connect(m, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS) {
        fprintf(stderr, "flood: cannot connect\n");
        return 2;
    }
    for (long i = 0; i < n; ++i) {
        std::string topic = "bench/t" + std::to_string(i % tanks);
        char payload[64];
        // An ullage that wanders over the tank's upper half, in mm.
        int len = snprintf(payload, sizeof payload, "%ld", 100 + (i * 7919) % 400);
        mosquitto_publish(m, nullptr, topic.c_str(), len, payload, 0, false);
        if (i % 64 == 63)
            mosquitto_loop(m, 0, 1);
    }
    mosquitto_publish(m, nullptr, "bench/t0", 4, "99.5", 0, false);
    // Until every queued packet is written.
    for (int i = 0; i < 100000 && mosquitto_want_write(m); ++i)
        mosquitto_loop(m, 10, 1);
    mosquitto_disconnect(m);
    mosquitto_loop(m, 100, 1);
    mosquitto_destroy(m);
    mosquitto_lib_cleanup();
    return 0;
}

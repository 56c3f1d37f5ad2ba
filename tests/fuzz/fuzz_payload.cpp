// A sensor's payloads (any bytes at all) into a watched tank: dropped
// with a reason, or a state that is json, its fill between empty and
// full; never a crash. The first byte picks the config: a plain number,
// a json field with the water's reading beside it, or a json field with
// the reading's time.
#include "config.h"
#include "watched.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <map>
#include <string>

namespace {

Watched *tank(int kind)
{
    static Watched tanks[3];
    static bool made[3];
    if (!made[kind]) {
        const char *path = "/tmp/fuzz_payload_tank.toml";
        FILE *f = fopen(path, "w");
        fputs("shape = \"horizontal\"\ndiameter = 48\nlength = 96\nunit = \"in\"\noffset = 1\n", f);
        fclose(f);
        Tank_config k;
        k.name = "fuzz";
        k.tank = path;
        k.topic = "t";
        k.median = kind == 0 ? 1 : 5;
        k.ullage = kind == 1;
        k.unit = kind == 2 ? "mm" : "";
        k.field = kind == 0 ? "" : "a.b";
        k.water_field = kind == 1 ? "a.w" : "";
        k.time_field = kind == 2 ? "t" : "";
        k.low = "25%";
        k.lead_days = 10;
        if (!watched_of(k, tanks[kind]).empty())
            abort();
        made[kind] = true;
    }
    return &tanks[kind];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 4 == 3) {
        // A weather forecast's payload: its days, or why not.
        std::map<long, double> days;
        std::string why;
        if (!forecast_of(std::string(reinterpret_cast<const char *>(data) + 1, size - 1), data[0] & 4, days, why) && why.empty())
            abort();
        for (const auto &[day, t] : days)
            if (!std::isfinite(t))
                abort();
        return 0;
    }
    Watched &w = *tank(data[0] % 4 % 3);
    std::string payload(reinterpret_cast<const char *>(data) + 1, size - 1), state, why, notice;
    Stored row{};
    double now = 1798977600 + static_cast<double>(size) * 60;
    bool ok = watched_reading(w, payload, now, state, row, why, notice);
    if (!ok && why.empty())
        abort();   // a drop always says why
    if (!state.empty()) {
        nlohmann::json j = nlohmann::json::parse(state, nullptr, false);
        if (j.is_discarded() || !j["alerts"].is_array())
            abort();
        if (ok && !(j["percent"].get<double>() >= 0 && j["percent"].get<double>() <= 100.0000001))
            abort();
    }
    return 0;
}

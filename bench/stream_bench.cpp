// Readings in bulk: a million lines, each a reading of a lying tank with
// flat ends, turned into csv rows as a sensor's pipeline would have them
// (`dipstick fill horizontal 2.5 8 --unit m --stick - --format csv`),
// the line's reading judged, the fill computed and the row written; and
// beside them the floor any such program stands on: each line's number
// read with from_chars, five numbers of it written with to_chars as a
// csv row.
#include "call.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What was written, to the file once it fills 64 KiB (or at the end).
void spill(std::string &out, FILE *to, bool all = false)
{
    if (!all && out.size() < (1u << 16))
        return;
    fwrite(out.data(), 1, out.size(), to);
    out.clear();
}

void readings(benchmark::State &state, const char *format, bool stamped)
{
    Call c;
    c.asked.shape = "horizontal";
    c.asked.dims = {"2.5", "8"};
    c.asked.unit = "m";
    c.asked.format = format;
    std::vector<std::string> lines;
    char buf[64];
    for (int k = 0; k < 1000000; ++k) {
        double reading = 2.5 * (k % 10007) / 10007;
        if (stamped)
            snprintf(buf, sizeof buf, "2026-12-24T10:%02d:%02d,%.4f", k / 60 % 60, k % 60, reading);
        else
            snprintf(buf, sizeof buf, "%.4f", reading);
        lines.push_back(buf);
    }
    FILE *null = fopen("/dev/null", "w");
    size_t done = 0;
    for (auto _ : state) {
        Bulk b;
        bulk_of(c, b);
        std::string out;
        for (const std::string &line : lines) {
            Refusal why;
            bulk_row(b, line, out, why);
            spill(out, null);
        }
        spill(out, null, true);
        done += lines.size();
    }
    fclose(null);
    state.SetItemsProcessed(static_cast<int64_t>(done));
}

// The same lines, each number read and five numbers written back, with
// no tank: what reading and writing alone cost.
void floor_of(benchmark::State &state)
{
    std::vector<std::string> lines;
    char buf[64];
    for (int k = 0; k < 1000000; ++k) {
        snprintf(buf, sizeof buf, "%.4f", 2.5 * (k % 10007) / 10007);
        lines.push_back(buf);
    }
    FILE *null = fopen("/dev/null", "w");
    size_t done = 0;
    for (auto _ : state) {
        std::string out;
        for (const std::string &line : lines) {
            double v = 0;
            std::from_chars(line.data(), line.data() + line.size(), v);
            double row[5] = {v, v * 40, v * 39.27, v * 39270, v * 10374.3};
            for (int i = 0; i < 5; ++i) {
                char cell[32];
                auto end = std::to_chars(cell, cell + sizeof cell, row[i]).ptr;
                out.append(cell, end);
                out += i < 4 ? ',' : '\n';
            }
            spill(out, null);
        }
        spill(out, null, true);
        done += lines.size();
    }
    fclose(null);
    state.SetItemsProcessed(static_cast<int64_t>(done));
}

} // namespace

BENCHMARK(floor_of)->Name("readings/from_chars_to_chars")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readings, csv, "csv", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readings, csv_stamped, "csv", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readings, json, "json", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readings, text, "text", false)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// The command line's dip chart of a million rows, written as csv and as
// json to /dev/null: the chart's fill fractions and the writing together,
// as a run of `dipstick table b 1 --step 0.000001` spends them.
#include "chart.h"
#include "console.h"
#include "output.h"
#include "shapes.h"
#include "tank.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void write_chart(benchmark::State &state, Format format)
{
    const Shape &sphere = *shape_with('b');
    double d = 1;
    set_dimensions(sphere, &d);
    Step step;
    step_of("0.000001", step);
    FILE *null = fopen("/dev/null", "w");
    con_use(nullptr, null);
    Output o{&sphere, format, {tank.capacity, &units[1]}, null};
    for (auto _ : state) {
        std::vector<Point> points = chart(step);
        write_points(o, points, 6);
        fflush(null);
        state.counters["rows"] = static_cast<double>(points.size());
    }
    con_use(nullptr, nullptr);
    fclose(null);
}

} // namespace

BENCHMARK_CAPTURE(write_chart, csv, Format::csv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_chart, json, Format::json)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// The C library on one kept tank: a fill, and a reading (the inverse,
// searched from the ends each time), for a level lying tank with dished
// heads, a standing one, a tilted one and a flat-ended cylinder. The
// reading's target is at most ten fills' time.
#include "dipstick.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const std::vector<std::vector<const char *>> tanks = {
    {"horizontal", "2.5", "8", "--ends", "asme-fd"},
    {"vertical", "2.5", "4", "--bottom", "asme-fd", "--top", "ellipsoidal"},
    {"horizontal", "2.5", "8", "--ends", "asme-fd", "--tilt", "0.01", "--dip-at", "2"},
    {"a", "2.5", "--length", "8"},
    // The tilted tanks whose fills once ran for minutes.
    {"horizontal", "2", "8", "--width", "0.05", "--ends", "hemispherical", "--tilt", "0.1"},
    {"horizontal", "2", "8", "--ends", "spherical:0.05", "--tilt", "0.01"},
    {"horizontal", "2", "8", "--ends", "conical:0.05", "--tilt", "0.01"},
    {"horizontal", "2", "8", "--ends", "ellipsoidal:0.1", "--tilt", "0.01"},
    {"horizontal", "0.736", "12.899", "--right", "torispherical:1.969,0.0373", "--tilt", "-0.1"},
};

void fill(benchmark::State &state)
{
    const auto &words = tanks[static_cast<size_t>(state.range(0))];
    dipstick_tank *t = dipstick_from_args(static_cast<int>(words.size()), words.data());
    double depth = dipstick_depth(t), k = 0;
    for (auto _ : state) {
        k = k + 0.618033988749895 >= 1 ? k + 0.618033988749895 - 1 : k + 0.618033988749895;
        benchmark::DoNotOptimize(dipstick_fill(t, depth * k));
    }
    dipstick_free(t);
}

void reading(benchmark::State &state)
{
    const auto &words = tanks[static_cast<size_t>(state.range(0))];
    dipstick_tank *t = dipstick_from_args(static_cast<int>(words.size()), words.data());
    double k = 0;
    for (auto _ : state) {
        k = k + 0.618033988749895 >= 1 ? k + 0.618033988749895 - 1 : k + 0.618033988749895;
        benchmark::DoNotOptimize(dipstick_reading(t, k));
    }
    dipstick_free(t);
}

} // namespace

BENCHMARK(fill)->DenseRange(0, 8);
BENCHMARK(reading)->DenseRange(0, 3);
BENCHMARK_MAIN();

// Whole calibration tables, with the savings (a solver's remembered
// fractions and kept slice radii) and with a plain evaluation at every
// step. Each timed table starts on a new solver, as a new run of the
// program does.
#include "stick.h"
#include "table.h"
#include "tanks.h"
#include "typed.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

bool keep(void *last, double, double stick)
{
    *static_cast<double *>(last) = stick;
    return true;
}

void tables(benchmark::State &state, char shape, std::string dims, double inc, bool saved)
{
    Tank tank = make_tank(shape, dims);
    for (auto _ : state) {
        Solver s = solver_for(tank);
        double last = 0;
        table(s, inc, saved ? stick_for : stick_plain, keep, &last);
        benchmark::DoNotOptimize(last);
    }
}

bool count(void *rows, double, double)
{
    ++*static_cast<long *>(rows);
    return true;
}

// Full-precision tables of tanks with standard heads, lying level and
// tilted, and standing, and of a box; with the fills each row took.
void fine(benchmark::State &state, Tank tank, double inc)
{
    long fills = 0, rows = 0;
    for (auto _ : state) {
        Solver s = solver_for(tank);
        table(s, inc, stick_fine, count, &rows);
        fills += s.fills;
    }
    state.counters["fills_per_row"] = static_cast<double>(fills) / static_cast<double>(rows);
}

} // namespace

// The dished-end tank at three increments and the cylinder at the finest
// first, then every other shape at the finest increment, each both ways;
// last a dished-end tank whose capacity nearly cancels, where most
// searches come down to two neighbouring stick lengths and stop.
int main(int argc, char **argv)
{
    struct {
        const char *name;
        char shape;
        double inc;
        const char *dims = "";
    } runs[] = {
        {"dished/1", 'i', 1}, {"dished/0.1", 'i', 0.1}, {"dished/0.01", 'i', 0.01},
        {"cylinder/0.01", 'a', 0.01}, {"sphere/0.01", 'b', 0.01}, {"ellipse/0.01", 'c', 0.01},
        {"vcartouche/0.01", 'd', 0.01}, {"hcartouche/0.01", 'e', 0.01}, {"bucket/0.01", 'f', 0.01},
        {"barrel/0.01", 'g', 0.01}, {"hemiends/0.01", 'h', 0.01}, {"cylinder/1", 'a', 1},
        {"stuck/0.01", 'i', 0.01, "100\n18.93333333335879\n-21.06666666664121\n"},
    };
    for (auto &r : runs)
        for (bool saved : {false, true})
            benchmark::RegisterBenchmark((std::string(r.name) + (saved ? "/saved" : "/plain")).c_str(), tables,
                                         r.shape, std::string(r.dims), r.inc, saved)
                ->Unit(benchmark::kMillisecond);
    Head asme[2], flat[2] = {flat_head(), flat_head()};
    head_of("asme-fd", 10, asme[0]);
    asme[1] = asme[0];
    double lying[2] = {10, 30}, standing[2] = {3, 4}, box[3] = {2, 3, 4};
    Lie tilted{0, 0.01, 10};
    struct {
        const char *name;
        Tank tank;
        double inc;
    } fines[] = {
        {"horizontal-asme-fd/0.01", tank_of(*shape_named("horizontal"), lying, asme), 0.01},
        {"horizontal-flat/0.01", tank_of(*shape_named("horizontal"), lying, flat), 0.01},
        {"vertical-asme-fd/0.01", tank_of(*shape_named("vertical"), standing, asme), 0.01},
        {"vertical-flat/0.01", tank_of(*shape_named("vertical"), standing, flat), 0.01},
        {"box/0.01", tank_of(*shape_named("box"), box), 0.01},
        {"horizontal-asme-fd-tilted/1", tank_of(*shape_named("horizontal"), lying, asme, &tilted), 1},
        {"horizontal-asme-fd-tilted/0.01", tank_of(*shape_named("horizontal"), lying, asme, &tilted), 0.01},
    };
    for (auto &f : fines)
        benchmark::RegisterBenchmark(f.name, fine, f.tank, f.inc)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

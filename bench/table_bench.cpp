// Whole calibration tables, with the savings and with a plain evaluation
// at every step. Each timed table starts with nothing remembered, as a new
// run of the program does.
#include "fill.h"
#include "stick.h"
#include "table.h"
#include "shapes.h"
#include "tank.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A tank of the shape with the dimensions v, the defaults if none.
void make_tank(char shape, std::vector<double> v)
{
    const Shape &s = *shape_with(shape);
    for (int i = static_cast<int>(v.size()); i < s.dims; ++i)
        v.push_back(s.dim[i].def);
    set_dimensions(s, v.data());
}

double last;
bool keep(void *, double, double stick)
{
    last = stick;
    return true;
}

void tables(benchmark::State &state, char shape, std::vector<double> dims, double inc, bool saved)
{
    make_tank(shape, dims);
    for (auto _ : state) {
        dish_cache(saved);
        stick_forget();
        table(inc, saved ? stick_for : stick_plain, keep, nullptr);
        benchmark::DoNotOptimize(last);
    }
    dish_cache(true);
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
        std::vector<double> dims = {};
    } runs[] = {
        {"dished/1", 'i', 1}, {"dished/0.1", 'i', 0.1}, {"dished/0.01", 'i', 0.01},
        {"cylinder/0.01", 'a', 0.01}, {"sphere/0.01", 'b', 0.01}, {"ellipse/0.01", 'c', 0.01},
        {"vcartouche/0.01", 'd', 0.01}, {"hcartouche/0.01", 'e', 0.01}, {"bucket/0.01", 'f', 0.01},
        {"barrel/0.01", 'g', 0.01}, {"hemiends/0.01", 'h', 0.01}, {"cylinder/1", 'a', 1},
        {"stuck/0.01", 'i', 0.01, {100, 18.93333333335879, -21.06666666664121}},
    };
    for (auto &r : runs)
        for (bool saved : {false, true})
            benchmark::RegisterBenchmark((std::string(r.name) + (saved ? "/saved" : "/plain")).c_str(),
                                         tables, r.shape, r.dims, r.inc, saved)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

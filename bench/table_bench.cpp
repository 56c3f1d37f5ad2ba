// Whole calibration tables, with the savings and with a plain evaluation
// at every step. Each timed table starts with nothing remembered, as a new
// run of the program does.
#include "console.h"
#include "fill.h"
#include "stick.h"
#include "table.h"
#include "tank.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The default tank of a shape, set up through its prompts.
void default_tank(char shape)
{
    std::string answers = "\n\n\n";
    FILE *in = fmemopen(&answers[0], answers.size(), "r");
    FILE *out = fopen("/dev/null", "w");
    con_use(in, out);
    tank = Tank{};
    tank.shape = static_cast<unsigned char>(shape);
    ask_dimensions();
    con_use(nullptr, nullptr);
    fclose(in);
    fclose(out);
}

double last;
bool keep(double, double stick)
{
    last = stick;
    return true;
}

void tables(benchmark::State &state, char shape, double inc, bool saved)
{
    default_tank(shape);
    for (auto _ : state) {
        dish_cache(saved);
        stick_forget();
        table(inc, saved ? stick_for : stick_plain, keep);
        benchmark::DoNotOptimize(last);
    }
    dish_cache(true);
}

} // namespace

// The four tables first, then every other shape at the finest
// increment, each both ways.
int main(int argc, char **argv)
{
    struct {
        const char *name;
        char shape;
        double inc;
    } runs[] = {
        {"dished/1", 'i', 1}, {"dished/0.1", 'i', 0.1}, {"dished/0.01", 'i', 0.01},
        {"cylinder/0.01", 'a', 0.01}, {"sphere/0.01", 'b', 0.01}, {"ellipse/0.01", 'c', 0.01},
        {"vcartouche/0.01", 'd', 0.01}, {"hcartouche/0.01", 'e', 0.01}, {"bucket/0.01", 'f', 0.01},
        {"barrel/0.01", 'g', 0.01}, {"hemiends/0.01", 'h', 0.01}, {"cylinder/1", 'a', 1},
    };
    for (auto &r : runs)
        for (bool saved : {false, true})
            benchmark::RegisterBenchmark((std::string(r.name) + (saved ? "/saved" : "/plain")).c_str(),
                                         tables, r.shape, r.inc, saved)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

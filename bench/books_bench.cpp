// The books over long ledgers: the leak rate and the fitted tank of a
// lying tank read to the millimetre, its days without a delivery in one
// run or in runs of ten, by the one call. Their time per day stays flat
// as the days grow: the books are linear in their days.
#include "call.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A ledger of days a station could keep: a delivery every `every` days
// (0: none), the stick to the millimetre from the true tank.
std::string ledger(int days, int every)
{
    Asked a;
    a.shape = "horizontal";
    a.dims = {"2.5", "8"};
    a.unit = "m";
    Request r;
    request_of(a, r);
    std::string csv = "date,stick,delivered,sold\n";
    double capacity = r.volumes.capacity * 1000, stock = 0.85 * capacity;
    for (int d = 0; d < days; ++d) {
        // With deliveries, a station's sales: 2 to 6 % of the tank a day,
        // each delivery bringing it back to 85 % (so that the level moves
        // over half the tank between them); without, 300 to 700 litres.
        double wave = std::fabs(std::sin(d * 12.9898));
        double sold = !d ? 0 : every ? capacity * (0.02 + 0.04 * wave) : 300 + 400 * wave, delivered = 0;
        if (every && d && d % every == 0)
            delivered = 0.85 * capacity - stock + sold;
        stock += delivered - sold;
        if (!every && stock < 0.1 * capacity)
            stock = 0.1 * capacity;   // one run: the level kept in the tank, as the sales allow
        // The stick for this stock, by bisection on the tank's fill.
        double lo = 0, hi = r.tank.depth;
        for (int k = 0; k < 60; ++k) {
            double mid = 0.5 * (lo + hi);
            (fill_row(r, mid).volume * 1000 < stock ? lo : hi) = mid;
        }
        char line[128];
        int y = 2000 + d / 336, day = d % 336;   // twelve months of 28 days a year
        snprintf(line, sizeof line, "%04d-%02d-%02d,%.3f,%.1f,%.1f\n", y, day / 28 + 1, day % 28 + 1, lo, delivered, sold);
        csv += line;
    }
    return csv;
}

void books(benchmark::State &state, Command command, int every, bool tilted = false)
{
    Call c;
    c.command = command;
    c.asked.shape = "horizontal";
    c.asked.dims = {"2.5", "8"};
    c.asked.unit = "m";
    c.asked.format = "json";
    if (command == Command::fit)
        c.asked.free = "offset";
    if (tilted) {   // dipped away from the middle of a tilted tank: its tilt fitted
        c.asked.tilt = "0.01";
        c.asked.dip_at = "2";
        c.asked.free = "tilt";
    }
    c.text = ledger(static_cast<int>(state.range(0)), every);
    c.text_name = "ledger";
    for (auto _ : state) {
        std::string out;
        Answered more;
        Refusal bad = answer(c, Sink{[](void *o, const std::string &t) { *static_cast<std::string *>(o) += t; return true; }, &out}, more);
        if (bad)
            state.SkipWithError(bad.why.c_str());
        benchmark::DoNotOptimize(out);
    }
    state.counters["days_per_second"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK_CAPTURE(books, leak_one_run, Command::leak, 0)->Arg(300)->Arg(3000)->Arg(36500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(books, leak_runs_of_ten, Command::leak, 10)->Arg(300)->Arg(3000)->Arg(36500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(books, fit_runs_of_ten, Command::fit, 10)->Arg(300)->Arg(3000)->Arg(36500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(books, fit_tilted_runs_of_ten, Command::fit, 10, true)->Arg(300)->Arg(3000)->Arg(36500)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

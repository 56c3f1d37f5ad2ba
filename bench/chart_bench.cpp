// The command line's dip chart of a million rows, written as csv and as
// json to /dev/null: the chart's fill fractions, their check and the
// writing together, as a run of `dipstick table b 1 --step 0.000001
// --unit cm` spends them; and the process's peak memory, which the rows,
// held once, set.
#include "output.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/resource.h>

namespace {

bool to_file(void *f, const std::string &text)
{
    return fputs(text.c_str(), static_cast<FILE *>(f)) >= 0;
}

void write_chart(benchmark::State &state, const char *format)
{
    Asked a;
    a.shape = "b";
    a.dims = {"1"};
    a.step = "0.000001";
    a.unit = "cm";
    a.format = format;
    Request r;
    request_of(a, r);
    FILE *null = fopen("/dev/null", "w");
    for (auto _ : state) {
        Report p;
        report_of(r, Kind::chart, p);
        write_report(r, p, Sink{to_file, null});
        fflush(null);
        state.counters["rows"] = static_cast<double>(p.points.size());
    }
    fclose(null);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024;
}

} // namespace

BENCHMARK_CAPTURE(write_chart, csv, "csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_chart, json, "json")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// The month-by-month leak test evaluated station by station: each
// simulated station keeps a year of daily records of one 10,000-gallon
// tank with its own meters (fixed for the year, somewhere within
// ±0.25 %), sales by the day of the week, deliveries of half the tank with
// their tickets 0.5 % off, the stick read to a mark; the method sees only
// the year's csv and judges it month by month. For each throughput and
// mark: the share of tight months that fail and that are conclusive, the
// most months any one station fails, for the stations whose meters sit
// in the slowest fifth of the tolerance and for all of them; and a leak
// of 0.2 gallons an hour in the last month, detected and conclusive, the
// month judged with the year before it and alone.
// The simulator is this file's own; only the tank's geometry (the stick
// for a stock) comes from the core.
//   bench/station_eval [STATIONS] [METER-TOLERANCE]
#include "call.h"
#include "stick_for.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> dims = {"96", "320"};   // a lying tank, inches: 10,027 US gallons

struct Year {
    double meter;       // the station's meters: recorded = drawn × (1 + meter)
    double per_day;     // average sales, US gallons
    double mark;        // the stick's finest mark, inches
    double leak;        // US gallons an hour, from the first of the leak month
    int leak_month;     // 1..12 (0: none)
    double water;       // water entering in the leak month, US gallons an hour
};

// 2026 day by day, from 2025-12-31 (the opening) to 2026-12-31.
std::string date(int d, int &month)
{
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    char text[40];
    if (d == 0) {
        month = 0;
        return "2025-12-31";
    }
    --d;
    int m = 0;
    while (m < 11 && d >= days[m])
        d -= days[m++];
    month = m + 1;
    std::snprintf(text, sizeof text, "2026-%02d-%02d", m + 1, d + 1);
    return text;
}

std::string ledger(const Year &y, const Request &r, std::mt19937 &rng)
{
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> start(0.4, 0.9);
    const double week[] = {1.1, 1.0, 1.0, 1.05, 1.2, 0.85, 0.8};
    double capacity = r.volumes.capacity / 231, stock = start(rng) * capacity, water = 0;
    std::string csv = "date,stick,water,delivered,sold\n";
    for (int d = 0; d <= 365; ++d) {
        int month = 0;
        std::string day = date(d, month);
        double drawn = 0, ticket = 0;
        if (d > 0) {
            drawn = std::fmax(y.per_day * week[d % 7] * (1 + 0.15 * normal(rng)), 0.0);
            bool leaking = y.leak_month > 0 && month >= y.leak_month;
            stock -= drawn + (leaking ? 24 * y.leak : 0);
            water += leaking ? 24 * y.water : 0;
            if (stock < 0.25 * capacity) {   // a delivery of half the tank
                double delivered = 0.5 * capacity;
                stock += delivered;
                ticket = delivered * (1 + 0.005 * normal(rng));
            }
        }
        double recorded = drawn * (1 + y.meter);
        double total = stick_for(r, std::fmax(stock + water, 0.0)), under = water > 0 ? stick_for(r, water) : 0;
        double stick = std::round(total / y.mark) * y.mark, wet = std::round(under / y.mark) * y.mark;
        char line[160];
        std::snprintf(line, sizeof line, "%s,%.3f,%.3f,%.1f,%.1f\n", day.c_str(), stick, wet, ticket, recorded);
        csv += line;
    }
    return csv;
}

// The verdicts of the year's months, by their names, and the whole
// ledger's; the last month's alone where asked.
nlohmann::json judged(const std::string &csv, const char *tolerance, bool by_month)
{
    Call c;
    c.command = Command::leak;
    c.asked.shape = "horizontal";
    c.asked.dims = dims;
    c.asked.unit = "in";
    c.asked.format = "json";
    c.asked.meter_tolerance = tolerance;
    if (by_month)
        c.asked.by = "month";
    c.text = csv;
    c.text_name = "ledger";
    std::string out;
    Answered more;
    if (Refusal bad = answer(c, Sink{[](void *o, const std::string &t) { *static_cast<std::string *>(o) += t; return true; }, &out},
                             more)) {
        std::fprintf(stderr, "refused: %s\n", bad.why.c_str());
        std::exit(2);
    }
    return nlohmann::json::parse(out);
}

// The last month's rows alone, with the day before as its opening.
std::string last_month(const std::string &csv)
{
    size_t at = csv.find("\n2026-11-30,");
    return "date,stick,water,delivered,sold" + csv.substr(at);
}

struct Count {
    int months = 0, failed = 0, conclusive = 0, worst = 0, stations = 0;
};

double share(int x, int n)
{
    return n ? 100.0 * x / n : 0.0;
}

// The binomial error of a share of n, in points.
double spread(int x, int n)
{
    double p = n ? static_cast<double>(x) / n : 0;
    return n ? 100.0 * std::sqrt(p * (1 - p) / n) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    int stations = argc > 1 ? std::atoi(argv[1]) : 100;
    const char *tolerance = argc > 2 ? argv[2] : "0.25%";
    Asked a;
    a.shape = "horizontal";
    a.dims = dims;
    a.unit = "in";
    Request r;
    request_of(a, r);
    std::printf("Meters held within %s; %d stations a row, a year each.\n\n", tolerance, stations);
    std::printf("| gal/day | mark (in) | meters | tight months failed | conclusive | most failed by one station |"
                " 0.2 gal/h leak in the last month: failed | conclusive | the month alone: failed | conclusive |"
                " water entering passed |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (double mark : {0.125, 0.01})
        for (double per_day : {400.0, 500.0, 1000.0, 1500.0, 2000.0})
            for (int slow : {1, 0}) {
                std::mt19937 rng(static_cast<unsigned>(per_day * 7 + mark * 1000 + slow));
                // The slowest fifth of ±0.25 %: they record 0.15–0.25 % less than
                // leaves the tank, which reads as a loss.
                std::uniform_real_distribution<double> meters(-0.0025, slow ? -0.0015 : 0.0025);
                Count tight, leak, alone;
                int water_passed = 0;
                for (int s = 0; s < stations; ++s) {
                    Year y{meters(rng), per_day, mark, 0, 0, 0};
                    nlohmann::json j = judged(ledger(y, r, rng), tolerance, true);
                    int failed = 0;
                    for (const nlohmann::json &m : j["months"]) {
                        ++tight.months;
                        failed += m["verdict"] == "fail";
                        tight.conclusive += m["verdict"] != "inconclusive";
                    }
                    tight.failed += failed;
                    tight.worst = std::max(tight.worst, failed);
                    y.leak = 0.2;
                    y.leak_month = 12;
                    std::string csv = ledger(y, r, rng);
                    j = judged(csv, tolerance, true);
                    const nlohmann::json &last = j["months"].back();
                    ++leak.months;
                    leak.failed += last["verdict"] == "fail";
                    leak.conclusive += last["verdict"] != "inconclusive";
                    nlohmann::json one = judged(last_month(csv), tolerance, false);
                    ++alone.months;
                    alone.failed += one["verdict"] == "fail";
                    alone.conclusive += one["verdict"] != "inconclusive";
                    Year wet{y.meter, per_day, mark, 0, 1 + s % 12, 0.2};
                    j = judged(ledger(wet, r, rng), tolerance, true);
                    for (const nlohmann::json &m : j["months"])
                        if (m["month"].get<std::string>() >= "2026-" + std::string(wet.leak_month < 10 ? "0" : "") +
                                                                     std::to_string(wet.leak_month))
                            water_passed += m["verdict"] == "pass";
                }
                std::printf("| %.0f | %g | %s | %.1f ± %.1f %% | %.1f %% | %d of 12 | %.1f ± %.1f %% | %.1f %% | %.1f %% | %.1f %% | %d |\n",
                            per_day, mark, slow ? "slowest fifth" : "anywhere", share(tight.failed, tight.months),
                            spread(tight.failed, tight.months), share(tight.conclusive, tight.months), tight.worst,
                            share(leak.failed, leak.months), spread(leak.failed, leak.months),
                            share(leak.conclusive, leak.months), share(alone.failed, alone.months),
                            share(alone.conclusive, alone.months), water_passed);
                std::fflush(stdout);
            }
}

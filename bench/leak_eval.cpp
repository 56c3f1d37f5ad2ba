// The leak rate evaluated as the leak-detection protocols evaluate a
// method: simulated station records of known leaks, and for each
// condition the share of months that fail, pass and are inconclusive, and
// how often the rate lies within two standard errors of the truth. The
// simulator is this file's own: a tank's true stock day by day, its sales
// by the day of the week, deliveries, meters within their tolerance, each
// day's record scattered, the stick read to 1/8 inch. Only the tank's
// geometry (the stick for a stock) comes from the core; the method sees
// nothing but the ledger's text.
//   bench/leak_eval [MONTHS] [METER-TOLERANCE]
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

struct Station {
    std::vector<std::string> dims;   // a lying tank, inches
    double gallons_a_day;            // average sales
    int days;
    double scatter;                  // each day's sales record off by this share
};

struct Month {
    double rate, standard_error;
    std::string verdict;
};

// Day d after 2026-01-01, as the calendar has it.
std::string date(int d)
{
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = 2026, m = 0;
    while (d >= days[m] + (m == 1 && y % 4 == 0)) {
        d -= days[m] + (m == 1 && y % 4 == 0);
        if (++m == 12) {
            m = 0;
            ++y;
        }
    }
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m + 1, d + 1);
    return text;
}

std::string ledger(const Station &s, const Request &r, double leak, std::mt19937 &rng)
{
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> within(-0.0025, 0.0025), start(0.4, 0.9);
    const double week[] = {1.1, 1.0, 1.0, 1.05, 1.2, 0.85, 0.8};
    double capacity = r.volumes.capacity / 231, stock = start(rng) * capacity, meter = within(rng);
    std::string csv = "date,stick,delivered,sold\n";
    for (int d = 0; d < s.days; ++d) {
        double drawn = 0, ticket = 0;
        if (d > 0) {
            drawn = s.gallons_a_day * week[d % 7] * (1 + 0.15 * normal(rng));
            drawn = std::fmax(drawn, 0.0);
            stock -= drawn + 24 * leak;
            if (stock < 0.25 * capacity) {   // a delivery of about half the tank
                double delivered = 0.5 * capacity;
                stock += delivered;
                ticket = delivered * (1 + 0.003 * normal(rng));
            }
        }
        double recorded = drawn * (1 + meter) * (1 + s.scatter * normal(rng));
        double stick = std::round(stick_for(r, std::fmax(stock, 0.0)) * 8) / 8;
        char line[128];
        std::snprintf(line, sizeof line, "%s,%.3f,%.1f,%.1f\n", date(d).c_str(), stick, ticket, recorded);
        csv += line;
    }
    return csv;
}

Month judged(const Station &s, const std::string &csv, const char *tolerance)
{
    Call c;
    c.command = Command::leak;
    c.asked.shape = "horizontal";
    c.asked.dims = s.dims;
    c.asked.unit = "in";
    c.asked.format = "json";
    c.asked.meter_tolerance = tolerance;
    c.text = csv;
    c.text_name = "ledger";
    std::string out;
    Answered more;
    if (Refusal bad = answer(c, Sink{[](void *o, const std::string &t) { *static_cast<std::string *>(o) += t; return true; }, &out}, more)) {
        std::fprintf(stderr, "refused: %s\n", bad.why.c_str());
        std::exit(2);
    }
    nlohmann::json j = nlohmann::json::parse(out);
    return {j["rate"].get<double>(), j["standard_error"].get<double>(), j["verdict"].get<std::string>()};
}

} // namespace

int main(int argc, char **argv)
{
    int months = argc > 1 ? std::atoi(argv[1]) : 200;
    const char *tolerance = argc > 2 ? argv[2] : "0.25%";
    const Station stations[] = {
        {{"96", "320"}, 400, 30, 0},     // 10,000 US gallons, a month
        {{"64", "192"}, 150, 30, 0},     // 2,700 US gallons, a month
        {{"96", "320"}, 400, 90, 0.005}, // 10,000 US gallons, 90 days, each day's record off by 0.5 %
    };
    const char *names[] = {"10,000 gal, 30 days", "2,700 gal, 30 days", "10,000 gal, 90 days, 0.5 % daily scatter"};
    std::printf("| records | leak (gal/h) | fail | pass | inconclusive | rate within 2 SE | within 2 SE, smaller half of the SEs |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (size_t k = 0; k < 3; ++k) {
        Asked a;
        a.shape = "horizontal";
        a.dims = stations[k].dims;
        a.unit = "in";
        Request r;
        request_of(a, r);
        for (double leak : {0.0, 0.05, 0.1, 0.2}) {
            std::mt19937 rng(static_cast<unsigned>(1000.0 * static_cast<double>(k) + 10000 * leak + 7));
            std::vector<Month> got;
            for (int m = 0; m < months; ++m)
                got.push_back(judged(stations[k], ledger(stations[k], r, leak, rng), tolerance));
            int fail = 0, pass = 0, within = 0;
            std::vector<double> errors;
            for (const Month &m : got) {
                fail += m.verdict == "fail";
                pass += m.verdict == "pass";
                within += std::fabs(m.rate - leak) <= 2 * m.standard_error;
                errors.push_back(m.standard_error);
            }
            std::vector<double> sorted = errors;
            std::sort(sorted.begin(), sorted.end());
            double median = sorted[sorted.size() / 2];   // the smaller half: below it
            int small = 0, small_within = 0;
            for (const Month &m : got)
                if (m.standard_error < median) {
                    ++small;
                    small_within += std::fabs(m.rate - leak) <= 2 * m.standard_error;
                }
            auto share = [](int x, int n) { return n ? 100.0 * x / n : 0.0; };
            std::printf("| %s | %.2f | %.1f %% | %.1f %% | %.1f %% | %.1f %% | %.1f %% |\n", names[k], leak, share(fail, months),
                        share(pass, months), share(months - fail - pass, months), share(within, months),
                        share(small_within, small));
        }
    }
}

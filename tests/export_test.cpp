// The tank's curve exported as a sensor's points, against the lying
// cylinder's closed form: the points on the curve, the straight lines
// between them no farther from it than the export says, and no farther
// than evenly spaced points.
#include "call.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using nlohmann::json;

namespace {

// A flat-ended lying cylinder's contents, in litres, at a level h (m):
// the circular segment's area times the length.
double litres(double d, double len, double h)
{
    double r = 0.5 * d;
    return 1000 * len * (r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(2 * r * h - h * h));
}

// The straight lines between the points, at x.
double between(const json &points, const char *xk, const char *yk, double x)
{
    for (size_t k = 1; k < points.size(); ++k) {
        double x0 = points[k - 1][xk], x1 = points[k][xk];
        if (x <= x1 || k + 1 == points.size()) {
            double y0 = points[k - 1][yk], y1 = points[k][yk];
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    }
    return NAN;
}

} // namespace

TEST(Export, EsphomePointsKeepToTheCurve)
{
    struct {
        bool ullage;
        const char *points;
    } cases[] = {{false, "16"}, {true, "16"}, {false, "4"}, {true, "40"}};
    for (auto &c : cases) {
        json req = {{"command", "export"}, {"system", "esphome"}, {"shape", "horizontal"}, {"dims", {"2.5", "8"}},
                    {"unit", "m"},         {"sensor_unit", "mm"}, {"points", c.points},     {"format", "json"}};
        if (c.ullage)
            req["ullage"] = "-";
        json a = json::parse(call(req.dump()));
        SCOPED_TRACE(a.dump());
        ASSERT_TRUE(a.contains("points"));
        const json &p = a["points"];
        const char *x = c.ullage ? "ullage" : "reading";
        EXPECT_EQ(p.size(), static_cast<size_t>(std::stoi(c.points)));
        EXPECT_EQ(p.front()[x], 0.0);
        EXPECT_EQ(p.back()[x], 2500.0);
        auto exact = [&](double mm) { return litres(2.5, 8, c.ullage ? 2.5 - mm / 1000 : mm / 1000); };
        for (const json &q : p)
            EXPECT_NEAR(q["litres"].get<double>(), exact(q[x]), 1e-6 * 39270);
        // Densely, between the grid's millimetres too.
        double worst = 0;
        for (int k = 0; k <= 250000; ++k) {
            double mm = k * 0.01;
            worst = std::fmax(worst, std::fabs(between(p, x, "litres", mm) - exact(mm)));
        }
        double said = a["largest_error"], even = a["evenly_spaced_error"];
        EXPECT_LE(said, even);
        EXPECT_NEAR(worst, said, 0.02 * said + 0.01);
    }
}

// The Venus OS shape: at most ten pairs of whole percentages besides 0:0
// and 100:100, rising, each volume the curve's to the nearest percent, and
// its lines no worse than evenly spaced ones.
TEST(Export, VictronShape)
{
    for (const char *points : {"10", "5", "2"}) {
        json req = {{"command", "export"}, {"system", "victron"}, {"shape", "horizontal"}, {"dims", {"2.5", "8"}},
                    {"unit", "m"},         {"points", points},    {"format", "json"}};
        json a = json::parse(call(req.dump()));
        SCOPED_TRACE(a.dump());
        ASSERT_TRUE(a.contains("points"));
        const json &p = a["points"];
        EXPECT_LE(p.size(), static_cast<size_t>(std::stoi(points) + 2));
        for (size_t k = 1; k < p.size(); ++k) {
            double level = p[k]["level_percent"];
            EXPECT_GT(level, p[k - 1]["level_percent"].get<double>());
            EXPECT_EQ(level, std::round(level));
            EXPECT_EQ(p[k]["volume_percent"].get<double>(), std::round(litres(2.5, 8, 0.025 * level) / 392.69908169872417));
        }
        EXPECT_LE(a["largest_error"].get<double>(), a["evenly_spaced_error"].get<double>());
    }
    // A tank file that holds a reference height (where its sensor reads an
    // ullage from) has the same shape.
    json plain = json::parse(call(R"({"command":"export","system":"victron","shape":"horizontal","dims":["2.5","8"],"unit":"m","format":"json"})"));
    json referenced = json::parse(call(R"({"command":"export","system":"victron","tank":"shape = \"horizontal\"\ndiameter = 2.5\nlength = 8\nunit = \"m\"\nreference_height = 2.7\n","format":"json"})"));
    ASSERT_TRUE(referenced.contains("points")) << referenced;
    EXPECT_EQ(referenced["points"], plain["points"]);
    struct {
        json more;
        const char *place, *why;
    } refused[] = {
        {{{"system", "victron"}, {"points", "11"}}, "points", "must be a whole number from 2 to 10, not 11"},
        {{{"system", "victron"}, {"ullage", "-"}}, "ullage", "not for victron"},
        {{{"system", "victron"}, {"offset", "0.1"}}, "offset", "not for victron"},
        {{{"system", "esphome"}, {"ullage", "0.4"}}, "ullage", "takes no value on export"},
        {{{"system", "esphome"}, {"sensor_unit", "furlong"}}, "sensor_unit", "furlong"},
        {{{"system", "zigbee"}}, "system", "esphome or victron, not zigbee"},
    };
    for (auto &c : refused) {
        json req = {{"command", "export"}, {"shape", "horizontal"}, {"dims", {"2.5", "8"}}, {"unit", "m"}};
        req.update(c.more);
        json a = json::parse(call(req.dump()));
        SCOPED_TRACE(a.dump());
        ASSERT_TRUE(a.contains("error"));
        EXPECT_EQ(a["error"]["place"], c.place);
        EXPECT_NE(a["error"]["why"].get<std::string>().find(c.why), std::string::npos);
    }
}

// The maker's chart: the monotone piecewise-cubic interpolation through
// its points, and the refusals of a chart that is no chart.
#include "fill.h"
#include "output.h"
#include "typed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

Tank chart_of(const std::string &csv)
{
    Tank t;
    Refusal r = typed_chart(csv, "c.csv", t);
    EXPECT_FALSE(r) << r.why;
    return t;
}

// Through (0, 0), (1, 1), (2, 4) the slopes are 0, the weighted harmonic
// mean 1.5 of the secants 1 and 3, and 4 at the end, so at 0.5 the Hermite
// cubic gives 0.5 − 0.125 × 1.5 = 0.3125 (Fritsch and Butland's slopes, as
// PCHIP takes them); straight data stay straight.
TEST(Chart, KnownValues)
{
    Tank t = chart_of("stick,volume\n0,0\n1,1\n2,4\n");
    EXPECT_EQ(t.chart_m[0], 0);
    EXPECT_EQ(t.chart_m[1], 1.5);
    EXPECT_EQ(t.chart_m[2], 4);
    EXPECT_DOUBLE_EQ(chart_volume(t, 0.5), 0.3125);
    Tank line = chart_of("stick,volume\n0,0\n1,10\n3,30\n7,70\n");
    for (double h : {0.0, 0.3, 1.0, 2.2, 5.5, 7.0})
        EXPECT_NEAR(chart_volume(line, h), 10 * h, 1e-13) << h;
    EXPECT_EQ(frac_chart(line, 7), 1);
    // Blank lines before the header are no header.
    EXPECT_EQ(chart_of("\r\n\nstick,volume\n0,0\n1,1\n2,4\n").chart_m, t.chart_m);
}

// A maker's chart with flat stretches, steep steps and uneven spacing:
// the interpolation passes through every point, never falls, and never
// leaves the band between a piece's two ends.
TEST(Chart, MonotoneThroughEveryPointNeverOvershooting)
{
    Tank t = chart_of("stick,volume\r\n0,0\r\n5,2\r\n10,2\r\n10.5,40\r\n30,41\r\n31,300\r\n80,1000\r\n81,1000\r\n");
    for (size_t k = 0; k < t.chart_x.size(); ++k)
        EXPECT_EQ(chart_volume(t, t.chart_x[k]), t.chart_y[k]) << k;
    double last = 0;
    for (int i = 0; i <= 81000; ++i) {
        double h = i * 0.001, v = chart_volume(t, h);
        ASSERT_GE(v, last) << h;
        last = v;
        size_t k = 0;
        while (k + 1 < t.chart_x.size() && t.chart_x[k + 1] < h)
            ++k;
        ASSERT_GE(v, t.chart_y[k]) << h;
        ASSERT_LE(v, t.chart_y[std::min(k + 1, t.chart_y.size() - 1)]) << h;
    }
    EXPECT_EQ(chart_volume(t, 7), 2);   // a flat stretch stays flat
}

// A chart's volumes in its header's unit: the same tank charted in US
// gallons (231 cubic inches), in cubic inches, in litres and in cubic
// feet has the same volumes in cubic units of its lengths, and a chart
// in a unit of volume needs the unit of its lengths.
TEST(Chart, VolumeUnits)
{
    const Unit *in = unit_named("in"), *ft = unit_named("ft");
    Tank gallons = chart_of("stick,gallons\n0,0\n12,100\n24,280\n"), cubic = chart_of("stick,in3\n0,0\n12,23100\n24,64680\n");
    Tank volume = chart_of("Stick, Volume\n0,0\n12,23100\n24,64680\n");
    ASSERT_FALSE(chart_in(gallons, "g.csv", in));
    ASSERT_FALSE(chart_in(cubic, "c.csv", in));
    ASSERT_FALSE(chart_in(volume, "v.csv", nullptr));
    EXPECT_EQ(gallons.chart_y, cubic.chart_y);
    EXPECT_EQ(volume.chart_y, cubic.chart_y);
    EXPECT_EQ(gallons.chart_y[2], 64680);
    Tank litres = chart_of("stick,litres\n0,0\n1,1000\n"), feet = chart_of("stick,cubic_feet\n0,0\n1,1\n");
    ASSERT_FALSE(chart_in(litres, "l.csv", unit_named("m")));
    ASSERT_FALSE(chart_in(feet, "f.csv", ft));
    EXPECT_EQ(litres.chart_y[1], 1);
    EXPECT_EQ(feet.chart_y[1], 1);
    Tank alone = chart_of("stick,litres\n0,0\n1,1000\n");
    Refusal r = chart_in(alone, "l.csv", nullptr);
    EXPECT_EQ(spelled(r.why, flag_of), "l.csv: its volumes are not in cubic units of the lengths: give --unit");
    EXPECT_EQ(spelled(r.why, key_of), "l.csv: its volumes are not in cubic units of the lengths: give unit");
}

TEST(Chart, Refusals)
{
    struct {
        const char *csv, *says;
    } cases[] = {
        {"stick,vol\n0,0\n1,1\n", "c.csv:1: the header must be stick and the volumes' unit (volume, litres, gallons,"},
        {"stick,volume\n0,0\n", "c.csv: a chart needs its header"},
        {"stick,volume\n1,0\n2,1\n", "c.csv:2: the first row is the stick's zero, 0, not 1"},
        {"stick,volume\n0,0\n2,1\n2,3\n", "c.csv:4: the sticks must rise, and 2 is not above 2"},
        {"stick,volume\n0,0\n2,5\n3,4\n", "c.csv:4: the volumes must never fall, and 4 is below 5"},
        {"stick,volume\n0,0\n2,abc\n", "c.csv:3: volume: 'abc' is not a number"},
        {"stick,volume\n0,0\n\n2\n", "c.csv:4: a row is a stick and a volume"},
        {"stick,volume\n0,-1\n2,1\n", "c.csv:2: the volume must be at least 0"},
        {"stick,volume\n0,0\n2,0\n", "c.csv: the chart holds no volume"},
        // The header is the first line that is not blank, and a chart
        // without one is no chart.
        {"0,0\n1,1\n", "c.csv:1: the header must be stick and the volumes' unit"},
        {"\n \n0,0\n1,1\n", "c.csv:3: the header must be stick and the volumes' unit"},
    };
    for (auto &c : cases) {
        Tank t;
        Refusal r = typed_chart(c.csv, "c.csv", t);
        EXPECT_EQ(r.opt(), Opt::chart);
        // A row's refusal carries the chart, the line and the column as
        // values; the command line words them before the reason.
        std::string said = r.line > 0 ? r.origin + ":" + std::to_string(r.line) + ": " +
                                            (r.column.empty() ? "" : r.column + ": ") + r.why
                                      : r.why;
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
    }
}

} // namespace

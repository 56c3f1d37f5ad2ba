#include "fill.h"
#include "tanks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace {

// Areas and volumes against the textbook formulas with the full π: the
// stored π lies 3.5e-15 above it, so each agrees to 1e-14 of itself.
TEST(Capacity, TextbookFormulas)
{
    Tank tank{};
    const double p = M_PI;
    struct {
        char shape;
        const char *dims;
        double want;
        bool section;
    } cases[] = {
        {'a', "", p * 25, true},
        {'a', "3\n", p * 2.25, true},
        {'b', "", 4.0 / 3 * p * 125, false},
        {'c', "", p * 5 * 3.5, true},
        {'c', "3\n11\n", p * 1.5 * 5.5, true},
        {'d', "", p * 4 + 6 * 4, true},
        {'e', "", p * 4 + 6 * 4, true},
        {'e', "9\n3\n", p * 2.25 + 6 * 3, true},
        {'f', "", p * 6 * (1.5 * 1.5 + 1.5 * 2 + 2 * 2) / 3, false},
        {'g', "", p * 5 * (2 * 16 + 9) / 3, false},
        {'h', "", p * 25 * 10 + 4.0 / 3 * p * 125, false},
        {'i', "", p * 2500 * 800 + 2 * (p * 100 * (3 * 2500 + 100 * 100) / 6), false},
        {'i', "100\n840\n800\n", p * 2500 * 800 + 2 * (p * 20 * (3 * 2500 + 20 * 20) / 6), false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(1, c.shape) + " " + c.dims);
        tank = make_tank(c.shape, c.dims);
        EXPECT_NEAR(c.section ? tank.area : tank.capacity, c.want, c.want * 1e-14);
        EXPECT_EQ(shape_with(c.shape)->solid == nullptr, c.section);
    }
}

// The table's rows: letters a to i in menu order, each name once, and a
// menu line that starts with its letter.
TEST(Shapes, TableRows)
{
    for (int k = 0; k < menu_count; ++k) {
        const Shape &s = shapes[k];
        EXPECT_EQ(s.letter, 'a' + k);
        EXPECT_EQ(s.menu[0], 'A' + k);
        EXPECT_EQ(shape_with(s.letter), &s);
        for (int j = 0; j < k; ++j)
            EXPECT_STRNE(s.name, shapes[j].name);
        EXPECT_GE(s.dims, 1);
        EXPECT_LE(s.dims, 3);
    }
    // The shapes off the menu have no menu line; the letters run on, so
    // that each letter finds its own row.
    for (int k = menu_count; k < shape_count; ++k) {
        EXPECT_EQ(shapes[k].menu, nullptr);
        EXPECT_EQ(shapes[k].letter, 'a' + k);
        EXPECT_EQ(shape_with(shapes[k].letter), &shapes[k]);
    }
    EXPECT_EQ(shape_with('z'), nullptr);
}

TEST(SegArea, BottomMiddleTop)
{
    EXPECT_EQ(seg_area(3, 3), 0);
    EXPECT_EQ(seg_area(3, 0), (9 * M_PI) * 0.5);
    EXPECT_NEAR(seg_area(3, -3), 9 * M_PI, 9 * M_PI * 2.3e-16);
    // A chord a unit beyond the disc is on its edge.
    EXPECT_EQ(seg_area(3, std::nextafter(-3.0, -4.0)), seg_area(3, -3));
    EXPECT_EQ(seg_area(3, std::nextafter(3.0, 4.0)), 0);
    EXPECT_EQ(seg_area(3, 1e300), 0);
}

// One fill value: a shape with typed dimensions ("" for the defaults), a
// stick length, the expected fraction and the tolerance (0: exactly).
struct Fill {
    char shape;
    const char *dims;
    double stick;
    double want;
    double tol;
};

void check(const Fill *rows, size_t n)
{
    Tank tank{};
    for (size_t k = 0; k < n; ++k) {
        const Fill &f = rows[k];
        SCOPED_TRACE(std::string(1, f.shape) + " [" + f.dims + "] at " + std::to_string(f.stick));
        tank = make_tank(f.shape, *f.dims ? f.dims : "\n\n\n");
        double got = fill_fraction(tank, f.stick);
        if (f.tol == 0)
            EXPECT_EQ(got, f.want);
        else
            EXPECT_NEAR(got, f.want, f.tol);
    }
}

template <size_t N> void check(const Fill (&rows)[N]) { check(rows, N); }

const double above50 = std::nextafter(50.0, 100.0);

// Stick 0. Where geometry says 0, the stored π/2 (above the library's)
// leaves the ellipse 1.1e-15, and the default dished heads bulge below the
// cylinder and hold 7.1e-3 (values the dialogue's rules state).
TEST(Fill, Empty)
{
    check({
        {'a', "", 0, 0, 0},
        {'b', "", 0, 0, 0},
        {'c', "", 0, 1.1e-15, 0.3e-15},
        {'d', "", 0, 0, 0},
        {'e', "", 0, 0, 0},
        {'f', "", 0, 0, 0},
        {'g', "", 0, 0, 0},
        {'h', "", 0, 0, 0},
        {'i', "", 0, 7.1e-3, 0.05e-3},
        {'i', "100\n840\n800\n", 0, 0, 0},   // a shallow head: its first slice adds nothing
        {'i', "10\n12\n10\n", 0, 0, 0},
    });
}

// Mid-height. The segment follows the library's π and the areas the stored
// one, so the cylinders fall short of 0.5; the bucket's narrow end is at the
// bottom; the dished heads' left sums run high below the axis and low above
// it (values the dialogue's rules state).
TEST(Fill, Half)
{
    check({
        {'a', "", 5, 0.5 - 1.1e-15, 0.3e-15},
        {'b', "", 5, 0.5, 0},
        {'c', "", 3.5, 0.5, 1e-15},
        {'d', "", 5, 0.5, 1e-15},
        {'e', "", 2, 0.5, 1e-15},
        {'g', "", 2.5, 0.5, 1e-15},
        {'h', "", 5, 0.5 - 7e-16, 3e-16},
        {'i', "", 50, 0.5 + 5e-5, 0.5e-5},
        {'i', "", above50, 0.5 - 5e-5, 0.5e-5},
        {'i', "100\n840\n800\n", 50, 0.5 + 1.2e-5, 0.1e-5},
        {'i', "100\n840\n800\n", above50, 0.5 - 1.2e-5, 0.1e-5},
        {'i', "10\n12\n10\n", 5, 0.5 + 4.5e-5, 0.1e-5},
    });
}

// The full depth: 1 less a few units of 1e-15, never more, except for the
// default dished heads, whose bulge below is missing above (values the
// dialogue's rules state).
TEST(Fill, Full)
{
    check({
        {'a', "", 10, 1 - 2.2e-15, 0.5e-15},
        {'b', "", 10, 1, 0},
        {'c', "", 7, 1 - 1e-15, 0.5e-15},
        {'d', "", 10, 1 - 8e-16, 3e-16},
        {'e', "", 4, 1 - 8e-16, 3e-16},
        {'f', "", 6, 1, 1e-15},
        {'g', "", 5, 1, 1e-15},
        {'h', "", 10, 1 - 5e-15, 4.9e-15},
        {'i', "", 100, 1 - 7.1e-3, 0.05e-3},
        {'i', "100\n840\n800\n", 100, 1 - 2.2e-15, 0.5e-15},
        {'i', "10\n12\n10\n", 10, 1 - 2e-15, 0.5e-15},
        // Its top band's chord lands a unit above the disc.
        {'d', "15.6\n35.537\n", 35.537, 1, 2e-15},
    });
}

// Other readings with known values: the default reading of the cylinder
// and the sphere (7/27, to one unit in the last place since 10/3 is itself
// rounded), and buckets and barrels with equal diameters, which are
// cylinders whose fraction is stick / height (geometry).
TEST(Fill, Between)
{
    check({
        {'a', "", 10.0 / 3, 0.292, 0.0005},
        {'b', "", 10.0 / 3, 7.0 / 27, std::nextafter(7.0 / 27, 1) - 7.0 / 27},
        {'f', "4\n4\n6\n", 1.5, 0.25, 1e-15},
        {'g', "6\n6\n5\n", 1, 0.2, 1e-15},
    });
}

// The vertical cartouche's band boundaries belong to the lower band. At 2
// that is the half-disc by the library's π, 2π; at 8 the straight band with
// the stored π/2. The band above would give other doubles, within 1e-15.
TEST(Fill, BandEdges)
{
    Tank tank = make_tank('d');
    double area = tank.area;
    double straight8 = ((2 * pi_2) * 2 + 6 * 4) / area;
    check({
        {'d', "", 2, (2 * M_PI) / area, 0},
        {'d', "", 8, straight8, 0},
    });
    EXPECT_NEAR((2 * M_PI) / area, ((2 * pi_2) * 2) / area, 1e-15);
    EXPECT_NEAR(straight8, (2 * M_PI + 6 * 4) / area, 1e-15);
    EXPECT_NE(straight8, (2 * M_PI + 6 * 4) / area);
}

// A zero divisor (a zero diameter, vertical semi-axis or height) gives
// not a number rather than a crash.
TEST(Fill, Degenerate)
{
    Tank tank{};
    for (auto [shape, dims] : {std::pair<char, const char *>{'a', "0\n"}, {'c', "10\n0\n"}, {'f', "4\n3\n0\n"},
                               {'g', "8\n6\n0\n"}, {'b', "0\n"}}) {
        SCOPED_TRACE(std::string(1, shape) + " " + dims);
        tank = make_tank(shape, dims);
        EXPECT_TRUE(std::isnan(fill_fraction(tank, 0)));
    }
}

// Relations the shapes' geometry gives, beyond single values.
TEST(Fill, EllipseIsAScaledCylinder)
{
    Tank tank{};
    for (double s : {0.1, 0.25, 0.4, 0.6, 0.9}) {
        tank = make_tank('c');
        double fe = frac_ellipse(tank, s * 7);
        tank = make_tank('a');
        EXPECT_NEAR(fe, frac_hcyl(tank, s * 10), 2e-15) << s;
    }
}

TEST(Fill, SphereDependsOnTheRatioAlone)
{
    Tank tank = make_tank('b');
    double f = frac_sphere(tank, 2.5);
    tank = make_tank('b', "1\n");
    EXPECT_EQ(frac_sphere(tank, 0.25), f);
}

// The bucket against the frustum's volume, π h (r0² + r0 ρ + ρ²) / 3 with
// ρ the radius at h, over its whole volume: π cancels, and the stored
// π's rounding with it. The small end is at the bottom whatever its size:
// typed larger than the big end, the bucket stands on its wide end.
TEST(Fill, BucketIsAFrustum)
{
    struct {
        const char *dims;
        double r0, R, H;
    } cases[] = {{"", 1.5, 2, 6}, {"3\n4\n6\n", 2, 1.5, 6}, {"10\n0.5\n2\n", 0.25, 5, 2}};
    for (auto &c : cases) {
        Tank tank = make_tank('f', c.dims);
        for (double share : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
            double h = share * c.H, rho = c.r0 + (c.R - c.r0) * share;
            double want = h * (c.r0 * c.r0 + c.r0 * rho + rho * rho) / (c.H * (c.r0 * c.r0 + c.r0 * c.R + c.R * c.R));
            EXPECT_NEAR(frac_bucket(tank, h), want, 1e-15) << c.dims << " at " << h;
        }
    }
}

TEST(HemisphericalEnds, NoCylinderIsTheSphere)
{
    Tank tank{};
    double sticks[] = {0, 1.5, 3, 5, 7.25, 10};
    for (double h : sticks) {
        tank = make_tank('b');
        double fs = frac_sphere(tank, h);
        tank = make_tank('h', "10\n10\n");
        EXPECT_NEAR(frac_hemiends(tank, h), fs, 1e-15) << h;
    }
}

// Shapes symmetric about mid-height: f(h) + f(depth − h) = 1.
TEST(Symmetry, MirroredSticksAddUpToFull)
{
    Tank tank{};
    const char symmetric[] = "abcdegh";
    double shares[] = {0, 0.05, 0.2, 0.37, 0.5, 0.81};
    for (const char *s = symmetric; *s; ++s)
        for (double q : shares) {
            tank = make_tank(*s);
            double h = q * tank.depth;
            EXPECT_NEAR(fill_fraction(tank, h) + fill_fraction(tank, tank.depth - h), 1, 3e-15)
                << *s << " at " << h;
        }
}

} // namespace

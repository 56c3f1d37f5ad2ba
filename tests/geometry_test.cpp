#include "fill.h"
#include "tanks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 1 − f, the amount by which a fraction falls short of full.
double short_of_one(double f) { return 1 - f; }

TEST(AskDimensions, DefaultsAndTotalVolumes)
{
    struct {
        char shape;
        const char *out;
    } cases[] = {
        {'a', "Tank diameter [10] ? "},
        {'b', "Tank diameter [10] ? Total volume of tank = 523.599\n"},
        {'c', "Tank horizontal dimension [10] ? Tank vertical dimension [7] ? "},
        {'d', "Tank horizontal dimension [4] ? Tank vertical dimension [10] ? "},
        {'e', "Tank horizontal dimension [10] ? Tank vertical dimension [4] ? "},
        {'f', "Diameter of bucket big end [4] ? Diameter of bucket small end [3] ? "
              "Vertical height of bucket [6] ? Total volume of bucket = 58.119\n"},
        {'g', "Diameter of barrel at middle [8] ? Diameter of barrel at end(s) [6] ? "
              "Vertical height of barrel [5] ? Total volume of barrel = 214.675\n"},
        {'h', "Tank diameter [10] ? Tank length [20] ? Total volume of tank = 1308.997\n"},
        {'i', "Tank diameter [100] ? (Maximum) Tank length over ends [1,000] ? "
              "Length of cylindrical portion of tank [800] ? Total volume of tank = 8115781.022\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(make_tank(c.shape), c.out);
    }
}

TEST(AskDimensions, DefaultDerivedFields)
{
    make_tank('a');
    EXPECT_EQ(tank.radius, 5);
    EXPECT_EQ(tank.area, (5 * pi) * 5);
    make_tank('c');
    EXPECT_EQ(tank.horiz, 5);
    EXPECT_EQ(tank.vert, 3.5);
    EXPECT_EQ(tank.depth, 7);
    make_tank('d');
    EXPECT_EQ(tank.radius, 2);
    EXPECT_EQ(tank.straight, 6);
    EXPECT_EQ(tank.depth, 10);
    double area_d = tank.area;
    make_tank('e');
    EXPECT_EQ(tank.radius, 2);
    EXPECT_EQ(tank.straight, 6);
    EXPECT_EQ(tank.depth, 4);
    EXPECT_EQ(tank.area, area_d);
    make_tank('f');
    EXPECT_EQ(tank.big_radius, 2);
    EXPECT_EQ(tank.small_radius, 1.5);
    EXPECT_EQ(tank.depth, 6);
    make_tank('g');
    EXPECT_EQ(tank.big_radius, 4);
    EXPECT_EQ(tank.small_radius, 3);
    EXPECT_EQ(tank.depth, 5);
    make_tank('h');
    EXPECT_EQ(tank.radius, 5);
    EXPECT_EQ(tank.horiz - tank.depth, 10);
    make_tank('i');
    EXPECT_EQ(tank.radius, 50);
    EXPECT_EQ(tank.head_depth, 100);
    EXPECT_EQ(tank.head_volume, ((100 * pi) * ((50 * 3) * 50 + 100 * 100)) / 6);
}

TEST(AskDimensions, TypedValuesAreTakenAsTheyAre)
{
    EXPECT_EQ(make_tank('b', "1\n"), "Tank diameter [10] ? Total volume of tank = 0.524\n");
    make_tank('d', "10\n4\n");
    EXPECT_EQ(tank.straight, -6);
    make_tank('h', "10\n10\n");
    double h_total = tank.capacity;
    make_tank('b', "10\n");
    EXPECT_NEAR(h_total, tank.capacity, 1e-12);
    make_tank('i', "100\n800\n1000\n");
    EXPECT_EQ(tank.head_depth, -100);
    make_tank('a', "-4\n");
    EXPECT_EQ(tank.depth, -4);
}

TEST(AskDimensions, EndOfInputStopsThePrompts)
{
    Console con("100\n");
    tank = Tank{};
    tank.shape = 'i';
    EXPECT_FALSE(ask_dimensions());
    EXPECT_EQ(con.out(), "Tank diameter [100] ? (Maximum) Tank length over ends [1,000] ? ");
}

TEST(FillFraction, DispatchesByShape)
{
    make_tank('a');
    EXPECT_EQ(fill_fraction(3), frac_hcyl(3));
    make_tank('b');
    EXPECT_EQ(fill_fraction(3), frac_sphere(3));
    make_tank('i');
    EXPECT_EQ(fill_fraction(30), frac_dished(30));
}

TEST(SegArea, BottomMiddleTop)
{
    EXPECT_EQ(seg_area(3, 3), 0);
    EXPECT_EQ(seg_area(3, 0), (9 * M_PI) * 0.5);
    EXPECT_NEAR(seg_area(3, -3), 9 * M_PI, 9 * M_PI * 2.3e-16);
}

TEST(HorizontalCylinder, Values)
{
    make_tank('a');
    EXPECT_EQ(frac_hcyl(0), 0);
    EXPECT_LT(frac_hcyl(5), 0.5);
    EXPECT_NEAR(0.5 - frac_hcyl(5), 1.1e-15, 0.3e-15);
    EXPECT_LT(frac_hcyl(10), 1);
    EXPECT_NEAR(short_of_one(frac_hcyl(10)), 2.2e-15, 0.5e-15);
    EXPECT_NEAR(frac_hcyl(10.0 / 3), 0.292, 0.0005);
}

TEST(Ellipse, Values)
{
    make_tank('c');
    EXPECT_GT(frac_ellipse(0), 0);
    EXPECT_NEAR(frac_ellipse(0), 1.1e-15, 0.3e-15);
    EXPECT_NEAR(frac_ellipse(3.5), 0.5, 1e-15);
    EXPECT_NEAR(short_of_one(frac_ellipse(7)), 1e-15, 0.5e-15);
    // At the same share of its depth, the cylinder's fraction.
    double share[] = {0.1, 0.25, 0.4, 0.6, 0.9};
    for (double s : share) {
        make_tank('c');
        double fe = frac_ellipse(s * 7);
        make_tank('a');
        EXPECT_NEAR(fe, frac_hcyl(s * 10), 2e-15) << s;
    }
}

TEST(VerticalCartouche, Values)
{
    make_tank('d');
    EXPECT_EQ(frac_vcart(0), 0);
    EXPECT_NEAR(frac_vcart(5), 0.5, 1e-15);
    EXPECT_NEAR(short_of_one(frac_vcart(10)), 8e-16, 3e-16);
    // The band heights belong to the lower band; the formulas meet there.
    double r = 2, W = 4;
    EXPECT_EQ(frac_vcart(2), seg_area(r, 0) / tank.area);
    EXPECT_NEAR(frac_vcart(2), ((r * pi_2) * r) / tank.area, 1e-15);
    EXPECT_EQ(frac_vcart(8), ((r * pi_2) * r + 6 * W) / tank.area);
    EXPECT_NEAR(frac_vcart(8), (seg_area(r, 0) + 6 * W) / tank.area, 1e-15);
    EXPECT_NE(frac_vcart(8), (seg_area(r, 0) + 6 * W) / tank.area);
}

TEST(HorizontalCartouche, Values)
{
    make_tank('e');
    EXPECT_EQ(frac_hcart(0), 0);
    EXPECT_NEAR(frac_hcart(2), 0.5, 1e-15);
    EXPECT_NEAR(short_of_one(frac_hcart(4)), 8e-16, 3e-16);
}

TEST(Sphere, Values)
{
    make_tank('b');
    EXPECT_EQ(frac_sphere(0), 0);
    EXPECT_EQ(frac_sphere(5), 0.5);
    EXPECT_EQ(frac_sphere(10), 1);
    // 10/3 is itself rounded, so 7/27 holds to one unit in the last place.
    EXPECT_NEAR(frac_sphere(10.0 / 3), 7.0 / 27, std::nextafter(7.0 / 27, 1) - 7.0 / 27);
    double f = frac_sphere(2.5);
    make_tank('b', "1\n");
    EXPECT_EQ(frac_sphere(0.25), f);   // depends only on stick / diameter
}

TEST(Bucket, Values)
{
    make_tank('f');
    EXPECT_EQ(frac_bucket(0), 0);
    EXPECT_NEAR(frac_bucket(6), 1, 1e-15);
    EXPECT_NEAR(frac_bucket(3), 0.43, 0.005);
    make_tank('f', "4\n4\n6\n");
    EXPECT_NEAR(frac_bucket(1.5), 0.25, 1e-15);
    make_tank('f', "3\n4\n6\n");
    EXPECT_GT(frac_bucket(3), 0.5);
}

TEST(Barrel, Values)
{
    make_tank('g');
    EXPECT_EQ(frac_barrel(0), 0);
    EXPECT_NEAR(frac_barrel(2.5), 0.5, 1e-15);
    EXPECT_NEAR(frac_barrel(5), 1, 1e-15);
    make_tank('g', "6\n6\n5\n");
    EXPECT_NEAR(frac_barrel(1), 0.2, 1e-15);
}

TEST(HemisphericalEnds, Values)
{
    make_tank('h');
    EXPECT_EQ(frac_hemiends(0), 0);
    EXPECT_LT(frac_hemiends(5), 0.5);
    EXPECT_NEAR(0.5 - frac_hemiends(5), 7e-16, 3e-16);
    EXPECT_GT(short_of_one(frac_hemiends(10)), 0);
    EXPECT_LT(short_of_one(frac_hemiends(10)), 1e-14);
}

TEST(HemisphericalEnds, NoCylinderIsTheSphere)
{
    double sticks[] = {0, 1.5, 3, 5, 7.25, 10};
    for (double h : sticks) {
        make_tank('b');
        double fs = frac_sphere(h);
        make_tank('h', "10\n10\n");
        EXPECT_NEAR(frac_hemiends(h), fs, 1e-15) << h;
    }
}

// Shapes symmetric about mid-height: f(h) + f(depth − h) = 1.
TEST(Symmetry, MirroredSticksAddUpToFull)
{
    const char shapes[] = "abcdegh";
    double shares[] = {0, 0.05, 0.2, 0.37, 0.5, 0.81};
    for (const char *s = shapes; *s; ++s)
        for (double q : shares) {
            make_tank(*s);
            double h = q * tank.depth;
            EXPECT_NEAR(fill_fraction(h) + fill_fraction(tank.depth - h), 1, 3e-15)
                << *s << " at " << h;
        }
}

TEST(Symmetry, BucketIsNotSymmetric)
{
    make_tank('f');
    EXPECT_GT(std::fabs(frac_bucket(1) + frac_bucket(5) - 1), 0.01);
}

TEST(Degenerate, ZeroDivisorsGiveNotANumber)
{
    make_tank('a', "0\n");
    EXPECT_TRUE(std::isnan(fill_fraction(0)));
    make_tank('c', "10\n0\n");
    EXPECT_TRUE(std::isnan(fill_fraction(0)));
    make_tank('f', "4\n3\n0\n");
    EXPECT_TRUE(std::isnan(fill_fraction(0)));
}

} // namespace

#include "fill.h"
#include "tanks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// At the axis one head holds about 196 more than half its volume; the
// fractions at the bottom and the top add up to 1 (values the dialogue's
// rules state).
TEST(Dished, DefaultTank)
{
    Tank tank = make_tank('i');
    EXPECT_NEAR(dish_fill(50, 50, 100) - tank.head_volume * 0.5, 196, 1);
    EXPECT_NEAR(frac_dished(tank, 0) + frac_dished(tank, 100), 1, 2e-15);
}

// A flat end is a plain cylinder; a head of infinite, negative or NaN
// depth sums no slice. None of them may hang. (The negative and the
// infinite depth are no tank the front ends take; the fill functions
// must still end.)
TEST(Dished, DegenerateHeadsFinishAtOnce)
{
    Tank tank = make_tank('i', "100\n800\n800\n");
    EXPECT_EQ(tank.head_depth, 0);
    for (double h : {0.0, 20.0, 50.0, 70.0, 100.0}) {
        double dished = frac_dished(tank, h);
        tank = make_tank('a', "100\n");
        EXPECT_NEAR(dished, frac_hcyl(tank, h), 1e-15) << h;
        tank = make_tank('i', "100\n800\n800\n");
    }
    tank = make_tank('i', "100\ninf\n800\n");
    EXPECT_TRUE(std::isinf(tank.head_depth));
    EXPECT_EQ(dish_fill(30, 50, tank.head_depth), 0);
    tank = make_tank('i', "100\nnan\n800\n");
    EXPECT_EQ(dish_fill(30, 50, tank.head_depth), 0);
    // A negative head sums nothing: empty below the axis, and above it
    // the cap's own volume, negative, π d (3R² + d²) / 6.
    tank = make_tank('i', "100\n800\n1000\n");
    EXPECT_EQ(dish_fill(30, 50, -100), 0);
    double cap = M_PI * -100 * (3 * 2500 + 10000) / 6;
    EXPECT_NEAR(dish_fill(70, 50, -100), cap, -cap * 1e-14);
    tank = make_tank('i', "100\n1e-320\n0\n");   // a subnormal head: its sphere is infinite
    EXPECT_EQ(dish_fill(30, 50, tank.head_depth), 0);
}

// A head whose last slice lands exactly on the apex, with the surface on
// the axis, divides 0 by 0 if the slice is summed.
TEST(Dished, ApexSliceOnTheAxisAddsNothing)
{
    Tank tank = make_tank('i', "100\n925\n800\n");
    EXPECT_EQ(tank.head_depth, 62.5);
    EXPECT_FALSE(std::isnan(frac_dished(tank, 50)));
    EXPECT_NEAR(frac_dished(tank, 50), 0.5, 1e-4);
}

// The volume of a spherical-cap head below the surface at h, by a fine
// midpoint sum over the axis written independently of the program.
double exact_head(double h, double R, double d)
{
    double Rs = (R * R + d * d) / (2 * d);
    const int n = 100000;
    double dz = d / n, v = 0, e = R - h;
    for (int k = 0; k < n; ++k) {
        double u = Rs - d + (k + 0.5) * dz;
        double rho = std::sqrt(std::max(0.0, Rs * Rs - u * u));
        double a = 0;
        if (e <= -rho)
            a = M_PI * rho * rho;
        else if (e < rho)
            a = rho * rho * std::acos(e / rho) - e * std::sqrt(rho * rho - e * e);
        v += a * dz;
    }
    return v;
}

TEST(Dished, AgreesWithTheGeometricVolume)
{
    Tank tank{};
    struct {
        const char *dims;
        double R, d, L;
    } tanks[] = {
        {"100\n1000\n800\n", 50, 100, 800},
        {"100\n840\n800\n", 50, 20, 800},
        {"100\n860\n800\n", 50, 30, 800},
        {"10\n12\n10\n", 5, 1, 10},
    };
    for (auto &t : tanks) {
        tank = make_tank('i', t.dims);
        double Rs = (t.R * t.R + t.d * t.d) / (2 * t.d);
        double widest = t.d > t.R ? Rs : t.R;
        double cap = M_PI * t.d * (3 * t.R * t.R + t.d * t.d) / 6;
        double total = M_PI * t.R * t.R * t.L + 2 * cap;
        // A left sum over slices of width d/1000 misses by at most one
        // slice width times the variation of the wetted slice area.
        double tol = 2 * (t.d * 0.001) * (2 * M_PI * widest * widest) / total;
        for (double q : {0.0, 0.1, 0.3, 0.5, 0.7, 0.95, 1.0}) {
            double h = q * 2 * t.R;
            double cyl = (t.R * t.R * std::acos((t.R - h) / t.R) -
                          (t.R - h) * std::sqrt(std::max(0.0, t.R * t.R - (t.R - h) * (t.R - h)))) * t.L;
            double exact = (cyl + 2 * exact_head(h, t.R, t.d)) / total;
            EXPECT_NEAR(frac_dished(tank, h), exact, tol) << t.dims << " at " << h;
        }
    }
}

} // namespace

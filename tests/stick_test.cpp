#include "stick.h"
#include "tanks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Counts the solver's evaluations of the selected tank's fill fraction.
int evaluations;
double counted(double h)
{
    ++evaluations;
    return fill_fraction(h);
}

double solve(double target, double tol = 0.00001)
{
    evaluations = 0;
    return stick_with(0, tank.depth, target, tol, counted);
}

std::string two(double v)
{
    char s[64];
    snprintf(s, sizeof s, "%.2f", v);
    return s;
}

TEST(Stick, AxisIsFoundAtOnce)
{
    make_tank('a');
    EXPECT_EQ(solve(0.5), 5);
    EXPECT_EQ(evaluations, 1);
}

TEST(Stick, CylinderRows)
{
    make_tank('a');
    double sticks[10];
    for (int k = 1; k <= 9; ++k) {
        sticks[k] = solve(k * 10 * 0.01);
        SCOPED_TRACE(k);
        if (k == 5) {
            EXPECT_EQ(evaluations, 1);
            EXPECT_EQ(sticks[k], 5);
        } else {
            EXPECT_TRUE(evaluations == 14 || evaluations == 16) << evaluations;
        }
    }
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(std::stod(two(sticks[k])) + std::stod(two(sticks[10 - k])), 10) << k;
}

TEST(Stick, EmptyAndFullTargetsApproachTheBounds)
{
    make_tank('a');
    EXPECT_EQ(solve(0), 10 / 4096.0);
    EXPECT_EQ(evaluations, 12);
    EXPECT_EQ(solve(1), 10 - 10 / 4096.0);
    EXPECT_EQ(evaluations, 12);
}

TEST(Stick, DishedRows)
{
    make_tank('i');
    for (int k = 1; k <= 9; ++k) {
        double s = solve(k * 10 * 0.01);
        SCOPED_TRACE(k);
        EXPECT_GE(evaluations, 14);
        EXPECT_LE(evaluations, 16);
        if (k == 5) {
            EXPECT_LT(s, 50);
            EXPECT_GT(s, 50 - 5e-3);
        }
    }
}

TEST(Stick, UnreachableTargetsGiveZeroAfter501Evaluations)
{
    make_tank('i');
    EXPECT_EQ(solve(0.5 * 0.01), 0);
    EXPECT_EQ(evaluations, 501);
    EXPECT_EQ(solve(99.5 * 0.01), 0);
    EXPECT_EQ(evaluations, 501);
    double low = solve(1 * 0.01), high = solve(99 * 0.01);
    EXPECT_EQ(std::stod(two(low)) + std::stod(two(high)), 100);
}

// Fill functions made for the acceptance rules.
double constant(double) { return 0.25; }
double not_a_number(double) { return NAN; }
int calls;
double hits_last(double h)   // within tolerance only at the 501st call
{
    return ++calls == 501 ? 0.5 : (h < 0 ? 0 : 1);
}

TEST(Stick, Acceptance)
{
    EXPECT_EQ(stick_with(0, 8, 0.25, 0, constant), 4);             // exact hit, tolerance 0
    EXPECT_EQ(stick_with(0, 8, 0.25 + 0.125, 0.125, constant), 4); // difference equal to tolerance
    EXPECT_EQ(stick_with(0, 8, 0.3, 0, constant), 0);             // never hit
    EXPECT_EQ(stick_with(0, 8, 0.5, 0.00001, not_a_number), 4);
    calls = 0;
    EXPECT_NE(stick_with(0, 8, 0.5, 0.00001, hits_last), 0);
    EXPECT_EQ(calls, 501);
    make_tank('a');
    evaluations = 0;
    EXPECT_EQ(stick_with(0, 10, 0.3, 0, counted), 0);
    EXPECT_EQ(evaluations, 501);
}

// The remembered fractions must never outlive their tank.
TEST(Stick, RememberedFractionsFollowTheTank)
{
    make_tank('a');
    double a = stick_for(0, tank.depth, 0.3, 0.00001);
    EXPECT_EQ(a, stick_plain(0, tank.depth, 0.3, 0.00001));
    tank.area = tank.area * 2;   // a change behind the prompts' back
    EXPECT_EQ(stick_for(0, tank.depth, 0.3, 0.00001), stick_plain(0, tank.depth, 0.3, 0.00001));
    EXPECT_NE(stick_for(0, tank.depth, 0.3, 0.00001), a);
    make_tank('c');
    tank.shape = 'a';            // same depth, another shape's fields
    double plain = stick_plain(0, tank.depth, 0.3, 0.00001);
    double memo = stick_for(0, tank.depth, 0.3, 0.00001);
    EXPECT_EQ(memcmp(&memo, &plain, sizeof plain), 0);
}

} // namespace

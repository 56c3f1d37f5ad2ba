#include "stick.h"
#include "tanks.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The bisection as the dialogue's rules give it, to the 501st evaluation
// whatever happens, ending at the last midpoint: the reference for the
// searches that end early.
double full_search(double lower, double upper, double target, double tolerance)
{
    double mid = 0;
    for (int count = 0; count <= 500; ++count) {
        mid = lower + (upper - lower) * 0.5;
        double f = counted(mid);
        if (!(std::fabs(f - target) > tolerance))
            return mid;
        if (f <= target)
            lower = mid;
        else
            upper = mid;
    }
    return mid;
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

// Targets beyond the fractions at the ends. Below the lowest the midpoints
// halve towards 0 for all 501 evaluations, and the last one, 100 / 2^501,
// prints as 0.00; above the highest the lower bound soon meets the upper
// one and stops moving, at the full depth, which the search returns: the
// table's row then prints the depth, not the empty end.
TEST(Stick, UnreachableTargetsGiveTheNearerEnd)
{
    make_tank('i');
    EXPECT_EQ(solve(0.5 * 0.01), std::ldexp(100.0, -501));
    EXPECT_EQ(evaluations, 501);
    EXPECT_EQ(two(solve(0.5 * 0.01)), "0.00");
    double top = solve(99.5 * 0.01);
    EXPECT_LT(evaluations, 100);
    EXPECT_LE(top, 100);
    EXPECT_GE(top, std::nextafter(100.0, 0.0));
    EXPECT_EQ(two(top), "100.00");
    EXPECT_TRUE(same_bits(full_search(0, 100, 99.5 * 0.01, 0.00001), top));
    double low = solve(1 * 0.01), high = solve(99 * 0.01);
    EXPECT_EQ(std::stod(two(low)) + std::stod(two(high)), 100);
    // Every row of a fine table above the fraction at the full depth.
    for (double pct : {99.3, 99.4, 99.98})
        EXPECT_EQ(two(solve(pct * 0.01)), "100.00") << pct;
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
    EXPECT_EQ(stick_with(0, 8, 0.3, 0, constant), 8);                   // never hit: the top end
    EXPECT_EQ(stick_with(0, 8, 0.2, 0, constant), std::ldexp(8.0, -501)); // nor here: next to 0
    EXPECT_EQ(stick_with(0, 8, 0.5, 0.00001, not_a_number), 4);
    calls = 0;
    EXPECT_NE(stick_with(0, 8, 0.5, 0.00001, hits_last), 0);
    EXPECT_EQ(calls, 501);
    // Tolerance 0 and no exact hit: the bounds close in on two neighbouring
    // doubles, where the search stops, unsettled, at the stick where the
    // fraction passes the target.
    make_tank('a');
    evaluations = 0;
    double at = stick_with(0, 10, 0.3, 0, counted);
    EXPECT_LT(evaluations, 100);
    EXPECT_TRUE(same_bits(full_search(0, 10, 0.3, 0), at));
    EXPECT_LE(fill_fraction(std::nextafter(at, 0.0)), 0.3);
    EXPECT_GE(fill_fraction(std::nextafter(at, 10.0)), 0.3);
}

// A tank whose capacity nearly cancels: between two neighbouring stick
// lengths the fraction jumps by more than twice the tolerance, so many
// searches come down to two neighbouring doubles and stop moving. Such a
// search ends there, with the same result as all 501 evaluations give.
TEST(Stick, SearchThatCannotMoveEndsAtOnce)
{
    make_tank('i', "100\n18.93333333335879\n-21.06666666664121\n");
    int stuck = 0, most = 0;
    double pct = 0;
    for (int row = 1; pct + 0.01 <= 100 - 0.01; ++row) {
        pct = pct + 0.01;
        if (row % 20 != 0)
            continue;
        double got = solve(pct * 0.01);
        int used = evaluations;
        most = std::max(most, used);
        if (row % 160 == 0) {
            evaluations = 0;
            ASSERT_TRUE(same_bits(got, full_search(0, tank.depth, pct * 0.01, 0.00001))) << "row " << row;
            stuck += evaluations == 501 && used < 501;
        }
    }
    EXPECT_GT(stuck, 10);    // the tank does have searches that stick
    EXPECT_LE(most, 80);     // and none of them runs on to the 501st step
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
    EXPECT_TRUE(same_bits(memo, plain));
}

} // namespace

#include "exact.h"
#include "stick.h"
#include "tanks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A tank's fill fraction with a count of its evaluations.
struct Counted {
    const Tank &tank;
    int evaluations = 0;
    double operator()(double h)
    {
        ++evaluations;
        return fill_fraction(tank, h);
    }
};

double counted(void *c, double h) { return (*static_cast<Counted *>(c))(h); }

double solve(Counted &c, double target, double tol = 0.00001)
{
    c.evaluations = 0;
    return stick_with(0, c.tank.depth, target, tol, counted, &c);
}

// The bisection as the dialogue's rules give it, to the 501st evaluation
// whatever happens, ending at the last midpoint: the reference for the
// searches that end early.
double full_search(Counted &c, double lower, double upper, double target, double tolerance)
{
    double mid = 0;
    for (int count = 0; count <= 500; ++count) {
        mid = lower + (upper - lower) * 0.5;
        double f = c(mid);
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
    Counted c{make_tank('a')};
    EXPECT_EQ(solve(c, 0.5), 5);
    EXPECT_EQ(c.evaluations, 1);
}

// Each row's stick holds its percentage within the tolerance, and the
// rows mirror about the axis as printed.
TEST(Stick, CylinderRows)
{
    Tank tank = make_tank('a');
    Counted c{tank};
    double sticks[10];
    for (int k = 1; k <= 9; ++k) {
        double target = k * 10 * 0.01;
        sticks[k] = solve(c, target);
        EXPECT_LE(std::fabs(fill_fraction(tank, sticks[k]) - target), 0.00001) << k;
    }
    EXPECT_EQ(sticks[5], 5);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(std::stod(two(sticks[k])) + std::stod(two(sticks[10 - k])), 10) << k;
}

// The empty and the full target are met within the tolerance by the
// midpoints that halve towards the ends: 10/2^12 from either end.
TEST(Stick, EmptyAndFullTargetsApproachTheBounds)
{
    Counted c{make_tank('a')};
    EXPECT_EQ(solve(c, 0), 10 / 4096.0);
    EXPECT_EQ(solve(c, 1), 10 - 10 / 4096.0);
}

TEST(Stick, DishedRows)
{
    Tank tank = make_tank('i');
    Counted c{tank};
    for (int k = 1; k <= 9; ++k) {
        double target = k * 10 * 0.01;
        double s = solve(c, target);
        EXPECT_LE(std::fabs(fill_fraction(tank, s) - target), 0.00001) << k;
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
    Counted c{make_tank('i')};
    EXPECT_EQ(solve(c, 0.5 * 0.01), std::ldexp(100.0, -501));
    EXPECT_EQ(c.evaluations, 501);
    EXPECT_EQ(two(solve(c, 0.5 * 0.01)), "0.00");
    double top = solve(c, 99.5 * 0.01);
    EXPECT_LT(c.evaluations, 100);
    EXPECT_LE(top, 100);
    EXPECT_GE(top, std::nextafter(100.0, 0.0));
    EXPECT_EQ(two(top), "100.00");
    EXPECT_TRUE(same_bits(full_search(c, 0, 100, 99.5 * 0.01, 0.00001), top));
    double low = solve(c, 1 * 0.01), high = solve(c, 99 * 0.01);
    EXPECT_EQ(std::stod(two(low)) + std::stod(two(high)), 100);
    // Every row of a fine table above the fraction at the full depth.
    for (double pct : {99.3, 99.4, 99.98})
        EXPECT_EQ(two(solve(c, pct * 0.01)), "100.00") << pct;
}

// Fill functions made for the acceptance rules.
double constant(void *, double) { return 0.25; }
double not_a_number(void *, double) { return NAN; }
double hits_last(void *calls, double h)   // within tolerance only at the 501st call
{
    return ++*static_cast<int *>(calls) == 501 ? 0.5 : (h < 0 ? 0 : 1);
}

TEST(Stick, Acceptance)
{
    EXPECT_EQ(stick_with(0, 8, 0.25, 0, constant, nullptr), 4);             // exact hit, tolerance 0
    EXPECT_EQ(stick_with(0, 8, 0.25 + 0.125, 0.125, constant, nullptr), 4); // difference equal to tolerance
    EXPECT_EQ(stick_with(0, 8, 0.3, 0, constant, nullptr), 8);              // never hit: the top end
    EXPECT_EQ(stick_with(0, 8, 0.2, 0, constant, nullptr), std::ldexp(8.0, -501)); // nor here: next to 0
    EXPECT_EQ(stick_with(0, 8, 0.5, 0.00001, not_a_number, nullptr), 4);
    int calls = 0;
    EXPECT_NE(stick_with(0, 8, 0.5, 0.00001, hits_last, &calls), 0);
    EXPECT_EQ(calls, 501);
    // Tolerance 0 and no exact hit: the bounds close in on two neighbouring
    // doubles, where the search stops, unsettled, at the stick where the
    // fraction passes the target.
    Tank tank = make_tank('a');
    Counted c{tank};
    double at = stick_with(0, 10, 0.3, 0, counted, &c);
    EXPECT_LT(c.evaluations, 100);
    EXPECT_TRUE(same_bits(full_search(c, 0, 10, 0.3, 0), at));
    EXPECT_LE(fill_fraction(tank, std::nextafter(at, 0.0)), 0.3);
    EXPECT_GE(fill_fraction(tank, std::nextafter(at, 10.0)), 0.3);
}

// A tank whose capacity nearly cancels: between two neighbouring stick
// lengths the fraction jumps by more than twice the tolerance, so many
// searches come down to two neighbouring doubles and stop moving. Such a
// search ends there, with the same result as all 501 evaluations give.
TEST(Stick, SearchThatCannotMoveEndsAtOnce)
{
    Counted c{make_tank('i', "100\n18.93333333335879\n-21.06666666664121\n")};
    int stuck = 0, most = 0;
    double pct = 0;
    for (int row = 1; pct + 0.01 <= 100 - 0.01; ++row) {
        pct = pct + 0.01;
        if (row % 20 != 0)
            continue;
        double got = solve(c, pct * 0.01);
        int used = c.evaluations;
        most = std::max(most, used);
        if (row % 160 == 0) {
            c.evaluations = 0;
            ASSERT_TRUE(same_bits(got, full_search(c, 0, c.tank.depth, pct * 0.01, 0.00001))) << "row " << row;
            stuck += c.evaluations == 501 && used < 501;
        }
    }
    EXPECT_GT(stuck, 10);    // the tank does have searches that stick
    EXPECT_LE(most, 80);     // and none of them runs on to the 501st step
}

// Two solvers of two tanks side by side: each keeps its own fractions, so
// neither sees the other's, in any order of their searches.
TEST(Stick, SolversOfTwoTanksDoNotMeet)
{
    Tank a = make_tank('a'), c = make_tank('c', "10\n10\n"), i = make_tank('i');
    Solver sa = solver_for(a), sc = solver_for(c), si = solver_for(i);
    for (double target : {0.3, 0.7, 0.3, 0.01, 0.99}) {
        EXPECT_TRUE(same_bits(stick_for(sa, 0, a.depth, target, 0.00001), stick_plain(sa, 0, a.depth, target, 0.00001)));
        EXPECT_TRUE(same_bits(stick_for(sc, 0, c.depth, target, 0.00001), stick_plain(sc, 0, c.depth, target, 0.00001)));
        EXPECT_TRUE(same_bits(stick_for(si, 0, i.depth, target, 0.00001), stick_plain(si, 0, i.depth, target, 0.00001)));
    }
}

} // namespace

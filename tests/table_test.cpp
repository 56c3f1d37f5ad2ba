/*
 * Checks the percentages and stick lengths of calibration tables, which table_rows collects on a
 * solver made for that one call. A stub search is used where just the percentages matter; the
 * other tests run stick_for and stick_plain over the same tanks and compare the results.
 * Percentages and lengths are compared as exact doubles, so a change in the order of the
 * arithmetic can fail a test.
 */
#include "exact.h"
#include "stick.h"
#include "table.h"
#include "tanks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Its constant 0 also shows that the closing row's stick, expected to be tank.depth, does not come
// from the search.
double no_search(Solver &, double, double, double, double) { return 0; }

TEST(Table, RowsForEachIncrement)
{
    // By 30 the rows are 30 and 60 but not 90, which lies less than a step from 100; by 60 there
    // are none. The closing 100% row is not counted in rows.
    struct {
        double inc;
        size_t rows;
        const char *last;
    } cases[] = {
        {10, 9, "90.00"}, {25, 3, "75.00"}, {50, 1, "50.00"}, {30, 2, "60.00"}, {40, 1, "40.00"},
        {3, 32, "96.00"}, {7, 13, "91.00"}, {0.1, 999, "99.90"}, {0.2, 498, "99.60"},
        {12.5, 7, "87.50"}, {60, 0, ""}, {100, 0, ""}, {0.01, 9998, "99.98"},
    };
    Tank tank = make_tank('a');
    for (auto &c : cases) {
        SCOPED_TRACE(c.inc);
        Rows r = table_rows(tank, c.inc, no_search);
        ASSERT_EQ(r.pcts.size(), c.rows + 1);
        EXPECT_EQ(r.pcts.back(), 100);
        EXPECT_EQ(r.sticks.back(), tank.depth);
        // With no row before the closing one, c.rows - 1 would wrap round to the largest size_t.
        if (c.rows) {
            EXPECT_EQ(two(r.pcts[c.rows - 1]), c.last);
        }
    }
}

TEST(Table, RunningPercentageIsARepeatedSum)
{
    std::vector<double> pcts = table_rows(make_tank('a'), 0.1, no_search).pcts;
    double sum = 0;
    // The bound leaves out the closing 100, which is no running sum: a thousand additions of 0.1
    // end slightly below it.
    for (size_t k = 0; k + 1 < pcts.size(); ++k) {
        sum = sum + 0.1;
        ASSERT_EQ(pcts[k], sum) << k;
    }
    EXPECT_LT(pcts[998], 99.9);   // the 999th sum falls just below 99.9
}

// The remembered fractions and the kept slice radii change no result:
// every row's stick length is the same double as a plain search gives.
TEST(Table, SavingsChangeNoRow)
{
    struct {
        char shape;
        const char *dims;
        double inc;
    } cases[] = {
        {'a', "\n", 0.01}, {'a', "7.3\n", 3}, {'b', "\n", 0.5}, {'b', "2.5\n", 7},
        {'c', "\n\n", 1}, {'c', "3\n11\n", 0.3}, {'d', "\n\n", 2}, {'d', "10\n4\n", 5},
        {'e', "\n\n", 0.7}, {'e', "3\n9\n", 10}, {'f', "\n\n\n", 0.25}, {'f', "3\n5\n2\n", 4},
        {'g', "\n\n\n", 1.5}, {'g', "9\n9\n3\n", 10}, {'h', "\n\n", 0.4}, {'h', "6\n6\n", 10},
        {'i', "\n\n\n", 0.5}, {'i', "100\n840\n800\n", 1}, {'i', "100\n1200\n800\n", 2},
        {'i', "10\n12\n10\n", 5}, {'i', "100\n925\n800\n", 10}, {'i', "100\n800\n800\n", 10},
        {'i', "\n\n\n", 0.1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(1, c.shape) + " " + c.dims + " by " + std::to_string(c.inc));
        Tank tank = make_tank(c.shape, c.dims);
        std::vector<double> plain = table_rows(tank, c.inc, stick_plain).sticks;
        std::vector<double> sticks = table_rows(tank, c.inc, stick_for).sticks;
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(sticks.size(), plain.size());
        for (size_t k = 0; k < plain.size(); ++k)
            ASSERT_TRUE(same_bits(sticks[k], plain[k])) << "row " << k << ": " << sticks[k] << " vs " << plain[k];
    }
}

// One solver after another on the same tank, and on another tank between
// them: every table is the plain search's.
TEST(Table, OneTankAfterAnother)
{
    // Same shape, different dimensions: anything kept per shape instead of per tank would show up
    // in b.
    Tank first = make_tank('i'), second = make_tank('i', "100\n840\n800\n");
    std::vector<double> a = table_rows(first, 5, stick_for).sticks;
    std::vector<double> b = table_rows(second, 5, stick_for).sticks;
    std::vector<double> again = table_rows(first, 5, stick_for).sticks;
    std::vector<double> plain = table_rows(second, 5, stick_plain).sticks;
    ASSERT_EQ(b.size(), plain.size());
    for (size_t k = 0; k < b.size(); ++k)
        EXPECT_TRUE(same_bits(b[k], plain[k])) << k;
    // A difference here would mean that the second tank's run left something behind that changed
    // the first tank's table.
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_TRUE(same_bits(a[k], again[k])) << k;
}

} // namespace

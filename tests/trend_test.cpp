// The leak rate's and the fit's shared least squares over runs of days.
#include "trend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <type_traits>

// Student's t at 0.95 and 0.975, one-sided, against the printed tables.
TEST(Trend, StudentsTAgainstTheTables)
{
    struct {
        int dof;
        double t;
    } table[] = {{3, 2.353}, {5, 2.015}, {10, 1.812}, {25, 1.708}, {60, 1.671}, {120, 1.658}};
    for (auto &c : table)
        EXPECT_NEAR(t95(c.dof), c.t, 1e-3) << c.dof;
    // And at 0.975, the two-sided 0.95 a term of the model is kept by.
    std::remove_reference_t<decltype(table[0])> two_sided[] = {{5, 2.571}, {10, 2.228}, {25, 2.060}, {60, 2.000}, {120, 1.980}};
    for (auto &c : two_sided)
        EXPECT_NEAR(t975(c.dof), c.t, 2e-3) << c.dof;
}

// Days made from known levels, a rate and a share exactly: given back
// whatever the runs' levels and the weights, with nothing left over; a
// column the runs' levels already hold cannot be told apart.
TEST(Trend, RunsLevelsComeOutAndTheSharedColumnsStay)
{
    Runs runs;
    std::vector<double> y, back, sold, flat;
    const double levels[] = {900, 1400, 700}, rate = 0.3, share = 0.004;
    for (int i = 0; i < 18; ++i) {
        int run = i / 6;
        runs.run.push_back(run);
        runs.hours.push_back(24.0 * (i % 6));
        runs.sold.push_back(i % 6 == 0 ? 0 : 40.0 * (i % 6) + 7 * (i % 4));
        runs.area.push_back(50 + 3 * i);
        back.push_back(-runs.hours.back());
        flat.push_back(levels[run] * 0.001);
        y.push_back(levels[run] - rate * runs.hours.back() + share * runs.sold.back());
    }
    runs.count = 3;
    Trend t;
    ASSERT_TRUE(trend_of(runs, {back, runs.sold}, y, t));
    EXPECT_NEAR(t.coef[0], rate, 1e-9);
    EXPECT_NEAR(t.coef[1], share, 1e-9);
    EXPECT_LT(t.s2, 1e-18);
    EXPECT_EQ(t.dof, 18 - 3 - 2);
    EXPECT_FALSE(trend_of(runs, {back, flat}, y, t));
}

// The finest mark the readings sit on, in the tank's unit.
TEST(Trend, ReadingsMarks)
{
    struct {
        const char *unit;
        std::vector<double> sticks;
        double mark;
    } cases[] = {
        {"in", {47.625, 40.125, 33.5}, 0.125},
        {"in", {47.5, 40.25, 33}, 0.25},
        {"ft", {3.96875, 3.34375}, 0.125 / 12},
        {"cm", {123.4, 98.7}, 0.1},
        {"mm", {1235, 985}, 5},
        {"in", {47.63, 40.1}, 0},
    };
    for (auto &c : cases) {
        Ledger l;
        for (double s : c.sticks) {
            Ledger_row w{};
            w.stick = s;
            l.rows.push_back(w);
        }
        Request r{};
        r.volumes.unit = unit_named(c.unit);
        EXPECT_NEAR(reading_mark(l, r), c.mark, 1e-12) << c.unit << " " << c.sticks[0];
    }
}

// Errors that add up over a run (the meters' own) beside errors of each
// day alone (the readings'): the scattered least squares' standard errors
// stay true to its rates' errors, where the plain one's fall short.
TEST(Trend, ErrorsThatAddUpAreCountedInTheStandardError)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 1);
    std::uniform_real_distribution<double> sale(40, 160);
    double plain_z2 = 0, scattered_z2 = 0;
    const int months = 200;
    for (int month = 0; month < months; ++month) {
        Runs runs;
        std::vector<double> y, back;
        double walk = 0, sold = 0;
        for (int i = 0; i < 30; ++i) {
            int run = i / 10;
            bool first = i % 10 == 0;
            double today = first ? 0 : sale(rng);
            sold = first ? 0 : sold + today;
            walk = first ? 0 : walk + 0.01 * today * noise(rng);
            runs.run.push_back(run);
            runs.hours.push_back(24.0 * (i % 10));
            runs.sold.push_back(sold);
            runs.area.push_back(50);
            back.push_back(-runs.hours.back());
            y.push_back(1000 * run - 0.2 * runs.hours.back() + walk + 50 * 0.036 * noise(rng));
        }
        runs.count = 3;
        Trend plain, scattered;
        ASSERT_TRUE(trend_of(runs, {back, runs.sold}, y, plain));
        ASSERT_TRUE(trend_scattered(runs, {back, runs.sold}, y, scattered));
        plain_z2 += std::pow(plain.coef[0] - 0.2, 2) / (plain.s2 * plain.covariance[0]);
        scattered_z2 += std::pow(scattered.coef[0] - 0.2, 2) / (scattered.s2 * scattered.covariance[0]);
    }
    EXPECT_NEAR(std::sqrt(scattered_z2 / months), 1, 0.25);
    EXPECT_GT(std::sqrt(plain_z2 / months), 1.3);
}

// Dip charts: a row at each multiple of a stick-length step, the step
// kept as the decimal that was typed.
#pragma once
#include "tank.h"

#include <string>
#include <vector>

// A stick length and the fill fraction there.
struct Point {
    double stick, fraction;
};

// A stick-length step as written, a plain decimal number, kept exactly:
// its value is digits × 10^exponent.
struct Step {
    std::string digits;   // significant digits, no leading zeros
    int exponent;
    double whole;         // the digits as a number, where it is exact (below 2^53); else 0
};

// Reads a plain decimal number ("0.3", "2.50", "1e-3") greater than 0 as
// a step; false when the text is no such number. Its digits make every
// multiple's cost: a caller bounds them (step_digits is plenty for any
// double).
constexpr size_t step_digits = 40;
bool step_of(const std::string &text, Step &step);

// The double nearest to k × step, computed from the exact decimal, so the
// multiples of 0.1 are 0.1, 0.2, 0.3 and not 0.30000000000000004.
double step_at(const Step &step, long k);

// How many rows a dip chart by this step over readings from 0 to span
// has, as chart() makes them; counted without evaluating the tank. -1:
// more than any chart may have.
long chart_size(double span, const Step &step);

// The most rows a chart may have, the row at the depth included.
constexpr long chart_most = 1000000;

// A step as typed for readings from 0 to span: "" when it is a number
// greater than 0 of at most step_digits digits whose chart has at most
// chart_most rows, else why not.
std::string step_refusal(double span, const std::string &typed, Step &step);

// Decimals that show every multiple of the step as written, at least two.
int step_decimals(const Step &step);

// The dip chart of readings on a stick whose zero lies offset above the
// stick's foot: a point at each multiple of the step below the highest
// reading, depth − offset, except one that lies within a millionth of the
// step below it, then one at that reading; each point's fraction is the
// tank's at the reading plus the offset.
std::vector<Point> chart(const Tank &t, const Step &step, double offset = 0);

// The chart by volume: for each multiple k × step (k = 1, 2, …), a
// fraction of the capacity once divided by per_fraction, below the
// fraction at the highest reading, the reading where the tank holds it,
// to full precision (0 where no reading is that low); then the highest
// reading. Each point holds the reading and the fraction it marks. Its
// size first, for a step of `unit` of the capacity, counted without a
// search: -1 for more than chart_most rows.
long volume_chart_size(const Tank &t, double unit);
std::vector<Point> volume_chart(const Tank &t, const Step &step, double per_fraction, double offset = 0);

// Fill fractions over the whole stick at n + 1 evenly spaced lengths,
// the last at the depth itself: a plot's points.
std::vector<Point> plot(const Tank &t, int n);

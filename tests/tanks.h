// Helpers shared by the unit tests: a tank set up from its dimensions, its
// calibration table's rows, and comparisons of printed and exact values.
#pragma once
#include "table.h"
#include "shapes.h"
#include "tank.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Sets up a tank of the shape from `dims`, one value a line as they would
// be typed (an empty or missing line takes the default), with no check of
// the dimensions, so that the fill functions can be tried on any tank.
inline void make_tank(char shape, const std::string &dims = "")
{
    const Shape &s = *shape_with(shape);
    double v[3];
    size_t p = 0;
    for (int i = 0; i < s.dims; ++i) {
        size_t e = dims.find('\n', p);
        std::string line = p < dims.size() ? dims.substr(p, e == std::string::npos ? e : e - p) : "";
        p = e == std::string::npos ? dims.size() : e + 1;
        v[i] = line.empty() ? s.dim[i].def : strtod(line.c_str(), nullptr);
    }
    set_dimensions(s, v);
}

// A value as the table rows print it: two decimals.
inline std::string two(double v)
{
    char s[64];
    snprintf(s, sizeof s, "%.2f", v);
    return s;
}

// The same double to the bit (EXPECT_EQ would take 0 for -0 and fail NaN).
inline bool same_bits(double a, double b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// The rows of the last table that table_rows ran: each row's percentage
// and stick length, as the table handed them on.
inline std::vector<double> pcts, sticks;

// Runs the calibration table of the tank in the record with solver s.
inline void table_rows(double inc, solver s)
{
    pcts.clear();
    sticks.clear();
    table(
        inc, s,
        [](void *, double pct, double stick) {
            pcts.push_back(pct);
            sticks.push_back(stick);
            return true;
        },
        nullptr);
}

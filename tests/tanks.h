// Helpers shared by the unit tests: a tank set up as the dialogue would
// set it from typed answers, its calibration table's rows, and
// comparisons of printed and exact values.
#pragma once
#include "capture.h"
#include "table.h"
#include "tank.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Selects the shape and answers its dimension prompts with `answers`
// (one line each; an empty line takes the default). Returns the output.
inline std::string make_tank(char shape, const std::string &answers = "\n\n\n")
{
    Console con(answers);
    tank = Tank{};
    tank.shape = static_cast<unsigned char>(shape);
    ask_dimensions();
    return con.out();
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
    table(inc, s, [](double pct, double stick) {
        pcts.push_back(pct);
        sticks.push_back(stick);
        return true;
    });
}

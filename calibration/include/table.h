// The calibration table: one row per running percentage, then the full tank.
#pragma once
#include "stick.h"

#include <string>

// Search for one row: the solver, lower bound, upper bound, target
// fraction, tolerance.
using search = double (*)(Solver &, double, double, double, double);

// Receives each row's percentage and stick length, with the context the
// table was given; false stops the table.
using row_sink = bool (*)(void *ctx, double pct, double stick);

// Runs the rows for percentage increment inc: inc, inc + inc and so on by
// repeated addition while not above 100 − inc, each solved on its own over
// 0 to the solver's tank's depth; then the row for 100 at the depth.
// False when a row stopped it.
bool table(Solver &s, double inc, search solve, row_sink row, void *ctx);

// The increments a table takes: finer ones would only make it endless,
// since the rows show two decimals.
constexpr double increment_min = 0.01, increment_max = 100;

// An increment as typed ("" for the default, 10): "" when it is a number
// in that range, else why not.
std::string increment_refusal(const std::string &typed, double &inc);

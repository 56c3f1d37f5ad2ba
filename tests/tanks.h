// The tanks the tests and the benchmarks are made of, set up from their
// dimensions with no check, so that the fill functions can be tried on
// any tank; a calibration table's rows; values as the rows print them.
#pragma once
#include "shapes.h"
#include "table.h"
#include "tank.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A tank of the shape from `dims`, one value a line as they would be
// typed (an empty or missing line takes the default).
inline Tank make_tank(char shape, const std::string &dims = "")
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
    return tank_of(s, v);
}

// A tank of a shell and two standard heads ("horizontal", "vertical"),
// both heads as written, or two heads. A head that is no head is a fault
// of the test itself.
inline Tank vessel(const char *shape, double D, double L, const std::string &first, const std::string &second = "")
{
    const Shape *s = nullptr;
    for (const Shape &k : shapes)
        if (std::string(k.name) == shape)
            s = &k;
    Head h[2];
    for (int i = 0; i < 2; ++i) {
        const std::string &text = i == 0 || second.empty() ? first : second;
        std::string why = head_of(text, D, h[i]);
        if (!why.empty()) {
            fprintf(stderr, "no head: %s: %s\n", text.c_str(), why.c_str());
            abort();
        }
    }
    double v[2] = {D, L};
    return tank_of(*s, v, h);
}

// A value as the table rows print it: two decimals.
inline std::string two(double v)
{
    char s[64];
    snprintf(s, sizeof s, "%.2f", v);
    return s;
}

// The rows of a calibration table: each row's percentage and stick
// length, as the table handed them on.
struct Rows {
    std::vector<double> pcts, sticks;
};

// Runs the calibration table of the tank with the search, on a solver of
// its own.
inline Rows table_rows(const Tank &t, double inc, search solve)
{
    Rows rows;
    Solver s = solver_for(t);
    table(
        s, inc, solve,
        [](void *ctx, double pct, double stick) {
            static_cast<Rows *>(ctx)->pcts.push_back(pct);
            static_cast<Rows *>(ctx)->sticks.push_back(stick);
            return true;
        },
        &rows);
    return rows;
}

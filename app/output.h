// Fills and tables of the tank in the record for the command line,
// written as text, csv or json.
#pragma once
#include "chart.h"
#include "shapes.h"

#include <cstdio>
#include <vector>

enum class Format { text, csv, json };

// What to write besides the stick lengths and percentages.
struct Output {
    const Shape *shape;
    Format format;
    Volumes volumes;      // the capacity, 0 for a tank without one, and the unit
    FILE *out;
};

// A row of a table by percentage: the running percentage and its stick.
struct Mark {
    double percent, stick;
};

// True when every number that the fill, or the rows, would show is
// finite.
bool finite_fill(const Output &o, double stick, double fraction);
bool finite_rows(const Output &o, const std::vector<Point> &points);

// Each writes to o.out and stops at the first write that fails; false
// then (con_wrote tells why).
bool write_fill(const Output &o, double stick, double fraction);
bool write_marks(const Output &o, const std::vector<Mark> &marks);
// A dip chart; text shows the sticks with `decimals` decimals.
bool write_points(const Output &o, const std::vector<Point> &points, int decimals);

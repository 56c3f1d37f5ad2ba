// Dip charts of the tank in the record, and what a row of a chart or a
// fill shows: the stick length, the percentage and the volumes that apply.
#pragma once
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

// How many rows the dip chart of the tank by this step has, as chart()
// makes them; counted without evaluating the tank.
long chart_size(const Step &step);

// The most rows a chart may have, the row at the depth included.
constexpr long chart_most = 1000000;

// A step as typed for the tank in the record: "" when it is a number
// greater than 0 of at most step_digits digits whose chart has at most
// chart_most rows, else why not.
std::string step_refusal(const std::string &typed, Step &step);

// Decimals that show every multiple of the step as written, at least two.
int step_decimals(const Step &step);

// The dip chart: a point at each multiple of the step below the depth,
// except one that lies within a millionth of the step below it, then one
// at the depth.
std::vector<Point> chart(const Step &step);

// A length unit: its name, litres per cubic unit, and cubic inches per
// cubic unit for US gallons (0 when the unit is metric).
struct Unit {
    const char *name;
    double litres;
    double cubic_inches;
};
constexpr int unit_count = 5;
extern const Unit units[unit_count];

// The unit of this name, in any case; nullptr for none.
const Unit *unit_named(const std::string &typed);

// What a row can show. The volumes are known when the tank has a
// capacity, litres and US gallons when its unit gives them.
struct Row {
    double stick, percent, volume, litres, us_gallons;
};

// A column of a row: its name, as csv headers and json keys give it.
struct Column {
    const char *name;
    double Row::*value;
};

// The tank's capacity (0 for none) and unit (nullptr for none).
struct Volumes {
    double capacity;
    const Unit *unit;
};

// The row at a stick length whose fill fraction is f: the percentage as
// the dialogue's report computes it, and the volumes that apply.
Row row_at(const Volumes &v, double stick, double f);

// The columns of rows by stick length: stick and percent, then volume,
// litres and us_gallons as far as they apply.
std::vector<Column> columns(const Volumes &v);

// The columns of a table by percentage: percent and stick.
std::vector<Column> percent_columns();

// True when every column of the row is a finite number.
bool finite_row(const std::vector<Column> &cols, const Row &r);

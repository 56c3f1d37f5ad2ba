// The rows a request shows: a fill, a table, a chart or a comparison,
// each row's numbers computed once, checked and held for the writers.
#pragma once
#include "request.h"

#include <string>
#include <vector>

// What a row can show. The volumes are known when the tank has a
// capacity, litres and US gallons when its unit gives them.
struct Row {
    double stick, percent, volume, litres, us_gallons, ullage;
    double chart, difference;   // against a maker's chart: its volume, and the tank's less it
    double water = 0, product = 0;        // the water's volume, and the rest (in the volume's unit)
    double ctl = 0, net = 0, mass = 0;    // the product's correction to the base temperature, its net volume, its mass (kg)
};

// A column of a row: its name, as csv headers and json keys give it, its
// value and its text.
// The texts of a row (texts_of, in output.h, writes them).
struct Texts {
    std::string stick, percent, volume, litres, us_gallons, ullage, chart, difference;
    std::string water, product, ctl, net, mass;
};
struct Column {
    const char *name;
    double Row::*value;
    std::string Texts::*text;
};


// The row at a stick length whose fill fraction is f: the percentage as
// the dialogue's report computes it, and the volumes that apply.
Row row_at(const Volumes &v, double stick, double f);

// The row of what the tank does not hold at that reading: the space left.
Row space_of(const Volumes &v, const Row &r);
enum class Kind { fill, percent, chart, volume, readings, compare };

// A row's water, product, correction, net volume and mass, where the
// request gives them; and their columns, after a fill's own.
void product_row(const Request &r, Row &row);
void product_columns(const Request &r, std::vector<Column> &cols);

// The kind of table the request asks for.
Kind table_kind(const Request &r);

// The rows a request's fill or table shows: the columns and each row's
// reading with its fraction (a table by percentage: with its running
// percentage), held once; each row is made from them when shown.
struct Report {
    Kind kind;
    std::vector<Column> columns;
    std::vector<Point> points;
    std::vector<double> against;   // of a comparison: the chart's volume at each row
    std::string warning;           // of a comparison: why its difference may be no fault of the tank
    std::vector<double> asked;     // of a table by percentage with a row no reading reaches: the
                                   // percentage each such row asked (0 for those reached); else empty
};

// The columns of rows of this kind; whether a row's are all finite; the
// level above the tank's bottom at a reading (none below it), and the
// reading at a level (the stick's zero where its zero lies above the
// level).
std::vector<Column> columns_of(const Request &r, Kind kind);
bool finite_row(const std::vector<Column> &cols, const Row &r);
double level_at(const Request &r, double reading);
double reading_at(const Request &r, double level);

// Computes the rows of this kind and checks every number they show,
// before anything is shown: a refusal when one is not finite. A table by
// percentage of a tank that inverts to full precision shows, in a row
// whose percentage no reading reaches (a tilted tank's 100 %), the fill
// its reading does give, and keeps the percentage asked.
Refusal report_of(const Request &r, Kind kind, Report &out);

// The row of the request's tank at a reading; kept, when given, is what
// kept_for made for its tank (the same doubles, sooner).
Row fill_row(const Request &r, double reading, const Kept *kept = nullptr);

// The columns of readings in bulk: a fill's, and the product's.
std::vector<Column> bulk_columns(const Request &r);
// A reading of readings in bulk (as a number v where number, else as
// typed; an ullage where ullage), judged and filled: the row. A reading
// less than the request's clamp beyond empty or full is taken as empty or
// full, and clamped set; a reading below the water's is refused, as is a
// row whose columns (bulk_columns) are not all finite.
Refusal bulk_fill(const Request &r, const std::vector<Column> &columns, bool ullage, bool number, double v,
                  const std::string &typed, Row &at, bool &clamped);

// A maker's chart against the request's tank, as rows: for each row of
// the chart, its stick, its volume, the tank's volume at that reading and
// the difference (the tank's less the chart's); written, they end with
// the largest difference, where, and as a percentage of the tank's
// capacity. The chart's volumes are read in its header's unit. Where the
// chart's capacity and the tank's differ by more than a tenth, the
// warning names the likely causes. A refusal when the tank has no volume,
// the chart reads beyond the tank's stick, or a volume is not finite.
Refusal compare_of(const Request &r, Tank chart, const std::string &name, Report &out);

// Row k of the report.
Row row(const Request &r, const Report &p, size_t k);

// Why a tank's numbers cannot be shown.
extern const char *const not_finite;

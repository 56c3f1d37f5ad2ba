#include "chart.h"

#include "stick.h"
#include "table.h"
#include "shapes.h"
#include "tank.h"
#include "term.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

struct Row {
    double stick, percent, volume, litres, gallons;
};

// A column of csv and key of json: its name and the value it shows.
struct Column {
    const char *name;
    double Row::*value;
};

// The chart being written (table() hands its rows to a plain function),
// the columns it shows, and what follows from its tank and options.
const Chart *chart;
std::vector<Column> columns;
bool has_volume, has_litres, has_gallons;
double capacity;
bool first_row;
int stick_decimals = 2;

// Sets up the chart: by stick length (fill, --step) its columns are the
// stick, the percentage and the volumes that apply; by percentage the
// percentage and the stick alone.
void begin(const Chart &c, bool by_stick)
{
    chart = &c;
    bool solid = shapes[c.shape].solid != nullptr;
    has_volume = solid || c.length > 0;
    has_litres = has_volume && c.unit;
    has_gallons = has_litres && c.unit->cubic_inches > 0;
    capacity = solid ? tank.capacity : tank.area * c.length;
    first_row = true;
    if (!by_stick) {
        columns = {{"percent", &Row::percent}, {"stick", &Row::stick}};
        return;
    }
    columns = {{"stick", &Row::stick}, {"percent", &Row::percent}};
    if (has_volume)
        columns.push_back({"volume", &Row::volume});
    if (has_litres)
        columns.push_back({"litres", &Row::litres});
    if (has_gallons)
        columns.push_back({"us_gallons", &Row::gallons});
}

// The row at a stick length whose fill fraction is f: the percentage as
// the dialogue's report computes it, and the volumes that apply.
Row row_at(double stick, double f)
{
    Row r{stick, f * 100, 0, 0, 0};
    if (has_volume)
        r.volume = capacity * f;
    if (has_litres)
        r.litres = r.volume * chart->unit->litres;
    if (has_gallons)
        r.gallons = (r.volume * chart->unit->cubic_inches) / 231;
    return r;
}

// The shortest text that reads back as the same double: plain decimals
// where they are short enough, else the exponent form.
std::string exact(double v)
{
    char s[400];
    double m = std::fabs(v);
    if (m == 0 || (m >= 1e-5 && m < 1e16))
        for (int d = 0; d <= 20; ++d) {
            snprintf(s, sizeof s, "%.*f", d, v);
            if (strtod(s, nullptr) == v)
                return s;
        }
    for (int p = 1; p <= 17; ++p) {
        snprintf(s, sizeof s, "%.*g", p, v);
        if (strtod(s, nullptr) == v)
            break;
    }
    return s;
}

// csv lines end in CR LF.
std::string csv_header()
{
    std::string h;
    for (const Column &c : columns)
        h += (h.empty() ? "" : ",") + std::string(c.name);
    return h + "\r\n";
}

std::string csv_row(const Row &r)
{
    std::string s;
    for (const Column &c : columns)
        s += (s.empty() ? "" : ",") + exact(r.*c.value);
    return s + "\r\n";
}

// The row's keys, added to j.
json json_row(const Row &r, json j = json::object())
{
    for (const Column &c : columns)
        j[c.name] = r.*c.value;
    return j;
}

json json_head()
{
    json j;
    j["shape"] = chart->name;
    if (chart->unit)
        j["unit"] = chart->unit->name;
    return j;
}

bool put(const std::string &s)
{
    fputs(s.c_str(), stdout);
    return !ferror(stdout);
}

// The volumes of a text row or report, as far as they apply, printed
// whole (a double can take over 300 digits).
void put_volumes(const Row &r, const char *lead)
{
    if (has_volume) {
        printf("%s%.3lf", lead, r.volume);
        if (chart->unit)
            printf(" %s3", chart->unit->name);
    }
    if (has_litres)
        printf(", %.3lf litres", r.litres);
    if (has_gallons)
        printf(", %.3lf US gallons", r.gallons);
}

// One row of a table, in the chart's format; a json row after the first
// is preceded by a comma.
bool write_row(const Row &r, bool by_stick)
{
    switch (chart->format) {
    case Format::text:
        if (!by_stick) {
            printf("Tank volume = %.2lf%%, stick wetted length = %.2lf\n", r.percent, r.stick);
        } else {
            printf("Stick wetted length = %.*lf, tank volume = %.2lf%%", stick_decimals, r.stick, r.percent);
            put_volumes(r, ", liquid volume = ");
            printf("\n");
        }
        return !ferror(stdout);
    case Format::csv:
        return put(csv_row(r));
    case Format::json:
        break;
    }
    std::string j = (first_row ? "\n" : ",\n") + json_row(r).dump();
    first_row = false;
    return put(j);
}

bool open_table()
{
    if (chart->format == Format::csv) {
        term_exact(stdout);
        return put(csv_header());
    }
    if (chart->format == Format::json) {
        std::string head = json_head().dump();
        head.pop_back();   // the closing brace: the rows follow
        return put(head + ",\"rows\":[");
    }
    return true;
}

void close_table()
{
    if (chart->format == Format::json)
        put("\n]}\n");
}

// The table's rows come from the calibration table as it gives them:
// the running percentage and the solved stick length.
bool percent_row(void *, double pct, double stick)
{
    return write_row(Row{stick, pct, 0, 0, 0}, false);
}

// Fewest decimals, at least two, that show every multiple of the step.
int decimals_for(double step)
{
    for (int p = 2; p < 12; ++p) {
        char s[400];   // room for any double with p decimals
        snprintf(s, sizeof s, "%.*f", p, step);
        if (std::fabs(strtod(s, nullptr) - step) <= step * 1e-9)
            return p;
    }
    return 12;
}

} // namespace

void chart_fill(const Chart &c, double stick)
{
    begin(c, true);
    tank.stick = stick;
    tank.fraction = fill_fraction(tank.stick);
    Row r = row_at(tank.stick, tank.fraction);
    if (c.format == Format::text) {
        if (has_volume)
            printf("Total volume of %s = %.3lf\n", shapes[c.shape].solid ? shapes[c.shape].solid : "tank", capacity);
        printf("Tank has %.2lf%% of its full capacity remaining\n", tank.fraction * 100);
        if (has_volume) {
            put_volumes(r, "Volume of liquid = ");
            printf("\n");
        }
    } else if (c.format == Format::csv) {
        term_exact(stdout);
        put(csv_header() + csv_row(r));
    } else {
        put(json_row(r, json_head()).dump() + "\n");
    }
}

void chart_percent(const Chart &c, double inc)
{
    begin(c, false);
    if (!open_table())
        return;
    table(inc, stick_for, percent_row, nullptr);
    close_table();
}

void chart_steps(const Chart &c, double step)
{
    begin(c, true);
    stick_decimals = decimals_for(step);
    if (!open_table())
        return;
    for (long k = 0;; ++k) {
        double h = static_cast<double>(k) * step;
        if (!(h < tank.depth))
            break;
        if (!write_row(row_at(h, fill_fraction(h)), true))
            return;
    }
    if (write_row(row_at(tank.depth, fill_fraction(tank.depth)), true))
        close_table();
}

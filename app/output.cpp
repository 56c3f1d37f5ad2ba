/*
 * Writes a fill or a table to o.out as text, csv or json. The column list drives the csv header,
 * the csv rows and the json keys, so these agree with each other, while text lines have their own
 * wording. finite_fill and finite_rows build the same rows as write_fill and write_points but
 * print nothing, so a caller can test the numbers before output starts. Dimensions and heads in
 * json come from the shared tank record, which has to hold the tank of o.shape when a writer runs.
 */
#include "output.h"

#include "console.h"
#include "exact.h"
#include "tank.h"
#include "term.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace {

using json = nlohmann::ordered_json;

// csv lines end in CR LF; numbers read back as the same doubles.
std::string csv_header(const std::vector<Column> &cols)
{
    std::string h;
    for (const Column &c : cols)
        h += (h.empty() ? "" : ",") + std::string(c.name);
    return h + "\r\n";
}

std::string csv_row(const std::vector<Column> &cols, const Row &r)
{
    std::string s;
    for (const Column &c : cols)
        s += (s.empty() ? "" : ",") + exact(r.*c.value);
    return s + "\r\n";
}

// The row's keys, added to j.
json json_row(const std::vector<Column> &cols, const Row &r, json j = json::object())
{
    // The ordered json type keeps insertion order, so new keys come out in column order, after
    // whatever j already held.
    for (const Column &c : cols)
        j[c.name] = r.*c.value;
    return j;
}

// The tank: its shape and unit; a tank with standard heads also gives
// its dimensions, its heads and its capacity.
json json_head(const Output &o)
{
    const Shape &s = *o.shape;
    json j;
    j["shape"] = s.name;
    if (o.volumes.unit)
        j["unit"] = o.volumes.unit->name;
    // Without head places the json stops at shape and unit; the loop over the ends would have no
    // keys to store the heads under.
    if (!s.ends[0])
        return j;
    for (int i = 0; i < s.dims; ++i)
        j[s.dim[i].key] = tank.*(s.dim[i].dest);
    for (int i = 0; i < 2; ++i) {
        const Head &h = tank.ends[i];
        json head;
        head["head"] = h.name;
        head["depth"] = h.depth;
        if (h.kind == HeadKind::torispherical) {
            head["crown"] = h.f;
            head["knuckle"] = h.k;
        }
        j[s.ends[i]] = head;
    }
    j["capacity"] = o.volumes.capacity;
    return j;
}

bool put(const Output &o, const std::string &s)
{
    fputs(s.c_str(), o.out);
    return con_wrote();
}

// The volumes of a text row or report, as far as they apply, printed
// whole (a double can take many digits).
void put_volumes(const Output &o, const Row &r, const char *lead)
{
    // A capacity above zero is the sign that volumes apply; litres also need a unit, and gallons a
    // unit whose cubic_inches is above zero, so a metric unit's 0 leaves them out.
    if (o.volumes.capacity > 0) {
        fprintf(o.out, "%s%.3lf", lead, r.volume);
        if (o.volumes.unit)
            fprintf(o.out, " %s3", o.volumes.unit->name);
    }
    if (o.volumes.capacity > 0 && o.volumes.unit) {
        fprintf(o.out, ", %.3lf litres", r.litres);
        if (o.volumes.unit->cubic_inches > 0)
            fprintf(o.out, ", %.3lf US gallons", r.us_gallons);
    }
}

// A table: the rows in the output's format, under a header (csv) or
// inside one document (json).
template <class Text>
bool write_table(const Output &o, const std::vector<Column> &cols, const std::vector<Row> &rows, Text text)
{
    if (o.format == Format::csv) {
        term_exact(o.out);
        if (!put(o, csv_header(cols)))
            return false;
        for (const Row &r : rows)
            if (!put(o, csv_row(cols, r)))
                return false;
        return true;
    }
    if (o.format == Format::json) {
        std::string head = json_head(o).dump();
        // The head holds at least the shape, so a comma may follow: {"shape":"x"} becomes
        // {"shape":"x","rows":[ here.
        head.pop_back();   // the closing brace: the rows follow
        if (!put(o, head + ",\"rows\":["))
            return false;
        // The comma leads rows from the second on; with no rows the array closes empty and the
        // document is still valid json.
        for (size_t k = 0; k < rows.size(); ++k)
            if (!put(o, (k ? ",\n" : "\n") + json_row(cols, rows[k]).dump()))
                return false;
        return put(o, "\n]}\n");
    }
    for (const Row &r : rows) {
        // text returns nothing, so a failed write shows only through con_wrote, asked after each
        // row to stop early.
        text(r);
        if (!con_wrote())
            return false;
    }
    return true;
}

std::vector<Row> rows_of(const Output &o, const std::vector<Point> &points)
{
    std::vector<Row> rows;
    rows.reserve(points.size());
    for (const Point &p : points)
        rows.push_back(row_at(o.volumes, p.stick, p.fraction));
    return rows;
}

} // namespace

bool finite_fill(const Output &o, double stick, double fraction)
{
    return std::isfinite(o.volumes.capacity) && finite_row(columns(o.volumes), row_at(o.volumes, stick, fraction));
}

bool finite_rows(const Output &o, const std::vector<Point> &points)
{
    // json has no infinity or NaN and the library would write null, so an overflowed capacity
    // fails even when points is empty.
    if (!std::isfinite(o.volumes.capacity))
        return false;
    std::vector<Column> cols = columns(o.volumes);
    for (const Point &p : points)
        if (!finite_row(cols, row_at(o.volumes, p.stick, p.fraction)))
            return false;
    return true;
}

bool write_fill(const Output &o, double stick, double fraction)
{
    std::vector<Column> cols = columns(o.volumes);
    Row r = row_at(o.volumes, stick, fraction);
    if (o.format == Format::csv) {
        term_exact(o.out);
        return put(o, csv_header(cols) + csv_row(cols, r));
    }
    // One flat object: the row's keys join the head's, with no rows array.
    if (o.format == Format::json)
        return put(o, json_row(cols, r, json_head(o)).dump() + "\n");
    bool volume = o.volumes.capacity > 0;
    if (volume)
        fprintf(o.out, "Total volume of %s = %.3lf\n", o.shape->solid ? o.shape->solid : "tank",
                o.volumes.capacity);
    fprintf(o.out, "Tank has %.2lf%% of its full capacity remaining\n", fraction * 100);
    if (volume) {
        put_volumes(o, r, "Volume of liquid = ");
        fprintf(o.out, "\n");
    }
    return con_wrote();
}

bool write_marks(const Output &o, const std::vector<Mark> &marks)
{
    std::vector<Row> rows;
    // Marks bring no volumes; the zeros just complete the Row, and the text line prints percent
    // and stick alone.
    for (const Mark &m : marks)
        rows.push_back(Row{m.stick, m.percent, 0, 0, 0});
    return write_table(o, percent_columns(), rows, [&](const Row &r) {
        fprintf(o.out, "Tank volume = %.2lf%%, stick wetted length = %.2lf\n", r.percent, r.stick);
    });
}

bool write_points(const Output &o, const std::vector<Point> &points, int decimals)
{
    // decimals affects the stick in text alone, 37.5 with 2 giving 37.50; csv and json take the
    // double itself.
    return write_table(o, columns(o.volumes), rows_of(o, points), [&](const Row &r) {
        fprintf(o.out, "Stick wetted length = %.*lf, tank volume = %.2lf%%", decimals, r.stick, r.percent);
        put_volumes(o, r, ", liquid volume = ");
        fprintf(o.out, "\n");
    });
}

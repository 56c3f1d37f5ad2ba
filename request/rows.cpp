/*
 * Turns a request into rows of numbers and picks the columns that apply to it. report_of and
 * compare_of store bare points, a stick reading with its fill, in a Report, and row() works out
 * the full row from a point when asked. Both try each row first and refuse the report if a shown
 * number is not finite. A finished point's stick is what the stick reads; level_at applies the
 * offset to get the liquid's level. bulk_fill takes one reading at a time through the same steps,
 * without a Report.
 */
#include "rows.h"

#include "exact.h"
#include "stick.h"
#include "table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char *const not_finite = "the tank gives results that are not finite numbers";

// f is a fraction of 1, so 0.25 with a capacity of 2000 gives percent 25 and volume 500. Fields
// that do not apply stay 0, and columns_of leaves their columns out.
Row row_at(const Volumes &v, double stick, double f)
{
    Row r{stick, f * 100, 0, 0, 0, 0, 0, 0};
    if (v.capacity > 0)
        r.volume = v.capacity * f;
    if (v.capacity > 0 && v.unit) {
        r.litres = r.volume * v.unit->litres;
        r.us_gallons = (r.volume * v.unit->cubic_inches) / gallon_cubic_inches;
    }
    return r;
}

// The empty part of the tank as a row: 25 percent and 500 of 2000 become 75 percent and 1500.
Row space_of(const Volumes &v, const Row &r)
{
    Row s{r.stick, 100 - r.percent, 0, 0, 0, r.ullage, 0, 0};
    if (v.capacity > 0)
        s.volume = v.capacity - r.volume;
    if (v.capacity > 0 && v.unit) {
        s.litres = s.volume * v.unit->litres;
        s.us_gallons = (s.volume * v.unit->cubic_inches) / gallon_cubic_inches;
    }
    return s;
}

// The columns of rows by stick length: stick and percent, then volume,
// litres and us_gallons as far as they apply; of a table by percentage:
// percent and stick.
std::vector<Column> columns_of(const Request &r, Kind kind)
{
    const Volumes &v = r.volumes;
    if (kind == Kind::compare)
        return {{"stick", &Row::stick, &Texts::stick},
                {"chart", &Row::chart, &Texts::chart},
                {"tank", &Row::volume, &Texts::volume},
                {"difference", &Row::difference, &Texts::difference}};
    if (kind == Kind::percent) {
        std::vector<Column> c = {{"percent", &Row::percent, &Texts::percent}, {"stick", &Row::stick, &Texts::stick}};
        if (r.referenced)
            c.push_back({"ullage", &Row::ullage, &Texts::ullage});
        return c;
    }
    std::vector<Column> c = {{"stick", &Row::stick, &Texts::stick}};
    if (r.referenced)
        c.push_back({"ullage", &Row::ullage, &Texts::ullage});
    c.push_back({"percent", &Row::percent, &Texts::percent});
    if (v.capacity > 0)
        c.push_back({"volume", &Row::volume, &Texts::volume});
    if (v.capacity > 0 && v.unit)
        c.push_back({"litres", &Row::litres, &Texts::litres});
    if (v.capacity > 0 && v.unit && v.unit->cubic_inches > 0)
        c.push_back({"us_gallons", &Row::us_gallons, &Texts::us_gallons});
    return c;
}

void product_columns(const Request &r, std::vector<Column> &cols)
{
    if (r.volumes.capacity > 0 && (r.product.water_given || r.product.corrected)) {
        // The product's columns: the water and what is left, and its
        // correction, net volume and mass where a temperature is given.
        if (r.product.water_given)
            cols.insert(cols.end(), {{"water_volume", &Row::water, &Texts::water},
                                     {"product_volume", &Row::product, &Texts::product}});
        if (r.product.corrected) {
            // product_volume comes in with the water above, so it is added here just when there is
            // no water, and appears once.
            if (!r.product.water_given)
                cols.push_back({"product_volume", &Row::product, &Texts::product});
            cols.insert(cols.end(), {{"ctl", &Row::ctl, &Texts::ctl}, {"net_volume", &Row::net, &Texts::net}});
            if (r.product.density > 0 && r.volumes.unit)
                cols.push_back({"mass", &Row::mass, &Texts::mass});
        }
    }
}

namespace {

// The callback that report_of hands to table(). The percentage comes first but is stored second,
// and the point's fraction then holds a percentage, such as 25 and not 0.25.
bool keep_mark(void *points, double pct, double stick)
{
    static_cast<std::vector<Point> *>(points)->push_back({stick, pct});
    return true;
}

// The rows whose percentage lies beyond what the readings give, from the
// stick's zero to the depth: each the fill its reading gives, and the
// percentage it asked kept.
void unreached(const Request &r, Report &p)
{
    const Tank &t = r.tank;
    double lo = fill_fraction(t, level_at(r, 0)), hi = fill_fraction(t, t.depth);
    for (size_t k = 0; k < p.points.size(); ++k) {
        double target = p.points[k].fraction * 0.01;
        if (target <= hi && target >= lo)
            continue;
        // asked stays empty until a first mark is out of reach, then runs parallel to points, with
        // 0 where the mark was reached. With an offset of 5 that fills 2 percent at reading 0, the
        // mark of 1 percent gets asked 1 and fraction 2.
        p.asked.resize(p.points.size(), 0);
        p.asked[k] = p.points[k].fraction;
        p.points[k].fraction = fill_fraction(t, level_at(r, p.points[k].stick)) * 100;
    }
}

} // namespace

// A negative offset can't take the level below empty: offset -3 and reading 2 give 0, not -1.
double level_at(const Request &r, double reading)
{
    if (r.offset < 0)
        return std::max(reading + r.offset, 0.0);
    return r.offset > 0 ? reading + r.offset : reading;
}

// Undoes level_at except where either is held at 0: with offset 5, level 3 gives reading 0, and
// that reads back as level 5.
double reading_at(const Request &r, double level)
{
    if (r.offset < 0)
        return level - r.offset;
    return r.offset > 0 ? std::max(level - r.offset, 0.0) : level;
}

bool finite_row(const std::vector<Column> &cols, const Row &r)
{
    for (const Column &c : cols)
        if (!std::isfinite(r.*c.value))
            return false;
    return true;
}

// kind must not be compare here: whatever is not fill, chart or volume is built as a percentage
// table, with against left empty. out is overwritten at once, so after a refusal it holds a
// partial report.
Refusal report_of(const Request &r, Kind kind, Report &out)
{
    const Tank &t = r.tank;
    out = Report{kind, columns_of(r, kind), {}, {}, "", {}};
    if (kind == Kind::fill)
        product_columns(r, out.columns);
    if (kind == Kind::fill) {
        out.points.push_back({r.stick, fill_fraction(t, level_at(r, r.stick))});
    } else if (kind == Kind::chart) {
        out.points = chart(t, r.step, r.offset);
    } else if (kind == Kind::volume) {
        out.points = volume_chart(t, r.volume_step, r.per_fraction, r.offset);
    } else {
        Solver s = solver_for(t);
        table(s, r.increment, r.shape->is.fine ? stick_fine : stick_for, keep_mark, &out.points);
        // table() worked on levels, so they are turned into readings here. unreached must come
        // after, as it takes each point's stick as a reading.
        for (Point &p : out.points)
            p.stick = reading_at(r, p.stick);
        if (r.shape->is.fine)
            unreached(r, out);
    }
    // A capacity that is NaN fails the > 0 tests, so its columns vanish and finite_row would see
    // nothing wrong. A percentage table shows no volumes and needs no such test.
    if (kind != Kind::percent && !std::isfinite(r.volumes.capacity))
        return refused_none(not_finite);
    for (size_t k = 0; k < out.points.size(); ++k)
        if (!finite_row(out.columns, row(r, out, k)))
            return refused_none(not_finite);
    return {};
}

Row row(const Request &r, const Report &p, size_t k)
{
    const Point &at = p.points[k];
    // The points of a percentage table already hold percent, so row_at, which multiplies by 100,
    // is passed by and the volumes stay 0.
    Row row = p.kind == Kind::percent ? Row{at.stick, at.fraction, 0, 0, 0, 0, 0, 0}
                                      : row_at(r.volumes, at.stick, at.fraction);
    if (p.kind == Kind::compare) {
        row.chart = p.against[k];
        row.difference = row.volume - row.chart;
    }
    // Ullage runs from the reference down to the liquid, not to the reading: reference 100, offset
    // 2 and stick 30 give 68.
    if (r.referenced)
        row.ullage = r.reference - level_at(r, at.stick);
    if (p.kind == Kind::fill)
        product_row(r, row);
    return row;
}

// chart is a copy because chart_in may rescale its volumes to the tank's unit, which has to happen
// before the capacities are compared. It needs at least one row, as back() is read.
Refusal compare_of(const Request &r, Tank chart, const std::string &name, Report &out)
{
    const Tank &t = r.tank;
    if (Refusal bad = chart_in(chart, name, r.volumes.unit))
        return bad;
    if (!(r.volumes.capacity > 0))
        return refused_none("the tank has no volume to compare: give its length along the axis");
    double span = stick_most(r);
    if (chart.chart_x.back() > span)
        return refused(Opt::chart, "the chart reads up to " + shortest(chart.chart_x.back()) +
                                       ", beyond the tank's stick, " + shortest(span));
    out = Report{Kind::compare, columns_of(r, Kind::compare), {}, chart.chart_y, "", {}};
    // The difference is measured against the tank: 1150 on the chart and 1000 in the tank give 15,
    // worded as 15.0% more. Past 10 either way it warns but still reports.
    double cap = r.volumes.capacity, share = (chart.capacity - cap) / cap * 100;
    if (std::fabs(share) > 10)
        out.warning = "the chart holds " + fixed(3, chart.capacity) + " and the tank " + fixed(3, cap) + ", " +
                      fixed(1, std::fabs(share)) + (share > 0 ? "% more" : "% less") +
                      ": check the chart's volume unit (its header), the shell's or the overall length, and whether "
                      "the dimensions are inside or outside";
    // One point for each chart row, in its order, so row() finds the matching volume at
    // against[k].
    for (double h : chart.chart_x)
        out.points.push_back({h, fill_fraction(t, level_at(r, h))});
    for (size_t k = 0; k < out.points.size(); ++k)
        if (!finite_row(out.columns, row(r, out, k)))
            return refused_none(not_finite);
    return {};
}

Row fill_row(const Request &r, double reading, const Kept *kept)
{
    Row at = row_at(r.volumes, reading, fill_fraction(r.tank, level_at(r, reading), kept));
    if (r.referenced)
        at.ullage = r.reference - level_at(r, reading);
    return at;
}

Kind table_kind(const Request &r)
{
    return r.by_step ? Kind::chart : r.by_volume ? Kind::volume : Kind::percent;
}

namespace {

// A reading v a little beyond empty or full, less than the request's
// clamp, taken as empty or full: the stick's reading then. False when it
// is farther out.
bool clamp(const Request &r, bool ullage, double v, double &reading)
{
    double span = stick_most(r), least = stick_least(r);
    // An ullage is turned into a stick reading first: reference 100, offset 2 and ullage 99 give
    // -1, which a clamp of 5 takes to least if that is 0.
    double stick = ullage ? (r.referenced ? r.reference : r.tank.depth) - v - r.offset : v;
    if (stick < least && stick > least - r.clamp)
        reading = least;
    else if (stick > span && stick < span + r.clamp)
        reading = span;
    else
        return false;
    return true;
}

} // namespace

std::vector<Column> bulk_columns(const Request &r)
{
    std::vector<Column> cols = columns_of(r, Kind::fill);
    product_columns(r, cols);
    return cols;
}

Refusal bulk_fill(const Request &r, const std::vector<Column> &columns, bool ullage, bool number, double v,
                  const std::string &typed, Row &at, bool &clamped)
{
    double reading = 0;
    clamped = false;
    if (Refusal why = number ? reading_number(r, ullage, v, typed, reading)
                             : reading_in(r, ullage ? "" : typed, ullage ? typed : "", reading)) {
        // Only a value given as a number may be clamped. When it can't be, the first refusal's
        // reason is what is returned.
        if (!(number && r.clamp > 0 && clamp(r, ullage, v, reading)))
            return why;
        clamped = true;
    }
    if (r.product.water_given && reading < r.product.water)
        return refused(Opt::water, "the water's reading " + shortest(r.product.water) + " is above this reading, " +
                                       shortest(reading));
    at = fill_row(r, reading);
    product_row(r, at);
    if (ullage && r.referenced && !clamped)
        at.ullage = v;   // as typed, not the level's difference from the reference
    if (!finite_row(columns, at) || !std::isfinite(r.volumes.capacity))
        return refused_none(not_finite);
    return {};
}

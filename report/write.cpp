// The output of a report: text as the dialogue writes its lines, csv and
// json with every number spelled alike, the shortest digits that read
// back as the same double.
#include "report.h"

#include "exact.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace {

std::string quoted(const char *s)
{
    return nlohmann::json(s).dump();
}

// A json object's text, built member by member.
struct Object {
    std::string text;
    void add(const char *key, const std::string &value)
    {
        text += (text.empty() ? "{" : ",") + quoted(key) + ":" + value;
    }
    void number(const char *key, double v) { add(key, exact(v)); }
    std::string close() const { return (text.empty() ? "{" : text) + "}"; }
};

// A row's members; keys[i] is column i's name, quoted, and a colon.
std::string row_object(const std::vector<Column> &cols, const std::vector<std::string> &keys, const Row &r)
{
    std::string s = "{";
    for (size_t i = 0; i < cols.size(); ++i)
        s += (i ? "," : "") + keys[i] + exact(r.*cols[i].value);
    return s + "}";
}

Object tank_object(const Request &r)
{
    const Shape &s = *r.shape;
    const Tank &t = r.tank;
    Object o;
    o.add("shape", quoted(s.name));
    if (r.volumes.unit)
        o.add("unit", quoted(r.volumes.unit->name));
    if (s.menu)   // the dialogue's shapes are described by their name alone
        return o;
    for (int i = 0; i < s.dims; ++i)
        o.number(s.dim[i].key, dim_value(s, t, i));
    if (t.lie.width > 0)
        o.number("width", t.lie.width);
    if (t.lie.tilt != 0) {
        o.number("tilt", t.lie.tilt);
        o.number("dip_at", t.lie.dip_at);
        o.number("depth", t.depth);
    }
    if (r.offset > 0)
        o.number("offset", r.offset);
    if (r.referenced)
        o.number("reference_height", r.reference);
    for (int i = 0; s.ends[0] && i < 2; ++i) {
        const Head &h = t.ends[i];
        Object head;
        head.add("head", quoted(h.name));
        head.number("depth", h.depth);
        if (h.kind == HeadKind::torispherical) {
            head.number("crown", h.f);
            head.number("knuckle", h.k);
        }
        if (h.angle > 0)
            head.number("angle", h.angle);
        o.add(s.ends[i], head.close());
    }
    o.number("capacity", r.volumes.capacity);
    return o;
}

// The volumes of a text row or report, as far as they apply.
std::string volumes_text(const Request &r, const Texts &t, const char *lead)
{
    std::string s;
    if (t.volume.empty())
        return s;
    s = lead + t.volume;
    if (r.volumes.unit)
        s += std::string(" ") + r.volumes.unit->name + "3";
    if (!t.litres.empty())
        s += ", " + t.litres + " litres";
    if (!t.us_gallons.empty())
        s += ", " + t.us_gallons + " US gallons";
    return s;
}

std::string text_line(const Request &r, Kind kind, const Row &row)
{
    Texts t = texts_of(r, kind, row);
    std::string ullage = t.ullage.empty() ? "" : ", ullage = " + t.ullage;
    if (kind == Kind::percent)
        return "Tank volume = " + t.percent + "%, stick wetted length = " + t.stick + ullage + "\n";
    if (kind == Kind::chart || kind == Kind::volume || kind == Kind::readings)
        return "Stick wetted length = " + t.stick + ullage + ", tank volume = " + t.percent + "%" +
               volumes_text(r, t, ", liquid volume = ") + "\n";
    // The capacity as the dialogue prints it, then in the unit, litres and
    // US gallons where they apply.
    std::string s;
    if (r.volumes.capacity > 0) {
        const char *solid = r.shape->solid ? r.shape->solid : "tank";
        Texts full = texts_of(r, kind, row_at(r.volumes, row.stick, 1));
        s += volumes_text(r, full, (std::string("Total volume of ") + solid + " = ").c_str()) + "\n";
    }
    s += "Tank has " + t.percent + "% of its full capacity remaining\n";
    if (r.volumes.capacity > 0)
        s += volumes_text(r, t, "Volume of liquid = ") + "\n";
    return s;
}

std::string csv_line(const std::vector<Column> &cols, const Row &r)
{
    std::string s;
    for (const Column &c : cols)
        s += (s.empty() ? "" : ",") + exact(r.*c.value);
    return s + "\r\n";
}

bool to_string(void *ctx, const std::string &text)
{
    *static_cast<std::string *>(ctx) += text;
    return true;
}

} // namespace

std::string tank_json(const Request &r)
{
    return tank_object(r).close();
}

// csv lines end in CR LF, under a header; json is one object, a table's
// rows in it a line each; text is a line a row.
bool write_report(const Request &r, const Report &p, const Sink &sink)
{
    size_t n = p.points.size();
    if (r.format == Format::csv) {
        std::string head;
        for (const Column &c : p.columns)
            head += (head.empty() ? "" : ",") + std::string(c.name);
        if (!sink.put(sink.ctx, head + "\r\n"))
            return false;
        for (size_t k = 0; k < n; ++k)
            if (!sink.put(sink.ctx, csv_line(p.columns, row(r, p, k))))
                return false;
        return true;
    }
    if (r.format == Format::json) {
        std::vector<std::string> keys;
        for (const Column &c : p.columns)
            keys.push_back(quoted(c.name) + ":");
        std::string head = tank_object(r).text;
        if (p.kind == Kind::fill)
            return sink.put(sink.ctx, head + "," + row_object(p.columns, keys, row(r, p, 0)).substr(1) + "\n");
        if (!sink.put(sink.ctx, head + ",\"rows\":["))
            return false;
        for (size_t k = 0; k < n; ++k)
            if (!sink.put(sink.ctx, (k ? ",\n" : "\n") + row_object(p.columns, keys, row(r, p, k))))
                return false;
        return sink.put(sink.ctx, "\n]}\n");
    }
    for (size_t k = 0; k < n; ++k)
        if (!sink.put(sink.ctx, text_line(r, p.kind, row(r, p, k))))
            return false;
    return true;
}

std::string report_text(const Request &r, const Report &p, Format f)
{
    Request as = r;
    as.format = f;
    std::string s;
    write_report(as, p, Sink{to_string, &s});
    return s;
}

// A stream's csv fields before the reading, one by one, quotes and all.
static std::vector<std::string> fields_of(const std::string &before)
{
    std::vector<std::string> fields(1);
    bool quoted_field = false;
    for (char c : before) {
        if (c == '"')
            quoted_field = !quoted_field;
        if (c == ',' && !quoted_field)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

std::string stream_row(const Request &r, Stream &s, const std::string &text, Refusal &why)
{
    why = {};
    size_t end = text.size();
    if (end && text[end - 1] == '\r')
        --end;
    if (text.find_first_not_of(" \t") >= end)
        return "";
    size_t comma = text.rfind(',', end - 1);
    std::string before = comma == std::string::npos ? "" : text.substr(0, comma);
    size_t from = comma == std::string::npos ? 0 : comma + 1;
    if (end - from >= 2 && text[from] == '"' && text[end - 1] == '"') {
        ++from;
        --end;
    }
    std::string typed = text.substr(from, end - from);
    std::vector<std::string> fields = comma == std::string::npos ? std::vector<std::string>{} : fields_of(before);
    if (s.started && fields.size() != s.fields) {
        why = refused(s.ullage ? Opt::ullage : Opt::stick, std::to_string(fields.size() + 1) + " fields, not " +
                                                               std::to_string(s.fields + 1) + " as in the first row");
        return "";
    }
    double reading = 0;
    if ((why = reading_in(r, s.ullage ? "" : typed, s.ullage ? typed : "", reading)))
        return "";
    if (s.columns.empty())
        s.columns = columns_of(r, Kind::fill);
    Row at = fill_row(r, reading);
    if (!finite_row(s.columns, at) || !std::isfinite(r.volumes.capacity)) {
        why = Refusal{Place::none, 0, not_finite, "", ""};
        return "";
    }
    std::string out;
    if (!s.started && r.format == Format::csv) {
        for (size_t k = 0; k < fields.size(); ++k)
            out += "field" + std::to_string(k + 1) + ",";
        for (size_t k = 0; k < s.columns.size(); ++k)
            out += (k ? "," : "") + std::string(s.columns[k].name);
        out += "\r\n";
    }
    s.started = true;
    s.fields = fields.size();
    if (r.format == Format::csv) {
        if (!fields.empty())
            out += before + ",";
        return out + csv_line(s.columns, at);
    }
    if (r.format == Format::json) {
        std::string line = "{";
        if (!fields.empty()) {
            line += "\"fields\":[";
            for (size_t k = 0; k < fields.size(); ++k)
                line += (k ? "," : "") + nlohmann::json(fields[k]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            line += "],";
        }
        for (size_t k = 0; k < s.columns.size(); ++k)
            line += (k ? ",\"" : "\"") + std::string(s.columns[k].name) + "\":" + exact(at.*s.columns[k].value);
        return line + "}\n";
    }
    return (fields.empty() ? "" : before + ", ") + text_line(r, Kind::readings, at);
}

Refusal compare_text(const Request &r, const Tank &chart, std::string &out)
{
    const Tank &t = r.tank;
    if (!(r.volumes.capacity > 0))
        return Refusal{Place::none, 0, "the tank has no volume to compare: give its length along the axis", "", ""};
    double span = t.depth - r.offset;
    if (chart.chart_x.back() > span)
        return refused(Opt::chart, "the chart reads up to " + shortest(chart.chart_x.back()) +
                                       ", beyond the tank's stick, " + shortest(span));
    double worst = -1, at = 0;
    std::string rows;
    char line[400];
    for (size_t k = 0; k < chart.chart_x.size(); ++k) {
        double h = chart.chart_x[k], v = chart.chart_y[k];
        double tank = r.volumes.capacity * fill_fraction(t, level_at(r, h)), d = tank - v;
        if (!std::isfinite(tank))
            return Refusal{Place::none, 0, not_finite, "", ""};
        if (std::fabs(d) > worst) {
            worst = std::fabs(d);
            at = h;
        }
        if (r.format == Format::csv) {
            rows += exact(h) + "," + exact(v) + "," + exact(tank) + "," + exact(d) + "\r\n";
        } else if (r.format == Format::json) {
            rows += std::string(k ? ",\n" : "\n") + "{\"stick\":" + exact(h) + ",\"chart\":" + exact(v) +
                    ",\"tank\":" + exact(tank) + ",\"difference\":" + exact(d) + "}";
        } else {
            snprintf(line, sizeof line, "Stick = %.2lf, chart volume = %.3lf, tank volume = %.3lf, difference = %.3lf\n",
                     h, v, tank, d);
            rows += line;
        }
    }
    double share = worst / r.volumes.capacity * 100;
    if (r.format == Format::csv) {
        out = "stick,chart,tank,difference\r\n" + rows;
    } else if (r.format == Format::json) {
        out = tank_object(r).text + ",\"rows\":[" + rows + "\n],\"largest\":{\"difference\":" + exact(worst) +
              ",\"stick\":" + exact(at) + ",\"percent_of_capacity\":" + exact(share) + "}}\n";
    } else {
        snprintf(line, sizeof line, "Largest difference = %.3lf at stick %.2lf, %.4lf%% of the tank's capacity\n",
                 worst, at, share);
        out = rows + line;
    }
    return {};
}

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
    // Left open, with no closing brace, until close is called; so the callers of tank_object can
    // add rows after its members.
    std::string text;
    void add(const char *key, const std::string &value)
    {
        text += (text.empty() ? "{" : ",") + quoted(key) + ":" + value;
    }
    void number(const char *key, double v) { add(key, exact(v)); }
    std::string close() const { return (text.empty() ? "{" : text) + "}"; }
};

// A row's members; keys[i] is column i's name, quoted, and a colon.
Object tank_object(const Request &r)
{
    const Shape &s = *r.shape;
    const Tank &t = r.tank;
    Object o;
    o.add("shape", quoted(s.name));
    if (r.volumes.unit)
        o.add("unit", quoted(r.volumes.unit->name));
    // The unit is added above this return, so these shapes carry it too; the capacity and the rest
    // they do not.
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
        // The total goes through the same texts as the liquid, from a row made for 1, a full tank,
        // at the same stick; so both lines share their units and rounding.
        Texts full = texts_of(r, kind, row_at(r.volumes, row.stick, 1));
        s += volumes_text(r, full, (std::string("Total volume of ") + solid + " = ").c_str()) + "\n";
    }
    s += "Tank has " + t.percent + "% of its full capacity remaining\n";
    if (r.volumes.capacity > 0)
        s += volumes_text(r, t, "Volume of liquid = ") + "\n";
    return s;
}

// A csv row: each column's digits appended to the line, CR LF at its end.
void csv_row(std::string &out, const std::vector<Column> &cols, const Row &r)
{
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i)
            out += ',';
        // A column holds a pointer to a member of Row, so the list of columns alone settles which
        // numbers are written and in what order.
        append_exact(out, r.*cols[i].value);
    }
    out += "\r\n";
}

// A json row's members; keys[i] is column i's name, quoted, and a colon.
void json_row(std::string &out, const std::vector<Column> &cols, const std::vector<std::string> &keys, const Row &r)
{
    out += '{';
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i)
            out += ',';
        out += keys[i];
        append_exact(out, r.*cols[i].value);
    }
    out += '}';
}

// Output gathered and handed to the sink a large piece at a time; once
// the sink stops it, nothing more is handed.
struct Pieces {
    const Sink &sink;
    std::string text;
    bool ok = true;
    void flush()
    {
        // ok never turns true again, so one refusal from the sink ends the output; the text is
        // cleared even then, or it would keep growing.
        if (ok && !text.empty())
            ok = sink.put(sink.ctx, text);
        text.clear();
    }
    // Tested after a row is added, so a piece may pass 65536 bytes by part of a row; csv goes by a
    // count of rows instead.
    bool full() const { return text.size() >= (1u << 16); }
};

bool to_string(void *ctx, const std::string &text)
{
    *static_cast<std::string *>(ctx) += text;
    return true;
}

} // namespace

// Appends the rows from index from on, at most count of them. Only a call with from at 0 writes
// the header, so calls for 0, 4096 and 8192 join into one csv.
void csv_rows(std::string &out, const Request &r, const Report &p, size_t from, size_t count)
{
    if (from == 0) {
        for (const Column &c : p.columns) {
            if (&c != &p.columns[0])
                out += ',';
            out += c.name;
        }
        out += "\r\n";
    }
    // Tests k - from rather than from + count, which could overflow for a huge count.
    for (size_t k = from; k < p.points.size() && k - from < count; ++k)
        csv_row(out, p.columns, row(r, p, k));
}

std::string tank_json(const Request &r)
{
    return tank_object(r).close();
}

// csv lines end in CR LF, under a header; json is one object, a table's
// rows in it a line each; text is a line a row.
bool write_report(const Request &r, const Report &p, const Sink &sink)
{
    size_t n = p.points.size();
    Pieces out{sink, {}};
    if (r.format == Format::csv) {
        for (size_t k = 0; k < n && out.ok; k += 4096) {
            csv_rows(out.text, r, p, k, 4096);
            out.flush();
        }
    } else if (r.format == Format::json) {
        std::vector<std::string> keys;
        for (const Column &c : p.columns)
            keys.push_back(quoted(c.name) + ":");
        out.text = tank_object(r).text;
        if (p.kind == Kind::fill) {
            // A single row is merged into the tank's object: substr(1) drops the row's opening
            // brace, and its closing one ends the whole. {"shape":"x" and {"stick":5} make
            // {"shape":"x","stick":5}.
            std::string one;
            json_row(one, p.columns, keys, row(r, p, 0));
            out.text += "," + one.substr(1) + "\n";
        } else {
            out.text += ",\"rows\":[";
            for (size_t k = 0; k < n && out.ok; ++k) {
                out.text += k ? ",\n" : "\n";
                json_row(out.text, p.columns, keys, row(r, p, k));
                if (out.full())
                    out.flush();
            }
            out.text += "\n]}\n";
        }
    } else {
        for (size_t k = 0; k < n && out.ok; ++k) {
            out.text += text_line(r, p.kind, row(r, p, k));
            if (out.full())
                out.flush();
        }
    }
    out.flush();
    return out.ok;
}

std::string report_text(const Request &r, const Report &p, Format f)
{
    // A copy, since the format is part of the request and r belongs to the caller. to_string never
    // stops the output, so the result of write_report is not looked at.
    Request as = r;
    as.format = f;
    std::string s;
    write_report(as, p, Sink{to_string, &s});
    return s;
}

// A stream's csv fields before the reading, one by one, quotes and all.
static std::vector<std::string> fields_of(const std::string &before)
{
    // Starts with one field, so n commas outside quotes give n + 1, empty ones included. A doubled
    // quote flips the flag twice and changes nothing. count_fields must split by the same rule.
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

// The count of a stream's csv fields before the reading, and when asked
// for, the fields themselves, quotes and all.
static size_t count_fields(const std::string &text, size_t end)
{
    size_t n = 1;
    bool quoted_field = false;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '"')
            quoted_field = !quoted_field;
        else if (text[i] == ',' && !quoted_field)
            ++n;
    }
    return n;
}

// Answers one line of a stream. True: a row was added to out. False with why set: the line is
// refused. False with why empty: the line is blank. s carries the first row's field count from
// call to call, and whether a row has gone out yet, so each stream needs a Stream of its own.
bool stream_row(const Request &r, Stream &s, const std::string &text, std::string &out, Refusal &why)
{
    why = {};
    size_t end = text.size();
    if (end && text[end - 1] == '\r')
        --end;
    // npos is the largest size_t, so an empty line lands here as well; past this point end is at
    // least 1 and end - 1 below cannot wrap.
    if (text.find_first_not_of(" \t") >= end)
        return false;
    // The reading is the last field. In A7,north,12.5 the last comma is at 8, so before is 8, from
    // is 9 and fields is 2.
    size_t comma = text.rfind(',', end - 1);
    size_t before = comma == std::string::npos ? 0 : comma;   // the fields' length
    size_t from = comma == std::string::npos ? 0 : comma + 1;
    // At least two characters, or a lone quote would count as both the opening and the closing
    // one.
    if (end - from >= 2 && text[from] == '"' && text[end - 1] == '"') {
        ++from;
        --end;
    }
    size_t fields = comma == std::string::npos ? 0 : count_fields(text, before);
    if (s.started && fields != s.fields) {
        why = refused(s.ullage ? Opt::ullage : Opt::stick, std::to_string(fields + 1) + " fields, not " +
                                                               std::to_string(s.fields + 1) + " as in the first row");
        return false;
    }
    std::string typed(text, from, end - from);
    double reading = 0;
    if ((why = reading_in(r, s.ullage ? "" : typed, s.ullage ? typed : "", reading)))
        return false;
    if (s.columns.empty())
        s.columns = columns_of(r, Kind::fill);
    Row at = fill_row(r, reading);
    // Checked before anything is added to out, so a refused line leaves it untouched; json also
    // has no way to write an infinity or a nan.
    if (!finite_row(s.columns, at) || !std::isfinite(r.volumes.capacity)) {
        why = Refusal{Place::none, 0, not_finite, "", ""};
        return false;
    }
    // The header waits for the first row accepted, since only then is the number of fields known:
    // two fields give field1,field2, and then the columns' names.
    if (!s.started && r.format == Format::csv) {
        for (size_t k = 0; k < fields; ++k)
            out += "field" + std::to_string(k + 1) + ",";
        for (size_t k = 0; k < s.columns.size(); ++k)
            out += (k ? "," : "") + std::string(s.columns[k].name);
        out += "\r\n";
    }
    // Set only here, after the last check: a refused line must not settle the field count that
    // later ones are held to.
    s.started = true;
    s.fields = fields;
    if (r.format == Format::csv) {
        if (fields) {
            out.append(text, 0, before);
            out += ',';
        }
        csv_row(out, s.columns, at);
    } else if (r.format == Format::json) {
        out += '{';
        if (fields) {
            // The fields are the stream's own bytes. dump throws on invalid UTF-8 by default; with
            // replace it puts in U+FFFD and goes on.
            std::vector<std::string> each = fields_of(text.substr(0, before));
            out += "\"fields\":[";
            for (size_t k = 0; k < each.size(); ++k)
                out += (k ? "," : "") + nlohmann::json(each[k]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            out += "],";
        }
        for (size_t k = 0; k < s.columns.size(); ++k) {
            out += k ? ",\"" : "\"";
            out += s.columns[k].name;
            out += "\":";
            append_exact(out, at.*s.columns[k].value);
        }
        out += "}\n";
    } else {
        if (fields) {
            out.append(text, 0, before);
            out += ", ";
        }
        out += text_line(r, Kind::readings, at);
    }
    return true;
}

// Works out the tank's volume at each stick of the chart and sets it against the chart's. out is
// set only at the end, so a refusal leaves it as it was.
Refusal compare_text(const Request &r, const Tank &chart, std::string &out)
{
    const Tank &t = r.tank;
    // Written with ! so that a nan is refused too; the capacity is also the divisor of share
    // below.
    if (!(r.volumes.capacity > 0))
        return Refusal{Place::none, 0, "the tank has no volume to compare: give its length along the axis", "", ""};
    double span = t.depth - r.offset;
    // back() needs a point in the chart, and is the highest stick only where the sticks ascend.
    if (chart.chart_x.back() > span)
        return refused(Opt::chart, "the chart reads up to " + shortest(chart.chart_x.back()) +
                                       ", beyond the tank's stick, " + shortest(span));
    // Below any absolute difference, so the first row sets at even if it differs by 0; the strict
    // > below keeps the first of equal ones.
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
    // worst has lost its sign: 2.5 either way in a capacity of 500 is 0.5 percent.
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

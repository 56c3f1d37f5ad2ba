// The output of a report: text as the dialogue writes its lines, csv and
// json with every number spelled alike, the shortest digits that read
// back as the same double.
#include "output.h"

#include "cells.h"
#include "csv.h"
#include "exact.h"


#include <cmath>
#include <cstdio>

namespace {

// A row's members; keys[i] is column i's name, quoted, and a colon.
// exact digits.
Json_object object_of(const std::vector<Member> &members)
{
    Json_object o;
    for (const Member &m : members)
        o.member(m.key.c_str(), m.is == Member::number ? exact(m.number_value)
                             : m.is == Member::text ? json_string(m.text_value)
                                                    : object_of(m.members).close());
    return o;
}

Json_object tank_object(const Request &r)
{
    return object_of(tank_members(r));
}

// The volumes of a text row or report after the first, as far as they
// apply: its unit, litres and US gallons.
std::string more_volumes(const Request &r, const Texts &t)
{
    std::string s;
    if (r.volumes.unit)
        s += std::string(" ") + r.volumes.unit->name + "3";
    if (!t.litres.empty())
        s += ", " + t.litres + " litres";
    if (!t.us_gallons.empty())
        s += ", " + t.us_gallons + " US gallons";
    return s;
}

// The volumes of a text row or report, as far as they apply.
std::string volumes_text(const Request &r, const Texts &t, const char *lead)
{
    return t.volume.empty() ? "" : lead + t.volume + more_volumes(r, t);
}

// The product's lines of a fill: the water and the rest, the correction
// to the base temperature, the net volume and the mass.
std::string product_lines(const Request &r, const Row &row, const Texts &t)
{
    const Product &p = r.product;
    std::string s;
    if (p.water_given) {
        s += "Volume of water = " + volume_words(r, row.water) + " (water on the stick " + fixed(2, p.water) + ")\n";
        s += "Volume of product = " + volume_words(r, row.product) + "\n";
    }
    if (p.corrected) {
        s += "Correction to " + p.base + " = " + t.ctl + " (" + p.basis + ")\n";
        s += "Net volume at " + p.base + " = " + volume_words(r, row.net) + "\n";
        if (row.mass > 0)
            s += "Mass = " + t.mass + " kg\n";
    }
    return s;
}

// A reading's line, as text_line words it, written onto out as it goes
// (the readings in bulk write a million of them).
void readings_line(std::string &out, const Request &r, const Row &row)
{
    const Volumes &v = r.volumes;
    out += "Stick wetted length = ";
    if (r.fractions)
        out += inches_text(row.stick, v.unit, r.fractions);
    else
        append_fixed(out, 2, row.stick);
    if (r.referenced) {
        out += ", ullage = ";
        if (r.fractions)
            out += inches_text(row.ullage, v.unit, r.fractions);
        else
            append_fixed(out, 2, row.ullage);
    }
    out += ", tank volume = ";
    append_fixed(out, 2, row.percent);
    out += '%';
    if (v.capacity > 0) {
        out += ", liquid volume = ";
        append_fixed(out, 3, row.volume);
        if (v.unit) {
            out += ' ';
            out += v.unit->name;
            out += "3, ";
            append_fixed(out, 3, row.litres);
            out += " litres";
            if (v.unit->cubic_inches > 0) {
                out += ", ";
                append_fixed(out, 3, row.us_gallons);
                out += " US gallons";
            }
        }
    }
    out += '\n';
}

std::string text_line(const Request &r, Kind kind, const Row &row)
{
    Texts t = texts_of(r, kind, row);
    if (kind == Kind::compare)
        return "Stick = " + t.stick + ", chart volume = " + t.chart + ", tank volume = " + t.volume +
               ", difference = " + t.difference + "\n";
    std::string ullage = t.ullage.empty() ? "" : ", ullage = " + t.ullage;
    if (kind == Kind::percent)
        return row_sentence(t.percent, t.stick, ullage);
    if (kind == Kind::chart || kind == Kind::volume || kind == Kind::readings)
        return "Stick wetted length = " + t.stick + ullage + ", tank volume = " + t.percent + "%" +
               volumes_text(r, t, ", liquid volume = ") + "\n";
    // The capacity as the dialogue prints it, then in the unit, litres and
    // US gallons where they apply.
    std::string s;
    if (r.volumes.capacity > 0) {
        Texts full = texts_of(r, kind, row_at(r.volumes, row.stick, 1));
        s += capacity_sentence(r.shape->solid ? r.shape->solid : "tank", full.volume, more_volumes(r, full));
    }
    s += fill_sentence(t.percent);
    if (r.fill_limit > 0)   // a propane tank's gauge reads the share of its water capacity
        s += "Its gauge reads " + t.percent + "% of the water capacity; it is filled to " + shortest(r.fill_limit * 100) +
             "% at most\n";
    if (r.volumes.capacity > 0)
        s += volumes_text(r, t, "Volume of liquid = ") + "\n" + product_lines(r, row, t);
    if (r.tank.lie.tilt != 0 && r.dip_assumed)   // a tilted tank's answer depends on where it was dipped
        s += "Dipped at the middle of the shell, " + shortest(r.tank.lie.dip_at) +
             " from the left tangent line: give the " + option(Opt::dip_at).noun + " if the opening is elsewhere\n";
    return s;
}

// A csv row: each column's digits, then (where some row is not reached)
// whether this one is.
void csv_row(std::string &out, const std::vector<Column> &cols, const Row &r, const char *reached = nullptr)
{
    Csv_row row{out};
    for (const Column &c : cols)
        row.number(r.*c.value);
    if (reached)
        row.word(reached);
    row.end();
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
        if (ok && !text.empty())
            ok = sink.put(sink.ctx, text);
        text.clear();
    }
    bool full() const { return text.size() >= (1u << 16); }
};

bool to_string(void *ctx, const std::string &text)
{
    *static_cast<std::string *>(ctx) += text;
    return true;
}

} // namespace

Sink to_string_sink(std::string &out)
{
    return Sink{to_string, &out};
}

void csv_rows(std::string &out, const Request &r, const Report &p, size_t from, size_t count)
{
    bool marked = !p.asked.empty();   // a row no reading reaches: a column says which
    if (from == 0) {
        Csv_row head{out};
        for (const Column &c : p.columns)
            head.word(c.name);
        if (marked)
            head.word("reached");
        head.end();
    }
    for (size_t k = from; k < p.points.size() && k - from < count; ++k)
        csv_row(out, p.columns, row(r, p, k), !marked ? nullptr : p.asked[k] > 0 ? "false" : "true");
}

std::string row_sentence(const std::string &percent, const std::string &stick, const std::string &more)
{
    return "Tank volume = " + percent + "%, stick wetted length = " + stick + more + "\n";
}

std::string fill_sentence(const std::string &percent)
{
    return "Tank has " + percent + "% of its full capacity remaining\n";
}

std::string capacity_sentence(const char *solid, const std::string &volume, const std::string &more)
{
    return std::string("Total volume of ") + solid + " = " + volume + more + "\n";
}

std::vector<Member> tank_members(const Request &r)
{
    const Shape &s = *r.shape;
    const Tank &t = r.tank;
    std::vector<Member> d;
    auto number = [](std::vector<Member> &to, const std::string &key, double v) {
        to.push_back({key, Member::number, v, "", {}});
    };
    auto text = [](std::vector<Member> &to, const std::string &key, const std::string &v) {
        to.push_back({key, Member::text, 0, v, {}});
    };
    text(d, key_of(option(Opt::shape)), s.name);
    if (r.volumes.unit)
        text(d, key_of(option(Opt::unit)), r.volumes.unit->name);
    if (s.menu)   // the dialogue's shapes are described by their name alone
        return d;
    for (int i = 0; i < s.dims; ++i)
        number(d, s.dim[i].key, dim_value(s, t, i));
    if (t.lie.width > 0)
        number(d, key_of(option(Opt::width)), t.lie.width);
    if (t.lie.tilt != 0) {
        number(d, key_of(option(Opt::tilt)), t.lie.tilt);
        number(d, key_of(option(Opt::dip_at)), t.lie.dip_at);
        number(d, "depth", t.depth);
    }
    if (r.wall > 0)
        number(d, key_of(option(Opt::wall)), r.wall);
    if (r.offset != 0)
        number(d, key_of(option(Opt::offset)), r.offset);
    if (r.referenced)
        number(d, key_of(option(Opt::reference_height)), r.reference);
    if (s.ends[0])
        number(d, key_of(option(Opt::overall)), t.ends[0].depth + t.shell + t.ends[1].depth);
    for (int i = 0; s.ends[0] && i < 2; ++i) {
        const Head &h = t.ends[i];
        Member head{s.ends[i], Member::object, 0, "", {}};
        text(head.members, "head", h.name);
        number(head.members, "depth", h.depth);
        if (h.kind == HeadKind::torispherical) {
            number(head.members, "crown", h.f);
            number(head.members, "knuckle", h.k);
        }
        if (h.angle > 0)
            number(head.members, "angle", h.angle);
        d.push_back(head);
    }
    number(d, "capacity", r.volumes.capacity);
    return d;
}

std::string tank_json(const Request &r)
{
    return tank_object(r).close();
}

std::string understood_line(const Request &r);

// A tank with standard heads as it was understood, so that a length taken
// for another shows at once: the shell between its tangent lines, each
// head and its depth, the length over both, and the capacity.
std::string understood(const Request &r)
{
    const Shape &s = *r.shape;
    const Tank &t = r.tank;
    bool lying = s.is.lies;
    std::string line = "Tank: a shell " + fixed(3, t.shell) + (lying ? " long" : " high") + ", " + fixed(3, t.diameter) +
                       " across";
    for (int i = 0; i < 2; ++i)
        line += std::string(i ? " and " : ", ") + s.ends[i] + " head " + head_text(t.ends[i]) +
                (t.ends[i].depth > 0 ? " " + fixed(3, t.ends[i].depth) + " deep" : "");
    line += ", " + fixed(3, t.ends[0].depth + t.shell + t.ends[1].depth) + " over both heads";
    Texts full = texts_of(r, Kind::fill, row_at(r.volumes, 0, 1));
    if (!full.volume.empty())
        line += "; capacity " + full.volume + more_volumes(r, full);
    return line + "\n";
}

// A comparison's largest difference, where, and as a percentage of the
// tank's capacity.
struct Largest {
    double difference, stick, share;
};

Largest largest_of(const Request &r, const Report &p)
{
    Largest l{-1, 0, 0};
    for (size_t k = 0; k < p.points.size(); ++k) {
        Row at = row(r, p, k);
        if (std::fabs(at.difference) > l.difference) {
            l.difference = std::fabs(at.difference);
            l.stick = at.stick;
        }
    }
    l.share = l.difference / r.volumes.capacity * 100;
    return l;
}

// csv lines end in CR LF, under a header; json is one object, a table's
// rows in it a line each; text is a line a row. A comparison ends with its
// largest difference.
bool write_report(const Request &r, const Report &p, const Sink &sink)
{
    size_t n = p.points.size();
    Pieces out{sink, {}};
    bool compared = p.kind == Kind::compare;
    if (r.format == Format::csv) {
        for (size_t k = 0; k < n && out.ok; k += 4096) {
            csv_rows(out.text, r, p, k, 4096);
            out.flush();
        }
    } else if (r.format == Format::json) {
        std::vector<std::string> keys;
        for (const Column &c : p.columns)
            keys.push_back(json_string(c.name) + ":");
        out.text = tank_object(r).text;
        if (p.kind == Kind::fill) {
            std::string one;
            json_row(one, p.columns, keys, row(r, p, 0));
            out.text += "," + one.substr(1) + "\n";
        } else {
            out.text += ",\"rows\":[";
            for (size_t k = 0; k < n && out.ok; ++k) {
                out.text += k ? ",\n" : "\n";
                json_row(out.text, p.columns, keys, row(r, p, k));
                if (!p.asked.empty() && p.asked[k] > 0)
                    out.text.insert(out.text.size() - 1, ",\"reached\":false");
                if (out.full())
                    out.flush();
            }
            out.text += "\n]";
            if (compared) {
                Largest l = largest_of(r, p);
                Json_object o;
                o.number("difference", l.difference);
                o.number("stick", l.stick);
                o.number("percent_of_capacity", l.share);
                out.text += ",\"largest\":" + o.close();
                if (!p.warning.empty())
                    out.text += ",\"warning\":" + json_string(p.warning);
            }
            out.text += "}\n";
        }
    } else {
        if (r.shape->ends[0])
            out.text += understood(r);
        for (size_t k = 0; k < n && out.ok; ++k) {
            out.text += text_line(r, p.kind, row(r, p, k));
            if (!p.asked.empty() && p.asked[k] > 0)
                out.text.insert(out.text.size() - 1, ", not reached (" + fixed(2, p.asked[k]) + "% asked)");
            if (out.full())
                out.flush();
        }
        if (compared) {
            Largest l = largest_of(r, p);
            out.text += "Largest difference = " + fixed(3, l.difference) + " at stick " + fixed(2, l.stick) + ", " +
                        fixed(4, l.share) + "% of the tank's capacity\n";
        }
    }
    out.flush();
    return out.ok;
}

std::string report_text(const Request &r, const Report &p, Format f)
{
    Request as = r;
    as.format = f;
    std::string s;
    write_report(as, p, to_string_sink(s));
    return s;
}

void stream_write(const Request &r, Stream &s, const Row &at, bool clamped, std::string &out)
{
    const std::vector<std::string> &passed = s.fields_read;
    size_t fields = passed.size();
    if (!s.started && r.format == Format::csv) {
        Csv_row head{out};
        for (size_t k = 0; k < fields; ++k)
            head.text(s.headed ? s.names[k] : "field" + std::to_string(k + 1));
        for (const Column &c : s.columns)
            head.word(c.name);
        if (r.clamp > 0)
            head.word("clamped");
        head.end();
    }
    s.started = true;
    if (r.format == Format::csv) {
        Csv_row row{out};
        for (const std::string &f : passed)
            row.text(f);
        for (const Column &c : s.columns)
            row.number(at.*c.value);
        if (r.clamp > 0)
            row.word(clamped ? "true" : "false");
        row.end();
    } else if (r.format == Format::json) {
        Json_row o{out};
        if (fields) {
            std::string list = "[";
            for (size_t k = 0; k < passed.size(); ++k)
                list += (k ? "," : "") + json_string(passed[k]);
            o.member("fields", list + "]");
        }
        for (const Column &c : s.columns)
            o.number(c.name, at.*c.value);
        if (clamped)
            o.member("clamped", "true");
        o.end();
    } else {
        for (const std::string &f : passed)
            out += f + ", ";
        readings_line(out, r, at);
        if (clamped)
            out.insert(out.size() - 1, ", clamped");
    }
}

std::string understood_line(const Request &r)
{
    return understood(r);
}

// A volume in the tank's unit, and in litres and US gallons where they
// apply, as the fill's own volume is written.
std::string volume_words(const Request &r, double v)
{
    Row x = row_at(r.volumes, 0, 0);
    x.volume = v;
    if (r.volumes.unit) {
        x.litres = v * r.volumes.unit->litres;
        x.us_gallons = (v * r.volumes.unit->cubic_inches) / gallon_cubic_inches;
    }
    return volumes_text(r, texts_of(r, Kind::chart, x), "");
}


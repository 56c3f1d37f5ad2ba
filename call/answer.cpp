// The answer to a request: judged by the table of options and the shared
// rules, computed whole, then written in the format asked.
#include "call.h"

#include "cells.h"
#include "csv.h"
#include "exact.h"
#include "presets.h"

#include <algorithm>
#include <cstdio>

namespace {

// Every option given is one the command offers; a tank's name, which a
// request holds as a tank file does, whatever the command (only a tank
// file's own writing shows it).
Refusal offered(const Call &c)
{
    const Command_row &cmd = command_row(c.command);
    for (const Option &o : options)
        if (o.commands && o.id != Opt::name && given(c.asked, o.id) && !(o.commands & cmd.offers))
            return refused(o.id, std::string("not an option of ") + cmd.name);
    return {};
}

// A command of the sensor bridge's, which is a program of its own.
Refusal bridges(const Call &c)
{
    return refused_none(std::string("the sensor bridge answers ") + command_row(c.command).name + ", not the call");
}

// A line of readings in bulk: the reading, or a csv row whose last field
// is the reading and whose other fields stand before the row's own. Its
// row appended to out; false with no row for an empty line, for the
// header (a first line whose reading is no number), and for a refusal
// (why set).
bool stream_line(const Request &r, Stream &s, const std::string &text, std::string &out, Refusal &why)
{
    why = {};
    Opt place = s.ullage ? Opt::ullage : Opt::stick;
    size_t end = text.size();
    if (end && text[end - 1] == '\r')
        --end;
    for (size_t i = 0; i < end; ++i) {   // a NUL or another control byte: the line is no row, never a cut one
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            char x[8];
            snprintf(x, sizeof x, "\\x%02x", c);
            why = refused(place, std::string("a control character (") + x + ") in the line");
            return false;
        }
    }
    if (text.find_first_not_of(" \t") >= end)
        return false;
    std::vector<std::string> &passed = s.fields_read;
    if (Refusal bad = csv_fields(end == text.size() ? text : text.substr(0, end), "", passed)) {
        why = refused(place, bad.why);
        return false;
    }
    std::string typed = std::move(passed.back());
    passed.pop_back();
    size_t fields = passed.size();
    double v = 0;
    bool number = read_length(typed, r.volumes.unit, v).empty();
    // A first line whose reading is no number is the header: the fields'
    // names. (A reading with digits in it is a reading refused.)
    bool words = typed.find_first_of("0123456789") == std::string::npos;
    if (!s.started && !s.headed && !number && (fields > 0 || words)) {
        s.headed = true;
        s.fields = fields;
        s.names = passed;
        return false;
    }
    if ((s.started || s.headed) && fields != s.fields) {
        why = refused(place, std::to_string(fields + 1) + " fields, not " + std::to_string(s.fields + 1) +
                                 " as in the first row");
        return false;
    }
    if (s.columns.empty())
        s.columns = bulk_columns(r);
    Row at;
    bool clamped = false;
    if ((why = bulk_fill(r, s.columns, s.ullage, number, v, typed, at, clamped)))
        return false;
    s.fields = fields;
    stream_write(r, s, at, clamped, out);
    return true;
}

// Readings in bulk, each a row of one stream: csv under one header, text
// a line each, json a list of the rows' objects.
Refusal readings(const Call &c, const Request &r, std::string &out)
{
    Stream s{c.ullage, false, 0, {}, false, {}};
    std::string rows;
    for (size_t k = 0; k < c.readings.size(); ++k) {
        Refusal why;
        size_t before = rows.size();
        if (!stream_line(r, s, c.readings[k], rows, why) && why) {
            why.line = static_cast<long>(k + 1);
            return why;
        }
        if (r.format == Format::json && rows.size() > before) {   // each row's object, a line, into the list
            rows.pop_back();
            out += (out.empty() ? "[\n" : ",\n") + rows.substr(before);
            rows.resize(before);
        }
    }
    if (r.format == Format::json)
        out = (out.empty() ? "[" : out) + "\n]\n";
    else
        out = rows;
    return {};
}

// The answer of a tank already judged, into out.
Refusal answered(const Call &c, const Request &r, const Sink &sink, std::string &out, Answered &more)
{
    const Asked &a = c.asked;
    auto understood = [&r](std::string text) {
        return r.format == Format::text && r.shape->ends[0] ? understood_line(r) + text : text;
    };
    switch (c.command) {
    case Command::describe: {
        std::string file = tank_file_text(r, a.name.empty() ? c.from.name : a.name);
        if (r.format != Format::json) {
            out = file;
        } else {
            Json_object j;
            j.string("tank_file", file);
            out = j.close() + "\n";
        }
        return {};
    }
    case Command::fit: {
        Fit f;
        if (Refusal bad = fit_of(c.text, c.text_name, a, r, f))
            return bad;
        more.tank_file = tank_file_text(f.request, a.name.empty() ? c.from.name : a.name);
        out = fit_text(r, f, more.tank_file);
        return {};
    }
    case Command::delivery: {
        Delivery d;
        if (Refusal bad = delivery_of(a, r, d))
            return bad;
        out = understood(delivery_text(r, d));
        return {};
    }
    case Command::ledger:
    case Command::leak: {
        Ledger l;
        if (Refusal bad = ledger_of(c.text, c.text_name, a, r, l))
            return bad;
        if (c.command == Command::ledger) {
            out = understood(ledger_text(r, l));
            more.judged = true;
            for (const Period &p : l.periods)
                if (!p.pass)
                    more.verdict = Verdict::fail;
            return {};
        }
        Leak k;
        if (!a.by.empty()) {   // each month too: a fail where any fails
            std::vector<Month_leak> months;
            if (Refusal bad = leaks_by_month(l, a, r, k, months))
                return bad;
            out = understood(leak_months_text(r, k, months));
            more.leak = k;
            more.judged = true;
            more.verdict = Verdict::pass;
            for (const Month_leak &m : months)
                if (m.leak.verdict == Verdict::fail || (m.leak.verdict == Verdict::inconclusive && more.verdict == Verdict::pass))
                    more.verdict = m.leak.verdict;
            return {};
        }
        if (Refusal bad = leak_of(l, a, r, k))
            return bad;
        out = understood(leak_text(r, k));
        more.leak = k;
        more.judged = true;
        more.verdict = k.verdict;
        return {};
    }
    case Command::compare: {
        Tank chart;
        if (Refusal bad = typed_chart(c.text, c.text_name, chart, r.volumes.unit))
            return bad;
        Report p;
        if (Refusal bad = compare_of(r, chart, c.text_name, p))
            return bad;
        more.warning = p.warning;
        write_report(r, p, sink);
        return {};
    }
    case Command::exported: {
        Export e;
        if (Refusal bad = export_of(a, r, e))
            return bad;
        out = export_text(r, e);
        return {};
    }
    case Command::record: {
        Record rec;
        if (Refusal bad = record_of(c.text, c.text_name, a, r, rec))
            return bad;
        out = record_text(r, rec);
        if (!a.output.empty() && !c.draw)
            return refused(Opt::output, "this build writes no PDF (it was built without cairo)");
        if (!a.output.empty() && !c.draw(r, rec, more.document))
            return refused(Opt::output, "the PDF could not be drawn");
        more.judged = true;
        for (const Record_month &m : rec.months)
            if (m.leak.verdict == Verdict::fail || std::any_of(m.periods.begin(), m.periods.end(), [](const Period &p) { return !p.pass; }))
                more.verdict = Verdict::fail;
            else if (m.leak.verdict == Verdict::inconclusive && more.verdict == Verdict::pass)
                more.verdict = Verdict::inconclusive;
        return {};
    }
    case Command::watch:
    case Command::history:
        return bridges(c);
    case Command::presets:   // answered before a tank is judged
    case Command::fill:
    case Command::table:
        break;
    }
    if (c.bulk)
        return readings(c, r, out);
    Report p;
    if (Refusal bad = report_of(r, c.command == Command::fill ? Kind::fill : table_kind(r), p))
        return bad;
    write_report(r, p, sink);
    return {};
}

} // namespace

namespace {

Refusal judge_call(const Call &c, Request &r)
{
    if (command_row(c.command).program[0])
        return bridges(c);
    if (Refusal bad = offered(c))
        return from_file(bad, c.asked, c.from);
    Asked a = c.asked;
    if (Refusal bad = preset_into(a))
        return from_file(bad, c.asked, c.from);
    Refusals no;
    table_rules(a, shape_named(a.shape), no);
    if (!no.empty())
        return from_file(no.front(), c.asked, c.from);
    if (a.shape.empty())
        return refused_shape("the shape is needed");
    if (c.bulk || c.command == Command::exported) {   // no reading of the tank's own
        a.stick.clear();
        a.ullage.clear();
    } else if (!a.clamp.empty()) {
        return refused(Opt::clamp, "only for readings in bulk (" + named(Opt::stick) + " - or " +
                                       named(Opt::ullage) + " -)");
    }
    if (c.command == Command::fill && !c.bulk && a.stick.empty() && a.ullage.empty() && a.dips.empty())
        return refused_none(named(Opt::stick) + " or " + named(Opt::ullage) + " is needed");
    bool books = c.command == Command::ledger || c.command == Command::leak || c.command == Command::fit ||
                 c.command == Command::record;
    if (Refusal bad = request_of(books ? without_product(a) : a, r))
        return from_file(bad, c.asked, c.from);
    return {};
}

} // namespace

Refusal answer(const Call &c, const Sink &sink, Answered &more)
{
    if (c.command == Command::presets) {   // no tank: each preset's own
        if (Refusal bad = offered(c))
            return bad;
        std::vector<Preset_capacity> rows;
        Format f = Format::text;
        for (const Preset &p : presets) {
            Asked a;
            a.preset = p.name;
            a.format = c.asked.format;
            Request r;
            if (Refusal bad = request_of(a, r))
                return bad;
            f = r.format;
            Row full = row_at(r.volumes, r.tank.depth, 1);   // the full tank, as a fill writes it
            rows.push_back({&p, std::string(p.nominal_unit) == "litres" ? full.litres : full.us_gallons});
        }
        sink.put(sink.ctx, presets_text(f, rows));
        return {};
    }
    Request r;
    if (Refusal bad = judge_call(c, r))
        return bad;
    std::string out;
    if (Refusal bad = answered(c, r, sink, out, more))
        return bad;
    if (!out.empty())
        sink.put(sink.ctx, out);
    return {};
}

Refusal bulk_of(const Call &c, Bulk &b)
{
    Call as = c;
    as.bulk = true;
    b.stream = Stream{c.ullage, false, 0, {}, false, {}};
    return judge_call(as, b.request);
}

bool bulk_number(Bulk &b, double reading, std::string &out, Refusal &why)
{
    Row at;
    if (!bulk_values(b, reading, at, why))
        return false;
    b.stream.fields_read.clear();
    stream_write(b.request, b.stream, at, b.clamped, out);
    return true;
}

bool bulk_values(Bulk &b, double reading, Row &at, Refusal &why)
{
    Stream &s = b.stream;
    if (s.columns.empty())
        s.columns = bulk_columns(b.request);
    why = bulk_fill(b.request, s.columns, s.ullage, true, reading, shortest(reading), at, b.clamped);
    return !why;
}

Refusal bulk_water(Bulk &b, double water)
{
    Request &r = b.request;
    double at = 0;
    if (Refusal bad = reading_number(r, false, water, shortest(water), at)) {
        bad.at = Place::option;
        bad.index = static_cast<int>(Opt::water);
        return bad;
    }
    r.product.water_given = true;
    r.product.water = at;
    r.product.water_fraction = fill_fraction(r.tank, level_at(r, at));
    return {};
}

bool bulk_row(Bulk &b, const std::string &line, std::string &out, Refusal &why)
{
    return stream_line(b.request, b.stream, line, out, why);
}

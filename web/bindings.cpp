// The page's way into the core, compiled to WebAssembly: what the page
// may offer (the catalogue), and the answer to what a person typed, both
// as json text. What was typed is judged, computed and formatted by the
// report layer, as for the command line; this file only turns json into
// a request and the report back into json.
#include "exact.h"
#include "call.h"
#include "stick.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#ifndef DIPSTICK_VERSION
#define DIPSTICK_VERSION "unknown"
#endif

namespace {

using json = nlohmann::ordered_json;

// The last answer, kept until the next call; the page copies it at once.
std::string last_text;

const char *give(const json &j)
{
    last_text = j.dump();
    return last_text.c_str();
}

// An option a refusal names, as the page's boxes are named.
std::string the_box(const Option &o)
{
    return std::string("the ") + o.noun;
}

json refusal(const std::string &place, const std::string &why)
{
    return json{{"ok", false}, {"place", place}, {"why", spelled(why, the_box)}};
}

// A refusal as the page names its place: the request's own key ("dims"
// for a dimension, with its index; "tank" for what a tank file gave),
// and why, a dimension's with its label first as the page's message
// shows it.
json page_refusal(const Refusal &r, const Shape *shape)
{
    json j;
    std::string why = r.at == Place::shape ? r.why + " (" + menu_letters() + ", or a name from the list)" : r.why;
    if (r.line > 0) {   // a text's line: a chart's, a ledger's
        j["place"] = r.at == Place::option ? key_of(option(r.opt())) : "ledger";
        j["line"] = r.line;
        if (!r.column.empty())
            j["column"] = r.column;
        why = r.origin + ":" + std::to_string(r.line) + ": " + (r.column.empty() ? "" : r.column + ": ") + why;
    } else if (!r.origin.empty()) {
        j["place"] = "tank";
        why = r.origin + ": " + r.key + ": " + why;
    } else if (r.at == Place::shape) {
        j["place"] = key_of(option(Opt::shape));
    } else if (r.at == Place::dim) {
        j["place"] = key_of(option(Opt::dims));
        if (r.index >= 0 && shape) {
            j["dim"] = r.index;
            why = std::string(shape->dim[r.index].label) + ": " + r.why;
        }
    } else if (r.at == Place::head) {
        j["place"] = head_places()[static_cast<size_t>(r.index)];
    } else if (r.at == Place::option) {
        j["place"] = key_of(option(r.opt()));
    } else if (r.at == Place::file) {
        j["place"] = key_of(option(Opt::tank));
    } else {
        j["place"] = "";
    }
    j["why"] = spelled(why, the_box);
    return j;
}

// Every refusal of a request, the first as the answer's own.
json refused_json(const Refusals &all, const Shape *shape)
{
    json out = page_refusal(all.front(), shape);
    out["ok"] = false;
    json list = json::array();
    for (const Refusal &r : all)
        list.push_back(page_refusal(r, shape));
    out["all"] = list;
    return out;
}

json texts_json(const Texts &t)
{
    json j = {{"stick", t.stick}, {"percent", t.percent}};
    if (!t.volume.empty())
        j["volume"] = t.volume;
    if (!t.litres.empty())
        j["litres"] = t.litres;
    if (!t.us_gallons.empty())
        j["us_gallons"] = t.us_gallons;
    return j;
}

// A description's members as json.
json members_json(const std::vector<Member> &members)
{
    json j = json::object();
    for (const Member &m : members)
        j[m.key] = m.is == Member::number ? json(m.number_value)
                   : m.is == Member::text ? json(m.text_value)
                                          : members_json(m.members);
    return j;
}

json describe(const Request &r)
{
    const Shape &s = *r.shape;
    const Tank &t = r.tank;
    json about = members_json(tank_members(r));
    json d;
    d["shape"] = s.name;
    d["depth"] = t.depth;
    d["offset"] = r.offset;
    d["depth_text"] = texts_of(r, Kind::fill, Row{t.depth, 0, 0, 0, 0, 0, 0, 0}).stick;
    d["capacity"] = r.volumes.capacity > 0 ? json(r.volumes.capacity) : json(nullptr);
    if (r.volumes.capacity > 0) {
        json full = texts_json(texts_of(r, Kind::fill, row_at(r.volumes, t.depth, 1)));
        full.erase("stick");
        full.erase("percent");
        d["capacity_texts"] = full;
    }
    d["unit"] = r.volumes.unit ? json(r.volumes.unit->name) : json(nullptr);
    // The tank with standard heads as the command line words what it
    // understood: "a shell 8.000 long, 2.500 across, ...".
    if (s.ends[0]) {
        std::string line = understood_line(r);
        const std::string lead = "Tank: ";
        if (line.rfind(lead, 0) == 0)
            line.erase(0, lead.size());
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        d["understood"] = line;
    }
    json dims = json::array();
    for (int i = 0; i < s.dims; ++i)
        dims.push_back({{"label", s.dim[i].label}, {"value", dim_value(s, t, i)}});
    d["dims"] = dims;
    json heads = json::array();
    for (int i = 0; s.ends[0] && i < 2; ++i) {
        json head = {{"place", s.ends[i]}};
        head.update(about[s.ends[i]]);
        heads.push_back(head);
    }
    d["heads"] = heads;
    return d;
}

json row_json(const std::vector<Column> &cols, const Row &r)
{
    json j;
    for (const Column &c : cols)
        j[c.name] = r.*c.value;
    return j;
}

// The fill at the reading, what is left, and what the texts show.
json fill_of(const Request &r, const Report &p)
{
    Row at = row(r, p, 0), space = space_of(r.volumes, at);
    json j = row_json(p.columns, at);
    j["default"] = r.defaulted;
    json texts = texts_json(texts_of(r, p.kind, at));
    json left = texts_json(texts_of(r, p.kind, space));
    texts["space_percent"] = left["percent"];
    if (r.volumes.capacity > 0) {
        left.erase("stick");
        left.erase("percent");
        texts["space"] = left;
    }
    // The product's: the water and the rest, the net volume, the mass.
    const Product &b = r.product;
    if (r.volumes.capacity > 0 && (b.water_given || b.corrected)) {
        json books = {{"product", volume_words(r, at.product)}};
        if (b.water_given)
            books["water"] = volume_words(r, at.water);
        if (b.corrected) {
            books["base"] = b.base;
            books["basis"] = b.basis;
            books["ctl"] = fixed(5, b.ctl);
            books["net"] = volume_words(r, at.net);
            if (at.mass > 0)
                books["mass"] = fixed(1, at.mass);
        }
        texts["books"] = books;
    }
    j["texts"] = texts;
    return j;
}

// A table's rows from..from+count: each row's values and texts.
// The percentage a row no reading reaches asked, as its text ("" for a
// row reached), for each of rows from..from+count.
json asked_of(const Report &p, size_t from, size_t count)
{
    json asked = json::array();
    for (size_t k = from; !p.asked.empty() && k < p.points.size() && k < from + count; ++k)
        asked.push_back(p.asked[k] > 0 ? fixed(2, p.asked[k]) : "");
    return asked;
}

void rows_of(const Request &r, const Report &p, size_t from, size_t count, json &values, json &texts)
{
    for (size_t k = from; k < p.points.size() && k < from + count; ++k) {
        Row at = row(r, p, k);
        json line = json::array();
        for (const Column &c : p.columns)
            line.push_back(at.*c.value);
        values.push_back(std::move(line));
        Texts x = texts_of(r, p.kind, at);
        json shown = json::array();
        for (const Column &c : p.columns)   // each text under its own column
            shown.push_back(x.*c.text);
        texts.push_back(std::move(shown));
    }
}

// A table's kind, columns and size; with its rows, their texts and its
// csv when whole.
json table_of(const Request &r, const Report &p, bool whole = true)
{
    json t;
    t["kind"] = p.kind == Kind::chart ? "step" : p.kind == Kind::volume ? "volume" : "percent";
    json names = json::array();
    for (const Column &c : p.columns)
        names.push_back(c.name);
    t["columns"] = names;
    t["count"] = p.points.size();
    if (!whole)
        return t;
    json values = json::array(), texts = json::array();
    rows_of(r, p, 0, p.points.size(), values, texts);
    t["asked"] = asked_of(p, 0, p.points.size());
    t["rows"] = values;
    t["texts"] = texts;
    t["csv"] = report_text(r, p, Format::csv);
    return t;
}

// The page's worker keeps its last answer's table, to be shown a window
// of rows at a time and downloaded as csv when asked.
struct Kept_table {
    Request request;
    Report report;
    bool valid = false;
};
Kept_table last;

// What a request asks, read by the one call's reader (a tank file's text
// in it, `tank`, read; what the request gives itself wins), and where r is
// given judged into it (a ledger's tank without the product's options,
// which its rows take): null, or the refusal, with every refusal beside
// the first.
json asked_in(const json &req, Call &c, Request *r, bool books = false)
{
    if (Refusal bad = call_of(req.dump(), c))
        return bad.at == Place::file ? page_refusal(bad, nullptr) : refusal(bad.key, bad.why);
    if (!r)
        return nullptr;
    Refusals all = judged(books ? without_product(c.asked) : c.asked, *r);
    if (all.empty())
        return nullptr;
    for (Refusal &no : all)
        no = from_file(no, c.asked, c.from);
    return refused_json(all, shape_named(c.asked.shape));
}

// A request's json, or null for one that is no json object.
json request_json(const char *request)
{
    json req = json::parse(request, nullptr, false);
    return req.is_discarded() || !req.is_object() ? json(nullptr) : req;
}

// What a request's text asks, judged into r where r is given: null, or
// the refusal.
json judged_json(const char *request, Asked &a, Origins &from, Request *r)
{
    json req = request_json(request);
    if (req.is_null())
        return refusal("", "the request is not a json object");
    Call c;
    json no = asked_in(req, c, r);
    a = c.asked;
    from = c.from;
    return no;
}

json answer_to(const json &req, bool whole = true)
{
    Call c;
    Request r;
    if (json no = asked_in(req, c, &r); !no.is_null())
        return no;
    Report fill, table;
    if (Refusal no = report_of(r, Kind::fill, fill))
        return refused_json({no}, r.shape);
    if (Refusal no = report_of(r, table_kind(r), table))
        return refused_json({no}, r.shape);
    json plot = json::array();
    for (const Point &p : ::plot(r.tank, 200))
        plot.push_back({p.stick, p.fraction * 100});
    json out = {{"ok", true}, {"tank", describe(r)}, {"fill", fill_of(r, fill)}, {"plot", plot},
                {"table", table_of(r, table, whole)}};
    if (!whole) {
        last.request = r;
        last.report = std::move(table);
        last.valid = true;
    }
    return out;
}

// The tanks a program holds open through the package, by handle: each
// judged once, with its solver, so that a reading costs a reading.
struct Held {
    Request request;
    std::unique_ptr<Solver> solver;   // of request's tank
    std::vector<Column> columns;      // of a fill
    std::vector<double> values;       // the last fill by number's, a column each
};
std::map<double, std::unique_ptr<Held>> held;
double handles = 0;

Held *held_at(double handle)
{
    auto it = held.find(handle);
    return it == held.end() ? nullptr : it->second.get();
}

} // namespace

extern "C" {

// The one call: a json request in, its json answer out, as the C
// library's dipstick_call gives it.
const char *dipstick_call(const char *request)
{
    last_text = call(request ? request : "");
    return last_text.c_str();
}

// The shapes, heads and units the page offers, with the facts it shows.
const char *dipstick_catalogue()
{
    json shapes_j = json::array();
    for (const Shape &s : shapes) {
        json dims = json::array();
        for (int i = 0; i < s.dims; ++i)
            dims.push_back({{"label", s.dim[i].label}, {"default", s.dim[i].def}, {"walls", s.dim[i].walls}});
        json ends = json::array();
        for (int i = 0; s.ends[0] && i < 2; ++i)
            ends.push_back(s.ends[i]);
        // What the list says of a shape below its name.
        std::string about = s.menu            ? std::string(s.menu).substr(4)
                            : s.is.charted    ? "a maker's chart of sticks and volumes"
                            : s.is.lies       ? "lying cylindrical shell with standard heads"
                            : s.ends[0]       ? "standing cylindrical shell with standard heads"
                                              : "rectangular tank";
        shapes_j.push_back({{"name", s.name},
                            {"about", about},
                            {"letter", s.menu ? json(std::string(1, static_cast<char>(s.letter))) : json(nullptr)},
                            {"menu", s.menu ? json(s.menu) : json(nullptr)},
                            {"solid", s.solid != nullptr},
                            {"lies", s.is.lies},
                            {"charted", s.is.charted},
                            {"dims", dims},
                            {"ends", ends}});
    }
    json heads_j = json::array();
    for (const HeadForm &h : head_forms)
        heads_j.push_back({{"name", h.name}, {"args", h.args}, {"about", h.about}});
    json units_j = json::array();
    for (const Unit &u : units)
        units_j.push_back({{"name", u.name}, {"words", u.words}, {"gallons", u.cubic_inches > 0}, {"litres", u.litres},
                           {"paper", u.paper}, {"on_paper", u.on_paper}});
    const char *applies[] = {"any", "lying", "sections", "heads", "charted", "walled"};
    const char *boxes[] = {"", "tank", "zero", "product", "fractions", "table", "delivery", "ledger"};
    json options_j = json::array();
    for (const Option &o : options) {
        json excludes = json::array();
        for (Opt x : o.excludes)
            if (x != Opt::none)
                excludes.push_back(key_of(option(x)));
        options_j.push_back({{"key", key_of(o)},
                             {"flag", flag_of(o)},
                             {"noun", o.noun},
                             {"described", o.described},
                             {"addressed", o.addressed},
                             {"applies", applies[static_cast<int>(o.applies)]},
                             {"excludes", excludes},
                             {"help", help_of(o)},
                             {"box", boxes[static_cast<int>(o.page.group)]},
                             {"length", o.value == Value::length},
                             {"label", o.page.label ? o.page.label : ""},
                             {"hint", o.page.hint ? o.page.hint : ""}});
    }
    return give({{"shapes", shapes_j},
                 {"heads", heads_j},
                 {"places", head_places()},
                 {"units", units_j},
                 {"options", options_j},
                 {"version", DIPSTICK_VERSION}});
}

// The answer to a request: the tank, the fill at the reading, the plot
// and the table, or the refusal of what was typed.
const char *dipstick_answer(const char *request)
{
    json req = request_json(request);
    if (req.is_null())
        return give(refusal("", "the request is not a json object"));
    return give(answer_to(req));
}

// The answer without the table's rows, which stay here for
// dipstick_rows and dipstick_csv: what a page asks while it shows a long
// table a window at a time.
const char *dipstick_summary(const char *request)
{
    last.valid = false;
    json req = request_json(request);
    if (req.is_null())
        return give(refusal("", "the request is not a json object"));
    return give(answer_to(req, false));
}

// Rows from..from+count of the last summary's table: their values and
// texts.
const char *dipstick_rows(double from, double count)
{
    json values = json::array(), texts = json::array();
    if (last.valid && from >= 0 && count >= 0)
        rows_of(last.request, last.report, static_cast<size_t>(from), static_cast<size_t>(count), values, texts);
    json asked = last.valid && from >= 0 && count >= 0
                     ? asked_of(last.report, static_cast<size_t>(from), static_cast<size_t>(count))
                     : json::array();
    return give({{"rows", values}, {"texts", texts}, {"asked", asked}});
}

// The last summary's table as the command line's csv.
const char *dipstick_csv()
{
    last_text = last.valid ? report_text(last.request, last.report, Format::csv) : "";
    return last_text.c_str();
}

// Rows from..from+count of the last summary's table as csv (its header
// before row 0), dipstick_size() bytes: the csv a piece at a time, so
// that the page joins the pieces' bytes and never holds the whole as text.
const char *dipstick_csv_part(double from, double count)
{
    last_text.clear();
    if (last.valid && from >= 0 && count >= 0)
        csv_rows(last_text, last.request, last.report, static_cast<size_t>(from), static_cast<size_t>(count));
    return last_text.c_str();
}

// The size in bytes of the last answer.
double dipstick_size()
{
    return static_cast<double>(last_text.size());
}

// The tank file (TOML) of a request's tank, or its refusal, as json.
const char *dipstick_describe(const char *request)
{
    Asked a;
    Origins from;
    Request r;
    if (json no = judged_json(request, a, from, &r); !no.is_null())
        return give(no);
    return give({{"ok", true}, {"toml", tank_file_text(r, a.name.empty() ? from.name : a.name)}});
}

// What a request asks once a tank file's text in it (`tank`) is read: the
// form's fields, as typed, for a page to show.
const char *dipstick_asked(const char *request)
{
    Asked a;
    Origins from;
    if (json no = judged_json(request, a, from, nullptr); !no.is_null())
        return give(no);
    json j = {{"ok", true}};
    j[key_of(option(Opt::shape))] = a.shape;
    j[key_of(option(Opt::dims))] = a.dims;
    j[key_of(option(Opt::name))] = a.name.empty() ? from.name : a.name;
    for (const Option &o : options)   // what describes a tank, as the form shows it
        if (o.described && o.field && o.value != Value::shape && o.id != Opt::name && !(a.*o.field).empty())
            j[key_of(o)] = a.*o.field;
    for (const auto &[place, head] : a.heads)
        if (!head.empty())
            j[place] = head;
    return give(j);
}

constexpr long page_days_most = 100000;

// A delivery checked, or a ledger's worksheet: {"request": {the tank and
// its options}, "ledger": "csv text"}, with the leak rate its days show
// where "leak" is true and the tank fitted to its meters where "fit" is,
// and without the worksheet's rows where "rows" is false; without
// "ledger", the delivery the request's dips before and after give.
const char *dipstick_books(const char *text)
{
    json whole = request_json(text);
    if (whole.is_null() || !whole["request"].is_object())
        return give(refusal("", "give the request"));
    // A ledger's temperatures are its rows': its tank is judged without
    // the product's options, which its rows take.
    Call c;
    Request r;
    if (json no = asked_in(whole["request"], c, &r, whole.contains("ledger")); !no.is_null())
        return give(no);
    const Asked &a = c.asked;
    if (whole.contains("ledger")) {
        if (!whole["ledger"].is_string())
            return give(refusal("ledger", "must be the ledger's csv text"));
        // The page holds a worksheet whole, its rows and their texts: a
        // phone's memory sets how many days it takes, not the books.
        const std::string &csv = whole["ledger"].get_ref<const std::string &>();
        long lines = static_cast<long>(std::count(csv.begin(), csv.end(), '\n')) + (csv.empty() || csv.back() == '\n' ? 0 : 1);
        if (lines - 1 > page_days_most)
            return give(refusal("ledger", "too many days for this page: at most 100,000 (the command line takes any number)"));
        Ledger l;
        if (Refusal bad = ledger_of(whole["ledger"].get<std::string>(), "ledger", a, r, l))
            return give(refused_json({bad}, r.shape));
        json rows = json::array(), periods = json::array();
        bool with_rows = whole.value("rows", true);
        for (const Ledger_row &w : with_rows ? l.rows : std::vector<Ledger_row>{})
            rows.push_back({{"date", w.date}, {"first", w.first}, {"stick", w.stick}, {"water", w.water},
                            {"volume", w.volume}, {"water_volume", w.water_volume}, {"opening", w.opening},
                            {"delivered", w.delivered}, {"sold", w.sold}, {"book", w.book}, {"over_short", w.over_short},
                            {"cumulative", w.cumulative}, {"flags", w.flags},
                            {"texts", {fixed(3, w.stick), fixed(3, w.water), fixed(3, w.volume), fixed(3, w.opening),
                                       fixed(3, w.delivered), fixed(3, w.sold), fixed(3, w.book), fixed(3, w.over_short),
                                       fixed(3, w.cumulative)}}});
        for (const Period &p : l.periods)
            periods.push_back({{"start", p.start}, {"end", p.end}, {"flow_through", p.flow_through},
                               {"allowance", p.allowance}, {"cumulative", p.cumulative},
                               {"verdict", p.pass ? "pass" : "fail"}, {"repeated", p.repeated},
                               {"texts", {fixed(3, p.flow_through), fixed(3, p.allowance), fixed(3, p.cumulative)}}});
        Request as_csv = r;
        as_csv.format = Format::csv;
        json out = {{"ok", true}, {"unit", l.unit.name}, {"rule", l.rule}, {"rows", rows}, {"periods", periods}};
        if (with_rows)
            out["csv"] = ledger_text(as_csv, l);
        // The tank fitted to the meters, where asked.
        if (whole.value("fit", false)) {
            Fit f;
            if (Refusal bad = fit_of(whole["ledger"].get<std::string>(), "ledger", a, r, f)) {
                out["fit"] = {{"why", page_refusal(bad, r.shape)["why"]}};
            } else {
                json params = json::object();
                // In the command line's digits: six significant for the
                // value (its size alone where its sign is not known), two
                // for its error.
                for (const Fitted &p : f.parameters) {
                    char value[48], error[48];
                    snprintf(value, sizeof value, p.either_sign ? "\u00b1%.6g" : "%.6g", p.value);
                    snprintf(error, sizeof error, "%.2g", p.standard_error);
                    params[p.name] = {{"value", p.value}, {"standard_error", p.standard_error},
                                      {"either_sign", p.either_sign}, {"texts", {value, error}}};
                }
                out["fit"] = {{"parameters", params}, {"spread_before", f.spread_before}, {"spread_after", f.spread_after},
                              {"texts", {fixed(3, f.spread_before), fixed(3, f.spread_after)}},
                              {"toml", tank_file_text(f.request, "")}};
                if (!f.note.empty())
                    out["fit"]["note"] = f.note;
            }
        }
        // The leak rate the days show, where asked and there are days enough.
        Leak k;
        if (whole.value("leak", false) && !leak_of(l, a, r, k))
            out["leak"] = {{"rate", k.rate}, {"standard_error", k.standard_error}, {"detectable", k.detectable},
                           {"threshold", k.threshold}, {"meter", k.meter}, {"unit", std::string(k.unit.name) + " an hour"},
                           {"verdict", verdict_name(k.verdict)}, {"days", k.days},
                           {"texts", {fixed(4, k.rate), fixed(4, k.standard_error), fixed(4, k.detectable),
                                      fixed(4, k.threshold), fixed(4, k.detect)}}};
        return give(out);
    }
    Delivery d;
    if (Refusal bad = delivery_of(a, r, d))
        return give(refused_json({bad}, r.shape));
    Request t = r;
    t.format = Format::text;
    json j = {{"ok", true}, {"unit", d.unit.name}, {"delivered", d.delivered}, {"text", delivery_text(t, d)}};
    if (d.net)
        j["delivered_net"] = d.delivered_net;
    if (d.ticketed) {
        j["ticket"] = d.ticket;
        j["difference"] = d.difference;
        j["difference_percent"] = d.percent;
    }
    return give(j);
}

// A product's correction to its base temperature: {"temperature": "30C",
// "density": "840", ...} gives {"ok": true, "ctl", "base", "basis"}.
const char *dipstick_correction_of(const char *text)
{
    json req = request_json(text);
    if (req.is_null())
        return give(refusal("", "the request is not a json object"));
    Call c;
    if (Refusal bad = call_of(req.dump(), c))
        return give(refusal(bad.key, bad.why));
    const Asked &a = c.asked;
    for (const Option &o : options)
        if (given(a, o.id) && (!(o.commands & on_product) || o.id == Opt::water))
            return give(refusal(key_of(o), "not an option of a product"));
    Refusals rules;
    table_rules(a, nullptr, rules);
    if (!rules.empty())
        return give(refused_json(rules, nullptr));
    if (a.temperature.empty())
        return give(refusal(key_of(option(Opt::temperature)), "give the product's temperature (15C, 59F)"));
    Request r{};
    Refusals no;
    judge_product(a, r, no);
    if (!no.empty())
        return give(refused_json(no, nullptr));
    return give({{"ok", true}, {"ctl", r.product.ctl}, {"base", r.product.base}, {"basis", r.product.basis}});
}

// Lengths typed in one unit, in another: {"texts": [...], "from": "m",
// "to": "cm"} gives {"ok": true, "texts": [...]}, each converted, or as
// it was where it is no length.
const char *dipstick_convert(const char *request)
{
    json req = request_json(request);
    if (req.is_null() || !req["texts"].is_array() || !req["from"].is_string() || !req["to"].is_string())
        return give(refusal("", "give texts, from and to"));
    const Unit *from = unit_named(req["from"].get<std::string>()), *to = unit_named(req["to"].get<std::string>());
    json texts = json::array();
    for (const json &t : req["texts"])
        texts.push_back(t.is_string() ? json(converted(t.get<std::string>(), from, to)) : t);
    return give({{"ok", true}, {"texts", texts}});
}

// A tank held open for many readings: its handle and its description, or
// the refusal of what was asked.
const char *dipstick_open(const char *request)
{
    Asked a;
    Origins from;
    auto h = std::make_unique<Held>();
    if (json no = judged_json(request, a, from, &h->request); !no.is_null())
        return give(no);
    h->solver = std::make_unique<Solver>(solver_for(h->request.tank));
    h->columns = columns_of(h->request, Kind::fill);
    h->values.resize(h->columns.size());
    json names = json::array();
    for (const Column &c : h->columns)
        names.push_back(c.name);
    json out = {{"ok", true}, {"handle", ++handles}, {"tank", describe(h->request)}, {"columns", names}};
    held[handles] = std::move(h);
    return give(out);
}

// The fill of a held tank at a reading typed on the stick or, when stick
// is empty, as the ullage: the row's values, or the refusal.
const char *dipstick_fill_at(double handle, const char *stick, const char *ullage)
{
    Held *h = held_at(handle);
    if (!h)
        return give(refusal("", "no such tank: it was closed"));
    const Request &r = h->request;
    double reading = 0;
    if (Refusal no = reading_in(r, stick ? stick : "", ullage ? ullage : "", reading))
        return give(refused_json({no}, r.shape));
    Row at = fill_row(r, reading, &h->solver->kept);
    std::vector<Column> cols = columns_of(r, Kind::fill);
    if (!finite_row(cols, at))
        return give(refusal("", not_finite));
    json out = row_json(cols, at);
    out["ok"] = true;
    return give(out);
}

// The fill of a held tank at a reading given as a number, the hot path of
// a program that reads a sensor: the row's values, a column each in the
// order the tank was opened with, in the held tank's own buffer (its
// address); 0 where the reading is refused (dipstick_fill_at says why).
const double *dipstick_fill_number(double handle, double reading)
{
    Held *h = held_at(handle);
    if (!h)
        return nullptr;
    const Request &r = h->request;
    if (!(reading >= stick_least(r) && reading <= stick_most(r)))
        return nullptr;
    Row at = fill_row(r, reading, &h->solver->kept);
    if (!finite_row(h->columns, at))
        return nullptr;
    for (size_t i = 0; i < h->columns.size(); ++i)
        h->values[i] = at.*h->columns[i].value;
    return h->values.data();
}

// The reading at which a held tank holds this fraction of its capacity,
// as the C library's dipstick_reading gives it; NaN for none.
double dipstick_reading_of(double handle, double fraction)
{
    Held *h = held_at(handle);
    if (!h || !(fraction >= 0 && fraction <= 1))
        return NAN;
    const Request &r = h->request;
    double stick = stick_alone(*h->solver, 0, r.tank.depth, fraction);
    return reading_at(r, stick);
}

void dipstick_close(double handle)
{
    held.erase(handle);
}

// A request's table alone: its kind, columns, rows, texts and csv.
const char *dipstick_table(const char *request)
{
    Asked a;
    Origins from;
    Request r;
    if (json no = judged_json(request, a, from, &r); !no.is_null())
        return give(no);
    Report table;
    if (Refusal no = report_of(r, table_kind(r), table))
        return give(refused_json({no}, r.shape));
    return give({{"ok", true}, {"table", table_of(r, table)}});
}

// The shortest digits of v as csv and json spell them: the same text on
// every platform (the tests compare it with the native program's).
const char *dipstick_exact(double v)
{
    last_text = exact(v);
    return last_text.c_str();
}

} // extern "C"

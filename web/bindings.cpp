// The page's way into the core, compiled to WebAssembly: what the page
// may offer (the catalogue), and the answer to what a person typed, both
// as json text. What was typed is judged, computed and formatted by the
// report layer, as for the command line; this file only turns json into
// a request and the report back into json.
#include "exact.h"
#include "report.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#ifndef DIPSTICK_VERSION
#define DIPSTICK_VERSION "unknown"
#endif

namespace {

using json = nlohmann::ordered_json;

// The last answer, kept until the next call; the page copies it at once.
std::string answer;

const char *give(const json &j)
{
    answer = j.dump();
    return answer.c_str();
}

// A request's field as typed: its text, or "" when it is missing or not
// a text.
std::string field(const json &req, const char *key)
{
    auto it = req.find(key);
    return it != req.end() && it->is_string() ? it->get<std::string>() : "";
}

json refusal(const std::string &place, const std::string &why)
{
    return json{{"ok", false}, {"place", place}, {"why", why}};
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

json describe(const Request &r)
{
    const Shape &s = *r.shape;
    const Tank &t = r.tank;
    json about = json::parse(tank_json(r));
    json d;
    d["shape"] = s.name;
    d["depth"] = t.depth;
    d["offset"] = r.offset;
    d["depth_text"] = texts_of(r, Kind::fill, Row{t.depth, 0, 0, 0, 0, 0}).stick;
    d["capacity"] = r.volumes.capacity > 0 ? json(r.volumes.capacity) : json(nullptr);
    if (r.volumes.capacity > 0) {
        json full = texts_json(texts_of(r, Kind::fill, row_at(r.volumes, t.depth, 1)));
        full.erase("stick");
        full.erase("percent");
        d["capacity_texts"] = full;
    }
    d["unit"] = r.volumes.unit ? json(r.volumes.unit->name) : json(nullptr);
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
    j["texts"] = texts;
    return j;
}

// A table's rows from..from+count: each row's values and texts.
void rows_of(const Request &r, const Report &p, size_t from, size_t count, json &values, json &texts)
{
    for (size_t k = from; k < p.points.size() && k < from + count; ++k) {
        Row at = row(r, p, k);
        json line = json::array();
        for (const Column &c : p.columns)
            line.push_back(at.*c.value);
        values.push_back(std::move(line));
        Texts x = texts_of(r, p.kind, at);
        json shown = p.kind == Kind::percent ? json{x.percent, x.stick} : json{x.stick, x.percent};
        for (const std::string *v : {&x.volume, &x.litres, &x.us_gallons})
            if (!v->empty())
                shown.push_back(*v);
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

// What a request says, in the command line's words.
Asked asked_of(const json &req, std::string &bad)
{
    Asked a;
    a.shape = field(req, "shape");
    if (auto it = req.find("dims"); it != req.end() && it->is_array())
        for (const json &d : *it)
            a.dims.push_back(d.is_string() ? d.get<std::string>() : "");
    while (!a.dims.empty() && a.dims.back().empty())
        a.dims.pop_back();   // empty boxes at the end take their defaults
    for (const std::string &d : a.dims)
        if (d.empty())
            bad = "a dimension is empty: only those at the end take their defaults";
    a.ends = field(req, "ends");
    for (const Shape &s : shapes)
        for (int i = 0; s.ends[0] && i < 2; ++i)
            a.heads.push_back({s.ends[i], field(req, s.ends[i])});
    a.width = field(req, "width");
    a.tilt = field(req, "tilt");
    a.dip_at = field(req, "dip_at");
    a.offset = field(req, "offset");
    a.reference = field(req, "reference_height");
    a.volume_step = field(req, "volume_step");
    a.chart = field(req, "chart");
    a.chart_name = "chart";
    a.length = field(req, "length");
    a.unit = field(req, "unit");
    a.stick = field(req, "stick");
    a.ullage = field(req, "ullage");
    a.increment = field(req, "increment");
    a.step = field(req, "step");
    return a;
}

// Every refusal of what was asked, not only the first: each refused field
// is set aside (a dimension takes its default, another field is left out)
// and the rest judged again. Each has its place, and for a dimension its
// place among the dimensions.
json all_refusals(Asked a)
{
    json all = json::array();
    for (int k = 0; k < 16; ++k) {
        Request r;
        Refusal no = request_of(a, r);
        if (!no)
            break;
        json one = {{"place", no.place.empty() ? "dims" : no.place}, {"why", no.why}};
        const Shape *s = shape_named(a.shape);
        bool cleared = false;
        if (no.place.empty() && s) {
            for (int i = 0; i < s->dims && i < static_cast<int>(a.dims.size()); ++i)
                if (no.why.rfind(std::string(s->dim[i].label) + ":", 0) == 0) {
                    one["dim"] = i;
                    a.dims[static_cast<size_t>(i)] = shortest(s->dim[i].def);
                    cleared = true;
                }
        } else {
            const std::pair<const char *, std::string Asked::*> fields[] = {
                {"ends", &Asked::ends},       {"width", &Asked::width},
                {"tilt", &Asked::tilt},       {"dip-at", &Asked::dip_at},
                {"length", &Asked::length},   {"unit", &Asked::unit},
                {"offset", &Asked::offset},   {"reference-height", &Asked::reference},
                {"stick", &Asked::stick},     {"ullage", &Asked::ullage},
                {"increment", &Asked::increment}, {"step", &Asked::step},
                {"volume-step", &Asked::volume_step},
            };
            for (const auto &[place, field] : fields)
                if (no.place == place) {
                    (a.*field).clear();
                    cleared = true;
                }
            for (auto &[place, head] : a.heads)
                if (no.place == place) {
                    head.clear();
                    cleared = true;
                }
        }
        all.push_back(one);
        if (!cleared)
            break;
    }
    return all;
}

// What a request asks, a tank file's text in it (`tank`) read (what the
// request gives itself wins), and where r is given judged into it: null,
// or the refusal, with every refusal beside the first.
json asked_in(const json &req, Asked &a, Origins &from, Request *r)
{
    std::string bad;
    a = asked_of(req, bad);
    if (!bad.empty())
        return refusal("dims", bad);
    if (std::string toml = field(req, "tank"); !toml.empty())
        if (Refusal no = tank_file(toml, "tank file", a, from))
            return refusal(no.place, no.why);
    if (!r)
        return nullptr;
    if (Refusal no = request_of(a, *r)) {
        no = from_file(no, r, a, from);
        json out = refusal(no.place.empty() ? "dims" : no.place, no.why);
        out["all"] = all_refusals(a);
        return out;
    }
    return nullptr;
}

// A request's json, or null for one that is no json object.
json request_json(const char *request)
{
    json req = json::parse(request, nullptr, false);
    return req.is_discarded() || !req.is_object() ? json(nullptr) : req;
}

json answer_to(const json &req, bool whole = true)
{
    Asked a;
    Origins from;
    Request r;
    if (json no = asked_in(req, a, from, &r); !no.is_null())
        return no;
    Report fill, table;
    if (Refusal no = report_of(r, Kind::fill, fill))
        return refusal(no.place, no.why);
    if (Refusal no = report_of(r, table_kind(r), table))
        return refusal(no.place, no.why);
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

} // namespace

extern "C" {

// The shapes, heads and units the page offers, with the facts it shows.
const char *dipstick_catalogue()
{
    json shapes_j = json::array();
    for (const Shape &s : shapes) {
        json dims = json::array();
        for (int i = 0; i < s.dims; ++i)
            dims.push_back({{"label", s.dim[i].label}, {"default", s.dim[i].def}});
        json ends = json::array();
        for (int i = 0; s.ends[0] && i < 2; ++i)
            ends.push_back(s.ends[i]);
        shapes_j.push_back({{"name", s.name},
                            {"letter", s.menu ? json(std::string(1, static_cast<char>(s.letter))) : json(nullptr)},
                            {"menu", s.menu ? json(s.menu) : json(nullptr)},
                            {"solid", s.solid != nullptr},
                            {"lies", s.lies},
                            {"charted", s.charted},
                            {"dims", dims},
                            {"ends", ends}});
    }
    json heads_j = json::array();
    for (const HeadForm &h : head_forms)
        heads_j.push_back({{"name", h.name}, {"args", h.args}, {"about", h.about}});
    json units_j = json::array();
    for (const Unit &u : units)
        units_j.push_back({{"name", u.name}, {"gallons", u.cubic_inches > 0}});
    return give({{"shapes", shapes_j}, {"heads", heads_j}, {"units", units_j}, {"version", DIPSTICK_VERSION}});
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
    return give({{"rows", values}, {"texts", texts}});
}

// The last summary's table as the command line's csv.
const char *dipstick_csv()
{
    answer = last.valid ? report_text(last.request, last.report, Format::csv) : "";
    return answer.c_str();
}

// The tank file (TOML) of a request's tank, or its refusal, as json.
const char *dipstick_describe(const char *request)
{
    json req = request_json(request);
    if (req.is_null())
        return give(refusal("", "the request is not a json object"));
    Asked a;
    Origins from;
    Request r;
    if (json no = asked_in(req, a, from, &r); !no.is_null())
        return give(no);
    std::string name = field(req, "name");
    return give({{"ok", true}, {"toml", tank_file_text(r, name.empty() ? from.name : name)}});
}

// What a request asks once a tank file's text in it (`tank`) is read: the
// form's fields, as typed, for a page to show.
const char *dipstick_asked(const char *request)
{
    json req = request_json(request);
    if (req.is_null())
        return give(refusal("", "the request is not a json object"));
    Asked a;
    Origins from;
    if (json no = asked_in(req, a, from, nullptr); !no.is_null())
        return give(no);
    json j = {{"ok", true}, {"shape", a.shape}, {"dims", a.dims}, {"name", from.name}};
    for (auto [key, value] : {std::pair<const char *, const std::string *>{"ends", &a.ends}, {"width", &a.width},
                              {"tilt", &a.tilt}, {"dip_at", &a.dip_at}, {"length", &a.length}, {"unit", &a.unit},
                              {"offset", &a.offset}, {"reference_height", &a.reference}, {"chart", &a.chart}})
        if (!value->empty())
            j[key] = *value;
    for (const auto &[place, head] : a.heads)
        if (!head.empty())
            j[place] = head;
    return give(j);
}

// The shortest digits of v as csv and json spell them: the same text on
// every platform (the tests compare it with the native program's).
const char *dipstick_exact(double v)
{
    answer = exact(v);
    return answer.c_str();
}

} // extern "C"

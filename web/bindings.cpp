// The page's way into the core, compiled to WebAssembly: what the page
// may offer (the catalogue), and the answer to what a person typed, both
// as json text. Everything the page shows is computed here, by the same
// geometry and calibration as the command line, and judged by the same
// rules; the texts with decimals are formatted here too, by the C
// library's printf, so that they read as the command line's.
#include "chart.h"
#include "exact.h"
#include "heads.h"
#include "shapes.h"
#include "stick.h"
#include "table.h"
#include "tank.h"
#include "typed.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// The last answer, kept until the next call; the page copies it at once.
std::string answer;

const char *give(const json &j)
{
    answer = j.dump();
    return answer.c_str();
}

std::string fixed(const char *format, double v)
{
    char s[400];
    snprintf(s, sizeof s, format, v);
    return s;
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

// csv as the command line writes it: a header, then a line a row, each
// ending in CR LF, every number the shortest that reads back.
std::string csv(const std::vector<Column> &cols, const std::vector<Row> &rows)
{
    std::string s;
    for (const Column &c : cols)
        s += (&c == &cols[0] ? "" : ",") + std::string(c.name);
    s += "\r\n";
    for (const Row &r : rows) {
        for (const Column &c : cols)
            s += (&c == &cols[0] ? "" : ",") + exact(r.*c.value);
        s += "\r\n";
    }
    return s;
}

json describe(const Shape &s, const Volumes &v)
{
    json t;
    t["shape"] = s.name;
    t["depth"] = tank.depth;
    t["depth_text"] = fixed("%.2lf", tank.depth);
    t["capacity"] = v.capacity > 0 ? json(v.capacity) : json(nullptr);
    t["unit"] = v.unit ? json(v.unit->name) : json(nullptr);
    json dims = json::array();
    for (int i = 0; i < s.dims; ++i)
        dims.push_back({{"label", s.dim[i].label}, {"value", tank.*(s.dim[i].dest)}});
    t["dims"] = dims;
    json heads = json::array();
    for (int i = 0; s.ends[0] && i < 2; ++i) {
        const Head &h = tank.ends[i];
        json head = {{"place", s.ends[i]}, {"head", h.name}, {"depth", h.depth}};
        if (h.kind == HeadKind::torispherical) {
            head["crown"] = h.f;
            head["knuckle"] = h.k;
        }
        heads.push_back(head);
    }
    t["heads"] = heads;
    return t;
}

// The volumes of a row as texts, three decimals as the command line's.
void volume_texts(json &texts, const Volumes &v, const Row &r)
{
    if (v.capacity > 0)
        texts["volume"] = fixed("%.3lf", r.volume);
    if (v.capacity > 0 && v.unit) {
        texts["litres"] = fixed("%.3lf", r.litres);
        if (v.unit->cubic_inches > 0)
            texts["us_gallons"] = fixed("%.3lf", r.us_gallons);
    }
}

json row_json(const std::vector<Column> &cols, const Row &r)
{
    json j;
    for (const Column &c : cols)
        j[c.name] = r.*c.value;
    return j;
}

// The fill at the reading, what is left, and what the texts show.
json fill_at(const Volumes &v, double stick, bool defaulted)
{
    double f = fill_fraction(stick);
    Row r = row_at(v, stick, f);
    std::vector<Column> cols = columns(v);
    if (!finite_row(cols, r))
        return nullptr;
    json j = row_json(cols, r);
    j["default"] = defaulted;
    json texts = {{"stick", fixed("%.2lf", stick)}, {"percent", fixed("%.2lf", r.percent)},
                  {"space_percent", fixed("%.2lf", 100 - r.percent)}};
    volume_texts(texts, v, r);
    if (v.capacity > 0) {
        Row left{stick, 100 - r.percent, v.capacity - r.volume, 0, 0};
        if (v.unit) {
            left.litres = left.volume * v.unit->litres;
            left.us_gallons = (left.volume * v.unit->cubic_inches) / 231;
        }
        json space;
        volume_texts(space, v, left);
        texts["space"] = space;
    }
    j["texts"] = texts;
    return j;
}

bool keep(void *marks, double pct, double stick)
{
    static_cast<std::vector<Row> *>(marks)->push_back(Row{stick, pct, 0, 0, 0});
    return true;
}

// The table the request asks for: by percentage, the dialogue's rows (or
// full precision for the tanks with heads); by step, the dip chart.
json table_of(const Shape &s, const Volumes &v, const json &req, std::string &place, std::string &why)
{
    std::string step_text = field(req, "step");
    json t;
    std::vector<Row> rows;
    std::vector<Column> cols;
    json texts = json::array();
    if (!step_text.empty()) {
        Step step;
        if (!(why = step_refusal(step_text, step)).empty()) {
            place = "step";
            return nullptr;
        }
        cols = columns(v);
        int d = step_decimals(step);
        for (const Point &p : chart(step)) {
            rows.push_back(row_at(v, p.stick, p.fraction));
            json tx = {fixed(("%." + std::to_string(d) + "lf").c_str(), p.stick), fixed("%.2lf", rows.back().percent)};
            json vt;
            volume_texts(vt, v, rows.back());
            for (auto &x : vt)
                tx.push_back(x);
            texts.push_back(tx);
        }
        t["kind"] = "step";
    } else {
        double inc = 10;
        if (!(why = increment_refusal(field(req, "increment"), inc)).empty()) {
            place = "increment";
            return nullptr;
        }
        cols = percent_columns();
        table(inc, s.fine ? stick_fine : stick_for, keep, &rows);
        for (const Row &r : rows)
            texts.push_back({fixed("%.2lf", r.percent), fixed("%.2lf", r.stick)});
        t["kind"] = "percent";
    }
    json names = json::array(), values = json::array();
    for (const Column &c : cols)
        names.push_back(c.name);
    for (const Row &r : rows) {
        if (!finite_row(cols, r)) {
            why = "the tank gives results that are not finite numbers";
            return nullptr;
        }
        json row = json::array();
        for (const Column &c : cols)
            row.push_back(r.*c.value);
        values.push_back(row);
    }
    t["columns"] = names;
    t["rows"] = values;
    t["texts"] = texts;
    t["csv"] = csv(cols, rows);
    return t;
}

// Fill fractions over the whole stick, for the plot.
json plot_of(int points)
{
    json p = json::array();
    for (int k = 0; k <= points; ++k) {
        double h = k == points ? tank.depth : tank.depth * k / points;
        p.push_back({h, fill_fraction(h) * 100});
    }
    return p;
}

json answer_to(const json &req)
{
    const Shape *s = shape_named(field(req, "shape"));
    if (!s)
        return refusal("shape", "unknown shape '" + shown(field(req, "shape")) + "'");
    Typed typed;
    if (auto it = req.find("dims"); it != req.end() && it->is_array())
        for (const json &d : *it)
            typed.dims.push_back(d.is_string() ? d.get<std::string>() : "");
    while (!typed.dims.empty() && typed.dims.back().empty())
        typed.dims.pop_back();   // empty boxes at the end take their defaults
    for (std::string &d : typed.dims)
        if (d.empty())
            return refusal("dims", "a dimension is empty: only those at the end take their defaults");
    typed.ends = field(req, "ends");
    for (int i = 0; s->ends[0] && i < 2; ++i)
        typed.end[i] = field(req, s->ends[i]);
    if (Refusal r = typed_tank(*s, typed))
        return refusal(r.place.empty() ? "dims" : r.place, r.why);
    Volumes v{s->solid ? tank.capacity : 0, nullptr};
    if (std::string length = field(req, "length"); !length.empty()) {
        double l = 0;
        if (Refusal r = typed_length(*s, length, l))
            return refusal(r.place, r.why);
        v.capacity = tank.area * l;
    }
    if (std::string unit = field(req, "unit"); !unit.empty() && !(v.unit = unit_named(unit)))
        return refusal("unit", "unknown unit '" + shown(unit) + "'");
    json out = {{"ok", true}, {"tank", describe(*s, v)}};
    std::string stick = field(req, "stick"), ullage = field(req, "ullage");
    bool defaulted = stick.empty() && ullage.empty();
    double at = tank.depth / 3;   // the dialogue's default reading
    if (!defaulted)
        if (Refusal r = typed_reading(stick, ullage, at))
            return refusal(r.place, r.why);
    json fill = fill_at(v, at, defaulted);
    if (fill.is_null())
        return refusal("", "the tank gives results that are not finite numbers");
    out["fill"] = fill;
    out["plot"] = plot_of(200);
    std::string place, why;
    json t = table_of(*s, v, req, place, why);
    if (t.is_null())
        return refusal(place, why);
    out["table"] = t;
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
                            {"dims", dims},
                            {"ends", ends}});
    }
    json heads_j = json::array();
    for (const HeadForm &h : head_forms)
        heads_j.push_back({{"name", h.name}, {"args", h.args}, {"about", h.about}});
    json units_j = json::array();
    for (const Unit &u : units)
        units_j.push_back({{"name", u.name}, {"gallons", u.cubic_inches > 0}});
    return give({{"shapes", shapes_j}, {"heads", heads_j}, {"units", units_j}});
}

// The answer to a request: the tank, the fill at the reading, the plot
// and the table, or the refusal of what was typed.
const char *dipstick_answer(const char *request)
{
    json req = json::parse(request, nullptr, false);
    if (req.is_discarded() || !req.is_object())
        return give(refusal("", "the request is not a json object"));
    return give(answer_to(req));
}

} // extern "C"

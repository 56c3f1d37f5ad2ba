// The page's json, written whole from what the core computed.
#include "page_json.h"

#include "exact.h"
#include "presets.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

using json = nlohmann::ordered_json;

// An option a refusal names, as the page's boxes are named.
std::string the_box(const Option &o)
{
    return std::string("the ") + o.noun;
}

// In the json library's braces, a list whose items are all pairs starting with a string becomes an
// object, and any other list an array. The nested objects here and below depend on that.
json refusal_of(const std::string &place, const std::string &why)
{
    return json{{"error", {{"place", place}, {"why", spelled(why, the_box)}}}};
}

// A refusal as the page names its place: the request's own key ("dims"
// for a dimension, with its index; "tank" for what a tank file gave),
// and why, a dimension's with its label first as the page's message
// shows it.
json placed(const Refusal &r, const Shape *shape)
{
    // The tests run from the most particular to the most general. A refusal with a line uses its
    // origin in the message too, so testing the origin first would file it under "tank" and lose
    // its line and column.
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
        // With a negative index or no shape, the refusal keeps the place of the dimensions as a
        // whole, without "dim" or a label.
        if (r.index >= 0 && shape) {
            j["dim"] = r.index;
            why = std::string(shape->dim[r.index].label) + ": " + r.why;
        }
    } else if (r.at == Place::head) {
        // The index picks the head's place from head_places() and is not tested here, so a refusal
        // at a head must carry a valid one.
        j["place"] = head_places()[static_cast<size_t>(r.index)];
    } else if (r.at == Place::option) {
        j["place"] = key_of(option(r.opt()));
    } else if (r.at == Place::file) {
        j["place"] = key_of(option(Opt::tank));
    } else {
        j["place"] = "";
    }
    // The boxes' names are put in last, over the finished message, so that option names in a
    // prefix or label are treated like those in the reason.
    j["why"] = spelled(why, the_box);
    return j;
}

// Every refusal of a request, the first as the answer's own: the call's
// {"error": {...}}, with every refusal in "all".
json refused_json(const Refusals &all, const Shape *shape)
{
    // There must be at least one refusal, since front() of an empty list is undefined. The first
    // one appears twice, on its own and as the first item of "all", and the items of "all" carry
    // no list themselves.
    json first = placed(all.front(), shape);
    json list = json::array();
    for (const Refusal &r : all)
        list.push_back(placed(r, shape));
    first["all"] = list;
    return json{{"error", first}};
}

// The stick and percentage are written even when empty, while a volume that does not apply has no
// key at all. Callers that want volumes alone erase the first two.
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
    // Starting from an empty object makes a description without members {} instead of null, in
    // nested objects as well, since the function calls itself for them.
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
    // Kept as json so that each head's own members can be looked up by its place further down.
    json about = members_json(tank_members(r));
    json d;
    d["shape"] = s.name;
    d["depth"] = t.depth;
    d["offset"] = r.offset;
    // The row is only a carrier for the depth: its stick text is the one part used, which gives
    // the depth the same decimals as the sticks shown elsewhere.
    d["depth_text"] = texts_of(r, Kind::fill, Row{t.depth, 0, 0, 0, 0, 0, 0, 0}).stick;
    d["capacity"] = r.volumes.capacity > 0 ? json(r.volumes.capacity) : json(nullptr);
    // The full tank's volumes come from a row at the whole depth with fraction 1. Its stick and
    // percentage are dropped, as "depth_text" already gives the depth and the percentage would be
    // that of a full tank.
    if (r.volumes.capacity > 0) {
        json full = texts_json(texts_of(r, Kind::fill, row_at(r.volumes, t.depth, 1)));
        full.erase("stick");
        full.erase("percent");
        d["capacity_texts"] = full;
    }
    d["unit"] = r.volumes.unit ? json(r.volumes.unit->name) : json(nullptr);
    // The volumes in the order people read them: US gallons first for a
    // tank in inches or feet, litres for one in metric units, the cubic
    // unit after them.
    const Unit *u = r.volumes.unit;
    // These names are the keys texts_json uses. One listed here can still be absent from
    // "capacity_texts", because an empty text is left out there.
    d["amounts"] = !u                      ? json{"volume"}
                   : u->cubic_inches > 0 ? json{"us_gallons", "litres", "volume"}
                                         : json{"litres", "us_gallons", "volume"};
    // A tank without standard heads in words: its shape, every dimension
    // it was given, and its length along the axis.
    if (!s.ends[0]) {
        // Dimensions 2 and 1.5 with a length of 4 give the shape's name, then "2 × 1.5, 4 long",
        // then the unit's name if there is one. A length of zero is left out.
        std::string words = s.name;
        for (int i = 0; i < s.dims; ++i)
            words += (i ? " × " : " ") + shortest(dim_value(s, t, i));
        if (r.length > 0)
            words += ", " + shortest(r.length) + " long";
        if (u)
            words += " " + std::string(u->name);
        d["summary"] = words;
    }
    // The tank with standard heads as the command line words what it
    // understood: "a shell 8.000 long, 2.500 across, ...".
    if (s.ends[0]) {
        std::string line = understood_line(r);
        const std::string lead = "Tank: ";
        // Searching backwards from position 0 matches at the very start or not at all, so a line
        // without the lead stays whole. The line ends go because the text is shown inside the
        // page, not printed as a line.
        if (line.rfind(lead, 0) == 0)
            line.erase(0, lead.size());
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        d["understood"] = line;
    }
    // An explicit array makes a shape without dimensions give [] where a default json value would
    // give null.
    json dims = json::array();
    for (int i = 0; i < s.dims; ++i)
        dims.push_back({{"label", s.dim[i].label}, {"value", dim_value(s, t, i)}});
    d["dims"] = dims;
    json heads = json::array();
    // A null first end means a shape without standard heads, and the list stays empty. Otherwise
    // both ends are read.
    for (int i = 0; s.ends[0] && i < 2; ++i) {
        json head = {{"place", s.ends[i]}};
        // The head's members are merged in beside its place. update() accepts only an object, so
        // tank_members must describe each end under exactly the name the shape gives it.
        head.update(about[s.ends[i]]);
        heads.push_back(head);
    }
    d["heads"] = heads;
    return d;
}

// Each column holds a pointer to a member of Row, so the columns alone decide which values appear
// and in what order. Without columns the result is null, which turns into an object when a caller
// adds a key.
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
    // The fill is row 0 of its report, which must therefore have a point. The row for the space
    // left is derived from it and goes through the same texts.
    Row at = row(r, p, 0), space = space_of(r.volumes, at);
    json j = row_json(p.columns, at);
    j["default"] = r.defaulted;
    json texts = texts_json(texts_of(r, p.kind, at));
    json left = texts_json(texts_of(r, p.kind, space));
    // Copied before the erasing below, which removes the percentage from the volumes. It is given
    // even for a tank of unknown capacity, where "space" is not.
    texts["space_percent"] = left["percent"];
    if (r.volumes.capacity > 0) {
        left.erase("stick");
        left.erase("percent");
        texts["space"] = left;
    }
    // The product's: the water and the rest, the net volume, the mass.
    const Product &b = r.product;
    // Volumes in words need a capacity, and without water or a correction the product would only
    // repeat the fill. Once the group is written, water, the corrected figures and the mass each
    // appear on their own condition.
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
    // A report that asked for no percentages gives an empty list, not a list of empty texts.
    // Otherwise there is one entry per row, so the list of asked percentages must be as long as
    // the points.
    json asked = json::array();
    for (size_t k = from; !p.asked.empty() && k < p.points.size() && k < from + count; ++k)
        asked.push_back(p.asked[k] > 0 ? fixed(2, p.asked[k]) : "");
    return asked;
}

// Appends one inner array per row to both lists, so that values[i][c] and texts[i][c] belong to
// the same row and column. The range is cut at the table's end: of 10 rows, 5 from row 8 gives
// rows 8 and 9, and a start past the end gives none.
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
json table_of(const Request &r, const Report &p, bool whole)
{
    json t;
    // Every kind other than a chart or a volume table is called "percent".
    t["kind"] = p.kind == Kind::chart ? "step" : p.kind == Kind::volume ? "volume" : "percent";
    json names = json::array();
    for (const Column &c : p.columns)
        names.push_back(c.name);
    t["columns"] = names;
    t["count"] = p.points.size();
    // A table that is not whole still tells its size and columns, which is what a caller needs to
    // fetch the rows in parts through page_rows.
    if (!whole)
        return t;
    json values = json::array(), texts = json::array();
    rows_of(r, p, 0, p.points.size(), values, texts);
    t["asked"] = asked_of(p, 0, p.points.size());
    t["rows"] = values;
    t["texts"] = texts;
    // The format is passed as an argument, so the csv comes out whatever format the request itself
    // names.
    t["csv"] = report_text(r, p, Format::csv);
    return t;
}

} // namespace

std::string page_refusal(const std::string &place, const std::string &why)
{
    // dump() with its default settings throws on text that is not UTF-8, unlike json_string, which
    // replaces the bad bytes. The strings given to the functions here must be UTF-8 already.
    return refusal_of(place, why).dump();
}

std::string page_refused(const Refusals &all, const Shape *shape)
{
    return refused_json(all, shape).dump();
}

std::string page_catalogue(const char *version)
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
        // A shape without a menu line has null for both letter and menu, and its description comes
        // from the first trait that fits. A menu line must have at least four characters, as
        // substr(4) drops them and throws on a shorter text.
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
    // Both lists are indexed by an enum's number, so their order must follow the enumerators'. A
    // new enumerator needs its word at the same position, or the index names the wrong word or
    // runs past the end.
    const char *applies[] = {"any", "lying", "sections", "heads", "charted", "walled"};
    const char *boxes[] = {"", "tank", "zero", "product", "fractions", "table", "delivery", "ledger"};
    json options_j = json::array();
    for (const Option &o : options) {
        // Unused places among an option's exclusions hold Opt::none and are skipped, so an option
        // that excludes nothing gives [].
        json excludes = json::array(), on = json::array();
        for (Opt x : o.excludes)
            if (x != Opt::none)
                excludes.push_back(key_of(option(x)));
        for (const Shape &s : shapes)   // the shapes it applies to
            if (applies_to(o, s))
                on.push_back(s.name);
        // Label and hint can be null pointers, which cannot be made into json text, so they are
        // written as "".
        options_j.push_back({{"key", key_of(o)},
                             {"flag", flag_of(o)},
                             {"noun", o.noun},
                             {"described", o.described},
                             {"addressed", o.addressed},
                             {"applies", applies[static_cast<int>(o.applies)]},
                             {"excludes", excludes},
                             {"shapes", on},
                             {"help", help_of(o)},
                             {"box", boxes[static_cast<int>(o.page.group)]},
                             {"length", o.value == Value::length},
                             {"label", o.page.label ? o.page.label : ""},
                             {"hint", o.page.hint ? o.page.hint : ""}});
    }
    // The common tanks, each as the address that gives it.
    json presets_j = json::array();
    for (const Preset &p : presets) {
        // The dimensions are joined as they would be typed: "2.5" and "8" give "2.5,8". Null
        // entries are unused places.
        std::string dims;
        for (const char *d : p.dims)
            if (d)
                dims += (dims.empty() ? "" : ",") + std::string(d);
        json fields;
        // The first pair spells out its type because the loop takes the list's element type from
        // it. Null values get no field, but the dimensions always do, since c_str() is never null;
        // that pointer stays good while dims is unchanged.
        for (auto [o, v] : {std::pair<Opt, const char *>{Opt::shape, p.shape}, {Opt::dims, dims.c_str()}, {Opt::unit, p.unit},
                            {Opt::ends, p.ends}, {Opt::length, p.length}, {Opt::overall, p.overall}})
            if (v)
                fields[key_of(option(o))] = v;
        presets_j.push_back({{"name", p.name}, {"what", p.what}, {"source", p.source}, {"fields", fields}});
    }
    return json{{"shapes", shapes_j},
                 {"presets", presets_j},
                 {"heads", heads_j},
                 {"places", head_places()},
                 {"units", units_j},
                 {"options", options_j},
                {"version", version}}
        .dump();
}


std::string page_answer(const Request &r, const Report &fill, const Report &table, const std::vector<Point> &plot,
                        bool whole)
{
    json points = json::array();
    // Two numbers in braces make an array, so each point is [stick, percent]: a fraction of 0.25
    // is written as 25.
    for (const Point &p : plot)
        points.push_back({p.stick, p.fraction * 100});
    return json{{"ok", true}, {"tank", describe(r)}, {"fill", fill_of(r, fill)}, {"plot", points},
                {"table", table_of(r, table, whole)}}
        .dump();
}

std::string page_table(const Request &r, const Report &table)
{
    return json{{"ok", true}, {"table", table_of(r, table, true)}}.dump();
}

std::string page_rows(const Request *r, const Report *table, size_t from, size_t count)
{
    json values = json::array(), texts = json::array(), asked = json::array();
    // Without a request or a table the three lists stay empty, and the answer keeps the same keys,
    // so a caller need not treat that case apart.
    if (r && table) {
        rows_of(*r, *table, from, count, values, texts);
        asked = asked_of(*table, from, count);
    }
    return json{{"rows", values}, {"texts", texts}, {"asked", asked}}.dump();
}

std::string page_tank_file(const std::string &toml)
{
    return json{{"ok", true}, {"toml", toml}}.dump();
}

std::string page_asked(const Asked &a, const Origins &from)
{
    json j = {{"ok", true}};
    // Shape, dimensions and name are written even when empty. An empty name falls back to the one
    // recorded with the origins.
    j[key_of(option(Opt::shape))] = a.shape;
    j[key_of(option(Opt::dims))] = a.dims;
    j[key_of(option(Opt::name))] = a.name.empty() ? from.name : a.name;
    // The field pointer is tested before it is followed, because an option can have none. Shape
    // and name are passed over as already written, and empty fields are left out.
    for (const Option &o : options)   // what describes a tank, as the form shows it
        if (o.described && o.field && o.value != Value::shape && o.id != Opt::name && !(a.*o.field).empty())
            j[key_of(o)] = a.*o.field;
    for (const auto &[place, head] : a.heads)
        if (!head.empty())
            j[place] = head;
    return j.dump();
}

std::string page_ledger(const Request &r, const Ledger &l, bool with_rows, const Fit *fit, const Refusal *unfitted,
                        const Leak *leak)
{
    json rows = json::array(), periods = json::array();
    // The conditional makes a temporary vector, a copy of the rows or an empty one, which lives
    // until the loop ends. The texts are matched to the numbers by position, and water_volume has
    // none, so "texts" skips from volume to opening.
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
                           {"verdict", p.pass ? "pass" : "fail"}, {"repeated", p.repeated}, {"water_entering", p.water_entering},
                           {"within", p.within}, {"month", p.month},
                           {"texts", {fixed(3, p.flow_through), fixed(3, p.allowance), fixed(3, p.cumulative)}}});
    // ledger_text takes its format from the request, so a copy is switched to csv and the caller's
    // request stays as it was.
    Request as_csv = r;
    as_csv.format = Format::csv;
    json out = {{"ok", true}, {"unit", l.unit.name}, {"rule", l.rule}, {"rows", rows}, {"periods", periods}};
    if (with_rows)
        out["csv"] = ledger_text(as_csv, l);
    // A refusal wins over a fit when both are given, and with neither there is no "fit" key. Only
    // the message of the placed refusal is kept, with any label or prefix it was given.
    if (unfitted) {
        out["fit"] = {{"why", placed(*unfitted, r.shape)["why"]}};
    } else if (fit) {
        json params = json::object();
        // In the command line's digits: six significant for the value
        // (its size alone where its sign is not known), two for its error.
        for (const Fitted &p : fit->parameters) {
            // A value of 2.4999871 with an error of 0.00312 reads "2.49999" and "0.0031". The
            // numbers beside the texts keep their full digits.
            char value[48], error[48];
            snprintf(value, sizeof value, p.either_sign ? "\u00b1%.6g" : "%.6g", p.value);
            snprintf(error, sizeof error, "%.2g", p.standard_error);
            params[p.name] = {{"value", p.value}, {"standard_error", p.standard_error},
                              {"either_sign", p.either_sign}, {"texts", {value, error}}};
        }
        // The tank file is written from the fit's own request, the one with the fitted values, and
        // not from r. This assigns the whole of "fit", so the note has to be added after it.
        out["fit"] = {{"parameters", params}, {"spread_before", fit->spread_before}, {"spread_after", fit->spread_after},
                      {"texts", {fixed(3, fit->spread_before), fixed(3, fit->spread_after)}},
                      {"toml", tank_file_text(fit->request, "")}};
        if (!fit->note.empty())
            out["fit"]["note"] = fit->note;
    }
    if (leak) {
        const Leak &k = *leak;
        // The fifth text comes from detect, a different field from detectable, and has no number
        // of its own in the object. The reason and the water flag are added afterwards, since this
        // assignment would replace them.
        out["leak"] = {{"rate", k.rate}, {"standard_error", k.standard_error}, {"detectable", k.detectable},
                       {"threshold", k.threshold}, {"meter", k.meter}, {"unit", std::string(k.unit.name) + " an hour"},
                       {"verdict", verdict_name(k.verdict)}, {"days", k.days},
                       {"texts", {fixed(4, k.rate), fixed(4, k.standard_error), fixed(4, k.detectable),
                                  fixed(4, k.threshold), fixed(4, k.detect)}}};
        if (!k.reason.empty())
            out["leak"]["reason"] = k.reason;
        out["leak"]["water_entering"] = k.water_entering;
    }
    return out.dump();
}

std::string page_delivery(const Request &r, const Delivery &d)
{
    // The sentence is always wanted as text, so a copy of the request is switched to that format
    // before delivery_text reads it.
    Request t = r;
    t.format = Format::text;
    json j = {{"ok", true}, {"unit", d.unit.name}, {"delivered", d.delivered}, {"text", delivery_text(t, d)}};
    if (d.net)
        j["delivered_net"] = d.delivered_net;
    // The ticket's three figures come together or not at all, so the presence of "ticket" tells
    // whether there was one to compare.
    if (d.ticketed) {
        j["ticket"] = d.ticket;
        j["difference"] = d.difference;
        j["difference_percent"] = d.percent;
    }
    return j.dump();
}

std::string page_correction(const Product &p)
{
    // The factor is a number in full digits here, while the fill's "books" give it as a text with
    // five decimals.
    return json{{"ok", true}, {"ctl", p.ctl}, {"base", p.base}, {"basis", p.basis}}.dump();
}

std::string page_opened(double handle, const Request &r, const std::vector<Column> &columns)
{
    json names = json::array();
    // The names are the keys page_fill writes for each row when it is given the same columns.
    for (const Column &c : columns)
        names.push_back(c.name);
    return json{{"ok", true}, {"handle", handle}, {"tank", describe(r)}, {"columns", names}}.dump();
}

std::string page_fill(const std::vector<Column> &columns, const Row &at)
{
    json out = row_json(columns, at);
    // Set after the row, beside the columns at the top level, so a column of this name would be
    // overwritten. It also makes an object of the null that an empty list of columns gives.
    out["ok"] = true;
    return out.dump();
}

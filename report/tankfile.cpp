// Tank files: a tank described once, in TOML, for the command line, the
// page and scripts alike. Each key is a dimension by its name in the
// table of shapes, or one of the options the command line gives a tank.
#include "report.h"

#include "exact.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// The keys that are not a shape's dimensions: each with the field of
// Asked it fills, and the place a refusal names for it.
struct Key {
    // The key as a tank file spells it; place has the option's spelling, dip-at against dip_at,
    // and from_file goes from the one back to the other.
    const char *name;
    std::string Asked::*field;
    const char *place;
};

const Key keys[] = {
    {"shape", &Asked::shape, "shape"},       {"ends", &Asked::ends, "ends"},
    {"width", &Asked::width, "width"},       {"tilt", &Asked::tilt, "tilt"},
    {"dip_at", &Asked::dip_at, "dip-at"},    {"length", &Asked::length, "length"},
    {"unit", &Asked::unit, "unit"},          {"offset", &Asked::offset, "offset"},
    {"reference_height", &Asked::reference, "reference-height"},
};

bool is_head_place(const std::string &key)
{
    for (const Shape &s : shapes)
        for (int i = 0; s.ends[0] && i < 2; ++i)
            if (key == s.ends[i])
                return true;
    return false;
}

// A value as typed: a text as it stands, a number as the shortest text
// that reads back as it.
bool typed_of(const toml::node &v, std::string &out)
{
    // The kinds are tried in turn; a boolean, a date, an array or a table matches none and ends in
    // false, which the loop in tank_file refuses.
    if (auto t = v.as_string()) {
        out = t->get();
        return true;
    }
    if (auto i = v.as_integer()) {
        out = shortest(static_cast<double>(i->get()));
        return true;
    }
    if (auto f = v.as_floating_point()) {
        // TOML can spell inf and nan, so they are turned away here before they become text.
        if (!std::isfinite(f->get()))
            return false;
        out = shortest(f->get());
        return true;
    }
    return false;
}

std::string where(const std::string &path, const toml::source_region &at)
{
    return path + ":" + std::to_string(at.begin.line);
}

std::string toml_string(const std::string &s)
{
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

} // namespace

// Adds the file's keys to what the command line already gave in a, which wins where both speak.
// from.lines keeps the place of each key for from_file, so this runs before it. The first bad key
// ends the reading, with a as filled so far.
Refusal tank_file(const std::string &text, const std::string &path, Asked &a, Origins &from)
{
    toml::parse_result doc = toml::parse(std::string_view(text), path);
    if (!doc)
        return {"tank", where(path, doc.error().source()) + ": " + std::string(doc.error().description())};
    const toml::table &t = doc.table();
    // The shape first: the command line's, else the file's.
    std::string shape = a.shape;
    // toml++ keeps a table sorted by key, so the loop below meets any key that sorts before shape
    // first; looked up here, the shape is known by the time a dimension's key comes.
    if (shape.empty())
        if (const toml::node *s = t.get("shape"))
            typed_of(*s, shape);
    const Shape *s = shape_named(shape);
    std::map<int, std::string> dims;
    for (auto &&[key, value] : t) {
        std::string k(key.str()), v;
        std::string at = where(path, key.source());
        if (k == "name") {
            if (!value.is_string())
                return {"tank", at + ": name: must be a text"};
            from.name = value.as_string()->get();
            continue;
        }
        if (k == "chart") {
            from.lines[k] = at;
            if (!a.chart.empty())
                continue;
            // Rows become the same csv text a file could hold: [[0, 0], [10, 2.5]] gives the
            // header line, then 0,0 and 10,2.5.
            if (const toml::array *rows = value.as_array()) {   // [[stick, volume], ...]
                std::string csv = "stick,volume\n";
                for (const toml::node &row : *rows) {
                    const toml::array *pair = row.as_array();
                    std::string stick, volume;
                    if (!pair || pair->size() != 2 || !typed_of(*pair->get(0), stick) ||
                        !typed_of(*pair->get(1), volume))
                        return {"tank", where(path, row.source()) + ": chart: each row is [stick, volume]"};
                    csv += stick + "," + volume + "\n";
                }
                a.chart = csv;
                a.chart_name = path + " (chart)";
            } else if (value.is_string() && value.as_string()->get().find('\n') != std::string::npos) {
                // A line break is what marks a text as csv; a text without one is taken as a path
                // below.
                a.chart = value.as_string()->get();
                a.chart_name = path + " (chart)";
            } else if (value.is_string()) {   // a path, from the tank file's folder
                std::string file = value.as_string()->get();
                // With the tank file at tanks/a.toml, a.csv becomes tanks/a.csv; substr keeps the
                // slash. An empty name, one that starts with / or a tank file with no folder in
                // its path leaves the name as it stands. The file is not opened here.
                size_t slash = path.find_last_of("/\\");
                from.chart_path = slash == std::string::npos || file.empty() || file[0] == '/' ? file
                                                                                               : path.substr(0, slash + 1) + file;
            } else {
                return {"tank", at + ": chart: a csv text, a file's path, or rows of [stick, volume]"};
            }
            continue;
        }
        int dim = -1;
        // Dimensions come before options: where the shape has a dimension called length, that key
        // is the dimension and not the option.
        for (int i = 0; s && i < s->dims; ++i)
            if (k == s->dim[i].key)
                dim = i;
        const Key *known = nullptr;
        for (const Key &x : keys)
            if (k == x.name && !(dim >= 0 && k == "length"))
                known = &x;
        if (dim < 0 && !known && !is_head_place(k)) {
            std::vector<std::string> offered = {"name"};
            for (int i = 0; s && i < s->dims; ++i)
                offered.push_back(s->dim[i].key);
            for (const Key &x : keys)
                if (std::find(offered.begin(), offered.end(), x.name) == offered.end())
                    offered.push_back(x.name);
            offered.push_back("chart");
            offered.push_back("a head's place");
            return {"tank", at + ": " + k + ": unknown key (" + either(offered) + ")"};
        }
        if (!typed_of(value, v))
            return {"tank", at + ": " + k + ": must be a finite number or a text"};
        from.lines[k] = at;
        if (dim >= 0) {
            dims[dim] = v;
        } else if (known) {
            // Filled only where empty, which is how the command line keeps the upper hand.
            if ((a.*known->field).empty())
                a.*known->field = v;
        } else {
            bool given = false;
            for (auto &[place, head] : a.heads)
                if (place == k) {
                    given = true;
                    // Where ends is already given the slot stays empty: request_of refuses ends
                    // together with a head by its place.
                    if (head.empty() && a.ends.empty())
                        head = v;
                }
            if (!given)
                a.heads.push_back({k, v});
        }
    }
    // The dimensions in order, the ones left out between given ones at
    // their defaults; the command line's own, where it gives them, win.
    if (s && a.dims.empty() && !dims.empty()) {
        // a.dims goes by position, so gaps must be filled: with dimensions 0 and 2 given, last is
        // 2 and dimension 1 gets its default, while those after 2 are left off. If the command
        // line gave even one dimension, none of the file's are used.
        int last = dims.rbegin()->first;
        for (int i = 0; i <= last; ++i)
            a.dims.push_back(dims.count(i) ? dims[i] : shortest(s->dim[i].def));
    }
    return {};
}

// Points a refusal at the file's line for the same key. The place is turned into the file's
// spelling and looked up in from.lines; a key the file did not give leaves the refusal as it was.
Refusal from_file(const Refusal &r, const Request *req, const Asked &a, const Origins &from)
{
    std::string key = r.place;
    for (const Key &x : keys)
        if (r.place == x.place)
            key = x.name;
    if (r.place.empty()) {   // a dimension: its label starts the reason
        const Shape *s = req && req->shape ? req->shape : shape_named(a.shape);
        for (int i = 0; s && i < s->dims; ++i)
            if (r.why.compare(0, strlen(s->dim[i].label) + 1, std::string(s->dim[i].label) + ":") == 0)
                key = s->dim[i].key;
    }
    auto it = from.lines.find(key);
    if (it == from.lines.end())
        return r;
    std::string why = r.why;
    // Past the label, its colon and the space: "Width: too wide" leaves "too wide". An empty place
    // gets this far only when a label matched.
    if (r.place.empty())
        why = why.substr(why.find(':') + 2);
    return {"tank", it->second + ": " + key + ": " + why};
}

std::string tank_file_text(const Request &r, const std::string &name)
{
    const Shape &s = *r.shape;
    const Tank &t = r.tank;
    std::string f;
    if (!name.empty())
        f += "name = " + toml_string(name) + "\n";
    f += "shape = " + toml_string(s.name) + "\n";
    for (int i = 0; i < s.dims; ++i)
        f += std::string(s.dim[i].key) + " = " + shortest(dim_value(s, t, i)) + "\n";
    if (s.charted) {
        f += "chart = [\n";
        for (size_t k = 0; k < t.chart_x.size(); ++k)
            f += "  [" + shortest(t.chart_x[k]) + ", " + shortest(t.chart_y[k]) + "],\n";
        f += "]\n";
    }
    if (s.ends[0]) {
        std::string a = head_text(t.ends[0]), b = head_text(t.ends[1]);
        // One key for two equal heads, else one for each place; never both forms, which request_of
        // would refuse.
        if (a == b)
            f += "ends = " + toml_string(a) + "\n";
        else
            f += std::string(s.ends[0]) + " = " + toml_string(a) + "\n" + s.ends[1] + " = " + toml_string(b) + "\n";
    }
    if (t.lie.width > 0)
        f += "width = " + shortest(t.lie.width) + "\n";
    if (t.lie.tilt != 0)
        f += "tilt = " + shortest(t.lie.tilt) + "\n";
    // Half the shell is left unsaid: with a shell of 40, a dip_at of 20 is not written.
    if (s.lies && !(t.lie.dip_at == t.shell * 0.5))
        f += "dip_at = " + shortest(t.lie.dip_at) + "\n";
    if (r.length > 0)
        f += "length = " + shortest(r.length) + "\n";
    if (r.volumes.unit)
        f += "unit = " + toml_string(r.volumes.unit->name) + "\n";
    if (r.offset > 0)
        f += "offset = " + shortest(r.offset) + "\n";
    if (r.referenced)
        f += "reference_height = " + shortest(r.reference) + "\n";
    return f;
}

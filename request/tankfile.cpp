// Tank files: a tank described once, in TOML, for the command line, the
// page and scripts alike. Each key is a dimension by its name in the
// table of shapes, or one of the options the command line gives a tank.
#include "request.h"

#include "exact.h"
#include "presets.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The options a tank file may give: those that describe a tank, each
// kept where the request keeps it as typed.
const Option *file_key(const std::string &key)
{
    const Option *o = option_keyed(key);
    return o && o->described && o->field ? o : nullptr;
}

bool is_head_place(const std::string &key)
{
    return head_place(key) >= 0;
}

// A value as typed: a text as it stands, a number as the shortest text
// that reads back as it.
bool typed_of(const toml::node &v, std::string &out)
{
    if (auto t = v.as_string()) {
        out = t->get();
        return true;
    }
    if (auto i = v.as_integer()) {
        out = shortest(static_cast<double>(i->get()));
        return true;
    }
    if (auto f = v.as_floating_point()) {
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

// A text as a TOML basic string: quotes and backslashes escaped, and
// every control character (a NUL included) as TOML writes it, so that
// the file reads back to the same text.
std::string toml_string(const std::string &s)
{
    std::string q = "\"";
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u < 0x20 || u == 0x7f) {
            char x[8];
            snprintf(x, sizeof x, "\\u%04X", u);
            q += x;
        } else {
            q += c;
        }
    }
    return q + "\"";
}

// The letter whose UTF-8 bytes begin text[i]: its code point, and its
// length in bytes (0 where the bytes are no UTF-8).
size_t utf8_at(const std::string &text, size_t i, unsigned long &cp)
{
    auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    unsigned b = byte(i);
    size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0)
        return 0;
    unsigned lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80, hi = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    cp = b & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
    for (size_t k = 1; k < n; ++k) {
        unsigned c = byte(i + k);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
            return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    return n;
}

// A tank file's text as the TOML parser is given it, in ASCII alone: a
// letter that is not ASCII written as its \u or \U escape in a string in
// double quotes, as '?' in a comment (where it means nothing). Debian's
// TOML parser (toml++ 3.3) has no answer for most such letters when it
// asks whether one is a space, which it does outside strings and on the
// way to an error, so it never meets one. With it, how deep the text
// nests, counting its tables' and arrays' brackets and its dotted keys (a
// tank file needs two levels, a chart's rows; a text much deeper is no
// tank file, and is refused before the parser spends its stack on it);
// and where a letter stands that cannot be so written (outside quotes, in
// single quotes, after a backslash, or not UTF-8).
struct Ascii {
    std::string text;
    size_t deepest = 0;
    size_t stray = std::string::npos;
};

Ascii ascii(const std::string &text)
{
    Ascii o;
    size_t open = 0, dots = 0, i = 0, n = text.size();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)   // a byte-order mark
        i = 3;
    auto high = [&](size_t k) { return static_cast<unsigned char>(text[k]) >= 0x80; };
    bool key = true;   // before the line's '=': a key, whose dots nest
    while (i < n) {
        char c = text[i];
        if (c == '"' || c == '\'') {
            // A string, on one line or (in three quotes) on many, to its
            // closing quotes, past a basic string's escapes.
            std::string quotes(text.compare(i, 3, std::string(3, c)) == 0 ? 3 : 1, c);
            o.text += quotes;
            i += quotes.size();
            while (i < n && text.compare(i, quotes.size(), quotes) != 0 && !(quotes.size() == 1 && text[i] == '\n')) {
                if (c == '"' && text[i] == '\\') {
                    if (i + 1 < n && high(i + 1)) {
                        o.stray = i + 1;
                        return o;
                    }
                    o.text += text.substr(i, 2);
                    i += 2;
                    continue;
                }
                unsigned long cp = 0;
                size_t size = high(i) ? utf8_at(text, i, cp) : 1;
                if (high(i) && (c == '\'' || size == 0)) {
                    o.stray = i;
                    return o;
                }
                if (high(i)) {
                    char escape[16];
                    std::snprintf(escape, sizeof escape, cp > 0xFFFF ? "\\U%08lX" : "\\u%04lX", cp);
                    o.text += escape;
                } else {
                    o.text += text[i];
                }
                i += size;
            }
            if (i < n && text[i] != '\n') {
                o.text += quotes;
                i += quotes.size();
            }
            continue;
        }
        if (high(i)) {
            o.stray = i;
            return o;
        }
        if (c == '#') {
            for (; i < n && text[i] != '\n'; ++i)
                o.text += high(i) ? '?' : text[i];
            continue;
        }
        if (c == '[' || c == '{')
            ++open;
        else if ((c == ']' || c == '}') && open > 0)
            --open;
        else if (c == '.' && key)
            ++dots;
        else if (c == '=')
            key = false;
        else if (c == '\n' && open == 0) {
            key = true;
            dots = 0;
        }
        o.deepest = std::max(o.deepest, open + dots);
        o.text += c;
        ++i;
    }
    return o;
}

} // namespace

Refusal tank_file(const std::string &text, const std::string &path, Asked &a, Origins &from)
{
    Ascii seen = ascii(text);
    if (seen.deepest > 16)
        return refused_file(path + ": nests deeper than a tank file does (its tables, arrays or dotted keys)");
    if (seen.stray != std::string::npos) {
        long line = static_cast<long>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(seen.stray), '\n')) + 1;
        return refused_file(path + ":" + std::to_string(line) +
                            ": a letter that is not ASCII outside double quotes, or not UTF-8 (a name goes in double quotes)");
    }
    toml::parse_result doc = toml::parse(std::string_view(seen.text), path);
    if (!doc)
        return refused_file(where(path, doc.error().source()) + ": " + std::string(doc.error().description()));
    const toml::table &t = doc.table();
    // The shape first: the command line's, else the file's.
    std::string shape = a.shape;
    if (shape.empty())
        if (const toml::node *s = t.get(key_of(option(Opt::shape))))
            typed_of(*s, shape);
    if (shape.empty()) {   // a preset's, for the keys of its dimensions
        std::string named = a.preset;
        if (const toml::node *p = t.get(key_of(option(Opt::preset))); p && named.empty())
            typed_of(*p, named);
        if (const Preset *p = preset_named(named))
            shape = p->shape;
    }
    const Shape *s = shape_named(shape);
    std::map<int, std::string> dims;
    // Heads the command line gives replace the file's, all of them.
    bool heads_given = !a.ends.empty();
    for (const auto &[place, head] : a.heads)
        heads_given = heads_given || !head.empty();
    for (auto &&[key, value] : t) {
        std::string k(key.str()), v;
        std::string at = where(path, key.source());
        const Option *known = file_key(k);
        if (known && known->id == Opt::name) {
            if (!value.is_string())
                return refused_file(at + ": " + k + ": must be a text");
            from.name = value.as_string()->get();
            continue;
        }
        if (known && known->id == Opt::chart) {
            from.lines[k] = at;
            if (!a.chart.empty())
                continue;
            if (const toml::array *rows = value.as_array()) {   // [[stick, volume], ...]
                std::string csv = "stick,volume\n";
                for (const toml::node &row : *rows) {
                    const toml::array *pair = row.as_array();
                    std::string stick, volume;
                    if (!pair || pair->size() != 2 || !typed_of(*pair->get(0), stick) ||
                        !typed_of(*pair->get(1), volume))
                        return refused_file(where(path, row.source()) + ": " + k + ": each row is [stick, volume]");
                    csv += stick + "," + volume + "\n";
                }
                a.chart = csv;
                a.chart_name = path + " (chart)";
            } else if (value.is_string() && value.as_string()->get().find('\n') != std::string::npos) {
                a.chart = value.as_string()->get();
                a.chart_name = path + " (chart)";
            } else if (value.is_string()) {   // a path, from the tank file's folder
                std::string file = value.as_string()->get();
                size_t slash = path.find_last_of("/\\");
                from.chart_path = slash == std::string::npos || file.empty() || file[0] == '/' ? file
                                                                                               : path.substr(0, slash + 1) + file;
            } else {
                return refused_file(at + ": " + k + ": a csv text, a file's path, or rows of [stick, volume]");
            }
            continue;
        }
        int dim = -1;
        for (int i = 0; s && i < s->dims; ++i)
            if (k == s->dim[i].key)
                dim = i;
        if (dim >= 0)
            known = nullptr;   // a dimension's key before an option's of the same name
        if (dim < 0 && !known && !is_head_place(k)) {
            std::vector<std::string> offered = {key_of(option(Opt::name))};
            for (int i = 0; s && i < s->dims; ++i)
                offered.push_back(s->dim[i].key);
            for (const Option &o : options)
                if (file_key(key_of(o)) && std::find(offered.begin(), offered.end(), key_of(o)) == offered.end())
                    offered.push_back(key_of(o));
            offered.push_back("a head's place");
            return refused_file(at + ": " + k + ": unknown key (" + either(offered) + ")");
        }
        if (!typed_of(value, v))
            return refused_file(at + ": " + k + ": must be a finite number or a text");
        from.lines[k] = at;
        if (dim >= 0) {
            dims[dim] = v;
        } else if (known && known->id == Opt::ends) {
            if (!heads_given)
                a.ends = v;
        } else if (known) {
            if ((a.*known->field).empty())
                a.*known->field = v;
        } else if (!heads_given) {   // the file's heads, both ways, for the rules to judge
            bool given = false;
            for (auto &[place, head] : a.heads)
                if (place == k) {
                    given = true;
                    head = v;
                }
            if (!given)
                a.heads.push_back({k, v});
        }
    }
    // The dimensions in order, the ones left out between given ones at
    // their defaults; the command line's own, where it gives them, win.
    if (s && a.dims.empty() && !dims.empty()) {
        int last = dims.rbegin()->first;
        for (int i = 0; i <= last; ++i)
            a.dims.push_back(dims.count(i) ? dims[i] : shortest(s->dim[i].def));
    }
    return {};
}

Refusal from_file(Refusal r, const Asked &a, const Origins &from)
{
    std::string key;
    if (r.at == Place::shape)
        key = key_of(option(Opt::shape));
    else if (r.at == Place::option)
        key = key_of(option(r.opt()));
    else if (r.at == Place::head)
        key = head_places()[static_cast<size_t>(r.index)];
    else if (r.at == Place::dim && r.index >= 0)
        if (const Shape *s = shape_named(a.shape))
            key = s->dim[r.index].key;
    auto it = from.lines.find(key);
    if (r.line == 0 && !key.empty() && it != from.lines.end()) {   // not one a text of its own has placed
        r.origin = it->second;
        r.key = key;
    }
    return r;
}

std::string tank_file_text(const Request &r, const std::string &name)
{
    const Shape &s = *r.shape;
    const Tank &t = r.tank;
    std::string f;
    auto put = [&f](Opt o, const std::string &value) { f += key_of(option(o)) + " = " + value + "\n"; };
    if (!name.empty())
        put(Opt::name, toml_string(name));
    put(Opt::shape, toml_string(s.name));
    for (int i = 0; i < s.dims; ++i)
        if (!(i == 1 && r.overall > 0))   // the overall length stands for the shell's
            f += std::string(s.dim[i].key) + " = " + shortest(r.wall > 0 ? r.given[i] : dim_value(s, t, i)) + "\n";
    if (s.is.charted) {
        f += key_of(option(Opt::chart)) + " = [\n";
        for (size_t k = 0; k < t.chart_x.size(); ++k)
            f += "  [" + shortest(t.chart_x[k]) + ", " + shortest(t.chart_y[k]) + "],\n";
        f += "]\n";
    }
    if (s.ends[0]) {
        std::string a = head_text(t.ends[0]), b = head_text(t.ends[1]);
        if (a == b)
            put(Opt::ends, toml_string(a));
        else
            f += std::string(s.ends[0]) + " = " + toml_string(a) + "\n" + s.ends[1] + " = " + toml_string(b) + "\n";
    }
    if (r.overall > 0)
        put(Opt::overall, shortest(r.overall));
    if (r.wall > 0)
        put(Opt::wall, shortest(r.wall));
    if (t.lie.width > 0)
        put(Opt::width, shortest(t.lie.width));
    if (t.lie.tilt != 0)
        put(Opt::tilt, shortest(t.lie.tilt));
    if (s.is.lies && !(t.lie.dip_at == t.shell * 0.5))
        put(Opt::dip_at, shortest(t.lie.dip_at));
    if (r.length > 0)
        put(Opt::length, shortest(r.length));
    if (r.volumes.unit)
        put(Opt::unit, toml_string(r.volumes.unit->name));
    if (r.offset != 0)
        put(Opt::offset, shortest(r.offset));
    if (r.referenced)
        put(Opt::reference_height, shortest(r.reference));
    if (!r.fitted.empty())
        put(Opt::fitted, toml_string(r.fitted));
    return f;
}

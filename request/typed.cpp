/*
 * Reads typed texts for dimensions, heads, readings and charts into numbers and tanks, and words
 * what is refused. A Refusal carries the place at fault along with the reason. typed_tank gathers
 * refusals in a list and goes on with defaults, while the readers of a single value and of a chart
 * return the first one. Lengths in inches or feet become exact fractions in fraction_of, which
 * read_length and exact_decimal share. typed_chart reads a chart in its own volume unit, and
 * chart_in then brings it to the tank's.
 */
#include "typed.h"

#include "csv.h"
#include "exact.h"
#include "heads.h"
#include "units.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

// What index means depends on at: the option's number, the dimension's, or the place in
// head_places(). from_file turns it back into a key by the same rule.
Refusal refusal_of(Place at, int index, std::string why)
{
    Refusal r;
    r.at = at;
    r.index = index;
    r.why = std::move(why);
    return r;
}

} // namespace

Refusal refused(Opt o, std::string why) { return refusal_of(Place::option, static_cast<int>(o), std::move(why)); }
Refusal refused_dim(int i, std::string why) { return refusal_of(Place::dim, i, std::move(why)); }
Refusal refused_head(int place, std::string why) { return refusal_of(Place::head, place, std::move(why)); }
Refusal refused_shape(std::string why) { return refusal_of(Place::shape, 0, std::move(why)); }
Refusal refused_file(std::string why) { return refusal_of(Place::file, 0, std::move(why)); }
Refusal refused_none(std::string why) { return refusal_of(Place::none, 0, std::move(why)); }

// A line other than 0 marks the refusal as placed, so from_file leaves its origin as it is.
Refusal refused_at(const std::string &name, long line, const std::string &column, std::string why)
{
    Refusal r = refusal_of(Place::file, 0, std::move(why));
    r.origin = name;
    r.line = line;
    r.column = column;
    return r;
}

// The order matters: a refusal keeps a head's index in this list, and from_file looks the name up
// in a list built again. A name shared by several shapes appears once.
std::vector<std::string> head_places()
{
    std::vector<std::string> p;
    for (const Shape &s : shapes)
        for (int i = 0; s.ends[0] && i < 2; ++i)
            if (std::find(p.begin(), p.end(), s.ends[i]) == p.end())
                p.push_back(s.ends[i]);
    return p;
}

int head_place(const std::string &name)
{
    std::vector<std::string> p = head_places();
    auto it = std::find(p.begin(), p.end(), name);
    return it == p.end() ? -1 : static_cast<int>(it - p.begin());
}

// Case does not matter. A single letter counts for shapes on the menu alone, unless it is also one
// of the names; null means no shape matched.
const Shape *shape_named(const std::string &typed)
{
    std::string s = lowered(typed);
    for (const Shape &k : shapes)
        if ((k.menu && s.size() == 1 && s[0] == k.letter) || s == k.name || (k.also[0] && s == k.also[0]) ||
            (k.also[1] && s == k.also[1]))
            return &k;
    return nullptr;
}

namespace {

// The width, tilt and dip point as typed, for a shape that lies; v holds
// its dimensions, the diameter and the shell's length first. What is
// refused is taken as not given.
void typed_lie(const Shape &s, const Typed &t, const double *v, Lie &lie, Refusals &no)
{
    if (!s.is.lies)   // refused by the table's rules
        return;
    lie = Lie{0, 0, v[1] * 0.5};
    if (!t.width.empty()) {
        if (std::string why = read_plain(t.width, lie.width); !why.empty())
            no.push_back(refused(Opt::width, why));
        else if (!(lie.width >= dim_min && lie.width <= dim_max))
            no.push_back(refused(Opt::width, between(dim_min, dim_max) + ", not " + shown(t.width)));
        // The last refusal being the width's means it was refused just above, so the value goes
        // back to 0. The tilt and the dip point are tested the same way below.
        if (no.size() && no.back().opt() == Opt::width)
            lie.width = 0;
    }
    if (!t.tilt.empty()) {
        if (std::string why = read_plain(t.tilt, lie.tilt); !why.empty())
            no.push_back(refused(Opt::tilt, why));
        else if (!(lie.tilt >= -tilt_most && lie.tilt <= tilt_most))
            no.push_back(refused(Opt::tilt, between(-tilt_most, tilt_most) + ", not " + shown(t.tilt)));
        if (no.size() && no.back().opt() == Opt::tilt)
            lie.tilt = 0;
        lie.tilt = lie.tilt + 0.0;   // −0 is level too
    }
    if (!t.dip_at.empty()) {
        if (std::string why = read_plain(t.dip_at, lie.dip_at); !why.empty())
            no.push_back(refused(Opt::dip_at, why));
        else if (!(lie.dip_at >= 0 && lie.dip_at <= v[1]))
            no.push_back(refused(Opt::dip_at, "must lie between 0 and the shell's length " + shortest(v[1]) +
                                                  ", not " + shown(t.dip_at)));
        if (no.size() && no.back().opt() == Opt::dip_at)
            lie.dip_at = v[1] * 0.5;
    }
}

// The inside from dimensions measured outside a wall T thick: each less
// T for every wall across it. False when it leaves no tank.
bool wall_of(const Shape &s, const Typed &t, double *v, double &wall, Refusals &no)
{
    if (!(s.dims > 0 && s.dim[0].walls > 0))   // refused by the table's rules
        return true;
    if (std::string why = read_plain(t.wall, wall); !why.empty()) {
        // A refused wall counts as none, so the dimensions stand as they are and the caller can go
        // on.
        no.push_back(refused(Opt::wall, why));
        wall = 0;
        return true;
    }
    // Written as a negation so that a NaN, which fails both comparisons, is refused too.
    if (!(wall >= 0 && wall <= dim_max)) {
        no.push_back(refused(Opt::wall, between(0, dim_max) + ", not " + shown(t.wall)));
        wall = 0;
        return true;
    }
    // A diameter of 100 with 2 walls of 3 each becomes 94, and a dimension with walls of 0 keeps
    // its size. On a failure the ones before it have already been reduced.
    for (int i = 0; i < s.dims; ++i) {
        double inside = v[i] - s.dim[i].walls * wall;
        if (s.dim[i].walls > 0 && !(inside >= dim_min)) {
            no.push_back(refused(Opt::wall, "leaves nothing inside: the " + lowered(s.dim[i].label) + " " +
                                                 shortest(v[i]) + " less " + std::to_string(s.dim[i].walls) +
                                                 " walls is " + shortest(inside) + ", not " + shown(t.wall) + " each"));
            return false;
        }
        v[i] = inside;
    }
    return true;
}

// The shell's length from the length over both heads: what their depths
// leave of it (a head refused here is refused again where it is read).
void overall_of(const Shape &s, const Typed &t, double *v, double wall, Refusals &no)
{
    double overall = 0;
    if (!s.ends[0])
        return;   // refused with the heads, as any head is on such a shape
    if (t.dims.size() > 1)
        return no.push_back(refused(Opt::overall, "give the shell's length or the overall length, not both"));
    if (std::string why = read_plain(t.overall, overall); !why.empty())
        return no.push_back(refused(Opt::overall, why));
    if (!(overall >= dim_min && overall <= dim_max))
        return no.push_back(refused(Opt::overall, between(dim_min, dim_max) + ", not " + shown(t.overall)));
    double heads = 0;
    for (int i = 0; i < 2; ++i) {
        Head h = flat_head();
        const std::string &text = t.ends.empty() ? t.end[i] : t.ends;
        if (!text.empty() && head_of(text, v[0], h).empty())
            heads = heads + h.depth;
    }
    // Overall 120 with a wall of 1 and two heads 10 deep leaves 120 - 2 - 20 = 98. This replaces
    // the default length in v[1].
    double shell = overall - 2 * wall - heads;
    if (!(shell >= dim_min))
        return no.push_back(refused(Opt::overall, "must be longer than the heads' depths, " + shortest(heads) +
                                                      ", not " + shown(t.overall)));
    v[1] = shell;
}

} // namespace

// Returns whether the dimensions made a tank, not whether the typing was accepted: a refused value
// falls back to its default and the result can still be true, so no has to be looked at as well.
bool typed_tank(const Shape &s, const Typed &t, Tank &tank, Refusals &no)
{
    bool whole = true;
    if (t.dims.size() > static_cast<size_t>(s.dims))
        no.push_back(refused_dim(-1, "too many dimensions: a " + std::string(s.name) + " has " + std::to_string(s.dims)));
    double v[3] = {0, 0, 0};
    // In order, because dim_fault is given the array with the earlier dimensions settled and the
    // later ones still 0.
    for (size_t i = 0; i < static_cast<size_t>(s.dims); ++i) {
        int k = static_cast<int>(i);
        bool typed = i < t.dims.size();
        v[i] = s.dim[i].def;
        if (typed) {
            if (std::string why = read_plain(t.dims[i], v[i]); !why.empty()) {
                no.push_back(refused_dim(k, why));
                v[i] = s.dim[i].def;
                typed = false;
            } else if (std::string fault = dim_fault(s, k, v); !fault.empty()) {
                no.push_back(refused_dim(k, fault + ", not " + shown(t.dims[i])));
                v[i] = s.dim[i].def;
                typed = false;
            } else {
                continue;
            }
        }
        // Reached with a default in place, which can itself be at fault. That is reported unless
        // this dimension was refused just before, and either way the tank counts as not whole.
        if (std::string why = dim_fault(s, k, v); !why.empty()) {
            if (no.empty() || no.back().at != Place::dim || no.back().index != k)
                no.push_back(refused_dim(k, why + " (its default)"));
            whole = false;
        }
    }
    // The order matters: the wall brings v to inside sizes, the overall length needs the inside
    // diameter and the wall, and the lie needs the final shell length.
    double wall = 0;
    if (!t.wall.empty())
        whole = wall_of(s, t, v, wall, no) && whole;
    if (!t.overall.empty())
        overall_of(s, t, v, wall, no);
    Lie lie{0, 0, 0};
    typed_lie(s, t, v, lie, no);
    if (!s.ends[0]) {
        bool given = !t.ends.empty() || !t.end[0].empty() || !t.end[1].empty();
        if (given)
            no.push_back(refused(Opt::ends, "only for " + applies_words(option(Opt::ends).applies)));
        if (!t.overall.empty())
            no.push_back(refused(Opt::overall, "only for " + applies_words(option(Opt::overall).applies)));
        tank = tank_of(s, v);
        return whole;
    }
    Head heads[2];
    for (int i = 0; i < 2; ++i) {
        const std::string &head = t.ends.empty() ? t.end[i] : t.ends;
        heads[i] = flat_head();
        // One text for both ends would be refused twice in the same words, so the second round
        // stops if the first refused it. The head stays flat.
        if (head.empty() || (i == 1 && !t.ends.empty() && no.size() && no.back().opt() == Opt::ends))
            continue;
        if (std::string why = head_of(head, v[0], heads[i]); !why.empty()) {
            std::string says = "'" + shown(head) + "': " + why;
            no.push_back(t.ends.empty() ? refused_head(head_place(s.ends[i]), says) : refused(Opt::ends, says));
            heads[i] = flat_head();
        }
    }
    tank = tank_of(s, v, heads, s.is.lies ? &lie : nullptr);
    // The stick is stopped by a head at the dip point given. After the refusal the tank is built
    // again with the dip at the middle, and whole turns false if that is blocked too.
    if (tank.blocked) {
        no.push_back(refused(Opt::dip_at, std::string("the stick would meet the ") + s.ends[tank.lie.tilt > 0 ? 0 : 1] +
                                              " head before the bottom: dip further from that end"));
        lie.dip_at = v[1] * 0.5;
        tank = tank_of(s, v, heads, &lie);
        whole = whole && !tank.blocked;
    }
    return whole;
}

namespace {

// Whether lengths in this unit are read as inches and their fractions.
bool by_inches(const Unit *unit)
{
    return unit && (std::strcmp(unit->name, "in") == 0 || std::strcmp(unit->name, "ft") == 0);
}

// A length in inches or feet as a US stick reads it: the whole units and
// the fraction, or feet and inches by their marks, as an exact fraction
// of the unit, num / den. False when the text is no such length.
bool fraction_of(const std::string &text, const Unit *unit, long long &num, long long &den)
{
    if (!by_inches(unit))
        return false;
    if (text.find_first_of("'\"/") == std::string::npos)
        return false;   // a plain number
    // [feet '] [whole] [n/d] ["], spaces between, or a dash before n/d.
    size_t p = 0, size = text.size();
    auto spaces = [&] {
        while (p < size && (text[p] == ' ' || text[p] == '\t'))
            ++p;
    };
    // Takes up to 9 digits and fails on none or on a tenth. p may have moved on a failure, which
    // is why start and at are kept below.
    auto number = [&](long long &v) {
        size_t from = p;
        for (v = 0; p < size && p - from < 9 && text[p] >= '0' && text[p] <= '9'; ++p)
            v = v * 10 + (text[p] - '0');
        return p > from && !(p < size && text[p] >= '0' && text[p] <= '9');
    };
    long long feet = 0, whole = 0, n = 0, d = 1, a = 0;
    bool has_feet = false, has_whole = false, has_fraction = false, inches = false;
    spaces();
    size_t start = p;
    if (number(a)) {
        spaces();
        if (p < size && text[p] == '\'') {   // feet
            has_feet = true;
            feet = a;
            ++p;
            spaces();
            start = p;
            if (!number(a))
                p = start;
        }
    }
    if (p > start) {   // a number after the feet, or the first
        spaces();
        // A slash right after makes a the numerator, as in 3/4; otherwise it is the whole part,
        // and a fraction may follow, as in 3-1/2 or 3 1/2.
        if (p < size && text[p] == '/') {
            ++p;
            n = a;
            if (!number(d))
                return false;
            has_fraction = true;
        } else {
            whole = a;
            has_whole = true;
            if (p < size && text[p] == '-')
                ++p;
            spaces();
            size_t at = p;
            if (number(n)) {
                if (!(p < size && text[p] == '/'))
                    return false;
                ++p;
                if (!number(d))
                    return false;
                has_fraction = true;
            } else {
                p = at;
            }
        }
    }
    spaces();
    if (p < size && text[p] == '"') {
        inches = true;
        ++p;
    }
    spaces();
    // The text must be used up, with at least one part found, so trailing letters make it false. A
    // denominator of 0 is caught here, before read_length divides by it.
    if (p != size || (!has_feet && !has_whole && !has_fraction) || d == 0)
        return false;
    bool marked = has_feet || inches;
    bool feet_unit = unit->name[0] == 'f';
    if (!marked) {   // whole units and a fraction of one
        // 3 1/2 becomes (3 * 2 + 1) / 2 = 7/2 of the unit, be it inches or feet. d is 1 where no
        // fraction was typed.
        num = whole * d + n;
        den = d;
    } else {         // feet and inches
        // 5' 3 1/2" is (5 * 12 + 3) * 2 + 1 = 127 halves of an inch: 127/2 in inches, 127/24 in
        // feet.
        num = (feet * 12 + whole) * d + n;
        den = feet_unit ? 12 * d : d;
    }
    return true;
}

} // namespace

std::string read_length(const std::string &text, const Unit *unit, double &v)
{
    long long num = 0, den = 1;
    if (!fraction_of(text, unit, num, den)) {
        std::string why = read_plain(text, v);
        if (!why.empty() && !by_inches(unit) && text.find_first_of("'\"/") != std::string::npos)
            why += " (fractions of an inch need " + named(Opt::unit) + " in or ft)";
        return why;
    }
    v = static_cast<double>(num) / static_cast<double>(den);
    return "";
}

std::string converted(const std::string &text, const Unit *from, const Unit *to)
{
    double v;
    if (!from || !to || !read_length(text, from, v).empty())
        return text;
    char out[32];
    // Goes through millimetres: 2 in units of 25.4 becomes 50.8 in units of 1. Twelve digits keep
    // binary rounding in the last places out of the text.
    std::snprintf(out, sizeof out, "%.12g", v * from->millimetres / to->millimetres);
    return out;
}

std::string converted_as(const std::string &key, const std::string &text, const Unit *from, const Unit *to)
{
    if (key == key_of(option(Opt::dips))) {   // X1:R1,X2:R2, each in its turn
        std::string out, piece;
        // The added comma closes the last piece and is taken off at the end. Both separators are
        // kept, so 10:2,20:4 has its four numbers converted in place.
        for (char c : text + ",") {
            if (c != ',' && c != ':') {
                piece += c;
                continue;
            }
            out += converted(piece, from, to) + c;
            piece.clear();
        }
        out.pop_back();
        return out;
    }
    // Any other key is taken to hold a single length. A caller must keep back keys such as the
    // tilt, since a number there would be converted as well.
    if (key != key_of(option(Opt::ends)) && head_place(key) < 0)
        return converted(text, from, to);
    // A head's text is a form, a colon and a value. The value is converted for forms whose args
    // name a DEPTH; other forms, and a head without a colon, come back unchanged.
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return text;
    std::string form = lowered(text.substr(0, colon));
    for (const HeadForm &h : head_forms)
        if (form == h.name && std::string(h.args).find("DEPTH") != std::string::npos)
            return text.substr(0, colon + 1) + converted(text.substr(colon + 1), from, to);
    return text;
}

std::string exact_decimal(const std::string &text, const Unit *unit)
{
    long long num = 0, den = 1;
    if (!fraction_of(text, unit, num, den))
        return "";
    long long g = std::gcd(num, den);
    num /= g;
    den /= g;
    // A reduced fraction has an ending decimal just when its denominator is made of twos and
    // fives. 7/8 has three twos, so k is 3 places.
    int twos = 0, fives = 0;
    for (; den % 2 == 0; den /= 2)
        ++twos;
    for (; den % 5 == 0; den /= 5)
        ++fives;
    if (den != 1)
        return "";   // a third, a twelfth: no exact decimal
    int k = std::max(twos, fives);
    unsigned long long digits = static_cast<unsigned long long>(num);
    // Multiplies by the factor that is short until the denominator would be 10 to the k: 7/8
    // becomes 7 * 5 * 5 * 5 = 875. The limit is tested before each step, so the product can't
    // overflow.
    for (int i = std::min(twos, fives); i < k; ++i) {
        if (digits > 1000000000000000ULL)
            return "";   // more digits than a step may have
        digits *= twos < k ? 2 : 5;
    }
    std::string s;
    // Runs on past the last digit until one stands before the point: 875 with k 3 becomes 0875,
    // then 0.875. Zero gives 0.
    for (; digits > 0 || static_cast<int>(s.size()) <= k; digits /= 10)
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(digits % 10)));
    if (k > 0)
        s.insert(s.size() - static_cast<size_t>(k), ".");
    return s;
}

Refusal typed_reading(const Tank &tank, const Unit *unit, const std::string &stick, const std::string &ullage, double &at)
{
    // The stick wins when both are given. An ullage is measured down from the full depth: 30 in a
    // depth of 100 is a level of 70.
    bool down = stick.empty() && !ullage.empty();
    Opt place = down ? Opt::ullage : Opt::stick;
    const std::string &typed = down ? ullage : stick;
    double v = 0;
    if (std::string why = read_length(typed, unit, v); !why.empty())
        return refused(place, why);
    if (!(v >= 0 && v <= tank.depth))
        return refused(place, "must lie between 0 and the depth " + shortest(tank.depth) + ", not " + shown(typed));
    at = down ? tank.depth - v : v;
    return {};
}

Refusal chart_in(Tank &chart, const std::string &name, const Unit *unit)
{
    if (!(chart.chart_litres > 0))
        return {};
    if (!unit)
        return refused(Opt::chart, name + ": its volumes are not in cubic units of the lengths: give " +
                                       named(Opt::unit));
    // A chart in litres, with a cubic unit of 0.001 litres, gives 1 / 0.001 = 1000 cubic units to
    // each litre.
    double per = chart.chart_litres / unit->litres;   // cubic units in one of the chart's
    for (double &v : chart.chart_y)
        v = v * per;
    // Cleared so that a second call leaves the volumes alone; derive runs again because they have
    // changed.
    chart.chart_litres = 0;
    shape_named("chart")->derive(chart);
    return {};
}

Refusal typed_length(const Shape &s, const std::string &typed, double &length)
{
    if (s.solid)
        return refused(Opt::length, "only for " + applies_words(option(Opt::length).applies));
    if (std::string why = read_plain(typed, length); !why.empty())
        return refused(Opt::length, why);
    if (!(length >= dim_min && length <= dim_max))
        return refused(Opt::length, between(dim_min, dim_max) + ", not " + shown(typed));
    return {};
}

Refusal typed_chart(const std::string &csv, const std::string &name, Tank &tank, const Unit *unit)
{
    // Built apart from tank, which is replaced at the very end, so a refused chart leaves the
    // caller's tank as it was.
    Tank t{};
    t.shape = shape_named("chart")->letter;
    Csv_table rows;
    // A chart's refusals are the chart's, at the line (and the column)
    // of its text at fault.
    auto at = [&name](long line, const std::string &column, const std::string &why) {
        Refusal r = refused(Opt::chart, why);
        r.origin = name;
        r.line = line;
        r.column = column;
        return r;
    };
    if (Refusal bad = csv_table(csv, name, rows)) {
        // Compares with csv_table's own wording for a row of one field; if that wording changes,
        // the plainer reason is lost.
        std::string why = bad.why == std::to_string(1) + " fields, not 2 as the header has" ? "a row is a stick and a volume"
                                                                                            : bad.why;
        return at(bad.line, bad.column, why);
    }
    long line = rows.header_line;
    // line is captured by reference, so fail names the row being read at the time it is called.
    auto fail = [&](const std::string &why) { return at(line, "", why); };
    bool header = !rows.names.empty();
    if (header) {
        std::string text = lowered(rows.names[0]) + "," + (rows.names.size() > 1 ? lowered(rows.names[1]) : "");
        const Chart_unit *u = nullptr;
        for (const Chart_unit &c : chart_units)
            if (rows.names.size() == 2 && text == std::string("stick,") + c.name)
                u = &c;
        if (!u && !(rows.names.size() == 2 && text == "stick,volume")) {
            std::vector<std::string> names = {"volume"};
            for (const Chart_unit &c : chart_units)
                names.push_back(c.name);
            std::string typed;
            for (const std::string &n : rows.names)
                typed += (typed.empty() ? "" : ",") + n;
            return fail("the header must be stick and the volumes' unit (" + either(names) + "), not " + shown(typed));
        }
        // A header of stick,volume has no unit of its own and leaves 0, which chart_in takes as
        // already cubic.
        t.chart_litres = u ? u->litres : 0;
    }
    for (size_t k = 0; k < rows.rows.size(); ++k) {
        line = rows.lines[k];
        const std::string &stick = rows.rows[k][0], &volume = rows.rows[k][1];
        double h = 0, v = 0;
        if (std::string why = read_length(stick, unit, h); !why.empty())
            return at(line, "stick", why);
        if (std::string why = read_plain(volume, v); !why.empty())
            return at(line, "volume", why);
        if (t.chart_x.empty() && h != 0)
            return fail("the first row is the stick's zero, 0, not " + shown(stick));
        // Sticks must rise strictly, while volumes may repeat: 0, 5, 5 passes as volumes but not
        // as sticks.
        if (!t.chart_x.empty() && !(h > t.chart_x.back()))
            return fail("the sticks must rise, and " + shortest(h) + " is not above " + shortest(t.chart_x.back()));
        if (!(v >= 0))
            return fail("the volume must be at least 0, not " + shown(volume));
        if (!t.chart_y.empty() && v < t.chart_y.back())
            return fail("the volumes must never fall, and " + shortest(v) + " is below " + shortest(t.chart_y.back()));
        if (!(h <= dim_max && v <= 1e30))
            return fail("out of range");
        t.chart_x.push_back(h);
        t.chart_y.push_back(v);
    }
    if (!header || t.chart_x.size() < 2)
        return refused(Opt::chart, name + ": a chart needs its header (stick,volume or stick,litres ...) and at least two rows");
    // The volumes never fall, so the last is the largest and testing it covers the chart.
    if (!(t.chart_y.back() > 0))
        return refused(Opt::chart, name + ": the chart holds no volume");
    shape_named("chart")->derive(t);
    tank = std::move(t);
    return {};
}

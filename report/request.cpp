/*
 * Turns what was typed for a tank into a checked Request, stopping at the first thing refused.
 * request_of looks the shape up first, since the heads, the dimensions and a length are all read
 * against it; the tank comes next, because the reading and the step are checked against it in
 * turn. The tables of unit and format names serve both the lookups and the lists in the refusals.
 */
#include "report.h"

#include "exact.h"
#include "table.h"

// Both numbers go by the cube of the unit, not its length: a metre's 1000 is 1e9 times a
// millimetre's 1e-6, and a foot's 1728 is 12 cubed.
const Unit units[unit_count] = {
    {"mm", 1e-6, 0}, {"cm", 1e-3, 0}, {"m", 1000, 0}, {"in", 0.016387064, 1}, {"ft", 28.316846592, 1728},
};

const Unit *unit_named(const std::string &typed)
{
    std::string name = lowered(typed);
    for (const Unit &u : units)
        if (name == u.name)
            return &u;
    return nullptr;
}

namespace {

// In the order of Format's values: request_of casts an index here straight to a Format.
const char *const format_names[] = {"text", "csv", "json"};

// The heads as typed, for the tank typed: a head given by a place belongs
// to the one shape that has that place.
Refusal heads_of(const Shape &s, const Asked &a, Typed &t)
{
    t.ends = a.ends;
    for (const auto &[place, head] : a.heads) {
        if (head.empty())
            continue;
        for (const Shape &k : shapes)
            for (int i = 0; k.ends[0] && i < 2; ++i) {
                if (place != k.ends[i])
                    continue;
                // Compared by address, so s must be the entry in shapes itself, not a copy.
                if (&k != &s)
                    return {place, "only for a " + std::string(k.name) + " tank"};
                if (!a.ends.empty())
                    return {place, "give both heads with ends, or each by its place, not both"};
                t.end[i] = head;
            }
    }
    return {};
}

} // namespace

std::vector<std::string> unit_list()
{
    std::vector<std::string> names;
    for (const Unit &u : units)
        names.push_back(u.name);
    return names;
}

std::vector<std::string> format_list()
{
    return {format_names, format_names + 3};
}

Refusal request_of(const Asked &a, Request &r)
{
    const Shape *s = shape_named(a.shape);
    if (!s)
        return {"shape", "unknown shape '" + shown(a.shape) + "' (" + menu_letters() + ", or a name from --help)"};
    // Cleared only once the shape is known; a refusal further down leaves r partly filled, with
    // its shape set.
    r = Request{};
    r.shape = s;
    Typed typed{a.dims, "", {}};
    if (Refusal bad = heads_of(*s, a, typed))
        return bad;
    if (Refusal bad = typed_tank(*s, typed, r.tank))
        return bad;
    const Tank &t = r.tank;
    if (!a.format.empty()) {
        std::string f = lowered(a.format);
        bool known = false;
        for (int k = 0; k < 3; ++k)
            if (f == format_names[k]) {
                r.format = static_cast<Format>(k);
                known = true;
            }
        if (!known)
            return {"format", "unknown format '" + shown(a.format) + "' (" +
                                  either(format_list()) + ")"};
    }
    r.volumes = {s->solid ? t.capacity : 0, nullptr};
    if (!a.length.empty()) {
        double length = 0;
        if (Refusal bad = typed_length(*s, a.length, length))
            return bad;
        // A length typed wins over the shape's own capacity; a shape with no solid stays at 0
        // without one.
        r.volumes.capacity = t.area * length;
    }
    if (!a.unit.empty() && !(r.volumes.unit = unit_named(a.unit)))
        return {"unit", "unknown unit '" + shown(a.unit) + "' (" + either(unit_list()) + ")"};
    if (!a.stick.empty() && !a.ullage.empty())
        return {"ullage", "give the stick or the ullage, not both"};
    r.defaulted = a.stick.empty() && a.ullage.empty();
    r.stick = t.depth / 3;   // the dialogue's default reading
    if (!r.defaulted)
        if (Refusal bad = typed_reading(t, a.stick, a.ullage, r.stick))
            return bad;
    if (!a.step.empty() && !a.increment.empty())
        return {"step", "give the increment or the step, not both"};
    r.by_step = !a.step.empty();
    if (r.by_step) {
        if (std::string why = step_refusal(t, a.step, r.step); !why.empty())
            return {"step", why};
    } else if (std::string why = increment_refusal(a.increment, r.increment); !why.empty()) {
        return {"increment", why};
    }
    return {};
}

Kind table_kind(const Request &r)
{
    return r.by_step ? Kind::chart : Kind::percent;
}

/*
 * Turns typed words into a shape, a tank's dimensions, a stick height or a length. Each check
 * stops at the first fault and returns a Refusal holding the place and the reason, and an empty
 * Refusal means success. A reading is judged against the depth of the global tank, so that tank
 * must be set before typed_reading is called.
 */
#include "typed.h"

#include "exact.h"
#include "heads.h"
#include "tank.h"

#include <cstdio>

namespace {

std::string text(double v)
{
    char s[64];
    snprintf(s, sizeof s, "%.15g", v);
    return s;
}

} // namespace

const Shape *shape_named(const std::string &typed)
{
    std::string s = lowered(typed);
    for (const Shape &k : shapes)
        if ((k.menu && s.size() == 1 && s[0] == k.letter) || s == k.name)
            return &k;
    return nullptr;
}

Refusal typed_tank(const Shape &s, const Typed &t)
{
    if (t.dims.size() > static_cast<size_t>(s.dims))
        return {"", "too many dimensions: a " + std::string(s.name) + " has " + std::to_string(s.dims)};
    double v[3] = {0, 0, 0};
    for (size_t i = 0; i < static_cast<size_t>(s.dims); ++i) {
        bool typed = i < t.dims.size();
        std::string label = s.dim[i].label;
        v[i] = s.dim[i].def;
        if (typed)
            if (std::string why = read_plain(t.dims[i], v[i]); !why.empty())
                return {"", label + ": " + why};
        // Dimensions are judged in order: dim_fault sees the earlier ones settled and the later
        // ones still 0. A default is judged too, not only a typed value.
        if (const char *why = dim_fault(s, static_cast<int>(i), v))
            return {"", label + ": " + why + (typed ? ", not " + shown(t.dims[i]) : " (its default)")};
    }
    if (!s.ends[0]) {
        if (!t.ends.empty())
            return {"ends", "only for the tanks with standard heads (horizontal, vertical)"};
        for (int i = 0; i < 2; ++i)
            if (!t.end[i].empty())
                return {"ends", "only for the tanks with standard heads (horizontal, vertical)"};
        set_dimensions(s, v);
        return {};
    }
    Head heads[2];
    for (int i = 0; i < 2; ++i) {
        // A non-empty ends word names both heads and wins over end[i]; with neither, the head
        // stays flat.
        const std::string &head = t.ends.empty() ? t.end[i] : t.ends;
        heads[i] = flat_head();
        if (head.empty())
            continue;
        if (std::string why = head_of(head, v[0], heads[i]); !why.empty())
            return {t.ends.empty() ? s.ends[i] : "ends", "'" + shown(head) + "': " + why};
    }
    set_dimensions(s, v, heads);
    return {};
}

Refusal typed_reading(const std::string &stick, const std::string &ullage, double &at)
{
    // A stick wins when both are given. At depth 100, an ullage of 30 is returned as the stick
    // height 70.
    bool down = stick.empty() && !ullage.empty();
    const char *place = down ? "ullage" : "stick";
    const std::string &typed = down ? ullage : stick;
    double v = 0;
    if (std::string why = read_plain(typed, v); !why.empty())
        return {place, why};
    // Written as a negated range so that NaN is refused too.
    if (!(v >= 0 && v <= tank.depth))
        return {place, "must lie between 0 and the depth " + text(tank.depth) + ", not " + shown(typed)};
    at = down ? tank.depth - v : v;
    return {};
}

Refusal typed_length(const Shape &s, const std::string &typed, double &length)
{
    if (s.solid)
        return {"length", "only for the tanks of constant cross-section (a, c, d, e)"};
    if (std::string why = read_plain(typed, length); !why.empty())
        return {"length", why};
    if (!(length >= dim_min && length <= dim_max))
        return {"length", "must lie between 0.000001 and 1000000000, not " + shown(typed)};
    return {};
}

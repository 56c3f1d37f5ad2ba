/*
 * Fills the empty fields of a request from a table of ready-made tanks, so that later code reads a
 * preset's values as if they had been typed. The name is looked up without regard to case, and
 * what the request gives itself wins over the table. A shape of the request's own shuts out the
 * preset's sizes and heads and leaves only its unit. preset_into has to run before the shape, the
 * dimensions or the heads are judged.
 */
#include "presets.h"

#include "exact.h"
#include "options.h"

// Sizes are text, in the unit of their row, because they go into fields that hold typed text;
// nullptr marks a value the preset does not give. Names must be in lower case, as preset_named
// lowers only the name it is asked for. Feet are turned into inches: 9 ft 10 in is 9 x 12 + 10 =
// 118.
const Preset presets[preset_count] = {
    {"oil-275-vertical", "indoor heating-oil tank, flat sides and round ends, standing on its rounded end", 275, "US gallons",
     "makers' sheets: 27 x 44 x 60 in outside, 14-gauge steel (0.075 in): inside 26.85 x 43.85 x 59.85 in",
     "vertical-cartouche", {"26.85", "43.85", nullptr}, "in", nullptr, "59.85", nullptr},
    {"oil-275-horizontal", "indoor heating-oil tank, flat sides and round ends, lying on its flat side", 275, "US gallons",
     "makers' sheets: 27 x 44 x 60 in outside, 14-gauge steel (0.075 in): inside 26.85 x 43.85 x 59.85 in",
     "horizontal-cartouche", {"43.85", "26.85", nullptr}, "in", nullptr, "59.85", nullptr},
    {"oil-330-vertical", "indoor heating-oil tank, flat sides and round ends, standing on its rounded end", 330, "US gallons",
     "makers' sheets: 27 x 44 x 72 in outside, 14-gauge steel (0.075 in): inside 26.85 x 43.85 x 71.85 in",
     "vertical-cartouche", {"26.85", "43.85", nullptr}, "in", nullptr, "71.85", nullptr},
    {"oil-330-horizontal", "indoor heating-oil tank, flat sides and round ends, lying on its flat side", 330, "US gallons",
     "makers' sheets: 27 x 44 x 72 in outside, 14-gauge steel (0.075 in): inside 26.85 x 43.85 x 71.85 in",
     "horizontal-cartouche", {"43.85", "26.85", nullptr}, "in", nullptr, "71.85", nullptr},
    {"propane-125", "propane tank, lying, 2:1 ellipsoidal heads; filled to 80 % at most", 125, "US gallons",
     "the Propane Council's table of water capacities: 24 in across, 5 ft 6 in overall (outside; no wall taken off)",
     "horizontal", {"24", nullptr, nullptr}, "in", "ellipsoidal", nullptr, "66", 0.8},
    {"propane-250", "propane tank, lying, hemispherical heads; filled to 80 % at most", 250, "US gallons",
     "the Propane Council's table of water capacities: 32 in across, 7 ft 3 in overall (outside; no wall taken off)",
     "horizontal", {"32", nullptr, nullptr}, "in", "hemispherical", nullptr, "87", 0.8},
    {"propane-320", "propane tank, lying, hemispherical heads; filled to 80 % at most", 320, "US gallons",
     "the Propane Council's table of water capacities: 30 in across, 9 ft 6 in overall (outside; no wall taken off)",
     "horizontal", {"30", nullptr, nullptr}, "in", "hemispherical", nullptr, "114", 0.8},
    {"propane-500", "propane tank, lying, hemispherical heads; filled to 80 % at most", 500, "US gallons",
     "the Propane Council's table of water capacities: 38 in across, 9 ft 10 in overall (outside; no wall taken off)",
     "horizontal", {"38", nullptr, nullptr}, "in", "hemispherical", nullptr, "118", 0.8},
    {"propane-1000", "propane tank, lying, hemispherical heads; filled to 80 % at most", 1000, "US gallons",
     "the Propane Council's table of water capacities: 41 in across, 15 ft 11 in overall (outside; no wall taken off)",
     "horizontal", {"41", nullptr, nullptr}, "in", "hemispherical", nullptr, "191", 0.8},
    {"ibc-1000l", "IBC tote, 1,000 L: its bottle taken as a box (its corners are rounded)", 1000, "litres",
     "makers' sheets: 1,200 x 1,000 x 1,160 mm outside the cage; the bottle holds 1,000 L about 930 mm up and "
     "1,040-1,050 L to the brim: a box of 1,150 x 935 mm, 972 mm high",
     "box", {"1150", "935", "972"}, "mm", nullptr, nullptr, nullptr},
};

// The pointer leads into the static table, so it stays valid and is not to be freed; nullptr means
// no such name.
const Preset *preset_named(const std::string &name)
{
    std::string n = lowered(name);
    for (const Preset &p : presets)
        if (n == p.name)
            return &p;
    return nullptr;
}

// An unknown name leaves the request untouched. With propane-250 and a typed length of 80, the
// request gets the shape, the dimension 32, inches and the heads, but not the overall length of
// 87.
Refusal preset_into(Asked &a)
{
    if (a.preset.empty())
        return {};
    const Preset *p = preset_named(a.preset);
    if (!p) {
        std::vector<std::string> names;
        for (const Preset &k : presets)
            names.push_back(k.name);
        return refused(Opt::preset, "not a preset: " + either(names));
    }
    // Noted before the shape is filled in: afterwards the field no longer tells whose shape it is.
    bool own_shape = !a.shape.empty();
    if (!own_shape)
        a.shape = p->shape;
    // Dimensions go in together or not at all; a single typed one keeps the preset's out, so the
    // two sets do not mix.
    if (a.dims.empty() && !own_shape)
        for (const char *d : p->dims)
            if (d)
                a.dims.push_back(d);
    auto give = [](std::string &field, const char *value) {
        if (field.empty() && value)
            field = value;
    };
    give(a.unit, p->unit);
    if (own_shape)
        return {};
    bool own_heads = !a.ends.empty();
    // One head typed by its place is enough to keep the preset's ends out, since heads_of refuses
    // ends beside such a head.
    for (const auto &[place, head] : a.heads)
        own_heads = own_heads || !head.empty();
    if (!own_heads)
        give(a.ends, p->ends);
    if (a.length.empty() && a.overall.empty()) {   // a length of the request's own replaces the preset's, either way
        give(a.length, p->length);
        give(a.overall, p->overall);
    }
    return {};
}

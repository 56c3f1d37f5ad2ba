// The common tanks people have, by name: each a row with what it is, its
// nominal capacity, the dimensions its makers publish and where they come
// from, written as the shapes and options that exist. A request names one
// with its preset option; what it gives itself wins.
#pragma once
#include "asked.h"
#include "typed.h"

struct Preset {
    const char *name;
    const char *what;
    double nominal;            // its nominal capacity
    const char *nominal_unit;  // "US gallons" or "litres"
    const char *source;
    const char *shape;
    const char *dims[3];       // in the shape's order; nullptr past the last
    const char *unit, *ends, *length, *overall;
    double fill_limit = 0;     // the share it is filled to at most (0: none said)
};
constexpr int preset_count = 10;
extern const Preset presets[preset_count];

// The preset of this name (in any case), or nullptr.
const Preset *preset_named(const std::string &name);

// What the request's preset gives, wherever the request does not give it
// itself (its shape, its dimensions, its unit, heads, length and length
// over the heads); a refusal of a name that is no preset.
Refusal preset_into(Asked &a);

// Tanks as a person types them, in words and plain decimal numbers, by the
// same rules wherever they are typed: each refusal names what it refuses.
#pragma once
#include "shapes.h"

#include <string>
#include <vector>

// A refusal: the place of what was refused ("" for a dimension, whose label
// starts the reason; else "stick", "left", "ends" and so on) and why.
struct Refusal {
    std::string place, why;
    explicit operator bool() const { return !why.empty(); }
};

// The shape with this menu letter or this name, in any case; nullptr for
// none.
const Shape *shape_named(const std::string &typed);

// The names of the shapes with standard heads; the letters of those of
// constant cross-section; the menu's letters as "a to i".
std::vector<std::string> with_heads();
std::vector<std::string> sections();
std::string menu_letters();

// A tank as typed: its dimensions in order, the ones left out taking their
// defaults, and for a shape with standard heads either one head for both
// ends or one for each place (an empty text: flat).
struct Typed {
    std::vector<std::string> dims;
    std::string ends;
    std::string end[2];
    std::string width, tilt, dip_at;   // of a shape that lies
};

// The steepest tilt a tank may have, either way: 1 in 10.
constexpr double tilt_most = 0.1;

// Sets up the tank of shape s from what was typed, each dimension by the
// dialogue's rules, each head by its notation, and for a shape that lies
// its width (from 0.000001 to 1000000000), tilt (−0.1 to 0.1) and dip
// point (0 to the shell's length; by default the middle), where the stick
// must reach a bottom; tank is set only when nothing is refused.
Refusal typed_tank(const Shape &s, const Typed &t, Tank &tank);

// The stick length of a reading of the tank, typed as the stick or, when
// that is empty, as the ullage down from the top: 0 to the depth either
// way.
Refusal typed_reading(const Tank &tank, const std::string &stick, const std::string &ullage, double &at);

// A maker's chart as csv text: a header stick,volume, then rows of a
// stick and a volume in the units of the lengths, the first at stick 0,
// the sticks rising, the volumes never falling. Refusals name the chart
// and the line ("tank.csv:4: ...") at the place "chart".
Refusal typed_chart(const std::string &csv, const std::string &name, Tank &tank);

// The length along the axis of a tank of constant cross-section, which
// gives it a volume: the dimensions' range; no other shape takes one.
Refusal typed_length(const Shape &s, const std::string &text, double &length);

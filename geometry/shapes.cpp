/*
 * Keeps one table row for each tank shape, tying its dimensions to the functions that complete and
 * measure it. Values pass dim by dim through dim_fault, which knows the range and the row's rule;
 * tank_of then stores them through the row's member pointers, adds heads and lie, and runs the
 * row's derive function. That order matters: derive reads the stored fields, and the frac
 * functions in turn read the radii, areas and capacities it leaves. tank_of judges nothing itself,
 * so the values must have been checked before.
 */
#include "shapes.h"

#include "fill.h"

#include "exact.h"

#include <algorithm>
#include <cmath>

namespace {

// A dim of -1 equals no dimension's index, so dim_fault never compares anything for such a row and
// never reaches the null reason.
const Rule no_rule = {-1, 0, false, nullptr};

// What sets a shape apart beyond its fill: the dialogue's shapes keep the
// dialogue's search; the tanks with standard heads, the box and the chart
// invert to full precision; a lying tank also takes a width, a tilt and a
// dip point; a chart's tank is its csv.
constexpr Traits as_dialogue{false, false, false};
constexpr Traits standing{false, true, false};
// The lies flag makes tank_of fill in t.lie, which derive_horizontal and frac_horizontal read.
constexpr Traits lying{true, true, false};
constexpr Traits charted{false, true, true};

// Only the cross-section matters here: frac_hcyl divides a segment of the circle by this area, so
// the tank's length is never needed. A diameter of 10 gives radius 5 and an area of about 78.5.
void derive_a(Tank &t)
{
    t.radius = t.depth * 0.5;
    t.area = (t.radius * pi) * t.radius;
}

void derive_b(Tank &t)
{
    t.radius = t.depth * 0.5;
    // frac_sphere does not divide by this capacity; its own ratio needs the radius alone.
    t.capacity = (((t.radius * pi4) * t.radius) * t.radius) / 3;
}

// The stick runs down the vertical axis, so depth is vert. Dimensions 10 by 7 give half-axes 5 and
// 3.5 and an area of about 55.
void derive_c(Tank &t)
{
    t.depth = t.vert;
    t.semi_h = t.horiz * 0.5;
    t.semi_v = t.vert * 0.5;
    t.area = (t.semi_h * pi) * t.semi_v;
}

// A rectangular tank, read from its flat bottom.
void derive_box(Tank &t)
{
    // The stick's range is the height, as frac_box expects.
    t.depth = t.height;
    t.capacity = (t.width * t.length) * t.height;
}

// Width and length cancel out of the fraction. The clamp keeps a reading outside the box at 0 or
// 1, and the division needs a height other than zero.
double frac_box(const Tank &t, double h, const Kept *)
{
    return std::min(std::max(h, 0.0), t.height) / t.height;
}

// Reads radius and head_depth, so it has to run after derive_i has set both.
Kept keep_i(const Tank &t)
{
    return dish_slices(t.radius, t.head_depth);
}

// Two half-discs as wide as the tank, with a rectangle between them. 4 wide by 10 tall gives
// radius 2, straight 6 and an area of 4π + 24, about 36.6. The row's rule keeps straight from
// going negative; equal dimensions make it 0 and leave a plain circle.
void derive_d(Tank &t)
{
    t.depth = t.vert;
    t.radius = t.horiz * 0.5;
    t.straight = t.vert - t.horiz;
    t.area = (t.radius * pi) * t.radius + t.straight * t.horiz;
}

// The same figure on its side: the half-discs take their radius from the height, and depth is the
// short dimension. 10 wide by 4 tall gives radius 2, straight 6 and again about 36.6.
void derive_e(Tank &t)
{
    t.depth = t.vert;
    t.radius = t.vert * 0.5;
    t.straight = t.horiz - t.vert;
    t.area = (t.radius * pi) * t.radius + t.straight * t.vert;
}

// The frustum's volume, πH(r² + rR + R²)/3. Diameters 4 and 3 with height 6 give S = 2.25 + 3 + 4
// = 9.25 and a capacity of about 58.1. frac_bucket starts from the small end at h = 0 and reaches
// this same sum at h = H.
void derive_f(Tank &t)
{
    t.big_radius = t.big_diam * 0.5;
    t.small_radius = t.small_diam * 0.5;
    t.depth = t.height;
    double r = t.small_radius, R = t.big_radius;
    double S = (r * r + r * R) + R * R;
    t.capacity = ((t.height * pi) * S) / 3;
}

// What frac_barrel's integral comes to at h = H, so a full barrel gives 1. Diameters 8 and 6 with
// height 5 give 32 + 9 = 41 in the bracket and about 214.7 in all.
void derive_g(Tank &t)
{
    t.big_radius = t.big_diam * 0.5;
    t.small_radius = t.small_diam * 0.5;
    t.depth = t.height;
    double r = t.small_radius, R = t.big_radius;
    t.capacity = ((t.height * pi) * ((R * 2) * R + r * r)) / 3;
}

// horiz is the length over the ends, so the cylinder is horiz less one diameter, and the two
// hemispheres make one sphere, worth 4r/3 of extra length. Diameter 10 and length 20 give 25π(10 +
// 6.67), about 1309.
void derive_h(Tank &t)
{
    t.radius = t.depth * 0.5;
    double r = t.radius;
    t.capacity = ((r * pi) * r) * ((t.horiz - t.depth) + (4 * r) / 3);
}

// Each head takes half of what the cylinder leaves: 1000 overall with 800 of cylinder gives a
// head_depth of 100. head_depth must come before head_volume, and that before the capacity.
void derive_i(Tank &t)
{
    t.radius = t.depth * 0.5;
    t.head_depth = (t.overall_len - t.cyl_len) * 0.5;
    double r = t.radius;
    t.head_volume = cap_volume(r, t.head_depth);
    t.capacity = ((r * pi) * r) * t.cyl_len + t.head_volume * 2;
}

} // namespace

// Row order carries meaning, since shape_with indexes by letter. A rule's numbers are places in
// the row's own dimension list: {1, 0, true} for 'd' asks that the vertical dimension be at least
// the horizontal one. A null solid name marks a shape known by its cross-section only, and null
// end names mark one that takes no standard heads.
const Shape shapes[shape_count] = {
    {'a', "A - horizontal cylindrical tank", "cylinder", 1,
     {{"Tank diameter", 10, &Tank::depth, "diameter", 0}},
     no_rule, nullptr, derive_a, frac_hcyl, {nullptr, nullptr}, nullptr, as_dialogue},
    {'b', "B - spherical tank", "sphere", 1,
     {{"Tank diameter", 10, &Tank::depth, "diameter", 0}},
     no_rule, "tank", derive_b, frac_sphere, {nullptr, nullptr}, nullptr, as_dialogue},
    {'c', "C - elliptical tank", "ellipse", 2,
     {{"Tank horizontal dimension", 10, &Tank::horiz, "horizontal", 0}, {"Tank vertical dimension", 7, &Tank::vert, "vertical", 0}},
     no_rule, nullptr, derive_c, frac_ellipse, {nullptr, nullptr}, nullptr, as_dialogue},
    {'d', "D - vertical cartouche", "vertical-cartouche", 2,
     {{"Tank horizontal dimension", 4, &Tank::horiz, "horizontal", 0}, {"Tank vertical dimension", 10, &Tank::vert, "vertical", 0}},
     {1, 0, true, "a vertical cartouche must be no wider than it is tall"},
     nullptr, derive_d, frac_vcart, {nullptr, nullptr}, nullptr, as_dialogue, {"oval-vertical", "obround-vertical"}},
    {'e', "E - horizontal cartouche", "horizontal-cartouche", 2,
     {{"Tank horizontal dimension", 10, &Tank::horiz, "horizontal", 0}, {"Tank vertical dimension", 4, &Tank::vert, "vertical", 0}},
     {1, 0, false, "a horizontal cartouche must be no taller than it is wide"},
     nullptr, derive_e, frac_hcart, {nullptr, nullptr}, nullptr, as_dialogue, {"oval-horizontal", "obround-horizontal"}},
    {'f', "F - bucket (conic frustum)", "bucket", 3,
     {{"Diameter of bucket big end", 4, &Tank::big_diam, "big_end", 0},
      {"Diameter of bucket small end", 3, &Tank::small_diam, "small_end", 0},
      {"Vertical height of bucket", 6, &Tank::height, "height", 0}},
     no_rule, "bucket", derive_f, frac_bucket, {nullptr, nullptr}, nullptr, as_dialogue},
    {'g', "G - barrel (elliptical sides)", "barrel", 3,
     {{"Diameter of barrel at middle", 8, &Tank::big_diam, "middle", 0},
      {"Diameter of barrel at end(s)", 6, &Tank::small_diam, "end", 0},
      {"Vertical height of barrel", 5, &Tank::height, "height", 0}},
     no_rule, "barrel", derive_g, frac_barrel, {nullptr, nullptr}, nullptr, as_dialogue},
    {'h', "H - horizontal cylindrical tank with hemispherical ends", "hemispherical", 2,
     {{"Tank diameter", 10, &Tank::depth, "diameter", 0}, {"Tank length", 20, &Tank::horiz, "overall_length", 0}},
     {1, 0, true, "the tank must be at least as long as its diameter"},
     "tank", derive_h, frac_hemiends, {nullptr, nullptr}, nullptr, as_dialogue},
    {'i', "I - horizontal cylindrical tank with dished ends", "dished", 3,
     {{"Tank diameter", 100, &Tank::depth, "diameter", 0},
      {"(Maximum) Tank length over ends", 1000, &Tank::overall_len, "overall_length", 0},
      {"Length of cylindrical portion of tank", 800, &Tank::cyl_len, "cylinder_length", 0}},
     {2, 1, false, "the cylindrical portion must be no longer than the overall length"},
     "tank", derive_i, frac_dished, {nullptr, nullptr}, keep_i, as_dialogue, {nullptr, nullptr},
     "heads spherical caps of the depth given, integrated as the dialogue does (horizontal --ends spherical:DEPTH is "
     "the same shape in closed form, to about five figures); a maker's \"dished\" head is more often asme-fd, "
     "klopper, korbbogen or ellipsoidal"},
    {'j', nullptr, "horizontal", 2,
     {{"Diameter", 10, &Tank::diameter, "diameter", 2}, {"Length of the shell", 30, &Tank::shell, "length", 0}},
     no_rule, "tank", derive_horizontal, frac_horizontal, {"left", "right"}, nullptr, lying},
    {'k', nullptr, "vertical", 2,
     {{"Diameter", 10, &Tank::diameter, "diameter", 2}, {"Height of the shell", 20, &Tank::shell, "height", 0}},
     no_rule, "tank", derive_vertical, frac_vertical, {"bottom", "top"}, nullptr, standing},
    {'l', nullptr, "box", 3,
     {{"Width", 2, &Tank::width, "width", 2}, {"Length", 3, &Tank::length, "length", 2}, {"Height", 1.5, &Tank::height, "height", 2}},
     no_rule, "tank", derive_box, frac_box, {nullptr, nullptr}, nullptr, standing},
    {'m', nullptr, "chart", 0, {}, no_rule, "tank", derive_chart, frac_chart, {nullptr, nullptr}, nullptr, charted},
};

// The letters run on from 'a' in table order, so a letter is its row's
// place: fill_fraction finds its row at every step of every search.
const Shape *shape_with(int letter)
{
    // 'c' gives 2. Comparing the letter again means a row out of its place yields null rather than
    // another shape.
    int k = letter - shapes[0].letter;
    return k >= 0 && k < shape_count && shapes[k].letter == letter ? &shapes[k] : nullptr;
}

// An empty string means the value is accepted. v must already hold the dimension the rule compares
// with, which in the table always comes earlier than i.
std::string dim_fault(const Shape &s, int i, const double *v)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(v[i] >= dim_min && v[i] <= dim_max))
        return between(dim_min, dim_max);
    const Rule &r = s.rule;
    // Equality passes either way: a cylinder as long as the whole dished tank is allowed.
    if (r.dim == i && !(r.at_least ? v[i] >= v[r.other] : v[i] <= v[r.other]))
        return r.why;
    return "";
}

double dim_value(const Shape &s, const Tank &t, int i)
{
    return t.*(s.dim[i].dest);
}

// v must hold s.dims values and ends, when given, two heads. Null ends mean flat heads, and a null
// lie means the default below.
Tank tank_of(const Shape &s, const double *v, const Head *ends, const Lie *lie)
{
    // Zeroed first, so fields the shape does not use read as 0.
    Tank t{};
    t.shape = s.letter;
    for (int i = 0; i < s.dims; ++i)
        t.*(s.dim[i].dest) = v[i];
    for (int i = 0; i < 2; ++i)
        t.ends[i] = ends ? ends[i] : flat_head();
    // Needs t.shell from the loop above: with no lie given, the tank is level and the stick goes
    // in halfway, at 15 for a shell of 30.
    if (s.is.lies)
        t.lie = lie ? *lie : Lie{0, 0, t.shell * 0.5};
    s.derive(t);
    return t;
}

std::vector<std::string> with_heads()
{
    std::vector<std::string> names;
    for (const Shape &k : shapes)
        if (k.ends[0])
            names.push_back(k.name);
    return names;
}

// Gives a, c, d and e, the rows with no solid name.
std::vector<std::string> sections()
{
    std::vector<std::string> letters;
    for (const Shape &k : shapes)
        if (!k.solid)
            letters.push_back(std::string(1, static_cast<char>(k.letter)));
    return letters;
}

std::string menu_letters()
{
    // The range ends at row menu_count - 1, not at the table's last row.
    return std::string(1, static_cast<char>(shapes[0].letter)) + " to " +
           std::string(1, static_cast<char>(shapes[menu_count - 1].letter));
}

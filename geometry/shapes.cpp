#include "shapes.h"

#include "fill.h"

#include <cmath>

namespace {

const Rule no_rule = {-1, 0, false, nullptr};

void derive_a()
{
    tank.radius = tank.depth * 0.5;
    tank.area = (tank.radius * pi) * tank.radius;
}

void derive_b()
{
    tank.radius = tank.depth * 0.5;
    tank.capacity = (((tank.radius * pi4) * tank.radius) * tank.radius) / 3;
}

// From here on horiz and vert are the semi-axes; depth keeps the full height.
void derive_c()
{
    tank.depth = tank.vert;
    tank.horiz = tank.horiz * 0.5;
    tank.vert = tank.vert * 0.5;
    tank.area = (tank.horiz * pi) * tank.vert;
}

void derive_d()
{
    tank.depth = tank.vert;
    tank.radius = tank.horiz * 0.5;
    tank.straight = tank.vert - tank.horiz;
    tank.area = (tank.radius * pi) * tank.radius + tank.straight * tank.horiz;
}

void derive_e()
{
    tank.depth = tank.vert;
    tank.radius = tank.vert * 0.5;
    tank.straight = tank.horiz - tank.vert;
    tank.area = (tank.radius * pi) * tank.radius + tank.straight * tank.vert;
}

void derive_f()
{
    tank.big_radius = tank.big_diam * 0.5;
    tank.small_radius = tank.small_diam * 0.5;
    tank.depth = tank.height;
    double r = tank.small_radius, R = tank.big_radius;
    double S = (r * r + r * R) + R * R;
    tank.capacity = ((tank.height * pi) * S) / 3;
}

void derive_g()
{
    tank.big_radius = tank.big_diam * 0.5;
    tank.small_radius = tank.small_diam * 0.5;
    tank.depth = tank.height;
    double r = tank.small_radius, R = tank.big_radius;
    tank.capacity = ((tank.height * pi) * ((R * 2) * R + r * r)) / 3;
}

void derive_h()
{
    tank.radius = tank.depth * 0.5;
    double r = tank.radius;
    tank.capacity = ((r * pi) * r) * ((tank.horiz - tank.depth) + (4 * r) / 3);
}

void derive_i()
{
    tank.radius = tank.depth * 0.5;
    tank.head_depth = (tank.overall_len - tank.cyl_len) * 0.5;
    double r = tank.radius;
    tank.head_volume = cap_volume(r, tank.head_depth);
    tank.capacity = ((r * pi) * r) * tank.cyl_len + tank.head_volume * 2;
}

} // namespace

const Shape shapes[shape_count] = {
    {'a', "A - horizontal cylindrical tank", "cylinder", 1,
     {{"Tank diameter", 10, &Tank::depth, nullptr}},
     no_rule, nullptr, derive_a, frac_hcyl, {nullptr, nullptr}, false},
    {'b', "B - spherical tank", "sphere", 1,
     {{"Tank diameter", 10, &Tank::depth, nullptr}},
     no_rule, "tank", derive_b, frac_sphere, {nullptr, nullptr}, false},
    {'c', "C - elliptical tank", "ellipse", 2,
     {{"Tank horizontal dimension", 10, &Tank::horiz, nullptr}, {"Tank vertical dimension", 7, &Tank::vert, nullptr}},
     no_rule, nullptr, derive_c, frac_ellipse, {nullptr, nullptr}, false},
    {'d', "D - vertical cartouche", "vertical-cartouche", 2,
     {{"Tank horizontal dimension", 4, &Tank::horiz, nullptr}, {"Tank vertical dimension", 10, &Tank::vert, nullptr}},
     {1, 0, true, "a vertical cartouche must be no wider than it is tall"},
     nullptr, derive_d, frac_vcart, {nullptr, nullptr}, false},
    {'e', "E - horizontal cartouche", "horizontal-cartouche", 2,
     {{"Tank horizontal dimension", 10, &Tank::horiz, nullptr}, {"Tank vertical dimension", 4, &Tank::vert, nullptr}},
     {1, 0, false, "a horizontal cartouche must be no taller than it is wide"},
     nullptr, derive_e, frac_hcart, {nullptr, nullptr}, false},
    {'f', "F - bucket (conic frustum)", "bucket", 3,
     {{"Diameter of bucket big end", 4, &Tank::big_diam, nullptr},
      {"Diameter of bucket small end", 3, &Tank::small_diam, nullptr},
      {"Vertical height of bucket", 6, &Tank::height, nullptr}},
     no_rule, "bucket", derive_f, frac_bucket, {nullptr, nullptr}, false},
    {'g', "G - barrel (elliptical sides)", "barrel", 3,
     {{"Diameter of barrel at middle", 8, &Tank::big_diam, nullptr},
      {"Diameter of barrel at end(s)", 6, &Tank::small_diam, nullptr},
      {"Vertical height of barrel", 5, &Tank::height, nullptr}},
     no_rule, "barrel", derive_g, frac_barrel, {nullptr, nullptr}, false},
    {'h', "H - horizontal cylindrical tank with hemispherical ends", "hemispherical", 2,
     {{"Tank diameter", 10, &Tank::depth, nullptr}, {"Tank length", 20, &Tank::horiz, nullptr}},
     {1, 0, true, "the tank must be at least as long as its diameter"},
     "tank", derive_h, frac_hemiends, {nullptr, nullptr}, false},
    {'i', "I - horizontal cylindrical tank with dished ends", "dished", 3,
     {{"Tank diameter", 100, &Tank::depth, nullptr},
      {"(Maximum) Tank length over ends", 1000, &Tank::overall_len, nullptr},
      {"Length of cylindrical portion of tank", 800, &Tank::cyl_len, nullptr}},
     {2, 1, false, "the cylindrical portion must be no longer than the overall length"},
     "tank", derive_i, frac_dished, {nullptr, nullptr}, false},
    {'j', nullptr, "horizontal", 2,
     {{"Diameter", 10, &Tank::diameter, "diameter"}, {"Length of the shell", 30, &Tank::shell, "length"}},
     no_rule, "tank", derive_horizontal, frac_horizontal, {"left", "right"}, true},
    {'k', nullptr, "vertical", 2,
     {{"Diameter", 10, &Tank::diameter, "diameter"}, {"Height of the shell", 20, &Tank::shell, "height"}},
     no_rule, "tank", derive_vertical, frac_vertical, {"bottom", "top"}, true},
};

// The letters run on from 'a' in table order, so a letter is its row's
// place: fill_fraction finds its row at every step of every search.
const Shape *shape_with(int letter)
{
    int k = letter - shapes[0].letter;
    return k >= 0 && k < shape_count && shapes[k].letter == letter ? &shapes[k] : nullptr;
}

const char *dim_fault(const Shape &s, int i, const double *v)
{
    if (!(v[i] >= dim_min && v[i] <= dim_max))
        return "must lie between 0.000001 and 1000000000";
    const Rule &r = s.rule;
    if (r.dim == i && !(r.at_least ? v[i] >= v[r.other] : v[i] <= v[r.other]))
        return r.why;
    return nullptr;
}

void set_dimensions(const Shape &s, const double *v, const Head *ends)
{
    tank = Tank{};
    tank.shape = s.letter;
    for (int i = 0; i < s.dims; ++i)
        tank.*(s.dim[i].dest) = v[i];
    for (int i = 0; i < 2; ++i)
        tank.ends[i] = ends ? ends[i] : flat_head();
    s.derive();
}

double fill_fraction(double h)
{
    const Shape *s = shape_with(tank.shape);
    return s ? s->fill(h) : NAN;
}

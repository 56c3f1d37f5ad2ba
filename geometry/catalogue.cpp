/*
 * Drives the lettered tank shapes from one table: a row holds the menu text, the prompts, a derive
 * function and a fill function. The letter in the shared tank picks the row; raw dimensions are
 * stored into tank first, then the row's derive function turns them into radii, depth and an area
 * or capacity. The fill functions rely on those derived fields, so dimensions must be set before a
 * fraction is asked for.
 */
#include "console.h"
#include "fill.h"
#include "tank.h"
#include "valueio.h"

#include <cmath>
#include <cstdio>

namespace {

// The member pointer lets one loop store an answer in whichever tank field the row names.
struct Prompt {
    const char *label;
    double def;
    double Tank::*dest;
};

struct Shape {
    const char *menu;
    Prompt ask[3];
    void (*derive)();
    // Must stay null where derive sets only an area, because a non-null noun makes ask_dimensions
    // print tank.capacity.
    const char *solid;          // noun of the total-volume line; none for a section
    double (*fill)(double);
};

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
    // Depth has to be taken before vert is halved: 10 by 7 gives depth 7 and semi-axes 5 and 3.5.
    tank.depth = tank.vert;
    tank.horiz = tank.horiz * 0.5;
    tank.vert = tank.vert * 0.5;
    tank.area = (tank.horiz * pi) * tank.vert;
}

// Two half discs and a rectangle between them: 4 wide by 10 high gives radius 2, straight 6 and
// area 4π + 24.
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
    // With diameters 8 and 6 and height 5, R is 4 and r is 3, so the capacity is 5π · 41 / 3,
    // about 214.7.
    tank.capacity = ((tank.height * pi) * ((R * 2) * R + r * r)) / 3;
}

void derive_h()
{
    tank.radius = tank.depth * 0.5;
    double r = tank.radius;
    // The length includes both ends, so the cylinder is horiz − depth long, and the two
    // hemispheres add 4r/3 of equivalent length.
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

// Row order is the key: row 0 answers to 'a', so a row inserted midway shifts every later letter.
const Shape shapes[shape_count] = {
    {"A - horizontal cylindrical tank",
     {{"Tank diameter", 10, &Tank::depth}},
     derive_a, nullptr, frac_hcyl},
    {"B - spherical tank",
     {{"Tank diameter", 10, &Tank::depth}},
     derive_b, "tank", frac_sphere},
    {"C - elliptical tank",
     {{"Tank horizontal dimension", 10, &Tank::horiz}, {"Tank vertical dimension", 7, &Tank::vert}},
     derive_c, nullptr, frac_ellipse},
    {"D - vertical cartouche",
     {{"Tank horizontal dimension", 4, &Tank::horiz}, {"Tank vertical dimension", 10, &Tank::vert}},
     derive_d, nullptr, frac_vcart},
    {"E - horizontal cartouche",
     {{"Tank horizontal dimension", 10, &Tank::horiz}, {"Tank vertical dimension", 4, &Tank::vert}},
     derive_e, nullptr, frac_hcart},
    {"F - bucket (conic frustum)",
     {{"Diameter of bucket big end", 4, &Tank::big_diam},
      {"Diameter of bucket small end", 3, &Tank::small_diam},
      {"Vertical height of bucket", 6, &Tank::height}},
     derive_f, "bucket", frac_bucket},
    {"G - barrel (elliptical sides)",
     {{"Diameter of barrel at middle", 8, &Tank::big_diam},
      {"Diameter of barrel at end(s)", 6, &Tank::small_diam},
      {"Vertical height of barrel", 5, &Tank::height}},
     derive_g, "barrel", frac_barrel},
    {"H - horizontal cylindrical tank with hemispherical ends",
     {{"Tank diameter", 10, &Tank::depth}, {"Tank length", 20, &Tank::horiz}},
     derive_h, "tank", frac_hemiends},
    {"I - horizontal cylindrical tank with dished ends",
     {{"Tank diameter", 100, &Tank::depth},
      {"(Maximum) Tank length over ends", 1000, &Tank::overall_len},
      {"Length of cylindrical portion of tank", 800, &Tank::cyl_len}},
     derive_i, "tank", frac_dished},
};

// The catalogue row of the selected shape, or none for any other key.
const Shape *selected()
{
    // A letter below 'a' wraps to a huge unsigned value, so the single comparison rejects both
    // sides; 'c' gives row 2.
    unsigned k = tank.shape - 'a';
    return k < shape_count ? &shapes[k] : nullptr;
}

} // namespace

const char *shape_menu(int k) { return shapes[k].menu; }

int shape_dims(int k)
{
    int n = 0;
    // Unused prompts are zero-filled and end the count at their null label; testing n first keeps
    // a full row of three in bounds.
    while (n < 3 && shapes[k].ask[n].label)
        ++n;
    return n;
}

const char *shape_label(int k, int i) { return shapes[k].ask[i].label; }
double shape_default(int k, int i) { return shapes[k].ask[i].def; }
const char *shape_solid(int k) { return shapes[k].solid; }

// Takes the values in the row's prompt order, at least shape_dims of them. Rewriting the raw
// fields each time matters, since derive_c halves horiz and vert in place.
void set_dimensions(const double *v)
{
    const Shape *s = selected();
    if (!s)
        return;
    for (int i = 0; i < shape_dims(tank.shape - 'a'); ++i)
        tank.*(s->ask[i].dest) = v[i];
    s->derive();
}

bool ask_dimensions()
{
    const Shape *s = selected();
    if (!s)
        return true;
    // Answers are gathered here first, so a false return from vin leaves the tank's dimensions as
    // they were.
    double v[3] = {0, 0, 0};
    for (int i = 0; i < shape_dims(tank.shape - 'a'); ++i)
        if (!vin(s->ask[i].label, &v[i], "lf", s->ask[i].def, ""))
            return false;
    set_dimensions(v);
    if (s->solid)
        fprintf(con_out(), "Total volume of %s = %.3lf\n", s->solid, tank.capacity);
    return true;
}

double fill_fraction(double h)
{
    const Shape *s = selected();
    return s ? s->fill(h) : NAN;
}

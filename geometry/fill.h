// Fill fractions of the shapes at a wetted stick length h, read from the
// tank they are given; and the pieces they are built from.
//
// Every result here is meant to the last bit: the groupings of the
// products and sums, the halvings by 0.5 and the stored decimals below
// (not full-precision values) are part of the results. Regrouping,
// "simplifying" or replacing a constant changes printed digits.
#pragma once
#include "tank.h"

// Stored constants: these decimals, not full-precision values.
constexpr double pi = 3.1415926535898;
constexpr double pi4 = 12.5663706143592;
constexpr double pi_2 = 1.5707963267949;

// Area of a disc of radius r below a chord at distance t below its centre.
double seg_area(double r, double t);

// The area of a disc of radius r below a chord h above its lowest point,
// to a few units in its own last place however shallow (the tanks with
// standard heads; the full-precision π).
double segment_below(double r, double h);

// Volume of a spherical cap of height d on a base of radius R.
double cap_volume(double R, double d);

// Each fill takes the tank, the stick length and what kept_for kept for
// the tank (nullptr: nothing); only the dished tank keeps anything.
double frac_hcyl(const Tank &t, double h, const Kept * = nullptr);     // a: horizontal cylinder
double frac_ellipse(const Tank &t, double h, const Kept * = nullptr);  // c: elliptical cross-section
double frac_vcart(const Tank &t, double h, const Kept * = nullptr);    // d: upright stadium
double frac_hcart(const Tank &t, double h, const Kept * = nullptr);    // e: lying stadium
double frac_sphere(const Tank &t, double h, const Kept * = nullptr);   // b
double frac_bucket(const Tank &t, double h, const Kept * = nullptr);   // f: conic frustum, small end down
double frac_barrel(const Tank &t, double h, const Kept * = nullptr);   // g: elliptical sides
double frac_hemiends(const Tank &t, double h, const Kept * = nullptr); // h: cylinder with hemispherical ends
double frac_dished(const Tank &t, double h, const Kept * = nullptr);   // i: cylinder with dished heads
double frac_horizontal(const Tank &t, double h, const Kept * = nullptr);  // a lying shell with two standard heads
double frac_vertical(const Tank &t, double h, const Kept * = nullptr);    // a standing one

double frac_chart(const Tank &t, double h, const Kept * = nullptr);     // a maker's chart

// A chart's volume at a reading, and its slopes and derived fields.
double chart_volume(const Tank &t, double h);
void chart_slopes(Tank &t);
void derive_chart(Tank &t);

// The derived fields of the tanks with standard heads.
void derive_horizontal(Tank &t);
void derive_vertical(Tank &t);

// Liquid volume in one dished head of base radius R and depth d at liquid
// height h (0 to 2R), by a left sum over a thousand slices; the slice
// radii from kept when given (they must be this head's).
double dish_fill(double h, double R, double d, const Kept *kept = nullptr);

// The slice radii of a dished head of base radius R and depth d.
Kept dish_slices(double R, double d);

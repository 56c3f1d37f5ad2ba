// Fill fractions of the nine shapes at a wetted stick length h, read from
// the tank record; and the pieces they are built from.
//
// Every result here is meant to the last bit: the groupings of the
// products and sums, the halvings by 0.5 and the stored decimals below
// (not full-precision values) are part of the results. Regrouping,
// "simplifying" or replacing a constant changes printed digits.
#pragma once

// Stored constants: these decimals, not full-precision values.
constexpr double pi = 3.1415926535898;
constexpr double pi4 = 12.5663706143592;
constexpr double pi_2 = 1.5707963267949;

// Area of a disc of radius r below a chord at distance t below its centre.
double seg_area(double r, double t);

// Volume of a spherical cap of height d on a base of radius R.
double cap_volume(double R, double d);

double frac_hcyl(double h);     // a: horizontal cylinder
double frac_ellipse(double h);  // c: elliptical cross-section
double frac_vcart(double h);    // d: upright stadium
double frac_hcart(double h);    // e: lying stadium
double frac_sphere(double h);   // b
double frac_bucket(double h);   // f: conic frustum, small end down
double frac_barrel(double h);   // g: elliptical sides
double frac_hemiends(double h); // h: cylinder with hemispherical ends
double frac_dished(double h);   // i: cylinder with dished heads
double frac_horizontal(double h);   // a lying shell with two standard heads
double frac_vertical(double h);     // a standing one

// The derived fields of the tanks with standard heads.
void derive_horizontal();
void derive_vertical();

// Liquid volume in one dished head of base radius R and depth d at liquid
// height h, by a left sum over a thousand slices. R must be tank.radius.
double dish_fill(double h, double R, double d);

// Slice radii of a head are kept per head (the default). Off, every
// integration computes them afresh; the results are the same doubles.
// Either way the kept radii are dropped.
void dish_cache(bool on);

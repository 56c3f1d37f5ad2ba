#include "fill.h"

#include <cmath>

// t is first brought into [-r, r]: a height computed as a difference can
// land a unit beyond the disc, where acos has no value.
double seg_area(double r, double t)
{
    if (t > r)
        t = r;
    if (t < -r)
        t = -r;
    double th = 2 * std::acos(t / r);
    double c = (r * 2) * std::sin(th * 0.5);
    return ((r * r) * th - t * c) * 0.5;
}

double frac_hcyl(const Tank &t, double h, const Kept *)
{
    double r = t.radius;
    return seg_area(r, r - h) / t.area;
}

double frac_ellipse(const Tank &t, double h, const Kept *)
{
    double a = t.semi_h, b = t.semi_v;
    double P = a / b;
    double Q = h - b;
    double R = Q * std::sqrt(h * (2 * b - h));
    double S = b * b;
    double T = std::asin((h - b) / b) + pi_2;
    double A = P * (R + S * T);
    return A / t.area;
}

// Three bands: bottom half-disc, straight sides, top half-disc. A
// boundary height belongs to the band below it.
double frac_vcart(const Tank &t, double h, const Kept *)
{
    double r = t.radius, s = t.straight, W = t.horiz;
    double A;
    if (h <= r)
        A = seg_area(r, r - h);
    else if (h <= r + s)
        A = (r * pi_2) * r + (h - r) * W;
    else
        A = seg_area(r, r - (h - s)) + s * W;
    return A / t.area;
}

double frac_hcart(const Tank &t, double h, const Kept *)
{
    double r = t.radius;
    double A = seg_area(r, r - h) + h * t.straight;
    return A / t.area;
}

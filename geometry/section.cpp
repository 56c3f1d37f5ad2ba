#include "fill.h"
#include "tank.h"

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

double frac_hcyl(double h)
{
    double r = tank.radius;
    return seg_area(r, r - h) / tank.area;
}

double frac_ellipse(double h)
{
    double a = tank.horiz, b = tank.vert;
    double P = a / b;
    double Q = h - b;
    double R = Q * std::sqrt(h * (2 * b - h));
    double S = b * b;
    double T = std::asin((h - b) / b) + pi_2;
    double A = P * (R + S * T);
    return A / tank.area;
}

// Three bands: bottom half-disc, straight sides, top half-disc. A
// boundary height belongs to the band below it.
double frac_vcart(double h)
{
    double r = tank.radius, s = tank.straight, W = tank.horiz;
    double A;
    if (h <= r)
        A = seg_area(r, r - h);
    else if (h <= r + s)
        A = (r * pi_2) * r + (h - r) * W;
    else
        A = seg_area(r, r - (h - s)) + s * W;
    return A / tank.area;
}

double frac_hcart(double h)
{
    double r = tank.radius;
    double A = seg_area(r, r - h) + h * tank.straight;
    return A / tank.area;
}

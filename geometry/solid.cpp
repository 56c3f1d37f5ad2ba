#include "fill.h"

// Cap over sphere; π cancels.
double frac_sphere(const Tank &t, double h, const Kept *)
{
    double r = t.radius;
    double N = (h * h) * (3 * r - h);
    double M = ((4 * r) * r) * r;
    return N / M;
}

double frac_bucket(const Tank &t, double h, const Kept *)
{
    double R = t.big_radius, r0 = t.small_radius, H = t.height;
    double rho = r0 + ((R - r0) * h) / H;
    double K = (r0 * r0 + r0 * rho) + rho * rho;
    double V = ((h * pi) * K) / 3;
    return V / t.capacity;
}

// π times the integral of R² + (r0² − R²)(2z/H − 1)² from 0 to h.
double frac_barrel(const Tank &t, double h, const Kept *)
{
    double R = t.big_radius, r0 = t.small_radius, H = t.height;
    double Xv = (R * R) * h;
    double Y = r0 * r0 - R * R;
    double Z = (H * H) * h - ((H * 2) * h) * h;
    double W = (((h * 4) * h) * h) / 3;
    double V = (Xv + (Y * (Z + W)) / (H * H)) * pi;
    return V / t.capacity;
}

// The cylindrical part, plus the two ends together as one spherical cap.
double frac_hemiends(const Tank &t, double h, const Kept *)
{
    double r = t.radius;
    double C = (t.horiz - t.depth) * seg_area(r, r - h);
    double P = (h * pi) * h;
    double E = P * (r - h / 3);
    return (C + E) / t.capacity;
}

#include "fill.h"
#include "tank.h"

// Cap over sphere; π cancels.
double frac_sphere(double h)
{
    double r = tank.radius;
    double N = (h * h) * (3 * r - h);
    double M = ((4 * r) * r) * r;
    return N / M;
}

double frac_bucket(double h)
{
    double R = tank.big_radius, r0 = tank.small_radius, H = tank.height;
    double rho = r0 + ((R - r0) * h) / H;
    double K = (r0 * r0 + r0 * rho) + rho * rho;
    double V = ((h * pi) * K) / 3;
    return V / tank.capacity;
}

// π times the integral of R² + (r0² − R²)(2z/H − 1)² from 0 to h.
double frac_barrel(double h)
{
    double R = tank.big_radius, r0 = tank.small_radius, H = tank.height;
    double Xv = (R * R) * h;
    double Y = r0 * r0 - R * R;
    double Z = (H * H) * h - ((H * 2) * h) * h;
    double W = (((h * 4) * h) * h) / 3;
    double V = (Xv + (Y * (Z + W)) / (H * H)) * pi;
    return V / tank.capacity;
}

// The cylindrical part, plus the two ends together as one spherical cap.
double frac_hemiends(double h)
{
    double r = tank.radius;
    double C = (tank.horiz - tank.depth) * seg_area(r, r - h);
    double P = (h * pi) * h;
    double E = P * (r - h / 3);
    return (C + E) / tank.capacity;
}

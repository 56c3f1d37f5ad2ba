#include "fill.h"

#include <cmath>

// A head is summed only when its depth gives a usable slice width; a flat
// (0), negative, infinite or NaN depth sums no slice, so nothing divides
// by zero and the running position cannot stall.
static bool summable(double d)
{
    return d > 0 && std::isfinite(d) && d * 0.001 > 0;
}

// Radius of the slice at position z; a radicand that is not positive
// (rounding at the apex, or NaN) gives a slice of radius 0.
static double slice(double Rs, double d, double z)
{
    double u = (Rs - d) + z;
    double q = Rs * Rs - u * u;
    return q > 0 ? std::sqrt(q) : 0;
}

// Adds the wetted part of one slice, the surface lying e below the axis.
// A slice of radius 0 holds nothing.
static void add(double e, double rho, double step, double &sum)
{
    if (rho > 0)
        sum = sum + seg_area(rho, e) * step;
}

// The slices' radii at positions 0, step, 2 step … up to d, by the running
// sum of the positions.
Kept dish_slices(double R, double d)
{
    Kept k{0, {}};
    if (!summable(d))
        return k;
    k.step = d * 0.001;
    double Rs = ((R * R + d * d) * 0.5) / d;
    for (double z = 0; z <= d; z = z + k.step)
        k.rho.push_back(slice(Rs, d, z));
    return k;
}

// The sum over the slices from the bottom until the first one the surface
// misses. The radii depend on the head alone, not on the liquid height,
// yet a table integrates the same head hundreds of times: they are read
// from kept when given, else computed for this sum alone.
static double sum_slices(double e, const Kept &k)
{
    double sum = 0;
    for (double rho : k.rho) {
        if (std::fabs(e) > rho)
            break;
        add(e, rho, k.step, sum);
    }
    return sum;
}

double dish_fill(double h, double R, double d, const Kept *kept)
{
    bool mirrored = h > R;
    double hm = mirrored ? 2 * R - h : h;
    double Vf = cap_volume(R, d);
    double e = R - hm;
    double sum = kept ? sum_slices(e, *kept) : sum_slices(e, dish_slices(R, d));
    return mirrored ? Vf - sum : sum;
}

double cap_volume(double R, double d)
{
    return ((d * pi) * ((R * 3) * R + d * d)) / 6;
}

// The cylinder in closed form, plus two heads: one integrated, doubled.
double frac_dished(const Tank &t, double h, const Kept *kept)
{
    double A = seg_area(t.radius, t.radius - h);
    double Vc = A * t.cyl_len;
    double Vh = dish_fill(h, t.radius, t.head_depth, kept);
    return (Vc + Vh * 2) / t.capacity;
}

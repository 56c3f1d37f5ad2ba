#include "fill.h"
#include "tank.h"

#include <cmath>
#include <cstring>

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

static double sum_plain(double e, double R, double d)
{
    double sum = 0;
    if (!summable(d))
        return sum;
    double step = d * 0.001;
    double Rs = ((R * R + d * d) * 0.5) / d;
    for (double z = 0; z <= d; z = z + step) {
        double rho = slice(Rs, d, z);
        if (std::fabs(e) > rho)
            break;
        add(e, rho, step, sum);
    }
    return sum;
}

// The slice radii depend on the head alone, not on the liquid height, yet
// the solver integrates the same head hundreds of times per table. They
// are computed once per head, by the same running sum and formula, so
// every integration reads exactly the values it would have computed.
static const int slice_cap = 2048;
static struct {
    bool valid;
    double R, d;
    double step;
    int n;              // positions from 0 up to d; above slice_cap: not kept
    double rho[slice_cap];
} sl;
static bool cache_on = true;

static bool same_bits(double a, double b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

static void build(double R, double d)
{
    sl.valid = true;
    sl.R = R;
    sl.d = d;
    sl.n = 0;
    if (!summable(d))
        return;
    sl.step = d * 0.001;
    double Rs = ((R * R + d * d) * 0.5) / d;
    for (double z = 0; z <= d && sl.n <= slice_cap; z = z + sl.step, ++sl.n)
        if (sl.n < slice_cap)
            sl.rho[sl.n] = slice(Rs, d, z);
}

static double sum_cached(double e, double R, double d)
{
    if (!sl.valid || !same_bits(sl.R, R) || !same_bits(sl.d, d))
        build(R, d);
    if (sl.n > slice_cap)
        return sum_plain(e, R, d);
    double sum = 0;
    for (int k = 0; k < sl.n; ++k) {
        double rho = sl.rho[k];
        if (std::fabs(e) > rho)
            break;
        add(e, rho, sl.step, sum);
    }
    return sum;
}

void dish_cache(bool on)
{
    cache_on = on;
    sl.valid = false;
}

double dish_fill(double h, double R, double d)
{
    bool mirrored = h > R;
    double hm = mirrored ? 2 * tank.radius - h : h;
    double Vf = cap_volume(R, d);
    double e = R - hm;
    double sum = cache_on ? sum_cached(e, R, d) : sum_plain(e, R, d);
    return mirrored ? Vf - sum : sum;
}

double cap_volume(double R, double d)
{
    return ((d * pi) * ((R * 3) * R + d * d)) / 6;
}

// The cylinder in closed form, plus two heads: one integrated, doubled.
double frac_dished(double h)
{
    double A = seg_area(tank.radius, tank.radius - h);
    double Vc = A * tank.cyl_len;
    double Vh = dish_fill(h, tank.radius, tank.head_depth);
    return (Vc + Vh * 2) / tank.capacity;
}

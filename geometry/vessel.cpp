// Tanks of a cylindrical shell closed by two standard heads, lying or
// standing; the stick is measured from the lowest inside point.
#include "fill.h"
#include "exact.h"
#include "tilted.h"

#include <algorithm>
#include <cmath>

// θ − sin θ for 0 ≤ θ < 1 by its series, θ³/3! − θ⁵/5! + …, whose terms
// fall at least twentyfold: nothing cancels.
static double less_sine(double th)
{
    double t2 = th * th, term = th * t2 / 6, sum = 0;
    for (int k = 0; k < 12; ++k) {
        sum += term;
        term = -term * t2 / ((2 * k + 4) * (2 * k + 5));
    }
    return sum;
}

// The area of a disc of radius r below a chord h above its lowest point,
// from h itself: the half chord sqrt(h (2r − h)) and the angle from
// atan2, and for a segment of angle below 1 the series of θ − sin θ, so
// that nothing cancels near the bottom and a shallow segment comes to a
// few units in its own last place.
double segment_below(double r, double h)
{
    if (!(h > 0))
        return 0;
    if (h >= 2 * r)
        return full_pi * r * r;
    double s = std::sqrt(h * (2 * r - h)), t = r - h;
    double th = 2 * std::atan2(s, t);
    if (th < 1)
        return r * r * 0.5 * less_sine(th);
    return r * r * 0.5 * th - s * t;
}

namespace {

// The liquid as a share of the capacity: rounding can carry a sum of
// pieces a unit past either end, which a fill never is.
// An oval's liquid is the round tank's stretched across.
double share(const Tank &t, double V)
{
    return std::min(std::max(V * t.stretch, 0.0), t.capacity) / t.capacity;
}

void setup_heads(Tank &t)
{
    t.stretch = 1;
    t.radius = t.diameter * 0.5;
    for (Head &h : t.ends)
        head_setup(h, t.radius);
}

} // namespace

// An oval tank's volumes are the round one's stretched across by W / D,
// and so are the liquid's: its fractions are the round tank's.
void derive_horizontal(Tank &t)
{
    setup_heads(t);
    t.depth = t.diameter;
    double R = t.radius;
    t.capacity = full_pi * R * R * t.shell + t.ends[0].volume + t.ends[1].volume;
    const Head &l = t.ends[0], &r = t.ends[1];
    t.twin = l.kind == r.kind && same_bits(l.depth, r.depth) && same_bits(l.f, r.f) && same_bits(l.k, r.k);
    if (t.lie.width > 0) {
        t.stretch = t.lie.width / t.diameter;
        t.capacity = t.capacity * t.stretch;
    }
    if (t.lie.tilt != 0)
        derive_tilt(t);
}

void derive_vertical(Tank &t)
{
    setup_heads(t);
    const Head &bottom = t.ends[0], &top = t.ends[1];
    t.depth = bottom.depth + t.shell + top.depth;
    double R = t.radius;
    t.capacity = full_pi * R * R * t.shell + bottom.volume + top.volume;
}

double frac_horizontal(const Tank &t, double h, const Kept *)
{
    if (t.lie.tilt != 0)
        return share(t, tilted_volume(t, t.foot + std::min(std::max(h, 0.0), t.depth)));
    double R = t.radius;
    double left = head_lying(t.ends[0], h), right = t.twin ? left : head_lying(t.ends[1], h);
    double V = segment_below(R, h) * t.shell + left + right;
    return share(t, V);
}

// The bottom head, the shell, then the top head, which is a bottom head
// upside down: its empty part is the bottom head's volume up to the gap.
double frac_vertical(const Tank &t, double h, const Kept *)
{
    const Head &bottom = t.ends[0], &top = t.ends[1];
    double R = t.radius, shell = full_pi * R * R * t.shell;
    double z = std::min(std::max(h, 0.0), t.depth);
    double V;
    if (z <= bottom.depth)
        V = head_standing(bottom, z);
    else if (z <= bottom.depth + t.shell)
        V = bottom.volume + full_pi * R * R * (z - bottom.depth);
    else
        V = bottom.volume + shell + (top.volume - head_standing(top, t.depth - z));
    return z >= t.depth ? 1 : share(t, V);
}

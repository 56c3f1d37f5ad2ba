// Tanks of a cylindrical shell closed by two standard heads, lying or
// standing; the stick is measured from the lowest inside point.
#include "fill.h"

#include <algorithm>
#include <cmath>

namespace {

// The area of a disc of radius r below a chord t below its centre, with
// the angle from atan2 and, for a thin segment, θ − sin θ from its series,
// so that nothing cancels near the bottom.
double segment(double r, double t)
{
    if (t >= r)
        return 0;
    if (t <= -r)
        return full_pi * r * r;
    double s = std::sqrt((r - t) * (r + t));
    double th = 2 * std::atan2(s, t);
    if (th < 0.01) {
        double t2 = th * th;
        return r * r * 0.5 * (th * t2 / 6) * (1 - t2 / 20 * (1 - t2 / 42 * (1 - t2 / 72)));
    }
    return r * r * 0.5 * th - s * t;
}

void setup_heads(Tank &t)
{
    t.radius = t.diameter * 0.5;
    for (Head &h : t.ends)
        head_setup(h, t.radius);
}

} // namespace

void derive_horizontal(Tank &t)
{
    setup_heads(t);
    t.depth = t.diameter;
    double R = t.radius;
    t.capacity = full_pi * R * R * t.shell + t.ends[0].volume + t.ends[1].volume;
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
    double R = t.radius;
    double V = segment(R, R - h) * t.shell + head_lying(t.ends[0], h) + head_lying(t.ends[1], h);
    return V / t.capacity;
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
    return V / t.capacity;
}

// Tanks of a cylindrical shell closed by two standard heads, lying or
// standing; the stick is measured from the lowest inside point.
#include "fill.h"
#include "tank.h"

#include <algorithm>
#include <cmath>

namespace {

const double full_pi = 3.14159265358979323846;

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

void setup_heads()
{
    tank.radius = tank.diameter * 0.5;
    for (Head &h : tank.ends)
        head_setup(h, tank.radius);
}

} // namespace

void derive_horizontal()
{
    setup_heads();
    tank.depth = tank.diameter;
    double R = tank.radius;
    tank.capacity = full_pi * R * R * tank.shell + tank.ends[0].volume + tank.ends[1].volume;
}

void derive_vertical()
{
    setup_heads();
    const Head &bottom = tank.ends[0], &top = tank.ends[1];
    tank.depth = bottom.depth + tank.shell + top.depth;
    double R = tank.radius;
    tank.capacity = full_pi * R * R * tank.shell + bottom.volume + top.volume;
}

double frac_horizontal(double h)
{
    double R = tank.radius;
    double V = segment(R, R - h) * tank.shell + head_lying(tank.ends[0], h) + head_lying(tank.ends[1], h);
    return V / tank.capacity;
}

// The bottom head, the shell, then the top head, which is a bottom head
// upside down: its empty part is the bottom head's volume up to the gap.
double frac_vertical(double h)
{
    const Head &bottom = tank.ends[0], &top = tank.ends[1];
    double R = tank.radius, shell = full_pi * R * R * tank.shell;
    double z = std::min(std::max(h, 0.0), tank.depth);
    double V;
    if (z <= bottom.depth)
        V = head_standing(bottom, z);
    else if (z <= bottom.depth + tank.shell)
        V = bottom.volume + full_pi * R * R * (z - bottom.depth);
    else
        V = bottom.volume + shell + (top.volume - head_standing(top, tank.depth - z));
    return V / tank.capacity;
}

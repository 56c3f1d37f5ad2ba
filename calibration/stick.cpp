#include "stick.h"

#include "exact.h"

#include <cstring>

namespace {

// The bisection itself; fill(k, mid) gives the fraction at step k. A
// search that settles nowhere ends at its last midpoint: next to the end
// of the stick that the target lies beyond, or where the fraction jumps
// over it.
template <class Fill>
double bisect(double lower, double upper, double target, double tolerance, Fill fill)
{
    int16_t count = 0;
    for (;;) {
        double mid = lower + (upper - lower) * 0.5;
        double f = fill(count, mid);
        double d = f - target;
        if (d < 0)
            d = -d;
        if (!(d > tolerance))
            return mid;
        // A step that moves neither bound would be repeated exactly by
        // every later step, to the end: this midpoint is the last one.
        double &bound = f <= target ? lower : upper;
        if (same_bits(bound, mid))
            return mid;
        bound = mid;
        count = static_cast<int16_t>(count + 1);
        if (count >= search_steps)
            return mid;
    }
}

// The fraction at midpoint h of step k, from the step's slot when the
// slot holds this very h (by its bits).
double remembered(Solver &s, int k, double h)
{
    uint64_t bits;
    memcpy(&bits, &h, sizeof bits);
    if (k < 0 || k >= search_steps)
        return fill_fraction(s.tank, h, &s.kept);
    if (s.seen[k] && s.mids[k] == bits)
        return s.fracs[k];
    s.mids[k] = bits;
    s.fracs[k] = fill_fraction(s.tank, h, &s.kept);
    s.seen[k] = true;
    return s.fracs[k];
}

} // namespace

Solver solver_for(const Tank &t)
{
    Solver s{t, kept_for(t), {}, {}, {}};
    return s;
}

double stick_with(double lower, double upper, double target, double tolerance,
                  double (*fill)(void *, double), void *ctx)
{
    return bisect(lower, upper, target, tolerance, [fill, ctx](int, double h) { return fill(ctx, h); });
}

double stick_for(Solver &s, double lower, double upper, double target, double tolerance)
{
    return bisect(lower, upper, target, tolerance, [&s](int k, double h) { return remembered(s, k, h); });
}

double stick_plain(Solver &s, double lower, double upper, double target, double tolerance)
{
    return bisect(lower, upper, target, tolerance, [&s](int, double h) { return fill_fraction(s.tank, h); });
}

double stick_fine(Solver &s, double lower, double upper, double target, double)
{
    double lo = lower, hi = upper, width = (upper - lower) * 1e-13;
    while (hi - lo > width) {
        double mid = lo + (hi - lo) * 0.5;
        if (mid <= lo || mid >= hi)
            break;
        if (fill_fraction(s.tank, mid, &s.kept) < target)
            lo = mid;
        else
            hi = mid;
    }
    return lo + (hi - lo) * 0.5;
}

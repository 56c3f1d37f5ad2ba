#include "stick.h"

#include "memo.h"
#include "tank.h"

#include <cstdint>
#include <cstring>

namespace {

bool same(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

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
        if (same(bound, mid))
            return mid;
        bound = mid;
        count = static_cast<int16_t>(count + 1);
        if (count > 500)
            return mid;
    }
}

} // namespace

double stick_with(double lower, double upper, double target, double tolerance,
                  double (*fill)(double))
{
    return bisect(lower, upper, target, tolerance, [fill](int, double h) { return fill(h); });
}

double stick_for(double lower, double upper, double target, double tolerance)
{
    memo_check();
    return bisect(lower, upper, target, tolerance, memo_fill);
}

void stick_forget() { memo_forget(); }

double stick_plain(double lower, double upper, double target, double tolerance)
{
    return stick_with(lower, upper, target, tolerance, fill_fraction);
}

double stick_fine(double lower, double upper, double target, double)
{
    double lo = lower, hi = upper, width = (upper - lower) * 1e-13;
    while (hi - lo > width) {
        double mid = lo + (hi - lo) * 0.5;
        if (mid <= lo || mid >= hi)
            break;
        if (fill_fraction(mid) < target)
            lo = mid;
        else
            hi = mid;
    }
    return lo + (hi - lo) * 0.5;
}

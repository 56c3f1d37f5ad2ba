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
    Solver s{t, kept_for(t), {}, {}, {}, false, 0, 0, 0, 0, 0, 0, 0, 0};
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

// The inverse to full precision by false position, the Illinois way (the
// end that stays has its distance from the target halved, so that both
// ends close in), with a halving step whenever the bracket has not
// shrunk to half in two steps: a handful of fills where bisection takes
// forty-four, and never more than twice bisection's. The rows of a table
// rise, so a search starts above the previous row's stick, and the ends'
// fractions are found once per solver.
double stick_fine(Solver &s, double lower, double upper, double target, double)
{
    auto fill = [&s](double h) { return fill_fraction(s.tank, h, &s.kept); };
    if (!s.ends_known || !same_bits(s.lower, lower) || !same_bits(s.upper, upper)) {
        s.ends_known = true;
        s.lower = lower;
        s.upper = upper;
        s.f_lower = fill(lower);
        s.f_upper = fill(upper);
        s.rows = 0;
    }
    double width = (upper - lower) * 1e-13;
    if (!(target > s.f_lower))
        return lower;
    if (!(target < s.f_upper))
        return upper;
    double lo = lower, hi = upper, flo = s.f_lower - target, fhi = s.f_upper - target;
    if (s.rows > 0 && s.last_target <= target && s.last_stick > lo && s.last_frac < target) {
        lo = s.last_stick;
        flo = s.last_frac - target;
    }
    int side = 0;              // which end the last step moved: −1 low, 1 high
    double before = hi - lo;   // the bracket two steps ago
    for (int step = 0; hi - lo > width && step < 200; ++step) {
        double x = lo - flo * ((hi - lo) / (fhi - flo));
        bool halve = step % 2 == 1 && hi - lo > 0.5 * before;
        if (step % 2 == 1)
            before = hi - lo;
        if (halve || !(x > lo && x < hi))
            x = lo + (hi - lo) * 0.5;
        if (!(x > lo && x < hi))
            break;
        double fx = fill(x) - target;
        if (fx < 0) {
            lo = x;
            flo = fx;
            if (side == -1)
                fhi *= 0.5;
            side = -1;
        } else {
            hi = x;
            fhi = fx;
            if (side == 1)
                flo *= 0.5;
            side = 1;
        }
    }
    double found = lo + (hi - lo) * 0.5;
    s.rows += 1;
    s.last_target = target;
    s.last_stick = lo;
    s.last_frac = flo + target;
    return found;
}

double stick_alone(Solver &s, double lower, double upper, double target)
{
    s.rows = 0;
    return stick_fine(s, lower, upper, target, 0);
}

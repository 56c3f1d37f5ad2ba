#include "stick.h"

#include "exact.h"

#include <algorithm>
#include <cmath>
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
    Solver s{t, kept_for(t)};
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

namespace {

// Brent's search inside the bracket [lo, hi] (the fill below the target
// at lo, at or above it at hi) until it is closed to twice tol: the stick
// nearest the target, and the highest stick seen below it with its
// fraction.
double closed(Solver &s, double lo, double flo, double hi, double fhi, double target, double tol, double &below,
              double &f_below)
{
    auto fill = [&s](double h) {
        ++s.fills;
        return fill_fraction(s.tank, h, &s.kept);
    };
    double a = lo, fa = flo, b = hi, fb = fhi, c = b, fc = fb, d = b - a, e = d;
    for (int step = 0; step < 200 && fb != 0; ++step) {
        if ((fb > 0) == (fc > 0)) {   // c on the other side of the root from b
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {   // b the nearer
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol)
            break;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            double p, q, sr = fb / fa;
            if (a == c) {   // secant
                p = 2 * m * sr;
                q = 1 - sr;
            } else {   // inverse quadratic
                double qa = fa / fc, r = fb / fc;
                p = sr * (2 * m * qa * (qa - r) - (b - a) * (r - 1));
                q = (qa - 1) * (r - 1) * (sr - 1);
            }
            if (p > 0)
                q = -q;
            else
                p = -p;
            if (2 * p < std::min(3 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = e = m;
            }
        } else {
            d = e = m;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0 ? tol : -tol);
        fb = fill(b) - target;
    }
    // The root lies between b and c, or at b where the fill hits the
    // target; b is the nearer.
    if (fb < 0 || fc < 0) {
        below = fb < 0 ? b : c;
        f_below = (fb < 0 ? fb : fc) + target;
    }
    return b;
}

// The fractions at the ends of the searches, once for each pair of ends.
void ends_of(Solver &s, double lower, double upper)
{
    if (s.ends_known && same_bits(s.lower, lower) && same_bits(s.upper, upper))
        return;
    s.ends_known = true;
    s.grid_known = false;
    s.lower = lower;
    s.upper = upper;
    s.f_lower = fill_fraction(s.tank, lower, &s.kept);
    s.f_upper = fill_fraction(s.tank, upper, &s.kept);
    s.fills += 2;
    s.rows = 0;
}

} // namespace

// The inverse to full precision by Brent's method (R. P. Brent,
// "Algorithms for Minimization without Derivatives", 1973, ch. 4: zeroin):
// inverse quadratic or secant steps inside a bracket that always holds
// the root, bisection where they would not shrink it fast enough, and a
// last step of a quarter of the width past the best point, so that the
// bracket closes in one fill rather than by halving. Where the fill is a straight
// line the first secant lands on the root. The rows of a table rise: a
// search starts at the previous row's stick and steps along the slope
// between the last two rows, past it if that falls short, and the ends'
// fractions are found once per solver.
double stick_fine(Solver &s, double lower, double upper, double target, double)
{
    auto fill = [&s](double h) {
        ++s.fills;
        return fill_fraction(s.tank, h, &s.kept);
    };
    ends_of(s, lower, upper);
    // Closed to half the width, the best point is within half the width of
    // the root, so within the width of the bracket's midpoint.
    double width = (upper - lower) * 1e-13, tol = 0.25 * width;
    if (!(target > s.f_lower))
        return lower;
    if (!(target < s.f_upper))
        return upper;
    // Below the target at lo, at or above it at hi.
    double lo = lower, hi = upper, flo = s.f_lower - target, fhi = s.f_upper - target;
    bool warm = s.rows > 0 && s.last_target <= target && s.last_stick > lo && s.last_frac < target;
    if (warm) {
        lo = s.last_stick;
        flo = s.last_frac - target;
        for (int k = 1; k <= 2 && s.last_slope > 0; ++k) {
            double g = lo - k * (flo / s.last_slope);
            if (!(g > lo && g < hi))
                break;
            double fg = fill(g) - target;
            if (fg < 0) {
                lo = g;
                flo = fg;
            } else {
                hi = g;
                fhi = fg;
                break;
            }
        }
    }
    double below = lo, f_below = flo + target;
    double found = closed(s, lo, flo, hi, fhi, target, tol, below, f_below);
    s.last_slope = warm && found > s.last_found ? (target - s.last_target) / (found - s.last_found) : 0;
    s.rows += 1;
    s.last_target = target;
    s.last_found = found;
    s.last_stick = below;
    s.last_frac = f_below;
    return found;
}

double stick_alone(Solver &s, double lower, double upper, double target)
{
    ends_of(s, lower, upper);
    if (!s.grid_known) {
        s.grid[0] = s.f_lower;
        s.grid[16] = s.f_upper;
        for (int k = 1; k < 16; ++k)
            s.grid[k] = fill_fraction(s.tank, lower + (upper - lower) * k / 16, &s.kept);
        s.fills += 15;
        s.grid_known = true;
    }
    if (!(target > s.f_lower))
        return lower;
    if (!(target < s.f_upper))
        return upper;
    int k = 0;
    while (k < 15 && !(s.grid[k + 1] > target))   // the grid never falls, and grid[16] is above the target
        ++k;
    double lo = k ? lower + (upper - lower) * k / 16 : lower, hi = k < 15 ? lower + (upper - lower) * (k + 1) / 16 : upper;
    double below = lo, f_below = s.grid[k];
    return closed(s, lo, s.grid[k] - target, hi, s.grid[k + 1] - target, target, (upper - lower) * 1e-13 * 0.25, below,
                  f_below);
}

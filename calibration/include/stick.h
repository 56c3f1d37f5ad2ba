// The stick length at which a tank holds a wanted fraction.
#pragma once
#include "tank.h"

#include <cstdint>

// The searches of one table of one tank: the tank, what its fills keep
// between them, and for each search step the last midpoint evaluated
// there with its fraction. Every row searches from the same interval, 0
// to depth, and rows with neighbouring targets take the same turns for
// most of their steps, so a search mostly meets the midpoints of the
// searches before it at the same step (the unreachable rows meet all of
// them). A fraction depends on the stick length and the tank alone, so
// it is exact to reuse: one slot per step, a few kilobytes that stay in
// the processor's cache, which a lookup must, or it costs more than the
// cheapest fill fraction it saves. Made for one tank by solver_for, and
// good for as long as that tank lives.
constexpr int search_steps = 501;
struct Solver {
    const Tank &tank;
    Kept kept;
    uint64_t mids[search_steps] = {};
    double fracs[search_steps] = {};
    bool seen[search_steps] = {};
    // The full-precision inverse: the fractions at the ends it searched
    // between; the last row's target, the stick found, the lower end it
    // closed on with its fraction, and the slope from the row before; the
    // fractions at sixteenths of the depth, where one reading at a time
    // starts; and how many fills it has evaluated.
    bool ends_known = false;
    double lower = 0, upper = 0, f_lower = 0, f_upper = 0;
    long rows = 0;
    double last_target = 0, last_found = 0, last_stick = 0, last_frac = 0, last_slope = 0;
    bool grid_known = false;
    double grid[17] = {};
    long fills = 0;
};

Solver solver_for(const Tank &t);

// Bisection between lower and upper for the length whose fill fraction
// lies within tolerance of target (a difference equal to it, or one that
// is not a number, is accepted). Returns the first accepted midpoint, or
// the last midpoint when none is accepted within 501 evaluations: a target
// beyond the fractions at the ends gives (next to) that end. Evaluates
// fill(ctx, h).
double stick_with(double lower, double upper, double target, double tolerance,
                  double (*fill)(void *ctx, double h), void *ctx);

// The same search over the solver's tank, reusing the fraction of any
// midpoint that an earlier search of this solver evaluated at the same
// step.
double stick_for(Solver &s, double lower, double upper, double target, double tolerance);

// The same search evaluating the fill afresh at every step, with nothing
// kept.
double stick_plain(Solver &s, double lower, double upper, double target, double tolerance);

// The stick length at which a fill fraction that grows with the stick
// reaches target, by a bracketing search of [lower, upper] until the
// bracket is narrower than 1e-13 of the whole: the inverse to full
// precision. Targets beyond the fractions at the ends give the ends. The
// tolerance is not used.
double stick_fine(Solver &s, double lower, double upper, double target, double tolerance);

// The same inverse searched from the ends alone, whatever the solver
// searched before (only the ends' fractions are kept): the same stick for
// the same target on every call, as one reading at a time wants.
double stick_alone(Solver &s, double lower, double upper, double target);

/*
 * Feeds table rows one at a time from the caller's search to its sink, and checks typed
 * increments.
 */
#include "table.h"

#include "exact.h"

bool table(Solver &s, double inc, search solve, row_sink row, void *ctx)
{
    double depth = s.tank.depth;
    // Above 50 this yields no row: 60 already exceeds 100 − 60 = 40.
    for (double pct = inc; pct <= 100 - inc; pct = pct + inc)
        if (!row(ctx, pct, solve(s, 0, depth, pct * 0.01, 0.00001)))
            return false;
    return row(ctx, 100, depth);
}

std::string increment_refusal(const std::string &typed, double &inc)
{
    inc = 10;
    if (typed.empty())
        return "";
    if (std::string why = read_plain(typed, inc); !why.empty())
        return why;
    // Negated so that a NaN is refused too.
    if (!(inc >= increment_min && inc <= increment_max))
        return between(increment_min, increment_max) + ", not " + shown(typed);
    return "";
}

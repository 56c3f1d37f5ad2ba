#include "table.h"

#include "exact.h"
#include "tank.h"

bool table(double inc, solver solve, row_sink row, void *ctx)
{
    for (double pct = inc; pct <= 100 - inc; pct = pct + inc)
        if (!row(ctx, pct, solve(0, tank.depth, pct * 0.01, 0.00001)))
            return false;
    return row(ctx, 100, tank.depth);
}

std::string increment_refusal(const std::string &typed, double &inc)
{
    inc = 10;
    if (typed.empty())
        return "";
    if (std::string why = read_plain(typed, inc); !why.empty())
        return why;
    if (!(inc >= increment_min && inc <= increment_max))
        return "must lie between 0.01 and 100, not " + shown(typed);
    return "";
}

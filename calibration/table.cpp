#include "table.h"

#include "tank.h"

bool table(double inc, solver solve, row_sink row, void *ctx)
{
    for (double pct = inc; pct <= 100 - inc; pct = pct + inc)
        if (!row(ctx, pct, solve(0, tank.depth, pct * 0.01, 0.00001)))
            return false;
    return row(ctx, 100, tank.depth);
}

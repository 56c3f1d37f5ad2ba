#include "table.h"

#include "tank.h"

void table(double inc, solver solve, row_sink row)
{
    for (tank.fraction = inc; tank.fraction <= 100 - inc; tank.fraction = tank.fraction + inc) {
        tank.stick = solve(0, tank.depth, tank.fraction * 0.01, 0.00001);
        if (!row(tank.fraction, tank.stick))
            return;
    }
    row(100, tank.depth);
}

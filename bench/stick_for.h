// What the leak simulators share: the stick in inches at which a tank in
// inches holds a stock of US gallons, to the bit (by bisection on the
// core's fill, the only thing they take from it).
#pragma once
#include "call.h"

inline double stick_for(const Request &r, double gallons)
{
    double lo = 0, hi = r.tank.depth, want = gallons * 231;
    for (int k = 0; k < 200 && lo < hi; ++k) {
        double mid = 0.5 * (lo + hi);
        if (!(mid > lo && mid < hi))
            break;
        (fill_row(r, mid).volume < want ? lo : hi) = mid;
    }
    return lo;
}

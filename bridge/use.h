// The use a day from a tank's recent history: the median of an hour's
// last readings a point, a refill (a rise that the next hour keeps)
// starting the points again, the slope by Theil and Sen
// (the median of the slopes between every two points, so that a spike
// moves it little) with Sen's interval; and the use counted up.
#pragma once
#include <cstddef>
#include <vector>

constexpr std::size_t use_hours = 7 * 24;   // the points the use is taken over
constexpr std::size_t use_per_hour = 15;    // an hour's point: the median of its last readings, this many

struct Use {
    double refill = 0;        // a rise of this much starts the points again
    double deadband = 0;      // the counter counts falls of this much or more
    long hour = -1;           // the hour being filled, since 1970
    double time = 0, volume = 0;   // its last reading
    std::vector<double> hour_volumes;   // and its last few readings' volumes
    bool rising = false;      // the last point rose by a refill's rise: kept if the next keeps it
    std::vector<double> times, volumes;   // the closed hours' last readings, oldest first
    bool known = false;       // a rate from at least 6 hours over 6 hours or more
    double rate = 0, low = 0, high = 0;   // the use a day and its 95 % interval
    double used = 0;          // the counter: every fall, refills aside
    double mark = -1;         // the level it counts down from (-1: none yet)
};

// The median of a few numbers (the mean of the middle two of an even
// count).
double median_of(std::vector<double> v);

// A reading's volume at its time (in order; one earlier than the last
// hour's is taken into the hour being filled). True when an hour
// closed and the rate was taken again.
bool use_add(Use &u, double time, double volume);

// The rate from the points as they are (by Theil and Sen, the interval
// by Sen's ranks at 95 %): u.known, u.rate, u.low, u.high.
void use_rate(Use &u);

// The days until a volume falls to `to` at the use a day, with the
// interval the use's gives: false when the use is not known or not
// positive. low is of the highest use; high of the lowest (infinite when
// the lowest is not positive).
bool days_until(const Use &u, double volume, double to, double &days, double &low, double &high);

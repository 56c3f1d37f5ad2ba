// What a tank gave: its level smoothed (an hour's readings a point), the
// oil counted as the level falls between deliveries, a delivery or a
// sudden loss told apart as an event (a jump the level then holds), and
// each day's total, which the use a day is forecast from.
#pragma once
#include <climits>
#include <cstddef>
#include <utility>
#include <vector>

constexpr std::size_t days_kept = 120;   // the closed days a tank keeps
constexpr std::size_t recent_kept = 15;  // the normal readings the next is judged against

// A delivery (a rise the level holds) or a sudden loss (a fall it holds).
struct Event {
    bool delivery = false;
    double time = 0;     // its first reading that had moved
    double volume = 0;   // how much came or went
    double before = 0, after = 0;
};

// A day's use, and whether the day was read whole (from within three
// hours of its start to within three of its end, never silent longer).
struct Day {
    long day = 0;   // since 1970, UTC
    double used = 0;
    bool whole = false;
};

struct Use {
    // The tank's, set once: the least rise that is a delivery and the
    // least fall that is a sudden loss, as shares of the capacity.
    double capacity = 0;
    // Kept up to date by the tank: the sensor's noise as a volume, and
    // the use a day (0 while unknown).
    double noise = 0;
    double rate = 0;
    // The normal readings of the last hour (time, volume), and the hour
    // being filled.
    std::vector<std::pair<double, double>> recent;   // oldest first, at most recent_kept
    long hour = -1;
    std::vector<double> hour_volumes;
    // The least of the hours' levels since the last event: the counter
    // counts each fall below it (-1: none yet).
    double mark = -1;
    double used = 0, lost = 0;
    // An event under way: which way (+1 a rise, -1 a fall, 0 none), the
    // level before it, and its readings.
    int moving = 0;
    double before = 0;
    std::vector<std::pair<double, double>> moved;
    // The day being counted: the counter at its start, its first and
    // last readings and its longest silence.
    long day = LONG_MIN;
    double day_used = 0, day_first = 0, day_last = 0, day_gap = 0;
    double interval = 0;    // the sensor's usual interval between readings
    std::vector<Day> days;   // the closed days, oldest first
};

// What a reading did besides moving the level.
struct Taken {
    bool event = false;
    Event e;
    bool day = false;   // a day closed: the last of days
};

// A reading's volume at its time into the tank's use.
Taken use_add(Use &u, double time, double volume);

// The thresholds in force: a delivery's least rise, a sudden loss's least
// fall (a day's use, and beyond the noise).
double rise_least(const Use &u);
double fall_least(const Use &u);

// The median of a few numbers (the mean of the middle two of an even
// count).
double median_of(std::vector<double> v);

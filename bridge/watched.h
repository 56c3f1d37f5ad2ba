// A tank the bridge watches: its sensor's payloads through the filters
// into the one call's fill, and the state it publishes (the fill's own
// members, the use a day, the days left, the order date and the alerts).
#pragma once
#include "call.h"
#include "config.h"
#include "forecast.h"
#include "sensor.h"
#include "use.h"

#include <vector>
#include <limits>
#include <memory>
#include <string>
#include <utility>

// The alerts a state may hold: their names in it, their ids, and whether
// a tank has each.
struct Watched;
struct Alert {
    const char *name;
    const char *id;
    bool (*on)(const Watched &w);
    bool water;   // only where the tank's water is read
};
constexpr int alert_count = 7;

// How far beyond the wall clock a reading's time may be (seconds): a
// reading dated later is dropped, never stored.
constexpr double future_most = 300;
extern const Alert alert_names[alert_count];

struct Wet {
    Bulk bulk;
    Sensor sensor;
    double level = 0;
    std::vector<std::pair<long, double>> hours;   // oldest first
    bool rising = false;
};

struct Watched {
    Tank_config conf;
    Bulk bulk;                // the fill, judged once, that each reading is a row of
    bool gallons = false;     // volumes in US gallons (a tank in inches or feet), else litres
    double per = 1;           // the tank's units in one of the sensor's
    bool converted = false;   // the sensor's unit is not the tank's
    double depth = 0;         // the tank's readings' span, in the sensor's unit
    double capacity = 0;      // in litres or US gallons
    bool low_given = false;
    double low = 0;           // the low level's volume
    bool fahrenheit = false;  // degree days and the base temperature shown in °F
    Sensor sensor;
    Use use;
    // The use a day: the model fitted to the tank's days and the weather,
    // and the use to come from the day it was made for.
    const Weather *weather = nullptr;   // the bridge's, or none
    Model model;
    Outlook outlook;
    std::vector<double> intervals;      // the last few silences between readings, oldest first
    std::vector<Event> events;          // the deliveries and losses not yet announced
    bool day_closed = false;            // a day closed with the last reading
    bool low_on = false;                // the low alert, on until well above it or a delivery
    double loss_until = 0;              // a sudden loss is shown until then
    bool stale = false;
    double sensor_noise = 0;            // the sensor's scatter, in its unit
    // Set by the bridge for each payload: whether the broker kept it
    // (retained), and the latest time a reading may carry.
    bool retained = false;
    double future_after = std::numeric_limits<double>::infinity();
    long oversized = 0;                 // payloads dropped unread
    // Where the payload carries the water's reading too: the fill each
    // reading's is judged in with its water (the water differing from
    // reading to reading), the water's filters, and each of the last
    // day's hours' lowest water. None for a tank without.
    bool water = false;
    std::unique_ptr<Wet> wet;
    long dropped = 0;
    bool corrected = false;             // the last reading corrected for the speed of sound
    double corrected_for = 0;           // at this air temperature (°C)
    bool out_of_range = false, noisy = false, stuck = false, dropping = false;
    // The last reading taken: its time, the sensor's reading, what went
    // to the fill, and the fill's row (its columns the bulk's).
    double time = 0, raw = 0, reading = 0, volume = 0, percent = 0;
    bool filled = false;
    Row at{};
    bool wet_row = false;     // the row is of the water's fill
    std::string state;        // the last state, as published
};

// The tank of a config's table, its tank file read and judged: "" or why
// not ("oil.toml:3: diameter: ...").
std::string watched_of(const Tank_config &k, Watched &w);

// A reading as stored: its time, the sensor's reading, the reading the
// fill took, its volume (litres or US gallons) and percentage.
struct Stored {
    double time, raw, reading, volume, percent;
};

// A payload that came at `now`: true with the tank's new state and the
// row to store (notice: a line for the standard error, such as a spike
// the median held, or ""); false with why it was dropped (and the state
// again when the drop changed its alerts, else ""), or false with no why
// for a retained payload already taken (the broker's copy of the
// reading last taken: taken once).
bool watched_reading(Watched &w, const std::string &payload, double now, std::string &state, Stored &row,
                     std::string &why, std::string &notice);

// A stored reading as the tank's last, as on a restart.
void watched_restored(Watched &w, const Stored &row);

// The use a day fitted again to the tank's days and the weather as now
// known, and the use to come from its current day.
void watched_refit(Watched &w);

// Whether the sensor has been silent too long at the bridge's clock:
// true when that changed (and the state with it).
bool watched_stale(Watched &w, double clock);

// The silence after which the sensor is stale: its own setting, or three
// times its usual interval if longer.
double stale_after(const Watched &w);

// A delivery as json: its time, volume, and the level before and after
// (as announced, and as history writes it).
std::string event_json(const Event &e);

// The alerts on, a bit each in the order of alert_names.
unsigned alert_bits(const Watched &w);

// The state json of the tank as it last was.
std::string state_json(const Watched &w);

// The low level as the config gives it ("25%", "300L", "80gal") in the
// tank's volume: false when it is none of them or not within the tank.
bool low_of(const std::string &text, bool gallons, double capacity, double &low);

// A sensor's payloads: the reading and its time read from them, and the
// filters its readings go through (a rolling median, with what it sees
// of spikes, noise and a stuck sensor).
#pragma once
#include "dates.h"

#include <vector>
#include <string>

// The number a payload carries: the payload itself, or the member that
// field names (a dotted path into json), a number or a numeric text;
// false with why not (not text, not a number, not finite, no such field).
bool payload_number(const std::string &payload, const std::string &field, double &v, std::string &why);

// The reading's time in a payload's field: ISO 8601 ("2027-01-03T12:00:00Z",
// an offset or none for UTC) or seconds since 1970; false with why not.
bool payload_time(const std::string &payload, const std::string &field, double &t, std::string &why);

// The devices a message names: each of its topic's levels and the texts
// of the payload's fields (comma-separated dotted paths), as device_key
// has them; a device is a message's where it is among them.
std::string device_key(const std::string &name);   // in lower case, without a MAC's or EUI's colons or dashes
std::vector<std::string> message_devices(const std::string &payload, const std::string &topic, const std::string &fields);

// An ultrasonic sensor's reading in air, made at 20 °C's speed of sound,
// at the air's own temperature: c(T) = 331.3 + 0.606 T m/s.
double sound_corrected(double reading, double celsius);

// A sensor's recent readings. The median of the last `size` is what goes
// on; the last few more tell its noise (the robust scatter of successive
// differences), a spike (one reading far from those around it, that the
// next does not follow) and a stuck sensor (the same reading for hours).
struct Sensor {
    int size = 1;
    double spike_at = 0;    // a reading this far from its neighbours' median is a spike
    std::vector<double> recent;   // oldest first
    double same = 0;        // the reading repeated, since this time, this many times
    double same_since = 0;
    long same_count = 0;
    long spikes = 0;
};
constexpr size_t sensor_recent = 31;

struct Filtered {
    double value;    // the median
    bool spike;      // the reading before this one was a spike
    double spiked;   // which
    double noise;    // robust scatter, in the sensor's unit (0 until there are 10 readings)
    bool stuck;
};
Filtered filtered(Sensor &s, double raw, double time);

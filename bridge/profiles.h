// The sensor platforms' own payloads, a row each: where the reading, its
// time, its device and its quality stand in the payload, its unit and
// what it reads. A tank's profile sets them; its own keys override.
#pragma once

struct Profile {
    const char *name;
    const char *field;          // the reading ("" : the payload is the number)
    const char *inside;         // a tank's own field is a key inside this ("" : the payload)
    const char *unit;
    const char *time_field;     // "" : its arrival
    const char *device_fields;  // where the payload names its device, comma-separated ("" : only the topic)
    const char *quality_field;  // "" : none
    double min_quality;
    bool ullage;                // it reads down from the top
};
constexpr int profile_count = 5;
extern const Profile profiles[profile_count];

// The row of this name, or nullptr.
const Profile *profile_named(const char *name);

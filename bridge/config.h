// The bridge's config: the broker, its own topics, the store, and the
// tanks it watches, read from a TOML file.
#pragma once
#include <string>
#include <vector>

struct Tank_config {
    std::string name;         // the tank's own name: its topics and ids
    std::string tank;         // its tank file's path
    std::string topic;        // where its sensor publishes
    bool ullage = false;      // the sensor reads down from the top
    std::string field;        // a key or dotted path in a json payload ("" : a plain number)
    std::string water_field;  // the water's reading on the stick in the payload ("" : none)
    std::string time_field;   // the reading's time in the payload ("" : its arrival)
    std::string unit;         // the sensor's unit ("" : the tank's)
    int median = 1;           // readings in the rolling median
    std::string low;          // the level to alert at and count days to: "25%", "300L", "80gal"
    double lead_days = 0;     // a delivery's lead: the order date is this before the low level
    std::string at;           // where the config gives it: "FILE:LINE"
};

struct Config {
    std::string host = "127.0.0.1";
    int port = 1883;
    std::string cafile;         // TLS with this authority's certificates
    std::string user, password; // the password read from password_file
    std::string prefix = "dipstick";
    std::string discovery = "homeassistant";   // "" for none
    std::string store;          // the SQLite file
    std::vector<Tank_config> tanks;
};

// The config's text (from path) into c, its files' paths taken from the
// config's folder: "" or why not ("tanks.toml:4: median: ...").
std::string config_of(const std::string &text, const std::string &path, Config &c);

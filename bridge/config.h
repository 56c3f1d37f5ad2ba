// The bridge's config: the broker, its own topics, the store, and the
// tanks it watches, read from a TOML file.
#pragma once
#include <map>
#include <string>
#include <vector>

struct Tank_config {
    std::string name;         // the tank's own name: its topics and ids
    std::string tank;         // its tank file's path
    std::string preset;       // or a common tank by name, for what its file does not give
    std::string topic;        // where its sensor publishes
    bool ullage = false;      // the sensor reads down from the top
    std::string field;        // a key or dotted path in a json payload ("" : a plain number)
    std::string water_field;  // the water's reading on the stick in the payload ("" : none)
    std::string time_field;   // the reading's time in the payload ("" : its arrival)
    std::string unit;         // the sensor's unit ("" : the tank's)
    int median = 1;           // readings in the rolling median
    std::string low;          // the level to alert at and count days to: "25%", "300L", "80gal"
    double lead_days = 0;     // a delivery's lead: the order date is this before the low level
    double stale = 3 * 3600;  // silent this long (seconds), the sensor is stale
    bool heats = true;        // its use follows the weather, where the weather is read
    double heating_value = 0; // kWh a litre or US gallon (as the tank's volumes), 0 for none
    std::string profile;      // the sensor platform whose payloads it reads ("" : none)
    std::string device;       // under a wildcard topic, the device whose messages are its own
    std::string device_fields;   // where a payload names its device, comma-separated (a profile's)
    std::string quality_field;   // a reading's own quality in the payload ("" : none)
    double min_quality = 0;      // a reading of a lower quality is dropped
    bool air = false;            // an ultrasonic sensor in air: its reading corrected for the speed of sound
    std::string temperature_field;   // the air's temperature (°C) in the payload
    double air_temperature = 0;      // or a fixed one (°C), where given
    bool air_fixed = false;
    std::string at;           // where the config gives it: "FILE:LINE"
    std::map<std::string, std::string> lines;   // and each of its keys
};

// Where a tank's key stands in the config (the table's line when absent).
std::string line_of(const Tank_config &k, const std::string &key);

// The outdoor temperature: a sensor's topic, and a daily forecast's, and
// the normals for the days after it.
struct Weather_config {
    std::string topic;           // "" : none
    std::string field;           // as a tank's
    std::string time_field;
    bool fahrenheit = false;
    std::string forecast_topic;  // "" : none
    std::string normals;         // a csv's path, "" : none
    std::string at;
};

struct Config {
    std::string host = "127.0.0.1";
    int port = 1883;
    std::string cafile;         // TLS with this authority's certificates
    std::string user, password; // the password read from password_file
    std::string prefix = "dipstick";
    std::string client_id;      // by default made from the config's path: the same at each start
    bool client_given = false;
    double max_payload = 65536; // a payload longer (in bytes) is dropped unread
    std::string discovery = "homeassistant";   // "" for none
    std::string store;          // the SQLite file
    Weather_config weather;
    std::vector<Tank_config> tanks;
};

// The config's text (from path) into c, its files' paths taken from the
// config's folder: "" or why not ("tanks.toml:4: median: ..."). Topics
// the bridge would hear its own messages on are refused.
std::string config_of(const std::string &text, const std::string &path, Config &c);

// The client id a config's path gives a bridge: "dipstick-" and eight
// hexadecimal digits of the path.
std::string client_id_of(const std::string &absolute_path);

// Whether a topic with + in it matches a topic.
bool topic_matches(const std::string &pattern, const std::string &topic);

/*
 * Turns the text of a TOML config into a filled Config, or into a one-line reason that begins with
 * the path and, where there is one, the line. config_of refuses unknown keys, reads the top level,
 * then the weather, then each tank, through one Reader that keeps the reason of a failure; an
 * empty string means success. A tank's own keys are read first, its profile fills what they leave,
 * and only then is the result checked. Checks that need the whole config, such as a tank on a
 * topic the bridge publishes to, run last.
 */
#include "config.h"

#include "profiles.h"
#include "sensor.h"

#include "exact.h"
#include "request.h"

#include <mosquitto.h>
#include <toml++/toml.h>

#include <cstdio>
#include <set>

namespace {

std::string where(const std::string &path, const toml::source_region &s)
{
    return path + ":" + std::to_string(s.begin.line);
}

// A name that may stand in a topic and in Home Assistant's ids.
bool id_like(const std::string &s)
{
    // The ranges are spelled out so that the locale has no say in what a letter is, and a slash or
    // a wildcard can't slip into a topic level.
    if (s.empty() || s.size() > 64)
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// A topic to subscribe to or publish under: text, no wildcard, no NUL,
// not the broker's own ($SYS, $share), as libmosquitto takes it.
bool topic_like(const std::string &s)
{
    if (s.empty() || s.size() > 1024 || s[0] == '$')
        return false;
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative; c >= 0 lets
    // them through to the UTF-8 check below.
    for (char c : s)
        if (c == '+' || c == '#' || (c >= 0 && c < 0x20) || c == 0x7f)
            return false;
    // The last two checks read up to the first NUL, so they see the whole topic only because the
    // loop above has refused control characters.
    return mosquitto_validate_utf8(s.c_str(), static_cast<int>(s.size())) == MOSQ_ERR_SUCCESS &&
           mosquitto_sub_topic_check(s.c_str()) == MOSQ_ERR_SUCCESS && mosquitto_pub_topic_check(s.c_str()) == MOSQ_ERR_SUCCESS;
}

const char *topic_rule = "must be a topic without + or #, not beginning with $";

// A topic to subscribe to with its wildcards (+ a level, # the rest), as
// libmosquitto takes one.
bool wildcard_like(const std::string &s)
{
    // A lone # would subscribe to every ordinary topic on the broker, the bridge's own among them.
    if (s.empty() || s.size() > 1024 || s[0] == '$' || s == "#")
        return false;
    for (char c : s)
        if ((c >= 0 && c < 0x20) || c == 0x7f)
            return false;
    // The loop lets + and # through; their places are judged here, where a/+/b passes and a/b+
    // does not.
    return mosquitto_validate_utf8(s.c_str(), static_cast<int>(s.size())) == MOSQ_ERR_SUCCESS &&
           mosquitto_sub_topic_check(s.c_str()) == MOSQ_ERR_SUCCESS;
}

const char *wildcard_rule = "must be a topic whose wildcards stand for whole levels (+ one, # the rest), not # alone, "
                            "not beginning with $";

// Relative paths count from the config's directory, not from where the process was started: with
// /etc/dip/bridge.toml, pw.txt becomes /etc/dip/pw.txt. An empty path stays empty, so it can still
// mean not given.
std::string beside(const std::string &config, const std::string &path)
{
    if (path.empty() || path[0] == '/')
        return path;
    size_t slash = config.rfind('/');
    return slash == std::string::npos ? path : config.substr(0, slash + 1) + path;
}

// Reads typed keys out of a table. An absent key is a success that leaves out untouched, so the
// caller's default stands; a bad one returns false with the reason in why. The path is held by
// reference and must outlive the reader.
struct Reader {
    const std::string &path;
    std::string why;
    // Where a key of a table stands: its own line, or the table's.
    std::string at(const toml::table &t, const char *key)
    {
        const toml::node *n = t.get(key);
        return where(path, n ? n->source() : t.source());
    }
    bool text(const toml::table &t, const char *key, std::string &out)
    {
        const toml::node *n = t.get(key);
        if (!n)
            return true;
        if (!n->is_string())
            return fail(where(path, n->source()) + ": " + key + ": must be a text");
        out = n->as_string()->get();
        return true;
    }
    bool flag(const toml::table &t, const char *key, bool &out)
    {
        const toml::node *n = t.get(key);
        if (!n)
            return true;
        if (!n->is_boolean())
            return fail(where(path, n->source()) + ": " + key + ": must be true or false");
        out = n->as_boolean()->get();
        return true;
    }
    bool number(const toml::table &t, const char *key, double least, double most, double &out)
    {
        const toml::node *n = t.get(key);
        if (!n)
            return true;
        std::optional<double> v = n->value<double>();
        // The range is tested as not inside, rather than as below or above, so that a TOML nan is
        // refused too.
        if (!v || !(*v >= least && *v <= most)) {
            char range[96];
            snprintf(range, sizeof range, ": must be a number from %g to %g", least, most);
            return fail(where(path, n->source()) + ": " + key + range);
        }
        out = *v;
        return true;
    }
    // A duration: a number of hours, or a text with its unit (600s,
    // 90min, 3h, 2d), from a minute to 30 days.
    bool duration(const toml::table &t, const char *key, double &seconds)
    {
        const toml::node *n = t.get(key);
        if (!n)
            return true;
        double v = 0, per = 3600;
        bool ok = false;
        // A bare number is in hours: 3 gives 10800 seconds.
        if (std::optional<double> h = n->value<double>(); h && !n->is_string()) {
            v = *h;
            ok = true;
        } else if (n->is_string()) {
            std::string s = n->as_string()->get();
            // Splits the text at the first character that is neither a digit nor a point: 90min
            // gives 90 and min, so 5400 seconds. With no such character the unit is empty and
            // means hours. A sign or an exponent isn't part of the number: -3h has nothing before
            // the split and is refused, and 1e3s is left with the unknown unit e3s.
            size_t digits = s.find_first_not_of("0123456789.");
            std::string unit = digits == std::string::npos ? "" : s.substr(digits);
            ok = digits != 0 && read_plain(s.substr(0, digits), v).empty();
            if (unit == "s")
                per = 1;
            else if (unit == "min")
                per = 60;
            else if (unit == "h" || unit.empty())
                per = 3600;
            else if (unit == "d")
                per = 86400;
            else
                ok = false;
        }
        seconds = v * per;
        if (!ok || !(seconds >= 60 && seconds <= 30 * 86400.0))
            return fail(where(path, n->source()) + ": " + key +
                        ": must be hours (3), or a time with its unit (90min, 3h, 2d), from a minute to 30 days");
        return true;
    }
    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(std::string w)
    {
        why = std::move(w);
        return false;
    }
};

// A key has to be in these lists as well as read below; one that is only read would be refused as
// unknown before its value is looked at.
const char *top_keys[] = {"broker", "cafile", "user", "password_file", "prefix", "discovery", "store", "client_id", "max_payload",
                          "weather", "tank"};
const char *tank_keys[] = {"name",           "tank",         "topic",           "reading",
                           "field",          "water_field",  "time_field",     "unit",            "median",
                           "low",            "lead_days",    "stale",          "weather",         "heating_value",
                           "profile",        "device",       "quality_field",  "min_quality",     "speed_of_sound",
                           "temperature_field", "air_temperature"};
const char *weather_keys[] = {"topic", "field", "time_field", "unit", "forecast_topic", "normals"};

// The array is taken by reference so that its length is deduced, and a list can grow without a
// count to keep in step.
template <size_t n>
bool known(const char *(&keys)[n], const std::string &k)
{
    for (const char *s : keys)
        if (k == s)
            return true;
    return false;
}

// The order matters: the tank's own keys, then the profile's values where the tank gave none, then
// the checks, which so cover what came from the profile as well.
bool tank_of(Reader &in, const toml::table &t, Tank_config &k)
{
    // This key's name comes from the option table, so it is accepted beside tank_keys rather than
    // listed there.
    const std::string preset = key_of(option(Opt::preset));   // a common tank, as a tank file names it
    for (auto &&[key, value] : t) {
        std::string name(key.str());
        if (!known(tank_keys, name) && name != preset)
            return in.fail(where(in.path, key.source()) + ": " + name + ": not a key of a tank");
        // Kept because later checks in config_of find faults between tanks, where line_of has only
        // the Tank_config to go by.
        k.lines[name] = in.at(t, name.c_str());
    }
    std::string reading = "stick";
    double median = 1;
    // The chain stops at the first key that fails, so in.why is about that one. The median is read
    // as a double and tested for being whole further down.
    if (!in.text(t, "name", k.name) || !in.text(t, "tank", k.tank) || !in.text(t, preset.c_str(), k.preset) ||
        !in.text(t, "topic", k.topic) ||
        !in.text(t, "reading", reading) || !in.text(t, "field", k.field) || !in.text(t, "water_field", k.water_field) ||
        !in.text(t, "time_field", k.time_field) ||
        !in.text(t, "unit", k.unit) || !in.text(t, "low", k.low) || !in.number(t, "median", 1, static_cast<double>(sensor_recent), median) ||
        !in.number(t, "lead_days", 0, 365, k.lead_days) || !in.duration(t, "stale", k.stale) ||
        !in.flag(t, "weather", k.heats) || !in.number(t, "heating_value", 0.001, 1000, k.heating_value))
        return false;
    if (!id_like(k.name))
        return in.fail(in.at(t, "name") + ": name: must be letters, digits, _ or -, at most 64 of them");
    if (k.tank.empty() && k.preset.empty())
        return in.fail(in.at(t, "tank") + ": tank: the tank file (or a preset) is needed");
    if (!in.text(t, "profile", k.profile) || !in.text(t, "device", k.device) ||
        !in.text(t, "quality_field", k.quality_field) || !in.number(t, "min_quality", -1e9, 1e9, k.min_quality) ||
        !in.text(t, "temperature_field", k.temperature_field) ||
        !in.number(t, "air_temperature", -90, 70, k.air_temperature))
        return false;
    // Whether the key was given is kept apart from its value, since 0 is a temperature like any
    // other.
    k.air_fixed = t.get("air_temperature") != nullptr;
    // A profile: its platform's field, unit, time, device, quality and
    // what it reads, wherever the tank does not give its own; a field of
    // the tank's own is a key inside the platform's decoded payload.
    if (!k.profile.empty()) {
        const Profile *p = profile_named(k.profile.c_str());
        if (!p) {
            std::vector<std::string> names;
            for (const Profile &q : profiles)
                names.push_back(q.name);
            return in.fail(in.at(t, "profile") + ": profile: must be " + either(names) + ", not " + shown(k.profile));
        }
        // An empty field counts as not given here, while the keys below are tested by their
        // presence: unit = "" keeps the profile's unit out, but field = "" still takes the
        // profile's field.
        k.field = k.field.empty() ? p->field : p->inside + k.field;
        if (t.get("unit") == nullptr)
            k.unit = p->unit;
        if (t.get("time_field") == nullptr)
            k.time_field = p->time_field;
        if (t.get("reading") == nullptr)
            reading = p->ullage ? "ullage" : "stick";
        k.device_fields = p->device_fields;
        // The profile's least quality goes with the profile's quality field. A tank that names its
        // own quality field keeps its own min_quality, as a limit meant for one field says nothing
        // of another.
        if (t.get("quality_field") == nullptr) {
            k.quality_field = p->quality_field;
            if (t.get("min_quality") == nullptr)
                k.min_quality = p->min_quality;
        }
    }
    std::string sound;
    if (!in.text(t, "speed_of_sound", sound))
        return false;
    if (!sound.empty() && sound != "air")
        return in.fail(in.at(t, "speed_of_sound") + ": speed_of_sound: must be air (an ultrasonic sensor in air), not " +
                       shown(sound));
    k.air = sound == "air";
    bool wild = k.topic.find_first_of("+#") != std::string::npos;
    // An empty topic fails topic_like, so this is also what makes the key required.
    if (wild ? !wildcard_like(k.topic) : !topic_like(k.topic))
        return in.fail(in.at(t, "topic") + ": topic: " + (wild ? wildcard_rule : topic_rule));
    if (wild && k.device.empty())
        return in.fail(in.at(t, "topic") + ": topic: a wildcard topic needs device, the device whose messages are this tank's");
    if (reading != "stick" && reading != "ullage")
        return in.fail(in.at(t, "reading") + ": reading: must be stick or ullage, not " + reading);
    k.ullage = reading == "ullage";
    // Comes after the profile, whose field is enough to satisfy it.
    if (!k.water_field.empty() && k.field.empty())
        return in.fail(in.at(t, "water_field") + ": water_field: needs field, the product's reading in the same json payload");
    // The range was checked on reading, so the cast can't overflow: 5.0 passes as 5, and 2.5 is
    // refused.
    if (median != static_cast<int>(median))
        return in.fail(in.at(t, "median") + ": median: must be a whole number of readings");
    k.median = static_cast<int>(median);
    if (!k.unit.empty() && !unit_named(k.unit))
        return in.fail(in.at(t, "unit") + ": unit: must be " + either(unit_list()) + ", not " + shown(k.unit));
    return true;
}

bool weather_of(Reader &in, const toml::node &n, Weather_config &w)
{
    const toml::table *t = n.as_table();
    if (!t)
        return in.fail(where(in.path, n.source()) + ": weather: must be a [weather] table");
    w.at = where(in.path, n.source());
    for (auto &&[key, value] : *t)
        if (!known(weather_keys, std::string(key.str())))
            return in.fail(where(in.path, key.source()) + ": " + std::string(key.str()) + ": not a key of the weather");
    std::string unit = "C";
    if (!in.text(*t, "topic", w.topic) || !in.text(*t, "field", w.field) || !in.text(*t, "time_field", w.time_field) ||
        !in.text(*t, "unit", unit) || !in.text(*t, "forecast_topic", w.forecast_topic) || !in.text(*t, "normals", w.normals))
        return false;
    // Tested by presence: a topic given as an empty text is refused here, while an absent one is
    // left to the check that at least one of the two is there.
    if (t->get("topic") && !topic_like(w.topic))
        return in.fail(in.at(*t, "topic") + ": topic: " + topic_rule);
    if (t->get("forecast_topic") && !topic_like(w.forecast_topic))
        return in.fail(in.at(*t, "forecast_topic") + ": forecast_topic: " + topic_rule);
    if (unit != "C" && unit != "F")
        return in.fail(in.at(*t, "unit") + ": unit: must be C or F, not " + shown(unit));
    w.fahrenheit = unit == "F";
    if (w.topic.empty() && w.forecast_topic.empty())
        return in.fail(w.at + ": weather: a topic or a forecast_topic is needed");
    if (!w.normals.empty())
        w.normals = beside(in.path, w.normals);
    return true;
}

} // namespace

// A key the tank left out, or one filled from its profile, has no line of its own; the place of
// the tank's table stands in for it.
std::string line_of(const Tank_config &k, const std::string &key)
{
    auto it = k.lines.find(key);
    return it == k.lines.end() ? k.at : it->second;
}

// Returns an empty string on success. On a refusal c may be partly filled, so it is to be used
// only after an empty return. Tanks are appended to c.tanks, and absent keys leave c's values as
// they came.
std::string config_of(const std::string &text, const std::string &path, Config &c)
{
    // Testing the result and asking it for error() needs toml++ built with its exceptions off;
    // otherwise parse returns a plain table and throws.
    toml::parse_result doc = toml::parse(std::string_view(text), path);
    if (!doc)
        return where(path, doc.error().source()) + ": " + std::string(doc.error().description());
    const toml::table &t = doc.table();
    Reader in{path, {}};
    for (auto &&[key, value] : t)
        if (!known(top_keys, std::string(key.str())))
            return where(path, key.source()) + ": " + std::string(key.str()) + ": not a key of the bridge's config";
    std::string broker, password_file;
    auto key_at = [&](const char *key) { return in.at(t, key); };
    if (!in.text(t, "broker", broker) || !in.text(t, "cafile", c.cafile) || !in.text(t, "user", c.user) ||
        !in.text(t, "password_file", password_file) || !in.text(t, "prefix", c.prefix) ||
        !in.text(t, "discovery", c.discovery) || !in.text(t, "store", c.store) || !in.text(t, "client_id", c.client_id) ||
        !in.number(t, "max_payload", 1024, 256.0 * 1024 * 1024, c.max_payload))
        return in.why;
    if (t.get("client_id") && !id_like(c.client_id))
        return key_at("client_id") + ": client_id: must be letters, digits, _ or -, at most 64 of them";
    // The id made from the path is the same at each start with the same path, and client_given
    // tells it from a chosen one.
    c.client_given = t.get("client_id") != nullptr;
    if (!c.client_given)
        c.client_id = client_id_of(path);
    if (!broker.empty()) {
        // The last colon splits host from port, so an IPv6 address in brackets works: [::1]:1883
        // gives the host ::1, its brackets taken off below, and the port 1883.
        size_t colon = broker.rfind(':');
        int port = 0, used = 0;
        // %n tells how many characters the number took, and they must reach the end of the text.
        // In host:1883 the colon is at 4 and 4 characters are read, so 4 + 1 + 4 is the length 9;
        // host:1883x has one left over and is refused.
        if (colon == std::string::npos || colon == 0 ||
            sscanf(broker.c_str() + colon + 1, "%d%n", &port, &used) != 1 || colon + 1 + static_cast<size_t>(used) != broker.size() ||
            port < 1 || port > 65535)
            return key_at("broker") + ": broker: must be host:port, not " + shown(broker);
        c.host = broker.substr(0, colon);
        if (c.host.size() > 2 && c.host.front() == '[' && c.host.back() == ']')
            c.host = c.host.substr(1, c.host.size() - 2);
        c.port = port;
    }
    if (!topic_like(c.prefix))
        return key_at("prefix") + ": prefix: " + topic_rule;
    if (!c.discovery.empty() && !topic_like(c.discovery))
        return key_at("discovery") + ": discovery: " + topic_rule + ", or \"\" for none";
    // The slash is added before comparing so that only whole levels count: home and homeassistant
    // may stand side by side, but home and home/dip may not. Both directions are tried, as either
    // could hold the other.
    if (!c.discovery.empty() && (c.prefix == c.discovery || c.prefix.rfind(c.discovery + "/", 0) == 0 ||
                                 c.discovery.rfind(c.prefix + "/", 0) == 0))
        return key_at("prefix") + ": prefix: must be neither the discovery prefix " + shown(c.discovery) +
               " nor under it or above it: the bridge would hear its own messages";
    if (!password_file.empty()) {
        std::string pw;
        if (std::string why = file_text(beside(path, password_file), "password_file", pw); !why.empty())
            return key_at("password_file") + ": " + why;
        // A text file usually ends in a line break that is no part of the password. Only line
        // breaks at the end go; spaces stay.
        while (!pw.empty() && (pw.back() == '\n' || pw.back() == '\r'))
            pw.pop_back();
        c.password = pw;
    }
    if (!c.cafile.empty())
        c.cafile = beside(path, c.cafile);
    if (c.store.empty()) {
        size_t dot = path.rfind('.'), slash = path.rfind('/');
        // A dot counts as an extension only after the last slash: bridge.toml gives bridge.db,
        // while conf.d/bridge gives conf.d/bridge.db. This path is built from the config's own, so
        // it isn't passed through beside.
        c.store = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path) + ".db";
    } else {
        c.store = beside(path, c.store);
    }
    if (const toml::node *w = t.get("weather"); w && !weather_of(in, *w, c.weather))
        return in.why;
    const toml::node *tanks = t.get("tank");
    // A single [tank] table is not an array, so it gets the same refusal as an absent or empty
    // list.
    const toml::array *list = tanks ? tanks->as_array() : nullptr;
    if (!list || list->empty())
        return path + ": a [[tank]] table is needed for each tank";
    std::set<std::string> names;
    for (const toml::node &n : *list) {
        const toml::table *tt = n.as_table();
        if (!tt)
            return where(path, n.source()) + ": tank: must be a [[tank]] table";
        Tank_config k;
        k.at = where(path, n.source());
        if (!tank_of(in, *tt, k))
            return in.why;
        if (!names.insert(k.name).second)
            return line_of(k, "name") + ": name: " + k.name + " names two tanks";
        // Tanks may share a topic as long as the field, the water field or the device differs. The
        // fields compared are the final ones, after any profile.
        for (const Tank_config &other : c.tanks)
            if (other.topic == k.topic && other.field == k.field && other.water_field == k.water_field &&
                other.device == k.device)
                return line_of(k, "topic") + ": topic: takes the same messages as the tank at " + other.at +
                       " (the same topic and field): which is whose?";
        // A tank that has only a preset keeps its empty path.
        if (!k.tank.empty())
            k.tank = beside(path, k.tank);
        c.tanks.push_back(std::move(k));
    }
    // What the bridge publishes, which it must never hear.
    std::vector<std::string> own = {c.prefix + "/status", c.prefix + "/+/status", c.prefix + "/+/state", c.prefix + "/+/delivery"};
    if (!c.discovery.empty())
        own.push_back(c.discovery + "/+/+/config");
    auto own_topic = [&](const std::string &topic) {
        for (const std::string &p : own)
            if (topic_matches(p, topic))
                return true;
        return false;
    };
    // A wildcard hears what its pattern matches: each own topic with a
    // name standing for its +.
    auto hears_own = [&](const std::string &pattern) {
        for (std::string p : own) {
            for (size_t at; (at = p.find('+')) != std::string::npos;)
                p.replace(at, 1, "x");
            if (topic_matches(pattern, p))
                return true;
        }
        return false;
    };
    for (const Tank_config &k : c.tanks) {
        // Can only be judged once the weather is read too. Its topic counts as a source of the
        // air's temperature; a forecast_topic alone does not.
        if (k.air && k.temperature_field.empty() && !k.air_fixed && c.weather.topic.empty())
            return line_of(k, "speed_of_sound") + ": speed_of_sound: needs the air's temperature: temperature_field, "
                                                  "air_temperature or a [weather] topic";
        if (k.topic.find_first_of("+#") != std::string::npos && hears_own(k.topic))
            return line_of(k, "topic") + ": topic: " + shown(k.topic) +
                   " matches the bridge's own topics (it would hear what it publishes)";
        if (own_topic(k.topic))
            return line_of(k, "topic") + ": topic: " + shown(k.topic) + " is the bridge's own (it publishes there itself)";
        // Needs a test of its own, since the bridge doesn't publish there and the list of its own
        // topics doesn't hold it.
        if (!c.discovery.empty() && k.topic == c.discovery + "/status")
            return line_of(k, "topic") + ": topic: " + shown(k.topic) + " is Home Assistant's status, which the bridge answers";
    }
    // A weather topic that wasn't given is empty and matches none of these patterns, as each
    // begins with a level that isn't.
    if (own_topic(c.weather.topic) || own_topic(c.weather.forecast_topic))
        return c.weather.at + ": weather: a topic the bridge publishes on itself";
    return "";
}

// Gives each config path its own id, since an MQTT broker drops the older of two connections that
// use the same one. Different paths could still share a hash, but rarely do.
std::string client_id_of(const std::string &absolute_path)
{
    // FNV-1a, 32 bits.
    unsigned h = 2166136261u;
    for (char ch : absolute_path) {
        // The cast keeps the hash the same whether char is signed or not, and the unsigned product
        // wraps at 32 bits as FNV needs. An empty path would leave the starting value and give
        // dipstick-811c9dc5.
        h ^= static_cast<unsigned char>(ch);
        h *= 16777619u;
    }
    char id[32];
    snprintf(id, sizeof id, "dipstick-%08x", h);
    return id;
}

// Walks both level by level, where a + in the pattern takes any one level. They match only if they
// end together: a/+ matches a/b but neither a nor a/b/c.
bool topic_matches(const std::string &pattern, const std::string &topic)
{
    size_t p = 0, t = 0;
    // The bounds include the size itself so that an empty last level is still compared: a/ has two
    // levels, and a/+ matches it.
    while (p <= pattern.size() && t <= topic.size()) {
        size_t pe = pattern.find('/', p), te = topic.find('/', t);
        if (pe == std::string::npos)
            pe = pattern.size();
        if (te == std::string::npos)
            te = topic.size();
        std::string level = pattern.substr(p, pe - p);
        if (level != "+" && level != topic.substr(t, te - t))
            return false;
        bool pattern_ends = pe == pattern.size(), topic_ends = te == topic.size();
        if (pattern_ends || topic_ends)
            return pattern_ends && topic_ends;
        p = pe + 1;
        t = te + 1;
    }
    return false;
}

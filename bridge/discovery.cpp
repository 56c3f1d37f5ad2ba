/*
 * Builds the topics and json payloads by which Home Assistant finds a tank's entities, and returns
 * them to the caller to publish. The topic functions hold the layout of the paths, and config()
 * calls two of them, so an entity's state and availability topics follow from the same code.
 * discovery() walks a table of sensors and then the alerts, and passes each to config(), which
 * adds the tank's device(). No state is kept: the same config, tank and version give the same
 * pairs.
 */
#include "discovery.h"

#include "cells.h"

std::string status_topic(const Config &c)
{
    return c.prefix + "/" + c.client_id + "/status";
}

std::string shared_status_topic(const Config &c)
{
    return c.prefix + "/status";
}

std::string state_topic(const Config &c, const std::string &tank)
{
    return c.prefix + "/" + tank + "/state";
}

std::string delivery_topic(const Config &c, const std::string &tank)
{
    return c.prefix + "/" + tank + "/delivery";
}

namespace {

// A null device_class, state_class or unit leaves that member out of the payload. The key is the
// member of the state's json that a sensor's template reads.
struct Entity {
    const char *component, *id, *name, *device_class, *state_class, *unit, *key;
};

// The identifier comes from the tank's name alone, so the tank's entities gather under one device;
// a renamed tank becomes another device.
std::string device(const Watched &w, const char *version)
{
    Json_object d;
    d.member("identifiers", "[" + json_string("dipstick_" + w.conf.name) + "]");
    d.string("name", w.conf.name);
    d.string("manufacturer", "dipstick");
    d.string("model", w.bulk.request.shape ? w.bulk.request.shape->name : "tank");
    d.string("sw_version", version);
    return d.close();
}

// Of e, just the classes and the unit are read here: the id, name and template come as arguments,
// because an alert's template is not a plain key.
std::string config(const Config &c, const Watched &w, const Entity &e, const std::string &id, const std::string &name,
                   const std::string &value_template, const char *version)
{
    Json_object o;
    o.string("name", name);
    o.string("unique_id", id);
    o.string("object_id", id);
    o.string("state_topic", state_topic(c, w.conf.name));
    o.string("value_template", value_template);
    if (e.device_class)
        o.string("device_class", e.device_class);
    if (e.state_class)
        o.string("state_class", e.state_class);
    if (e.unit)
        o.string("unit_of_measurement", e.unit);
    o.string("availability_topic", status_topic(c));
    o.string("payload_available", "online");
    o.string("payload_not_available", "offline");
    o.member("device", device(w, version));
    Json_object origin;
    origin.string("name", "dipstick");
    origin.string("sw", version);
    o.member("origin", origin.close());
    return o.close();
}

} // namespace

std::vector<std::pair<std::string, std::string>> discovery(const Config &c, const Watched &w, const char *version)
{
    std::vector<std::pair<std::string, std::string>> out;
    // An empty discovery prefix turns discovery off: the list is empty, not an error.
    if (c.discovery.empty())
        return out;
    // Unit and key have to change together: a tank in gallons is read from us_gallons and labelled
    // gal.
    const char *volume_unit = w.gallons ? "gal" : "L";
    const char *volume_key = w.gallons ? "us_gallons" : "litres";
    const char *rate_unit = w.gallons ? "gal/d" : "L/d";
    // The order date is a date sensor (its state a date, or None while
    // unknown); the energy, where the tank has a heating value, the
    // Energy dashboard's own kind of counter.
    const Entity sensors[] = {
        {"sensor", "contents", "contents", "volume_storage", "measurement", volume_unit, volume_key},
        {"sensor", "percent", "percent full", nullptr, "measurement", "%", "percent"},
        {"sensor", "days_left", "days left", "duration", "measurement", "d", "days_left"},
        {"sensor", "days_to_empty", "days to empty", "duration", "measurement", "d", "days_to_empty"},
        {"sensor", "used", "used", "volume", "total_increasing", volume_unit, "used"},
        {"sensor", "rate", "use a day", nullptr, "measurement", rate_unit, "rate"},
        {"sensor", "order_by", "order by", "date", nullptr, nullptr, "order_by"},
        {"sensor", "energy", "energy", "energy", "total_increasing", "kWh", "energy"},
    };
    for (const Entity &e : sensors) {
        if (std::string(e.id) == "energy" && !(w.conf.heating_value > 0))
            continue;
        // For the prefix homeassistant, a tank named oil gets dipstick_oil_days_left on
        // homeassistant/sensor/dipstick_oil_days_left/config.
        std::string id = "dipstick_" + w.conf.name + "_" + e.id;
        out.emplace_back(c.discovery + "/" + e.component + "/" + id + "/config",
                         config(c, w, e, id, e.name, std::string("{{ value_json.") + e.key + " }}", version));
    }
    for (const Alert &a : alert_names) {
        if (a.water && !w.water)
            continue;
        // The key is null because the template looks for the alert's name in the state's alerts
        // instead, so the name must be spelled there as it is here.
        Entity e{"binary_sensor", a.id, a.name, "problem", nullptr, nullptr, nullptr};
        std::string id = "dipstick_" + w.conf.name + "_" + a.id;
        out.emplace_back(c.discovery + "/binary_sensor/" + id + "/config",
                         config(c, w, e, id, a.name, std::string("{{ 'ON' if '") + a.name + "' in value_json.alerts else 'OFF' }}",
                                version));
    }
    return out;
}

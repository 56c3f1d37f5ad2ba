#include "profiles.h"

#include <cstring>

// ESPHome: a sensor's state, a plain number, on <node>/sensor/<name>/state
// (an ultrasonic sensor's in metres). Tasmota: tele/<device>/SENSOR, an
// HC-SR04's distance in centimetres. A BLE gateway's propane sensor read
// from under the tank: the liquid's height in centimetres, its quality
// 0-3 (below 2 not to be trusted). The Things Stack v3 and ChirpStack v4:
// an uplink's decoded payload in their envelopes, a distance in
// millimetres as such sensors send it, its time as the server received it.
const Profile profiles[profile_count] = {
    {"esphome", "", "", "m", "", "", "", 0, true},
    {"tasmota", "SR04.Distance", "", "cm", "", "", "", 0, true},
    {"ble-propane", "lvl_cm", "", "cm", "", "id", "quality", 2, false},
    {"ttn-v3", "uplink_message.decoded_payload.distance", "uplink_message.decoded_payload.", "mm", "received_at",
     "end_device_ids.device_id,end_device_ids.dev_eui", "", 0, true},
    {"chirpstack-v4", "object.distance", "object.", "mm", "time", "deviceInfo.devEui,deviceInfo.deviceName", "", 0, true},
};

const Profile *profile_named(const char *name)
{
    for (const Profile &p : profiles)
        if (std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

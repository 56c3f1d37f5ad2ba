// The tank's curve as a sensor's system takes it: points between which
// the sensor draws straight lines, placed to keep them close to the curve.
#pragma once
#include "request.h"

#include <vector>

// ESPHome's calibrate_linear (method: exact): the sensor's reading (on the
// stick's zero up, or the ullage down from the top or the reference
// height) in the sensor's unit, to litres, or US gallons for a tank in
// inches or feet. A Venus OS tank input's custom shape: the sensor's level
// as a percentage of the depth to the volume as a percentage of the
// capacity, both whole, 0:0 and 100:100 implied.
enum class System { esphome, victron };
struct Export {
    System system;
    bool ullage;                   // the sensor reads down
    const Unit *sensor;            // esphome: the sensor's unit
    bool gallons;                  // esphome: the volumes in US gallons, else litres
    std::vector<double> raw, volume;   // the points
    double error, at;              // the greatest distance of the lines from the curve, and at what reading
    double even_error;             // the same of as many points evenly spaced
    int asked;                     // the points asked for
};
Refusal export_of(const Asked &a, const Request &r, Export &e);

// What a front end was asked, as typed: a text for each option of the
// table (the table's rows say where each is kept).
#pragma once
#include <string>
#include <utility>
#include <vector>

// What a front end was asked, as typed, in its own words: the tank (its
// shape, dimensions in order, heads for both ends or by place: "left",
// "bottom" and so on), the length of a tank of constant cross-section,
// the unit, the reading (as the stick, or as the ullage), the table (by
// increment, or by step) and the format. Empty texts were not given.
struct Asked {
    std::string preset;              // a common tank by name, for what the rest does not give
    std::string shape;
    std::vector<std::string> dims;
    std::string ends;
    std::vector<std::pair<std::string, std::string>> heads;
    std::string width, tilt, dip_at, overall, wall, dips;
    std::string length, unit, offset, reference, stick, ullage, increment, step, volume_step, format;
    std::string chart, chart_name;   // a maker's chart: its csv text, and the name it is known by
    std::string fractions;           // sticks shown to this fraction of an inch
    std::string clamp;               // readings in bulk this near beyond empty or full are taken as either
    std::string water;               // the water's reading on the stick
    std::string temperature, temperature_unit, density, api, relative_density, product, alpha, base, tables;   // the product's
    std::string before, after, ticket, volumes;   // a delivery's dips and ticket, the books' volumes
    std::string rule, water_limit;                // a ledger's allowance, and its water's limit
    std::string columns, ignore;                  // a ledger's own headers for the columns read, and those left unread
    std::string date_format, thousands;           // how its dates are written, and the separator of its thousands
    std::string status;                           // "yes": the verdict told by the exit status
    std::string by;                               // "month": the leak test of each calendar month
    std::string recalibrated;                     // the days the meters were recalibrated
    std::string detect;                           // the leak rate to detect
    std::string meter_tolerance, meter_factor;    // what the meters' error is known to be
    std::string free, output;                     // what a fit may change, and the file for the fitted tank (or the record)
    std::string station, tank_id, month;          // a record's station, its tank's own name there, and its month
    std::string name;                // the tank's own name, for its file
    std::string fitted;              // what a fit to a ledger changed of the tank, as its file says
    std::string system, points, sensor_unit;   // a curve exported to a sensor's system: which, its points, the sensor's unit
};

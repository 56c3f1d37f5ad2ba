// A tank's curve as a sensor's system takes it: ESPHome's filter, a Venus
// OS custom shape, or their points as csv or json.
#include "output.h"

#include "cells.h"

#include "exact.h"

namespace {

std::string decimals(int d, double v) { return fixed(d, v); }

std::string tank_words(const Request &r)
{
    // The unit is read through its pointer without a test, so a request that reaches the text
    // exports must have one; json and csv do not come through here.
    return std::string("a ") + r.shape->name + " tank in " + r.volumes.unit->name;
}

// Enough decimals to tell the grid's readings apart: the grid steps in
// powers of ten, some thousands of them over the range.
int reading_decimals(const Export &e)
{
    // The readings must hold at least one point and run upwards. A range of 98.4 grows to 984 and
    // then 9840, which gives 2 decimals; one of 2000 or more gives none, and the limit of 6 also
    // ends the loop for a range of zero.
    double range = e.raw.back() - e.raw.front();
    int d = 0;
    while (d < 6 && range < 2000)
        range *= 10, ++d;
    return d;
}

std::string esphome(const Request &r, const Export &e)
{
    const char *vol = e.gallons ? "US gallons" : "litres";
    int d = reading_decimals(e);
    std::string s = "# calibrate_linear for " + tank_words(r) + ": the sensor's reading " +
                    (e.ullage ? std::string("down from ") + (r.referenced ? "the reference height" : "the top")
                              : std::string("up from the stick's zero")) +
                    " in " + e.sensor->name + ", to " + vol + "\n";
    s += "# the straight lines between these " + std::to_string(e.raw.size()) + " points keep within " +
         decimals(2, e.error) + " " + vol + " of the tank's curve (at " + decimals(d, e.at) + " " + e.sensor->name +
         "); evenly spaced, within " + decimals(2, e.even_error) + "\n";
    s += "filters:\n  - calibrate_linear:\n      method: exact\n      datapoints:\n";
    // Readings and volumes are paired by index, so both vectors must have the same length. The
    // readings take the decimals worked out from their range, because with too few of them two
    // neighbours could print as the same datapoint.
    for (size_t k = 0; k < e.raw.size(); ++k)
        s += "        - " + decimals(d, e.raw[k]) + " -> " + decimals(2, e.volume[k]) + "\n";
    return s;
}

std::string victron(const Request &r, const Export &e)
{
    std::string s = "# the custom shape of a Venus OS tank input for " + tank_words(r) +
                    ": the sensor's level % : the volume %, with 0:0 and 100:100 implied; the sensor's empty and full "
                    "set at the tank's bottom and top\n";
    s += "# the straight lines between them keep within " + decimals(1, e.error) + " % of the capacity (at " + decimals(0, e.at) +
         " %); evenly spaced, within " + decimals(1, e.even_error) + " %\n";
    std::string pairs;
    // The first and last points are left out, being the 0:0 and 100:100 that the heading calls
    // implied. Levels 0, 25, 50, 100 with volumes 0, 20, 50, 100 give "25:20,50:50". Writing the
    // bound as k + 1 keeps an empty list from wrapping round.
    for (size_t k = 1; k + 1 < e.raw.size(); ++k)
        pairs += (pairs.empty() ? "" : ",") + decimals(0, e.raw[k]) + ":" + decimals(0, e.volume[k]);
    return s + pairs + "\n";
}

} // namespace

std::string export_text(const Request &r, const Export &e)
{
    bool v = e.system == System::victron;
    // One pair of names serves as the csv's header and as each json point's keys, so the two
    // formats cannot drift apart.
    const char *x = v ? "level_percent" : e.ullage ? "ullage" : "reading", *y = v ? "volume_percent" : e.gallons ? "us_gallons" : "litres";
    if (r.format == Format::csv) {
        std::string out;
        Csv_row head{out};
        head.word(x);
        head.word(y);
        head.end();
        for (size_t k = 0; k < e.raw.size(); ++k) {
            Csv_row row{out};
            row.number(e.raw[k]);
            row.number(e.volume[k]);
            row.end();
        }
        return out;
    }
    if (r.format == Format::json) {
        Json_object j;
        j.string("system", v ? "victron" : "esphome");
        if (!v)
            j.string("sensor_unit", e.sensor->name);
        // The array is joined by hand, a comma before every point but the first, and goes in
        // through member() because it is json already; string() would quote it.
        std::string points = "[";
        for (size_t k = 0; k < e.raw.size(); ++k) {
            Json_object p;
            p.number(x, e.raw[k]);
            p.number(y, e.volume[k]);
            points += (k ? "," : "") + p.close();
        }
        j.member("points", points + "]");
        j.number("largest_error", e.error);
        j.number("at", e.at);
        j.number("evenly_spaced_error", e.even_error);
        return j.close() + "\n";
    }
    return v ? victron(r, e) : esphome(r, e);
}

#include "export.h"

#include "exact.h"
#include "points.h"
#include "rows.h"
#include "typed.h"
#include "units.h"

#include <cmath>

namespace {

double whole(double v) { return std::round(v); }

// A grid along the sensor's reading: steps of a power of ten in its
// unit, some thousands of them, and its far end.
std::vector<double> grid(double lo, double hi)
{
    double step = std::pow(10.0, std::floor(std::log10((hi - lo) / 2000)));
    std::vector<double> x;
    for (long k = 0;; ++k) {
        double v = lo + static_cast<double>(k) * step;
        if (!(v < hi - 0.5 * step))
            break;
        x.push_back(v);
    }
    x.push_back(hi);
    return x;
}

Refusal points_of(const Asked &a, int def, int most, int &n)
{
    n = def;
    if (a.points.empty())
        return {};
    double v = 0;
    if (std::string why = read_plain(a.points, v); !why.empty())
        return refused(Opt::points, why);
    if (!(v >= 2 && v <= most && v == std::floor(v)))
        return refused(Opt::points, "must be a whole number from 2 to " + std::to_string(most) + ", not " + shown(a.points));
    n = static_cast<int>(v);
    return {};
}

// The points placed into the export, with the largest error of the
// lines between them, where it is, and evenly spaced points' error.
void points_into(const std::vector<double> &x, const Placed &p, const Placed &even, Export &e)
{
    for (size_t k = 0; k < p.at.size(); ++k) {
        e.raw.push_back(x[p.at[k]]);
        e.volume.push_back(p.held[k]);
    }
    e.error = p.error;
    e.at = x[p.worst];
    e.even_error = even.error;
}

} // namespace

Refusal export_of(const Asked &a, const Request &r, Export &e)
{
    e = Export{};
    std::string system = lowered(a.system);
    if (system == "esphome")
        e.system = System::esphome;
    else if (system == "victron")
        e.system = System::victron;
    else
        return refused(Opt::system, a.system.empty() ? "esphome or victron is needed"
                                                     : "esphome or victron, not " + shown(a.system));
    if (!a.ullage.empty() && a.ullage != "-")
        return refused(Opt::ullage, "takes no value on export: given alone, the sensor reads down");
    e.ullage = !a.ullage.empty();
    if (!r.volumes.unit)
        return refused_none("the points' volumes need the unit of the lengths: give " + named(Opt::unit));
    if (!(r.volumes.capacity > 0))
        return refused_none("the tank has no volume: give its length along the axis");
    const Tank &t = r.tank;
    Kept kept = kept_for(t);
    if (e.system == System::victron) {
        if (e.ullage)
            return refused(Opt::ullage, "not for victron, whose sensor's level is set empty and full itself");
        if (!a.sensor_unit.empty())
            return refused(Opt::sensor_unit, "not for victron, whose points are percentages");
        // Its shape runs from the tank's bottom to its top, where the
        // sensor's empty and full are set: a stick's zero off the bottom
        // moves it, a reference height (where an ullage is read from) does not.
        if (r.offset != 0)
            return refused(Opt::offset, "not for victron: its shape runs from the tank's bottom to its top, where the "
                                        "sensor's empty and full are set");
        int n = 0;
        if (Refusal bad = points_of(a, 10, 10, n))
            return bad;
        e.asked = n;
        std::vector<double> x, y;
        for (int k = 0; k <= 100; ++k) {
            x.push_back(k);
            y.push_back(fill_fraction(t, k == 100 ? t.depth : t.depth * k / 100, &kept) * 100);
        }
        y.front() = 0;
        y.back() = 100;
        points_into(x, placed(x, y, n + 2, whole), evenly(x, y, n + 2, whole), e);
        return {};
    }
    e.sensor = r.volumes.unit;
    if (!a.sensor_unit.empty() && !(e.sensor = unit_named(a.sensor_unit)))
        return refused(Opt::sensor_unit, either(unit_list()) + ", not " + shown(a.sensor_unit));
    int n = 0;
    if (Refusal bad = points_of(a, 16, 1000, n))
        return bad;
    e.asked = n;
    e.gallons = r.volumes.unit->cubic_inches > 0;
    // The sensor's reading in its unit, from the stick's least reading to
    // its most (the ullage from the top or the reference height down).
    double per = r.volumes.unit->millimetres / e.sensor->millimetres;   // sensor units in one of the tank's
    double base = r.referenced ? r.reference : t.depth;
    double lo = e.ullage ? base - t.depth : stick_least(r), hi = e.ullage ? base - std::fmax(r.offset, 0.0) : stick_most(r);
    std::vector<double> x = grid(lo * per, hi * per), y;
    for (double v : x) {
        double reading = v / per, level = e.ullage ? base - reading : level_at(r, reading);
        level = std::fmin(std::fmax(level, 0.0), t.depth);
        Row row = row_at(r.volumes, reading, fill_fraction(t, level, &kept));
        y.push_back(e.gallons ? row.us_gallons : row.litres);
    }
    points_into(x, placed(x, y, n), evenly(x, y, n), e);
    return {};
}

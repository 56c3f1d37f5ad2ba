// The texts of a row as the text output shows them.
#include "output.h"

#include "exact.h"
#include "table.h"

#include <cmath>

// Rounds to the nearest 1/den before splitting, so a fraction that rounds up carries into the
// whole: 11.99 in eighths is 96/8, or 12. Halving then reduces it: 12.375 in sixteenths is 198,
// giving 12 and 6/16, shown as "12 3/8". A unit whose name starts with f is turned into inches
// first, so 5.5 reads 5' 6". den must not be zero.
std::string inches_text(double v, const Unit *unit, int den)
{
    bool feet = unit && unit->name[0] == 'f';
    long long n = std::llround(v * (feet ? 12 : 1) * den), whole = n / den, part = n % den, d = den;
    for (; part > 0 && part % 2 == 0; part /= 2)
        d /= 2;
    std::string fraction = part > 0 ? std::to_string(part) + "/" + std::to_string(d) : "";
    if (feet)
        return std::to_string(whole / 12) + "' " + std::to_string(whole % 12) + (fraction.empty() ? "" : " " + fraction) + "\"";
    if (whole == 0 && !fraction.empty())
        return fraction;
    return std::to_string(whole) + (fraction.empty() ? "" : " " + fraction);
}

// A text left empty means the value does not apply, and the writers test for that to drop the
// phrase around it.
Texts texts_of(const Request &r, Kind kind, const Row &row)
{
    Texts t;
    t.stick = r.fractions ? inches_text(row.stick, r.volumes.unit, r.fractions)
                          : fixed(kind == Kind::chart ? step_decimals(r.step) : 2, row.stick);
    t.percent = fixed(2, row.percent);
    if (r.referenced)
        t.ullage = r.fractions ? inches_text(row.ullage, r.volumes.unit, r.fractions) : fixed(2, row.ullage);
    const Volumes &v = r.volumes;
    if (kind == Kind::percent)
        return t;
    if (kind == Kind::compare) {
        t.chart = fixed(3, row.chart);
        t.difference = fixed(3, row.difference);
    }
    if (v.capacity > 0)
        t.volume = fixed(3, row.volume);
    if (v.capacity > 0 && v.unit)
        t.litres = fixed(3, row.litres);
    if (v.capacity > 0 && v.unit && v.unit->cubic_inches > 0)
        t.us_gallons = fixed(3, row.us_gallons);
    // The correction's figures are filled only for a fill with water or a correction given.
    if (kind == Kind::fill && (r.product.water_given || r.product.corrected)) {
        t.water = fixed(3, row.water);
        t.product = fixed(3, row.product);
        t.ctl = fixed(5, row.ctl);
        t.net = fixed(3, row.net);
        t.mass = fixed(1, row.mass);
    }
    return t;
}

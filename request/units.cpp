/*
 * Holds the tables of length and volume units and picks units out of typed text. Lookups lower the
 * text first, so case does not matter. The chart's gallons and gallon_litres both come from the
 * inch row, so they agree.
 */
#include "units.h"

#include "exact.h"

#include <cstring>
#include <utility>

namespace {
const char *const format_names[3] = {"text", "csv", "json"};
}

// The foot's row follows from the inch's: 12 × 25.4 = 304.8 mm, and 1728 cubic inches ×
// 0.016387064 = 28.316846592 litres.
const Unit units[unit_count] = {
    {"mm", "millimetres", 1, 1e-6, 0, "mm", 1}, {"cm", "centimetres", 10, 1e-3, 0, "mm", 10},
    {"m", "metres", 1000, 1000, 0, "mm", 1000}, {"in", "inches", 25.4, 0.016387064, 1, "in", 1},
    {"ft", "feet", 304.8, 28.316846592, 1728, "in", 12},
};

// Takes rows of units by position (2 metres, 3 inches, 4 feet), so reordering that table would
// silently change these factors.
const Chart_unit chart_units[chart_unit_count] = {
    {"litres", 1}, {"gallons", gallon_cubic_inches * units[3].litres}, {"imperial_gallons", 4.54609},
    {"m3", units[2].litres}, {"cubic_feet", units[4].litres}, {"in3", units[3].litres},
};

const Unit *unit_named(const std::string &typed)
{
    std::string name = lowered(typed);
    for (const Unit &u : units)
        if (name == u.name)
            return &u;
    return nullptr;
}

double gallon_litres()
{
    return gallon_cubic_inches * unit_named("in")->litres;
}

std::vector<std::string> unit_list()
{
    std::vector<std::string> names;
    for (const Unit &u : units)
        names.push_back(u.name);
    return names;
}

std::vector<std::string> format_list()
{
    return {format_names, format_names + 3};
}


Volume_unit volume_suffix(const std::string &text, std::string &number)
{
    std::string low = lowered(text);
    number = text;
    // gal before l, which is its last letter.
    for (auto [suffix, unit] : {std::pair<const char *, Volume_unit>{"gal", Volume_unit::us_gallons}, {"l", Volume_unit::litres}}) {
        size_t n = std::strlen(suffix);
        if (low.size() > n && low.compare(low.size() - n, n, suffix) == 0) {
            number = text.substr(0, text.size() - n);
            return unit;
        }
    }
    return Volume_unit::none;
}

double litres_in(Volume_unit u)
{
    // Volume_unit::none gets 1 too, as litres do.
    return u == Volume_unit::us_gallons ? gallon_litres() : 1;
}

// The presets as a list: each with what it is, its nominal capacity, the
// capacity its dimensions give, the difference, and its source.
#include "output.h"

#include "cells.h"
#include "exact.h"
#include "presets.h"

#include <cstdio>

// Each preset becomes a csv row, a json object or two indented lines under its name, depending on
// the format. Csv and text grow in s, json objects in list, and the return picks between them.
// Every entry's preset pointer must be set, as it is dereferenced unchecked.
std::string presets_text(Format f, const std::vector<Preset_capacity> &rows)
{
    std::string s;
    if (f == Format::csv) {
        Csv_row head{s};
        for (const char *name : {"name", "what", "nominal", "unit", "capacity", "difference_percent", "source"})
            head.word(name);
        head.end();
    }
    std::string list;
    for (const Preset_capacity &c : rows) {
        const Preset &p = *c.preset;
        // Relative to the nominal figure, so both must be in the same unit: nominal 1000 with a
        // computed 1025 gives +2.5, and a negative value means the dimensions hold less.
        double percent = (c.capacity - p.nominal) / p.nominal * 100;
        if (f == Format::csv) {
            Csv_row row{s};
            row.text(p.name);
            row.text(p.what);
            row.number(p.nominal);
            row.text(p.nominal_unit);
            row.number(c.capacity);
            row.number(percent);
            row.text(p.source);
            row.end();
        } else if (f == Format::json) {
            Json_object o;
            o.string("name", p.name);
            o.string("what", p.what);
            o.number("nominal", p.nominal);
            o.string("unit", p.nominal_unit);
            o.number("capacity", c.capacity);
            o.number("difference_percent", percent);
            o.string("source", p.source);
            list += (list.empty() ? "[\n" : ",\n") + o.close();
        } else {
            char line[120];
            // Only the figures and the unit go through the fixed buffer; the name, description and
            // source are joined as strings, so their length is not bounded by it.
            std::snprintf(line, sizeof line, ": nominal %g %s, its dimensions hold %.3f (%+.1f %%)\n", p.nominal,
                          p.nominal_unit, c.capacity, percent);
            s += p.name + std::string(line) + "  " + p.what + "\n  " + p.source + "\n";
        }
    }
    return f == Format::json ? list + "\n]\n" : s;
}

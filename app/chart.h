// Fills and tables of the selected tank for the command line, written to
// standard output as text, csv or json.
#pragma once

enum class Format { text, csv, json };

// A length unit: its name, litres per cubic unit, and cubic inches per
// cubic unit for US gallons (0 when the unit is metric).
struct Unit {
    const char *name;
    double litres;
    double cubic_inches;
};

// What to write besides the stick lengths and percentages. The tank record
// holds the selected shape and its dimensions.
struct Chart {
    int shape;            // 0 for 'a'
    const char *name;     // the shape's command-line name
    Format format;
    double length;        // length along the axis of a cross-section tank, 0 for none
    const Unit *unit;     // nullptr when no unit was named
};

// Each writes to standard output and stops at the first write that fails,
// which stdout's error flag then shows.
void chart_fill(const Chart &c, double stick);        // the fill at one stick length
void chart_percent(const Chart &c, double inc);       // a row per running percentage
void chart_steps(const Chart &c, double step);        // a row per multiple of a length

// What a front end was asked, as typed, and the request it makes once
// judged by the rules every front end shares: the tank, its unit and
// volumes, the reading, the table and the product. Also the tank file
// that describes a request's tank, read and written.
#pragma once
#include "chart.h"
#include "shapes.h"
#include "asked.h"
#include "typed.h"
#include "units.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// The tank's capacity (0 for none) and unit (nullptr for none).
struct Volumes {
    double capacity;
    const Unit *unit;
};

enum class Format { text, csv, json };

// The product in the tank, as judged: the water under it, and what takes
// its volume to the base temperature.
struct Product {
    bool water_given = false;
    double water = 0;            // the water's reading
    double water_fraction = 0;   // of the capacity, at that reading
    bool corrected = false;      // a temperature was given: a net volume
    double ctl = 1;              // the correction, rounded as its tables round it
    double density = 0;          // at the base temperature, kg/m³ (0: not known)
    std::string base;            // "15 °C" or "60 °F"
    std::string basis;           // what the correction was made from, in words
};

// What was asked, judged: the tank and everything shown of it. A reading
// is what the stick shows, its zero `offset` above the stick's foot; the
// level above the foot, which the tank is filled to, is reading + offset.
struct Request {
    const Shape *shape;
    Tank tank;
    Volumes volumes;
    Format format;
    double offset;        // the stick's zero above its foot
    bool referenced;      // ullage is measured from a reference point,
    double reference;     // this high above the foot (else from the top)
    double length;        // the length along the axis that was given (else 0)
    double overall;       // the length over both heads that was given (else 0)
    double wall;          // the wall the dimensions were measured outside (else 0),
    double given[3];      // and the dimensions as given, outside it
    double stick;         // the reading
    bool defaulted;       // no reading was given: the dialogue's default
    double increment;     // of a table by percentage
    bool by_step;         // a step was given: the table is a dip chart
    Step step;
    bool by_volume;       // a volume step was given: a chart by volume,
    Step volume_step;     // each multiple of it a fraction of the capacity
    double per_fraction;  // once divided by this
    int fractions;        // text shows sticks to the nearest 1/fractions inch (else 0: decimals)
    bool dip_assumed;     // a tilted tank's opening was not given: the middle of the shell
    double clamp;         // readings in bulk less than this beyond empty or full are taken as either
    Product product;
    double fill_limit = 0;   // a preset's share it is filled to at most (a propane tank's 0.8; else 0)
    std::string fitted;      // what a fit to a ledger changed of the tank ("" : not fitted)
};

// Where a tank file gave each key ("FILE:LINE"), and its name.
struct Origins {
    std::map<std::string, std::string> lines;
    std::string name;
    std::string chart_path;   // a chart the file names by its path, for the front end to read
};

// Reads a tank file (TOML) into what was asked: each key fills what the
// front end has not given itself. A refusal is of the file (Place::file)
// and says where itself ("diesel.toml:3: tilt: must be a finite number
// or a text").
Refusal tank_file(const std::string &text, const std::string &path, Asked &a, Origins &from);

// A refusal of what was asked, with where a tank file gave what it
// refuses (its origin and key) when one did.
Refusal from_file(Refusal r, const Asked &a, const Origins &from);

// The whole of the file at path into text; "" or why not, after what
// names it ("--tank: cannot read 'x': No such file or directory").
std::string file_text(const std::string &path, const std::string &what, std::string &text);

// A maker's chart that what was asked names (where the dimensions would
// stand, or by the tank file's path) read into it; "" or why not.
std::string read_chart(Asked &a, const std::string &path_in_file);

// The tank that words describe as the command line's tank options take
// them ("horizontal", "2.5", "8", "--ends", "asme-fd", "--tilt=0.01"):
// into what was asked, and the tank file's path; false with why not, in
// plain words.
bool tank_words(const std::vector<std::string> &words, Asked &a, std::string &path, std::string &why);

// Options as words ("--temperature", "30C" or "--temperature=30C") into
// what was asked: those that the commands given offer, each by the table
// of options; false with why not, in plain words.
bool option_words(const std::vector<std::string> &words, unsigned commands, Asked &a, std::string &why);

// The tank file of a request: what describes its tank, the shape, its
// dimensions by name, heads, how it lies, length, unit, the stick's zero
// and the reference height, each as the shortest text that reads back;
// read back, it is the same tank and gives the same file.
std::string tank_file_text(const Request &r, const std::string &name);

// The rules of the table of options, for every front end: no option
// given with one it excludes (refused with the option it excludes), each
// on a shape it applies to (s: the shape, where one is known); each
// refusal into no.
void table_rules(const Asked &a, const Shape *s, Refusals &no);

// Judges what was asked by the rules every front end shares, in one pass:
// every refusal, each naming its place, what it refuses set aside so that
// the rest is judged too. The request is whole only when there is none.
Refusals judged(const Asked &a, Request &r);

// The first of them, or none.
Refusal request_of(const Asked &a, Request &r);

// The product's part of judging: the water's reading, the temperature,
// density and product, into r.product; each refusal into no.
void judge_product(const Asked &a, Request &r, Refusals &no);

// What was asked without the product's options: a ledger's temperatures
// are its rows', so its tank is judged without them.
Asked without_product(Asked a);

// Whether what was asked gives this option (the dimensions: any; the
// heads: both ends).
bool given(const Asked &a, Opt o);

// Whether it says what the product is: its density, or what excludes
// the density (an API gravity, a relative density, a coefficient).
bool product_given(const Asked &a);

// A reading of the request's tank as typed, on the stick or, when stick
// is empty, as the ullage; by the same rules as the request's own.
Refusal reading_in(const Request &r, const std::string &stick, const std::string &ullage, double &reading);
// The same of a reading that is a number already (a stick, or an ullage
// where down), typed as `typed` for a refusal to show.
Refusal reading_number(const Request &r, bool down, double v, const std::string &typed, double &reading);

// The stick's zero lies the offset above the tank's bottom, or below it
// where the offset is negative: its readings run from stick_least to
// stick_most.
double stick_least(const Request &r);
double stick_most(const Request &r);


// The table of options: one row for each thing a person can ask of a
// tank beyond its shape and dimensions, holding every fact a front end
// needs about it: its one name, what its value is, the commands and
// shapes it applies to, what it cannot stand with, its help line, and
// where the request keeps it. The command line's options, the tank file's
// keys, the page's fields and address parameters and the json keys are
// all read from here.
#pragma once
#include <string>
#include <vector>

struct Asked;

// The steepest tilt a tank may have, either way: 1 in 10.
constexpr double tilt_most = 0.1;

// The options, in the table's order (the order of the help).
enum class Opt {
    preset, shape, dims, tank, length, unit, format, ends, overall, wall, width, tilt, dip_at, dips, offset, reference_height,
    stick, ullage, clamp, water, temperature, temperature_unit, density, api, relative_density, product, alpha, base, tables, before,
    after, ticket, volumes, rule, water_limit, columns, ignore, date_format, thousands, status, by, recalibrated, detect, meter_tolerance, meter_factor, free, output, station, tank_id, month, increment, step, volume_step, fractions, name, fitted, chart, system, points, sensor_unit, none
};

// What an option's value is.
enum class Value { shape, dims, file, length, ratio, percent, unit, format, head, volume, count, text, chart, flag };

// The commands that offer an option, as bits.
enum : unsigned {
    on_fill = 1, on_table = 2, on_compare = 4, on_describe = 8, on_delivery = 16, on_ledger = 32, on_leak = 64, on_fit = 128,
    on_export = 256, on_record = 512, on_presets = 1024,
    on_tank = on_fill | on_table | on_compare | on_describe | on_delivery | on_ledger | on_leak | on_fit | on_export | on_record,
    on_product = on_fill | on_delivery | on_ledger | on_leak | on_record
};

// The shapes an option applies to.
enum class Applies { any, lying, sections, heads, charted, walled };

// Where the page shows an option's box: with the tank, with the reading
// (behind a disclosure of its group: the stick's zero and two dips, the
// product, fractions of an inch), with the table (each table option a
// choice of its own), with a delivery or a ledger, or nowhere.
enum class Box { none, tank, zero, product, fractions, table, delivery, ledger };

// Its box on the page: where, its label, and its hint (a table option's:
// its first value).
struct Page {
    Box group;
    const char *label, *hint;
};

struct Option {
    Opt id;
    const char *name;         // the command line's, after "--"; files, json and the page write '_' for '-'
    const char *noun;         // in plain words, as a message without option syntax names it
    Value value;
    const char *type;         // its value's name in the help ("L", "HEAD"); "" for an argument
    unsigned commands;        // the commands that offer it on the command line; 0: none
    bool described;           // part of what describes a tank: a tank file's key
    bool addressed;           // the page's address may carry it
    Applies applies;
    Opt excludes[2];          // what it cannot stand with (Opt::none: nothing)
    std::string Asked::*field;   // where a request keeps it as typed; nullptr: not there
    const char *help;         // its help line, or the start of it
    std::string (*more)();    // what the help line goes on to say, from the other tables; nullptr: nothing
    Page page;
};

constexpr int option_count = static_cast<int>(Opt::none);
extern const Option options[option_count];

// The row of this option.
const Option &option(Opt o);

// Its name in a file, in json and on the page (its name with '_' for
// '-'), and on the command line (its name after "--").
std::string key_of(const Option &o);
std::string flag_of(const Option &o);

// An option named inside a refusal's words by its identity, never by a
// front end's spelling: each front end spells it with spelled() (the
// command line --unit, the call unit). The mark is two control
// characters around its key, which a text shown in a refusal (escaped)
// never holds.
std::string named(Opt o);
std::string spelled(const std::string &why, std::string (*spell)(const Option &));

// The option with this key, or nullptr.
const Option *option_keyed(const std::string &key);

struct Shape;

// Whether the option applies to a tank of this shape, and the shapes it
// applies to in words ("a lying tank with standard heads (horizontal)").
bool applies_to(const Option &o, const Shape &s);
std::string applies_words(Applies a);

// Its whole help line.
std::string help_of(const Option &o);

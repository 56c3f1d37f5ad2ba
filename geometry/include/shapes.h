// The table of shapes: one row per shape, holding every fact about it that
// a front end needs (its letter, menu line, name, dimensions with their
// defaults and rules, whether it is a solid, its fill fraction), and the
// setting of a tank from its dimensions.
#pragma once
#include "tank.h"

#include <string>
#include <vector>

// A dimension as the prompts ask it, the tank field it goes to, its key
// where a tank file or a json document names it, and how many walls a
// measure of it from outside takes in (0: it is not measured so).
struct Dim {
    const char *label;
    double def;
    double Tank::*dest;
    const char *key;
    int walls;
};

// A dimension that must be at least (or at most) an earlier one, compared
// as typed.
struct Rule {
    int dim;            // the dimension checked, by its place; -1 for no rule
    int other;          // the earlier dimension it is compared with
    bool at_least;      // dim ≥ other; false: dim ≤ other
    const char *why;    // what a refusal says
};

// What a shape takes and how its tables are searched, by name.
struct Traits {
    bool lies;      // it takes a width, a tilt and a dip point
    bool fine;      // its tables invert the fill to full precision (the
                    // menu's shapes keep the dialogue's search)
    bool charted;   // its tank is a maker's chart, read from csv
};

struct Shape {
    unsigned char letter;    // the tank's shape, and for the menu's shapes their key
    const char *menu;        // the menu line; nullptr for a shape the menu does not offer
    const char *name;        // the command-line name
    int dims;                // how many dimensions it asks, at most 3
    Dim dim[3];
    Rule rule;
    const char *solid;       // noun of the total-volume line; nullptr for a tank
                             // of constant cross-section, which has no volume
    void (*derive)(Tank &);  // computes the derived fields from the dimensions
    double (*fill)(const Tank &, double, const Kept *);  // fill fraction at a stick length
    const char *ends[2];     // the names of its two heads' places; nullptr for
                             // a shape without standard heads
    Kept (*keep)(const Tank &);  // what many fills keep between them; nullptr: nothing
    Traits is;
    const char *also[2] = {nullptr, nullptr};   // other names people give it ("oval-vertical")
    const char *note = nullptr;                 // what its name may be taken for, in the help
};

// The menu's nine shapes come first, in menu order, then the tanks with
// standard heads, then the box and the maker's chart.
constexpr int menu_count = 9;
constexpr int shape_count = 13;
extern const Shape shapes[shape_count];

// The names of the shapes with standard heads; the letters of those of
// constant cross-section; the menu's letters as "a to i".
std::vector<std::string> with_heads();
std::vector<std::string> sections();
std::string menu_letters();

// The row of the shape with this letter, or nullptr.
const Shape *shape_with(int letter);

// The smallest and largest dimension a tank may have, in any unit.
constexpr double dim_min = 0.000001;
constexpr double dim_max = 1000000000;

// Why dimension i of shape s, valued v[i], makes no tank together with the
// dimensions before it in v; "" when it is fine. A value that is not a
// number lies outside every range.
std::string dim_fault(const Shape &s, int i, const double *v);

// The dimensions as typed, by the place of their prompts.
double dim_value(const Shape &s, const Tank &t, int i);

// The tank of shape s: its dimensions from v, in the order of its prompts,
// its two heads from ends (flat where nullptr), how it lies (a shape that
// lies: level and round where nullptr, dipped at the middle), then its
// derived fields. Nothing is judged: any values make a record.
Tank tank_of(const Shape &s, const double *v, const Head *ends = nullptr, const Lie *lie = nullptr);

// A tank held for many readings: judged once and kept with its solver,
// so that each reading costs a reading alone. The C library's tanks and
// the npm package's held tanks are each one of these.
#pragma once
#include "output.h"
#include "stick.h"

#include <memory>
#include <string>
#include <vector>

struct Held {
    Request request;
    Asked asked;                      // what made it, for the books to vary
    Origins from;                     // where a tank file gave it
    std::unique_ptr<Solver> solver;   // of request's tank
    std::vector<Column> columns;      // a fill's
    std::vector<double> values;       // the last fill by number's, a column each
};

// What was asked (with what a tank file gave, and where) judged into h:
// every refusal, each at its place in the tank file where it gave it;
// none when h holds the tank.
Refusals held_of(const Asked &a, const Origins &from, Held &h);

// The share of the capacity at a reading of the stick (of the ullage,
// for a tank asked so), between stick_least and stick_most.
Refusal held_fraction(const Held &h, double reading, double &fraction);

// The reading at which the tank holds this share of its capacity.
Refusal held_reading(const Held &h, double fraction, double &reading);

// The fill's values at a reading into h.values, a column each; false
// where the reading is refused (outside the tank, or no finite fill).
bool held_values(Held &h, double reading);

// A product's correction to its base temperature alone, with no tank:
// what was asked judged by the table's rules and the product's own (its
// temperature needed); every refusal, or none with p corrected.
Refusals product_alone(const Asked &a, Product &p);

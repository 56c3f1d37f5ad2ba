// A tank judged once and kept with its solver, for many readings.
#include "held.h"

#include "exact.h"

#include <cmath>

// Every refusal is returned, each passed through from_file with the origins. The solver, columns
// and values are set only once the request is judged, since they are built from it.
Refusals held_of(const Asked &a, const Origins &from, Held &h)
{
    Refusals all = judged(a, h.request);
    for (Refusal &no : all)
        no = from_file(no, a, from);
    if (!all.empty())
        return all;
    h.asked = a;
    h.from = from;
    h.solver = std::make_unique<Solver>(solver_for(h.request.tank));
    h.columns = columns_of(h.request, Kind::fill);
    h.values.assign(h.columns.size(), 0);
    return {};
}

Refusal held_fraction(const Held &h, double reading, double &fraction)
{
    const Request &r = h.request;
    if (std::isnan(reading))
        return refused_none("the reading: not a number");
    // Both ends are allowed. NaN would fail this test too, so it is caught above for a message of
    // its own.
    if (!(reading >= stick_least(r) && reading <= stick_most(r)))
        return refused_none("the reading must lie between " + shortest(stick_least(r)) + " and " +
                            shortest(stick_most(r)) + ", not " + shortest(reading));
    fraction = fill_fraction(r.tank, level_at(r, reading), &h.solver->kept);
    if (!std::isfinite(fraction))
        return refused_none(not_finite);
    return {};
}

// The way back from held_fraction: finds the level between 0 and the tank's depth that gives the
// fraction, then turns it into a reading. Half full is 0.5; 50 is refused.
Refusal held_reading(const Held &h, double fraction, double &reading)
{
    const Request &r = h.request;
    if (std::isnan(fraction))
        return refused_none("the fraction: not a number");
    if (!(fraction >= 0 && fraction <= 1))
        return refused_none("the fraction must lie between 0 and 1, not " + shortest(fraction));
    double level = stick_alone(*h.solver, 0, r.tank.depth, fraction);
    if (!std::isfinite(level))
        return refused_none(not_finite);
    reading = reading_at(r, level);
    return {};
}

// False gives no reason, and leaves h.values as the last good reading set them, since both tests
// come before the copy. NaN fails the range test.
bool held_values(Held &h, double reading)
{
    const Request &r = h.request;
    if (!(reading >= stick_least(r) && reading <= stick_most(r)))
        return false;
    Row at = fill_row(r, reading, &h.solver->kept);
    if (!finite_row(h.columns, at))
        return false;
    // Each value stands at its column's index; held_of sized the two alike.
    for (size_t i = 0; i < h.columns.size(); ++i)
        h.values[i] = at.*h.columns[i].value;
    return true;
}

// Judges a product with no tank, so table_rules gets no shape.
Refusals product_alone(const Asked &a, Product &p)
{
    Refusals no;
    table_rules(a, nullptr, no);
    if (!no.empty())
        return no;
    if (a.temperature.empty())
        return {refused(Opt::temperature, "give the product's temperature (15C, 59F)")};
    Request r{};
    judge_product(a, r, no);
    // Copied even when judge_product refused something: use p only if the list returned is empty.
    p = r.product;
    return no;
}

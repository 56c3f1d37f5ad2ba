/*
 * Looks up a tank's shape and calls its functions; without a shape the fill is NAN.
 */
#include "tank.h"

#include "shapes.h"

#include <cmath>

Kept kept_for(const Tank &t)
{
    const Shape *s = shape_with(t.shape);
    return s && s->keep ? s->keep(t) : Kept{0, {}};
}

double fill_fraction(const Tank &t, double h, const Kept *kept)
{
    const Shape *s = shape_with(t.shape);
    return s ? s->fill(t, h, kept) : NAN;
}

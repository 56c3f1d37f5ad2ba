// Fill fractions remembered per stick length for the current tank.
#pragma once

// Forgets every remembered fraction if the tank has changed since the
// last call. Called before each search.
void memo_check();

// fill_fraction(h), evaluated once per distinct h (by its exact bits).
double memo_fill(double h);

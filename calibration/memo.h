// Fill fractions remembered per search step for the current tank.
#pragma once

// Forgets every remembered fraction if the tank has changed since the
// last call. Called before each search.
void memo_check();

// Forgets every remembered fraction.
void memo_forget();

// fill_fraction(h) for the midpoint h of search step k (0 to 500): reused
// when an earlier search evaluated the very same h (by its exact bits) at
// that step.
double memo_fill(int k, double h);

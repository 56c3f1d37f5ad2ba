// A lying tank with standard heads that is tilted along its axis.
#pragma once
#include "tank.h"

// The stick's foot, the top at the opening, the depth there, and whether
// the stick can reach a bottom; sets sin_t, cos_t, foot, top, depth and
// blocked from the tank's lie.
void derive_tilt(Tank &t);

// The liquid below the surface at height H (as foot and top measure it).
double tilted_volume(const Tank &t, double H);

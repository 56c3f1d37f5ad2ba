// The stick length at which the selected tank holds a wanted fraction.
#pragma once

// Bisection between lower and upper for the length whose fill fraction
// lies within tolerance of target (a difference equal to it, or one that
// is not a number, is accepted). Returns the first accepted midpoint, or
// the last midpoint when none is accepted within 501 evaluations: a target
// beyond the fractions at the ends gives (next to) that end. Evaluates
// `fill`.
double stick_with(double lower, double upper, double target, double tolerance,
                  double (*fill)(double));

// The search over fill_fraction, reusing the fraction of any midpoint
// that an earlier search for the same tank evaluated at the same step.
double stick_for(double lower, double upper, double target, double tolerance);

// Forgets every remembered fraction, as at the start of a run.
void stick_forget();

// The same search evaluating fill_fraction afresh at every step.
double stick_plain(double lower, double upper, double target, double tolerance);

// The stick length at which a fill fraction that grows with the stick
// reaches target, by bisection of [lower, upper] until it is narrower than
// 1e-13 of the whole: the inverse to full precision. Targets beyond the
// ends give the ends. The tolerance is not used.
double stick_fine(double lower, double upper, double target, double tolerance);

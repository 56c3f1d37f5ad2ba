/* dipstick: tank fill and dipstick calibration, as a library.
 *
 * A tank is made from a tank file's text (TOML, as `dipstick describe`
 * writes it) or from the command line's tank arguments; then the fill at
 * a reading, the reading for a fill, the capacity and the depth. Readings
 * are on the stick as it is held (its zero where the tank says), lengths
 * and volumes in the tank's units. Every number is the command line's own
 * double for the same tank. Nothing here throws; a function that fails
 * returns NULL or NaN, and dipstick_error() then says why. */
#ifndef DIPSTICK_H
#define DIPSTICK_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define DIPSTICK_API __attribute__((visibility("default")))
#else
#define DIPSTICK_API
#endif

typedef struct dipstick_tank dipstick_tank;

/* A tank from a tank file's text; name is what refusals call it ("diesel.toml"). */
DIPSTICK_API dipstick_tank *dipstick_from_toml(const char *toml, const char *name);

/* A tank from arguments as the command line takes them, such as
 * {"horizontal", "2.5", "8", "--ends", "asme-fd", "--unit", "m"}. */
DIPSTICK_API dipstick_tank *dipstick_from_args(int argc, const char *const *argv);

DIPSTICK_API void dipstick_free(dipstick_tank *tank);

/* The fill at a reading, as a fraction of the capacity (1 means full). */
DIPSTICK_API double dipstick_fill(const dipstick_tank *tank, double reading);

/* The reading at which the tank holds this fraction of its capacity, to
 * 1e-12 of the depth (the nearer end of the stick where none does). */
DIPSTICK_API double dipstick_reading(const dipstick_tank *tank, double fraction);

/* The capacity (0 for a tank of constant cross-section given no length)
 * and the highest reading. */
DIPSTICK_API double dipstick_capacity(const dipstick_tank *tank);
DIPSTICK_API double dipstick_depth(const dipstick_tank *tank);

/* Why the last call on this thread failed; "" when it did not. */
DIPSTICK_API const char *dipstick_error(void);

#ifdef __cplusplus
}
#endif

#endif

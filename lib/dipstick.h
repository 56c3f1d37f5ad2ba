/* dipstick: tank fill and dipstick calibration, as a library.
 *
 * A tank is made from a tank file's text (TOML, as `dipstick describe`
 * writes it) or from words as the command line's tank options take them;
 * then the fill at a reading, the reading for a fill, the capacity and
 * the depth. Readings are on the stick as it is held (its zero where the
 * tank says), lengths and volumes in the tank's units. Every number is
 * the command line's own double for the same tank.
 *
 * Nothing here throws or aborts. A function that fails returns NULL or
 * NaN, and dipstick_error() then says why, in plain words; a call that
 * succeeds clears it. */
#ifndef DIPSTICK_H
#define DIPSTICK_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(DIPSTICK_BUILD_SHARED)
#define DIPSTICK_API __declspec(dllexport)
#elif defined(DIPSTICK_STATIC)
#define DIPSTICK_API
#else
#define DIPSTICK_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define DIPSTICK_API __attribute__((visibility("default")))
#else
#define DIPSTICK_API
#endif

/* The version of this header; dipstick_version() gives the library's,
 * as "MAJOR.MINOR.PATCH". */
#define DIPSTICK_VERSION_MAJOR 1
#define DIPSTICK_VERSION_MINOR 4
#define DIPSTICK_VERSION_PATCH 0
DIPSTICK_API const char *dipstick_version(void);

/* A tank, with what its readings keep between them. It belongs to the
 * caller from the call that made it until dipstick_free. Its readings
 * search from where the last one ended, so one tank is used by one thread
 * at a time; different tanks by any threads at once. */
typedef struct dipstick_tank dipstick_tank;

/* A tank from a tank file's text alone; name is what refusals call it
 * ("diesel.toml"; NULL: "tank"). No file is read: a chart the text names
 * by its path is refused (give its csv inline, or the file to
 * dipstick_from_args as --tank). Neither is kept after the call. */
DIPSTICK_API dipstick_tank *dipstick_from_toml(const char *toml, const char *name);

/* A tank from argc words as the command line's tank options take them,
 * such as {"horizontal", "2.5", "8", "--ends", "asme-fd", "--unit", "m"};
 * "--tank FILE" reads that tank file and a chart it names beside it. None
 * is kept after the call. */
DIPSTICK_API dipstick_tank *dipstick_from_args(int argc, const char *const *argv);

/* Frees the tank; NULL is nothing to free. */
DIPSTICK_API void dipstick_free(dipstick_tank *tank);

/* The fill at a reading, as a fraction of the capacity (1 means full). */
DIPSTICK_API double dipstick_fill(const dipstick_tank *tank, double reading);

/* The reading at which the tank holds this fraction of its capacity, to
 * 1e-13 of the depth (the nearer end of the stick where none does). */
DIPSTICK_API double dipstick_reading(const dipstick_tank *tank, double fraction);

/* The capacity (0 for a tank of constant cross-section given no length)
 * and the highest reading. */
DIPSTICK_API double dipstick_capacity(const dipstick_tank *tank);
DIPSTICK_API double dipstick_depth(const dipstick_tank *tank);

/* The product's correction to its base temperature: the factor that takes
 * a volume at its temperature to its volume at 15 °C or 60 °F, rounded as
 * its tables round it, from words as the command line's options take them
 * ({"--temperature", "30C", "--density", "840"}, or "--api", "--product",
 * "--alpha", "--base", "--tables"). And the net volume of a volume so: the
 * volume times the factor. NaN on a refusal. */
DIPSTICK_API double dipstick_correction(int argc, const char *const *argv);
DIPSTICK_API double dipstick_net_volume(double volume, int argc, const char *const *argv);

/* A ledger's worksheet for the tank: the ledger's csv text in (a header
 * naming date, stick, delivered, sold and, where kept, water, temperature
 * and ticket_temperature; a row a day), the worksheet's rows out as csv,
 * as the command line's ledger writes them; options as words ("--volumes",
 * "L", "--rule", "0.75%/10d", "--temperature" and the product's options
 * for net volumes). The text is the caller's, to give to dipstick_free_text;
 * NULL on a refusal. */
DIPSTICK_API char *dipstick_ledger(const dipstick_tank *tank, const char *csv, int argc, const char *const *argv);
DIPSTICK_API void dipstick_free_text(char *text);

/* The leak rate a ledger's runs of days between deliveries show, in its
 * volumes an hour (litres or US gallons, as --volumes or the unit gives), with its
 * standard error, the smallest leak detected with probability 0.95, the
 * threshold (half the rate to detect, "--detect" or 0.2 US gallons an
 * hour) and the verdict. 0, or -1 on a refusal. */
typedef struct dipstick_leak_result {
    double rate, standard_error, detectable, threshold;
    int verdict; /* DIPSTICK_PASS, DIPSTICK_FAIL or DIPSTICK_INCONCLUSIVE */
} dipstick_leak_result;
#define DIPSTICK_PASS 0
#define DIPSTICK_FAIL 1
#define DIPSTICK_INCONCLUSIVE 2
DIPSTICK_API int dipstick_leak(const dipstick_tank *tank, const char *csv, int argc, const char *const *argv,
                               dipstick_leak_result *result);

/* The tank fitted to a ledger's meters: the parameters "--free" names
 * (tilt and offset unless given, or the one of them the ledger can tell)
 * with their standard errors and the over or short's spread before and
 * after, as json text ({"parameters": {"tilt": {"value",
 * "standard_error"}, ...}, "spread_before", "spread_after", "note"
 * when fewer were fitted than the defaults, and "tank_file", the fitted
 * tank's file), the caller's to give to dipstick_free_text; NULL on a
 * refusal ("--output" among them: the file's text is in the answer). */
DIPSTICK_API char *dipstick_fit(const dipstick_tank *tank, const char *csv, int argc, const char *const *argv);

/* The one call: a json request in, its json answer out, the caller's
 * text to give to dipstick_free_text (NULL only when there is no request
 * or no memory). A request is what a tank file holds, in json ("shape",
 * "dims" as a list or each dimension by its name, heads by their place,
 * "tank" for a tank file's text), with "command" (fill, table, describe,
 * compare, delivery, ledger, leak or fit; fill unless given) and the
 * command's options by their names with '_' for '-' (dip_at for
 * --dip-at), each value a text as typed or a number; a
 * ledger's or a chart's csv text under "ledger" or "chart", readings in
 * bulk as a list under "stick" or "ullage". The answer is what
 * `dipstick COMMAND ... --format json` prints for the same request (for
 * describe: {"tank_file": its text}; readings in bulk: a list of their
 * rows), or {"error": {"place", "why", and "line", "column", "dim",
 * "with" where they apply}}. */
DIPSTICK_API char *dipstick_call(const char *request);

/* Why the last call on this thread failed; "" when it did not. The text
 * is the library's, good until the next call on this thread. */
DIPSTICK_API const char *dipstick_error(void);

#ifdef __cplusplus
}
#endif

#endif

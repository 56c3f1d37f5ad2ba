// The library's C interface over the call: a tank judged as the command
// line judges it, held with its solver; the books through the call.
#include "dipstick.h"

#include "call.h"
#include "exact.h"
#include "held.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#ifndef DIPSTICK_VERSION
// Stands in when the build defines no version, so dipstick_version has a string to return either
// way.
#define DIPSTICK_VERSION "unknown"
#endif

// The handle a C caller holds. It owns its Held outright; made allocates it and dipstick_free ends
// it.
struct dipstick_tank {
    Held held;
};

namespace {

// One message per thread, so calls on different threads do not overwrite each other's.
// dipstick_error hands out a pointer into this string, which holds only until the same thread next
// changes it.
thread_local std::string last_error;

// A refusal in plain words: what it refuses by name, then why; what a
// tank file gave by the file, the line and the key.
std::string placed(const Refusal &r, const Shape *shape)
{
    std::string why = r.why;
    // The list of names is added before the file cases below, so a wrong shape in a tank file
    // shows the choices too.
    if (r.at == Place::shape) {
        std::vector<std::string> names;
        for (const Shape &k : shapes)
            names.push_back(k.name);
        why += " (" + menu_letters() + ", or " + either(names) + ")";
    }
    if (r.line > 0)
        return r.origin + ":" + std::to_string(r.line) + ": " + (r.column.empty() ? "" : r.column + ": ") + why;
    if (!r.origin.empty())
        return r.origin + ": " + r.key + ": " + why;
    switch (r.at) {
    case Place::shape:
        return "shape: " + why;
    case Place::dim:
        // Without a known shape there is no label to look up, so the reason stands alone.
        return r.index < 0 || !shape ? r.why : std::string(shape->dim[r.index].label) + ": " + r.why;
    case Place::head:
        return "the " + head_places()[static_cast<size_t>(r.index)] + " head: " + r.why;
    case Place::option:
        return r.opt() == Opt::chart ? r.why : std::string("the ") + option(r.opt()).noun + ": " + r.why;
    default:
        return r.why;
    }
}

// An option a refusal names, in the library's words: the tilt.
std::string the_noun(const Option &o)
{
    return std::string("the ") + o.noun;
}

// shape may be null, as it is for a refusal from reading a tank file.
std::string said(const Refusal &r, const Shape *shape)
{
    return spelled(placed(r, shape), the_noun);
}

// No exception may cross into a C caller, so the entry points that do real work run their bodies
// in here. A throw becomes a message in last_error and the on_failure value, which has f's own
// return type; that is why the lambdas state theirs.
template <class F>
auto guarded(F f, decltype(f()) on_failure) -> decltype(f())
{
    try {
        // bad_alloc derives from std::exception, so its handler has to come first to be reached.
        return f();
    } catch (const std::bad_alloc &) {
        last_error = "out of memory";
    } catch (const std::exception &e) {
        last_error = std::string("failed: ") + e.what();
    } catch (...) {
        last_error = "failed";
    }
    return on_failure;
}

// Lets an entry point that returns a double set the message and give its failure value in one
// statement.
double failed(const std::string &why)
{
    last_error = why;
    return NAN;
}

// The common end of both constructors. A null return always comes with last_error set.
dipstick_tank *made(Asked &a, const Origins &from)
{
    if (std::string why = read_chart(a, from.chart_path); !why.empty()) {
        last_error = why;
        return nullptr;
    }
    if (a.shape.empty()) {
        last_error = "the shape is needed";
        return nullptr;
    }
    // Held by unique_ptr until the tank is complete, so a refusal or an exception on the way frees
    // it.
    auto t = std::make_unique<dipstick_tank>();
    if (Refusals no = held_of(a, from, t->held); !no.empty()) {
        // There may be several refusals; the caller hears the first.
        last_error = said(no.front(), shape_named(a.shape));
        return nullptr;
    }
    last_error.clear();
    // Ownership passes to the caller, who gives it back through dipstick_free.
    return t.release();
}

} // namespace

extern "C" {

const char *dipstick_version(void)
{
    last_error.clear();
    return DIPSTICK_VERSION;
}

dipstick_tank *dipstick_from_toml(const char *toml, const char *name)
{
    return guarded(
        [&]() -> dipstick_tank * {
            if (!toml) {
                last_error = "no tank file's text";
                return nullptr;
            }
            Asked a;
            Origins from;
            // name serves only to say where a fault lies; a null one reads as "tank".
            if (Refusal bad = tank_file(toml, name ? name : "tank", a, from)) {
                last_error = said(bad, nullptr);
                return nullptr;
            }
            if (!from.chart_path.empty()) {   // the text alone: no file is read that the caller did not name
                last_error = std::string(name ? name : "tank") + ": the chart is a file's path, which is not read here: "
                             "give its csv in the text, or the tank file to dipstick_from_args as --tank";
                return nullptr;
            }
            return made(a, from);
        },
        nullptr);
}

dipstick_tank *dipstick_from_args(int argc, const char *const *argv)
{
    return guarded(
        [&]() -> dipstick_tank * {
            // A null argv is accepted as long as argc is 0.
            if (argc < 0 || (argc > 0 && !argv)) {
                last_error = "no words";
                return nullptr;
            }
            std::vector<std::string> words;
            // A null word becomes an empty one, since a std::string cannot be built from a null
            // pointer.
            for (int i = 0; i < argc; ++i)
                words.push_back(argv[i] ? argv[i] : "");
            Asked a;
            Origins from;
            std::string path, why;
            if (!tank_words(words, a, path, why)) {
                last_error = why;
                return nullptr;
            }
            // A tank file named among the words is read into the same Asked that the words have
            // already filled.
            if (!path.empty()) {
                std::string text;
                if (std::string no = file_text(path, "the tank file", text); !no.empty()) {
                    last_error = no;
                    return nullptr;
                }
                if (Refusal bad = tank_file(text, path, a, from)) {
                    last_error = said(bad, nullptr);
                    return nullptr;
                }
            }
            return made(a, from);
        },
        nullptr);
}

void dipstick_free(dipstick_tank *tank)
{
    // A null tank is harmless, as delete ignores it; the error is cleared all the same.
    delete tank;
    last_error.clear();
}

// Returns NaN on failure, which no comparison matches: callers must test with isnan, then ask
// dipstick_error.
double dipstick_fill(const dipstick_tank *tank, double reading)
{
    return guarded(
        [&]() -> double {
            if (!tank)
                return failed("no tank");
            double f = 0;
            if (Refusal no = held_fraction(tank->held, reading, f))
                return failed(no.why);
            last_error.clear();
            return f;
        },
        NAN);
}

// The other way round from dipstick_fill: takes a fraction of the capacity and gives the stick
// reading.
double dipstick_reading(const dipstick_tank *tank, double fraction)
{
    return guarded(
        [&]() -> double {
            if (!tank)
                return failed("no tank");
            double reading = 0;
            if (Refusal no = held_reading(tank->held, fraction, reading))
                return failed(no.why);
            last_error.clear();
            return reading;
        },
        NAN);
}

// Only reads a stored figure, so it goes without guarded.
double dipstick_capacity(const dipstick_tank *tank)
{
    if (!tank)
        return failed("no tank");
    last_error.clear();
    return tank->held.request.volumes.capacity;
}

double dipstick_depth(const dipstick_tank *tank)
{
    if (!tank)
        return failed("no tank");
    last_error.clear();
    return stick_most(tank->held.request);
}

// Empty after a success. Asking does not clear the message, so it can be read more than once.
const char *dipstick_error(void) { return last_error.c_str(); }

} // extern "C"

namespace {

// A text for the caller, to give to dipstick_free_text; the error cleared.
char *given(const std::string &text)
{
    // From malloc, because dipstick_free_text releases it with free; the extra byte is for the
    // terminating zero.
    char *out = static_cast<char *>(std::malloc(text.size() + 1));
    if (!out) {
        last_error = "out of memory";
        return nullptr;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    last_error.clear();
    return out;
}

// The words of a call as what was asked, with the options the commands
// given offer; false with last_error set.
bool words_of(int argc, const char *const *argv, unsigned commands, Asked &a)
{
    // The same conditions on argc, argv and null words as in dipstick_from_args.
    if (argc < 0 || (argc > 0 && !argv)) {
        last_error = "no words";
        return false;
    }
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i)
        words.push_back(argv[i] ? argv[i] : "");
    std::string why;
    // commands limits which options are taken, so each entry point accepts only those of its own
    // command.
    if (!option_words(words, commands, a, why)) {
        last_error = why;
        return false;
    }
    return true;
}


// A books command's answer for the tank, in this format, through the one
// call: the tank as it was made, the words' options over it, the ledger's
// text; false with last_error set.
bool books_answer(const dipstick_tank *tank, const char *csv, int argc, const char *const *argv, Command command,
                  const char *format, std::string &out, Answered &more)
{
    if (!tank || !csv) {
        last_error = !tank ? "no tank" : "no ledger";
        return false;
    }
    Asked words;
    if (!words_of(argc, argv, command_row(command).offers, words))
        return false;
    // An output file is refused even if the command offers one, as the answer goes back to the
    // caller as text.
    if (!words.output.empty()) {
        last_error = "the output: not here, where the fitted tank's file is the answer's tank_file";
        return false;
    }
    Call c;
    c.command = command;
    // A copy, so the words laid over it last for this call and the caller's tank stays as it was
    // made.
    c.asked = tank->held.asked;
    // Only options the words filled in replace the tank's; an empty one leaves the tank's own
    // value standing.
    for (const Option &o : options)
        if (o.field && !(words.*o.field).empty())
            c.asked.*o.field = words.*o.field;
    // Set after the loop, so neither the tank nor the words can change the format the entry point
    // promises.
    c.asked.format = format;
    c.text = csv;
    c.text_name = "ledger";
    // The text lands in out and the figures in more, from which dipstick_leak takes its result.
    if (Refusal bad = answer(c, to_string_sink(out), more)) {
        last_error = said(bad, shape_named(c.asked.shape));
        return false;
    }
    return true;
}

} // namespace

// Needs no tank: the product is worked out from the words alone, with the options that a fill
// offers.
double dipstick_correction(int argc, const char *const *argv)
{
    return guarded(
        [&]() -> double {
            Asked a;
            // words_of has already set last_error, so plain NaN is enough here.
            if (!words_of(argc, argv, on_fill, a))
                return NAN;
            Product p;
            if (Refusals no = product_alone(a, p); !no.empty())
                return failed(said(no[0], nullptr));
            last_error.clear();
            return p.ctl;
        },
        NAN);
}

double dipstick_net_volume(double volume, int argc, const char *const *argv)
{
    if (!std::isfinite(volume))
        return failed("the volume must be a finite number");
    double k = dipstick_correction(argc, argv);
    // A NaN factor is passed on with the message dipstick_correction left. Otherwise a volume of
    // 1000 and a factor of 0.98 give 980.
    return std::isnan(k) ? k : volume * k;
}

// The text is the caller's, to be released with dipstick_free_text; null means failure, with the
// reason in last_error.
char *dipstick_ledger(const dipstick_tank *tank, const char *csv, int argc, const char *const *argv)
{
    return guarded(
        [&]() -> char * {
            std::string out;
            Answered more;
            return books_answer(tank, csv, argc, argv, Command::ledger, "csv", out, more) ? given(out) : nullptr;
        },
        static_cast<char *>(nullptr));
}

void dipstick_free_text(char *text)
{
    std::free(text);
    last_error.clear();
}

// The return value says whether the test could be run, not how it came out: a tank that fails it
// still gives 0, with DIPSTICK_FAIL in the result. On -1 the result is left untouched.
int dipstick_leak(const dipstick_tank *tank, const char *csv, int argc, const char *const *argv,
                  dipstick_leak_result *result)
{
    return guarded(
        [&]() -> int {
            if (!result) {
                last_error = "nowhere to put the result";
                return -1;
            }
            std::string out;
            Answered more;
            // The JSON text is asked for but not used; the figures come from more.leak.
            if (!books_answer(tank, csv, argc, argv, Command::leak, "json", out, more))
                return -1;
            const Leak &k = more.leak;
            *result = {k.rate, k.standard_error, k.detectable, k.threshold,
                       k.verdict == Verdict::fail   ? DIPSTICK_FAIL
                       : k.verdict == Verdict::pass ? DIPSTICK_PASS
                                                    : DIPSTICK_INCONCLUSIVE};
            last_error.clear();
            return 0;
        },
        -1);
}

char *dipstick_fit(const dipstick_tank *tank, const char *csv, int argc, const char *const *argv)
{
    return guarded(
        [&]() -> char * {
            std::string out;
            Answered more;
            return books_answer(tank, csv, argc, argv, Command::fit, "json", out, more) ? given(out) : nullptr;
        },
        static_cast<char *>(nullptr));
}

char *dipstick_call(const char *request)
{
    return guarded(
        [&]() -> char * {
            if (!request) {
                last_error = "no request";
                return nullptr;
            }
            // Any text that call returns counts as a success and clears last_error, so the error
            // speaks of a null request, memory or an exception, not of what the text says.
            return given(call(request));
        },
        static_cast<char *>(nullptr));
}

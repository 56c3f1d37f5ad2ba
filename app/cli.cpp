#include "cli.h"

#include "chart.h"
#include "console.h"
#include "exact.h"
#include "heads.h"
#include "output.h"
#include "shapes.h"
#include "stick.h"
#include "table.h"
#include "tank.h"
#include "typed.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#ifndef DIPSTICK_VERSION
#define DIPSTICK_VERSION "unknown"
#endif

namespace {

// A refusal: what was wrong, for one line on standard error.
struct Bad {
    std::string why;
};

// The arguments of fill and table, as typed.
struct Args {
    std::string shape;
    std::vector<std::string> dims;
    std::string stick, ullage, increment, step, length, unit, format = "text";
    std::string ends, end[2][2];   // --ends; the heads' places of the two shapes
                                   // with heads: --left, --right; --bottom, --top
};

// A refusal of what was typed, in the command line's words: an option's
// place is the option.
[[noreturn]] void refuse_typed(const Refusal &r)
{
    throw Bad{r.place.empty() ? r.why : "--" + r.place + ": " + r.why};
}

std::string text(double v)
{
    char s[64];
    snprintf(s, sizeof s, "%.15g", v);
    return s;
}

bool printable(char c) { return c >= 0x20 && c < 0x7f; }

const Shape &shape_of(const std::string &typed)
{
    if (const Shape *s = shape_named(typed))
        return *s;
    throw Bad{"SHAPE: unknown shape '" + shown(typed) + "' (a to i, or a name from --help)"};
}

// The shapes with standard heads, in table order: each has options of its
// own for its two heads' places.
const Shape &with_heads(int k)
{
    for (const Shape &s : shapes)
        if (s.ends[0] && k-- == 0)
            return s;
    return shapes[0];
}

// The tank the arguments describe, set up in the tank record. A head's
// option belongs to one shape of the two that have heads.
void make_tank(const Shape &s, const Args &a)
{
    Typed t{a.dims, a.ends, {}};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 2; ++i) {
            const Shape &other = with_heads(k);
            if (a.end[k][i].empty())
                continue;
            if (&other != &s)
                throw Bad{std::string("--") + other.ends[i] + ": only for a " + other.name + " tank"};
            t.end[i] = a.end[k][i];
        }
    if (Refusal r = typed_tank(s, t))
        refuse_typed(r);
}

// The format, unit and volumes that the options ask for.
Output output_of(const Args &a, const Shape &s)
{
    Output o{&s, Format::text, {s.solid ? tank.capacity : 0, nullptr}, con_out()};
    std::string f = lowered(a.format);
    if (f == "csv")
        o.format = Format::csv;
    else if (f == "json")
        o.format = Format::json;
    else if (f != "text")
        throw Bad{"--format: unknown format '" + shown(a.format) + "' (text, csv or json)"};
    if (!a.length.empty()) {
        double length = 0;
        if (Refusal r = typed_length(s, a.length, length))
            refuse_typed(r);
        o.volumes.capacity = tank.area * length;
    }
    if (!a.unit.empty() && !(o.volumes.unit = unit_named(a.unit)))
        throw Bad{"--unit: unknown unit '" + shown(a.unit) + "' (mm, cm, m, in or ft)"};
    return o;
}

const char *const no_finite = "the tank gives results that are not finite numbers";

void run_fill(const Args &a)
{
    const Shape &s = shape_of(a.shape);
    make_tank(s, a);
    Output o = output_of(a, s);
    double stick = 0;
    if (Refusal r = typed_reading(a.stick, a.ullage, stick))
        refuse_typed(r);
    double f = fill_fraction(stick);
    if (!finite_fill(o, stick, f))
        throw Bad{no_finite};
    write_fill(o, stick, f);
}

void run_steps(const Args &a, const Output &o)
{
    Step step;
    if (std::string why = step_refusal(a.step, step); !why.empty())
        throw Bad{"--step: " + why};
    std::vector<Point> points = chart(step);
    if (!finite_rows(o, points))
        throw Bad{no_finite};
    write_points(o, points, step_decimals(step));
}

bool keep_mark(void *marks, double pct, double stick)
{
    static_cast<std::vector<Mark> *>(marks)->push_back({pct, stick});
    return true;
}

void run_table(const Args &a, bool by_step)
{
    const Shape &s = shape_of(a.shape);
    make_tank(s, a);
    Output o = output_of(a, s);
    if (by_step) {
        run_steps(a, o);
        return;
    }
    double inc = 10;
    if (std::string why = increment_refusal(a.increment, inc); !why.empty())
        throw Bad{"--increment: " + why};
    std::vector<Mark> marks;
    table(inc, s.fine ? stick_fine : stick_for, keep_mark, &marks);
    for (const Mark &m : marks)
        if (!std::isfinite(m.stick) || !std::isfinite(m.percent))
            throw Bad{no_finite};
    write_marks(o, marks);
}

std::string shapes_help()
{
    std::string s = "Shapes (the letter or the name, then the dimensions in this order; [default]):\n";
    for (const Shape &k : shapes) {
        char line[200];
        snprintf(line, sizeof line, "  %c  %-21s ", k.menu ? k.letter : ' ', k.name);
        s += line;
        for (int i = 0; i < k.dims; ++i)
            s += std::string(i ? ", " : "") + k.dim[i].label + " [" + text(k.dim[i].def) + "]";
        if (k.ends[0])
            s += std::string("; heads --") + k.ends[0] + ", --" + k.ends[1] + " or --ends";
        s += "\n";
    }
    s += "\nHeads (flat unless given; D is the diameter, DEPTH beyond the shell):\n";
    for (const HeadForm &h : head_forms) {
        char line[300];
        snprintf(line, sizeof line, "  %-22s %s\n", (std::string(h.name) + h.args).c_str(), h.about);
        s += line;
    }
    return s;
}

const char *const examples =
    "Examples:\n"
    "  dipstick table a 250 --step 1 --unit cm --length 600 --format csv > chart.csv\n"
    "  dipstick fill dished 100 1000 800 --stick 37.5 --format json\n"
    "  dipstick table sphere 3 --increment 5\n"
    "  dipstick fill horizontal 2.5 6 --ends ellipsoidal --ullage 0.4 --unit m\n"
    "  dipstick table vertical 3 4 --bottom conical:0.8 --top asme-fd --step 0.1 --unit m\n";

// The options every command has; an option given with an empty value is
// refused, by the checks below.
struct Given {
    CLI::Option *opt;
    const std::string *value;
};

void add_tank(CLI::App *sub, Args &a, std::vector<Given> &given)
{
    sub->add_option("SHAPE", a.shape, "Tank shape: a letter from a to i, or its name")->type_name("")->required();
    sub->add_option("DIMENSION", a.dims, "The shape's dimensions in order; the ones left out take their defaults")
        ->type_name("");
    given.push_back({sub->add_option("--length", a.length,
                                     "Length along the axis of a tank of constant cross-section (a, c, d, e)")
                         ->type_name("L"),
                     &a.length});
    given.push_back({sub->add_option("--unit", a.unit,
                                     "Length unit: mm, cm, m, in or ft; volumes also in litres (US gallons for in, ft)")
                         ->type_name("U"),
                     &a.unit});
    given.push_back({sub->add_option("--format", a.format, "Output: text (default), csv or json")->type_name("F"),
                     &a.format});
    CLI::Option *ends = sub->add_option("--ends", a.ends, "Both heads of a horizontal or vertical tank")
                            ->type_name("HEAD");
    given.push_back({ends, &a.ends});
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 2; ++i) {
            const Shape &s = with_heads(k);
            std::string about = std::string("The ") + s.ends[i] + " head of a " + s.name + " tank";
            CLI::Option *o = sub->add_option(std::string("--") + s.ends[i], a.end[k][i], about)
                                 ->type_name("HEAD")
                                 ->excludes(ends);
            given.push_back({o, &a.end[k][i]});
        }
    sub->footer(shapes_help() + "\n" + examples);
}

int refuse(const std::string &why)
{
    fprintf(stderr, "dipstick: %s\nTry 'dipstick --help' for more information.\n", why.c_str());
    return 2;
}

// Only printable ASCII makes sense in any argument: what else is there
// can only be a look-alike or a mistake. An option written with '=' and
// nothing after it has an empty value (the parser would take the next
// word instead).
void check_words(const std::vector<std::string> &args)
{
    for (const std::string &a : args) {
        for (char c : a)
            if (!printable(c))
                throw Bad{"'" + shown(a) + "': only printable ASCII characters are understood"};
        if (a.size() > 3 && a.compare(0, 2, "--") == 0 && a.back() == '=' && a.find('=') == a.size() - 1)
            throw Bad{a.substr(0, a.size() - 1) + ": an empty value"};
    }
}

// A parser's message echoes arguments as they are; each is shown as a
// refusal shows it.
std::string tamed(std::string msg, const std::vector<std::string> &args)
{
    for (const std::string &a : args) {
        if (a.size() <= shown_most)
            continue;
        for (size_t p; (p = msg.find(a)) != std::string::npos;)
            msg.replace(p, a.size(), shown(a));
    }
    return msg;
}

} // namespace

int cli(const std::vector<std::string> &args)
{
    CLI::App app{"Tank fill and dipstick calibration from a wetted stick length.\n"
                 "Without arguments: the interactive dialogue.", "dipstick"};
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.set_version_flag("-V,--version", "dipstick " DIPSTICK_VERSION, "Show the version and exit");
    app.require_subcommand(0, 1);
    app.footer(shapes_help() + "\n" + examples);
    Args a;
    std::vector<Given> given;
    CLI::App *fill = app.add_subcommand("fill", "The fill of the tank at a stick length");
    add_tank(fill, a, given);
    CLI::Option *stick = fill->add_option("--stick", a.stick, "Wetted stick length, from 0 to the tank's depth")
                             ->type_name("LENGTH");
    CLI::Option *ullage = fill->add_option("--ullage", a.ullage, "Or the reading down from the top inside point")
                              ->type_name("U")
                              ->excludes(stick);
    given.push_back({stick, &a.stick});
    given.push_back({ullage, &a.ullage});
    CLI::App *tab = app.add_subcommand("table", "Calibration table: by percentage (default) or by stick length");
    add_tank(tab, a, given);
    CLI::Option *inc = tab->add_option("--increment", a.increment, "Percentage step of the rows, 0.01 to 100 [10]")
                           ->type_name("PCT");
    CLI::Option *step = tab->add_option("--step", a.step, "Stick-length step of the rows (a dip chart)")
                            ->type_name("LENGTH")
                            ->excludes(inc);
    given.push_back({inc, &a.increment});
    given.push_back({step, &a.step});
    try {
        check_words(args);
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        if (!fill->parsed() && !tab->parsed())
            throw Bad{"a command is needed: fill or table"};
        for (const Given &g : given)
            if (g.opt->count() > 0 && g.value->empty())
                throw Bad{g.opt->get_name() + ": an empty value"};
        if (fill->parsed() && !stick->count() && !ullage->count())
            throw Bad{"--stick or --ullage is needed"};
        if (fill->parsed())
            run_fill(a);
        else
            run_table(a, step->count() > 0);
    } catch (const CLI::CallForHelp &) {
        fputs(app.help().c_str(), con_out());
    } catch (const CLI::CallForVersion &e) {
        fprintf(con_out(), "%s\n", e.what());
    } catch (const CLI::ParseError &e) {
        return refuse(tamed(e.what(), args));
    } catch (const Bad &b) {
        return refuse(b.why);
    }
    return 0;
}

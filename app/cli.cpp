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
    std::string ends, end[2][2];   // --ends; --left, --right; --bottom, --top
};

const long most_rows = 1000000;
const size_t shown_most = 60;

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

bool printable(char c) { return c >= 0x20 && c < 0x7f; }

// An argument as a refusal shows it: control and other characters
// escaped, and no longer than shown_most characters of it.
std::string shown(const std::string &s)
{
    std::string r;
    for (size_t i = 0; i < s.size() && i < shown_most; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char x[8];
        if (c == '\n')
            r += "\\n";
        else if (c == '\t')
            r += "\\t";
        else if (c == '\r')
            r += "\\r";
        else if (printable(static_cast<char>(c)))
            r += static_cast<char>(c);
        else {
            snprintf(x, sizeof x, "\\x%02x", c);
            r += x;
        }
    }
    return s.size() > shown_most ? r + "..." : r;
}

std::string text(double v)
{
    char s[64];
    snprintf(s, sizeof s, "%.15g", v);
    return s;
}

// A plain decimal number (see plain_number), refused by name otherwise.
double number(const std::string &what, const std::string &s)
{
    double v = 0;
    switch (plain_number(s, v)) {
    case Plain::number:
        return v;
    case Plain::empty:
        throw Bad{what + ": an empty value"};
    case Plain::out_of_range:
        throw Bad{what + ": '" + shown(s) + "' is out of range"};
    case Plain::not_number:
        break;
    }
    throw Bad{what + ": '" + shown(s) + "' is not a number"};
}

// A shape by its menu letter or its name, in any case.
const Shape &shape_named(const std::string &typed)
{
    std::string s = lower(typed);
    for (const Shape &k : shapes)
        if ((k.menu && s.size() == 1 && s[0] == k.letter) || s == k.name)
            return k;
    throw Bad{"SHAPE: unknown shape '" + shown(typed) + "' (a to i, or a name from --help)"};
}

// The places of the heads: the option that names both, then those of each
// shape with heads (left and right, bottom and top).
const int head_shapes[2] = {menu_count, menu_count + 1};

// The heads the options give a shape with standard heads, for a shell of
// diameter D; nullptr for a shape without them, which must have none.
const Head *heads_of(const Shape &s, const Args &a, double D, Head (&heads)[2])
{
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 2; ++i) {
            const Shape &other = shapes[head_shapes[k]];
            if (!a.end[k][i].empty() && &other != &s)
                throw Bad{std::string("--") + other.ends[i] + ": only for a " + other.name + " tank"};
        }
    if (!s.ends[0]) {
        if (!a.ends.empty())
            throw Bad{"--ends: only for the tanks with standard heads (horizontal, vertical)"};
        return nullptr;
    }
    const std::string *given = a.end[&s == &shapes[head_shapes[0]] ? 0 : 1];
    for (int i = 0; i < 2; ++i) {
        std::string option = std::string("--") + (a.ends.empty() ? s.ends[i] : "ends");
        const std::string &text = a.ends.empty() ? given[i] : a.ends;
        heads[i] = flat_head();
        if (text.empty())
            continue;
        if (const char *why = head_of(text, D, heads[i]))
            throw Bad{option + ": '" + shown(text) + "': " + why};
    }
    return heads;
}

// The tank the arguments describe, set up in the tank record: typed
// dimensions, then the defaults of the ones left out, each by the same
// rules as the dialogue's prompts; then its heads, if it has them.
void make_tank(const Shape &s, const Args &a)
{
    const std::vector<std::string> &dims = a.dims;
    if (dims.size() > static_cast<size_t>(s.dims))
        throw Bad{"too many dimensions: a " + std::string(s.name) + " has " + std::to_string(s.dims)};
    double v[3] = {0, 0, 0};
    for (size_t i = 0; i < static_cast<size_t>(s.dims); ++i) {
        bool typed = i < dims.size();
        const char *label = s.dim[i].label;
        v[i] = typed ? number(label, dims[i]) : s.dim[i].def;
        if (const char *why = dim_fault(s, static_cast<int>(i), v))
            throw Bad{std::string(label) + ": " + why + (typed ? ", not " + shown(dims[i]) : " (its default)")};
    }
    Head heads[2];
    set_dimensions(s, v, heads_of(s, a, v[0], heads));
}

// The format, unit and volumes that the options ask for.
Output output_of(const Args &a, const Shape &s)
{
    Output o{&s, Format::text, {s.solid ? tank.capacity : 0, nullptr}, con_out()};
    std::string f = lower(a.format);
    if (f == "csv")
        o.format = Format::csv;
    else if (f == "json")
        o.format = Format::json;
    else if (f != "text")
        throw Bad{"--format: unknown format '" + shown(a.format) + "' (text, csv or json)"};
    if (!a.length.empty()) {
        if (s.solid)
            throw Bad{"--length: only for the tanks of constant cross-section (a, c, d, e)"};
        double length = number("--length", a.length);
        if (!(length >= dim_min && length <= dim_max))
            throw Bad{"--length: must lie between 0.000001 and 1000000000, not " + shown(a.length)};
        o.volumes.capacity = tank.area * length;
    }
    if (!a.unit.empty()) {
        for (const Unit &u : units)
            if (lower(a.unit) == u.name)
                o.volumes.unit = &u;
        if (!o.volumes.unit)
            throw Bad{"--unit: unknown unit '" + shown(a.unit) + "' (mm, cm, m, in or ft)"};
    }
    return o;
}

const char *const no_finite = "the tank gives results that are not finite numbers";

// The stick of a fill: as given, or the depth less the ullage.
double stick_of(const Args &a)
{
    if (a.ullage.empty()) {
        double stick = number("--stick", a.stick);
        if (!(stick >= 0 && stick <= tank.depth))
            throw Bad{"--stick: must lie between 0 and the depth " + text(tank.depth) + ", not " + shown(a.stick)};
        return stick;
    }
    double ullage = number("--ullage", a.ullage);
    if (!(ullage >= 0 && ullage <= tank.depth))
        throw Bad{"--ullage: must lie between 0 and the depth " + text(tank.depth) + ", not " + shown(a.ullage)};
    return tank.depth - ullage;
}

void run_fill(const Args &a)
{
    const Shape &s = shape_named(a.shape);
    make_tank(s, a);
    Output o = output_of(a, s);
    double stick = stick_of(a);
    double f = fill_fraction(stick);
    if (!finite_fill(o, stick, f))
        throw Bad{no_finite};
    write_fill(o, stick, f);
}

// Stick lengths in text show the step's own decimals, at least two.
int decimals_of(const Step &step)
{
    int d = -step.exponent;
    return d < 2 ? 2 : d > 20 ? 20 : d;
}

void run_steps(const Args &a, const Output &o)
{
    Step step;
    if (!(number("--step", a.step) > 0) || !step_of(a.step, step))
        throw Bad{"--step: must be greater than 0, not " + shown(a.step)};
    if (step.digits.size() > step_digits)
        throw Bad{"--step: more than " + std::to_string(step_digits) + " significant digits"};
    long rows = chart_size(step);
    if (rows < 0 || rows > most_rows)
        throw Bad{"--step: " + shown(a.step) + " gives more than " + std::to_string(most_rows) + " rows"};
    std::vector<Point> points = chart(step);
    if (!finite_rows(o, points))
        throw Bad{no_finite};
    write_points(o, points, decimals_of(step));
}

bool keep_mark(void *marks, double pct, double stick)
{
    static_cast<std::vector<Mark> *>(marks)->push_back({pct, stick});
    return true;
}

void run_table(const Args &a, bool by_step)
{
    const Shape &s = shape_named(a.shape);
    make_tank(s, a);
    Output o = output_of(a, s);
    if (by_step) {
        run_steps(a, o);
        return;
    }
    double inc = a.increment.empty() ? 10 : number("--increment", a.increment);
    if (!(inc >= 0.01 && inc <= 100))
        throw Bad{"--increment: must lie between 0.01 and 100, not " + shown(a.increment)};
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
            const Shape &s = shapes[head_shapes[k]];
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

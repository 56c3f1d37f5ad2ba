#include "cli.h"

#include "chart.h"
#include "shapes.h"
#include "tank.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef DIPSTICK_VERSION
#define DIPSTICK_VERSION "unknown"
#endif

namespace {

const Unit units[] = {
    {"mm", 1e-6, 0}, {"cm", 1e-3, 0}, {"m", 1000, 0}, {"in", 0.016387064, 1}, {"ft", 28.316846592, 1728},
};

// A refusal: what was wrong, for one line on standard error.
struct Bad {
    std::string why;
};

// The arguments of fill and table, as typed.
struct Args {
    std::string shape;
    std::vector<std::string> dims;
    std::string stick, increment, step, length, unit, format = "text";
};

std::string text(double v)
{
    char s[64];
    snprintf(s, sizeof s, "%g", v);
    return s;
}

// A whole, finite decimal number: nothing before or after it, no hex,
// no "nan" or "inf".
double number(const std::string &what, const std::string &s)
{
    char *end = nullptr;
    double v = s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string::npos
                   ? NAN
                   : strtod(s.c_str(), &end);
    if (!std::isfinite(v) || *end != '\0')
        throw Bad{what + ": '" + s + "' is not a number"};
    return v;
}

double positive(const std::string &what, const std::string &s)
{
    double v = number(what, s);
    if (!(v > 0))
        throw Bad{what + ": must be greater than 0, not " + s};
    return v;
}

int shape_of(const std::string &s)
{
    if (s.size() == 1) {
        int k = std::tolower(static_cast<unsigned char>(s[0])) - 'a';
        if (k >= 0 && k < shape_count)
            return k;
    }
    for (int k = 0; k < shape_count; ++k)
        if (s == shapes[k].name)
            return k;
    throw Bad{"SHAPE: unknown shape '" + s + "' (a to i, or a name from --help)"};
}

// The tank the arguments describe, set up in the tank record: typed
// dimensions, then the defaults of the ones left out. Dimensions must
// make a tank.
void make_tank(int k, const std::vector<std::string> &dims)
{
    const Shape &s = shapes[k];
    if (static_cast<int>(dims.size()) > s.dims)
        throw Bad{"too many dimensions: a " + std::string(s.name) + " has " + std::to_string(s.dims)};
    double v[3] = {0, 0, 0};
    for (int i = 0; i < s.dims; ++i) {
        bool typed = i < static_cast<int>(dims.size());
        v[i] = typed ? number(s.dim[i].label, dims[static_cast<size_t>(i)]) : s.dim[i].def;
        if (const char *why = dim_fault(s, i, v))
            throw Bad{std::string(s.dim[i].label) + ": " + why + (typed ? ", not " + dims[static_cast<size_t>(i)] : "")};
    }
    set_dimensions(s, v);
}

Chart chart_of(const Args &a, int k)
{
    Chart c{k, shapes[k].name, Format::text, 0, nullptr};
    if (a.format == "csv")
        c.format = Format::csv;
    else if (a.format == "json")
        c.format = Format::json;
    else if (a.format != "text")
        throw Bad{"--format: unknown format '" + a.format + "' (text, csv or json)"};
    if (!a.length.empty()) {
        if (shapes[k].solid)
            throw Bad{"--length: only for the tanks of constant cross-section (a, c, d, e)"};
        c.length = positive("--length", a.length);
    }
    if (!a.unit.empty()) {
        for (const Unit &u : units)
            if (a.unit == u.name)
                c.unit = &u;
        if (!c.unit)
            throw Bad{"--unit: unknown unit '" + a.unit + "' (mm, cm, m, in or ft)"};
    }
    return c;
}

void run_fill(const Args &a)
{
    int k = shape_of(a.shape);
    make_tank(k, a.dims);
    Chart c = chart_of(a, k);
    double stick = number("--stick", a.stick);
    if (!(stick >= 0 && stick <= tank.depth))
        throw Bad{"--stick: must lie between 0 and the depth " + text(tank.depth) + ", not " + a.stick};
    chart_fill(c, stick);
}

void run_table(const Args &a)
{
    int k = shape_of(a.shape);
    make_tank(k, a.dims);
    Chart c = chart_of(a, k);
    if (!a.step.empty()) {
        double step = positive("--step", a.step);
        if (!(tank.depth / step <= 999999))   // the multiples below the depth, then the depth
            throw Bad{"--step: " + a.step + " gives more than 1000000 rows"};
        chart_steps(c, step);
        return;
    }
    double inc = a.increment.empty() ? 10 : number("--increment", a.increment);
    if (!(inc >= 0.01 && inc <= 100))
        throw Bad{"--increment: must lie between 0.01 and 100, not " + a.increment};
    chart_percent(c, inc);
}

std::string shapes_help()
{
    std::string s = "Shapes (the letter or the name, then the dimensions in this order; [default]):\n";
    for (int k = 0; k < shape_count; ++k) {
        char line[200];
        snprintf(line, sizeof line, "  %c  %-21s ", shapes[k].letter, shapes[k].name);
        s += line;
        for (int i = 0; i < shapes[k].dims; ++i)
            s += std::string(i ? ", " : "") + shapes[k].dim[i].label + " [" + text(shapes[k].dim[i].def) + "]";
        s += "\n";
    }
    return s;
}

const char *const examples =
    "Examples:\n"
    "  dipstick table a 2.5 --step 1 --unit cm --length 600 --format csv > chart.csv\n"
    "  dipstick fill dished 100 1000 800 --stick 37.5 --format json\n"
    "  dipstick table sphere 3 --increment 5\n";

void add_tank(CLI::App *sub, Args &a)
{
    sub->add_option("SHAPE", a.shape, "Tank shape: a letter from a to i, or its name")->type_name("")->required();
    sub->add_option("DIMENSION", a.dims, "The shape's dimensions in order; the ones left out take their defaults")
        ->type_name("");
    sub->add_option("--length", a.length, "Length along the axis of a tank of constant cross-section (a, c, d, e)")
        ->type_name("L");
    sub->add_option("--unit", a.unit, "Length unit: mm, cm, m, in or ft; volumes also in litres (US gallons for in, ft)")
        ->type_name("U");
    sub->add_option("--format", a.format, "Output: text (default), csv or json")->type_name("F");
    sub->footer(shapes_help() + "\n" + examples);
}

int refuse(const char *why)
{
    fprintf(stderr, "dipstick: %s\nTry 'dipstick --help' for more information.\n", why);
    return 2;
}

} // namespace

int cli(int argc, char **argv)
{
    CLI::App app{"Tank fill and dipstick calibration from a wetted stick length.\n"
                 "Without arguments: the interactive dialogue.", "dipstick"};
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.set_version_flag("-V,--version", "dipstick " DIPSTICK_VERSION, "Show the version and exit");
    app.require_subcommand(0, 1);
    app.footer(shapes_help() + "\n" + examples);
    Args a;
    CLI::App *fill = app.add_subcommand("fill", "The fill of the tank at a stick length");
    add_tank(fill, a);
    fill->add_option("--stick", a.stick, "Wetted stick length, from 0 to the tank's depth")
        ->type_name("LENGTH")
        ->required();
    CLI::App *tab = app.add_subcommand("table", "Calibration table: by percentage (default) or by stick length");
    add_tank(tab, a);
    CLI::Option *inc = tab->add_option("--increment", a.increment, "Percentage step of the rows, 0.01 to 100 [10]")
                               ->type_name("PCT");
    tab->add_option("--step", a.step, "Stick-length step of the rows (a dip chart)")
        ->type_name("LENGTH")
        ->excludes(inc);
    try {
        app.parse(argc, argv);
        if (!fill->parsed() && !tab->parsed())
            throw Bad{"a command is needed: fill or table"};
        // A failed write stops the output and is left in stdout's error
        // flag for the caller.
        if (fill->parsed())
            run_fill(a);
        else
            run_table(a);
    } catch (const CLI::CallForHelp &) {
        fputs(app.help().c_str(), stdout);
    } catch (const CLI::CallForVersion &e) {
        printf("%s\n", e.what());
    } catch (const CLI::ParseError &e) {
        return refuse(e.what());
    } catch (const Bad &b) {
        return refuse(b.why.c_str());
    }
    return 0;
}

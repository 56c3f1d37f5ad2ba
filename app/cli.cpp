#include "cli.h"

#include "console.h"
#include "exact.h"
#include "report.h"
#include "table.h"
#include "term.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// A refusal of what was asked, in the command line's words: an option's
// place is the option, the shape's the argument's name.
[[noreturn]] void refuse_typed(const Refusal &r)
{
    if (r.place == "shape")
        throw Bad{"SHAPE: " + r.why};
    if (r.place == "tank" || r.place == "chart")   // a file's refusal names the file, line and key
        throw Bad{r.why};
    throw Bad{r.place.empty() ? r.why : "--" + r.place + ": " + r.why};
}

bool printable(char c) { return c >= 0x20 && c < 0x7f; }

bool put(void *out, const std::string &text)
{
    fputs(text.c_str(), static_cast<FILE *>(out));
    return con_wrote();
}

enum class Command { fill, table, describe, compare };

// The whole of a file, or a refusal that says why it cannot be read.
std::string read_file(const std::string &path, const char *what = "--tank")
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        throw Bad{std::string(what) + ": cannot read '" + shown(path) + "': " + strerror(errno)};
    // A tank file or a chart is small: a larger file is no such file
    // (and a device that never ends is not read for ever).
    const size_t most = 64 << 20;
    std::string text;
    char buf[65536];
    for (size_t n; text.size() <= most && (n = fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    bool failed = ferror(f);
    fclose(f);
    if (failed)
        throw Bad{std::string(what) + ": cannot read '" + shown(path) + "'"};
    if (text.size() > most)
        throw Bad{std::string(what) + ": '" + shown(path) + "' is larger than 64 MiB"};
    return text;
}

// Readings in bulk from standard input, a row written for each as it is
// read (flushed at once to a pipe or a terminal, where a reader waits for
// it); a refused line is named on standard error and the rest go on.
// 2 when a line was refused.
int stream(const Request &r, bool ullage)
{
    Stream s{ullage, false, 0, {}};
    bool refused = false, flush = term_streams(con_out());
    if (r.format == Format::csv)
        term_exact(con_out());
    std::string line;
    for (long n = 1; con_next_line(line); ++n) {
        Refusal why;
        std::string row = stream_row(r, s, line, why);
        if (why) {
            std::string says = why.place.empty() ? why.why : "--" + why.place + ": " + why.why;
            fprintf(stderr, "dipstick: line %ld: %s\n", n, says.c_str());
            refused = true;
            continue;
        }
        if (row.empty())
            continue;
        if (!put(con_out(), row))
            break;
        if (flush)
            fflush(con_out());
    }
    return refused ? 2 : 0;
}

// Judges what was asked (with what a tank file adds), computes all of
// it, and only then writes it; readings given as "-" come in bulk.
int run(Asked a, const std::string &path, Command command, const std::string &name, const std::string &chart_path = "")
{
    Origins from;
    if (!path.empty())
        if (Refusal bad = tank_file(read_file(path), path, a, from))
            refuse_typed(bad);
    if (a.shape.empty())
        throw Bad{"SHAPE is required"};
    // A maker's chart is named where the dimensions would stand, or by
    // the tank file.
    if (std::string why = read_chart(a, from.chart_path); !why.empty())
        throw Bad{why};
    bool bulk = command == Command::fill && (a.stick == "-" || a.ullage == "-"), ullage = a.ullage == "-";
    if (bulk)
        a.stick = a.ullage = "";
    Request r;
    if (Refusal bad = request_of(a, r))
        refuse_typed(from_file(bad, &r, a, from));
    if (command == Command::describe) {
        put(con_out(), tank_file_text(r, name.empty() ? from.name : name));
        return 0;
    }
    if (command == Command::compare) {
        Tank chart;
        if (Refusal bad = typed_chart(read_file(chart_path, "CHART"), chart_path, chart))
            refuse_typed(bad);
        std::string out;
        if (Refusal bad = compare_text(r, chart, out))
            refuse_typed(bad);
        if (r.format == Format::csv)
            term_exact(con_out());
        put(con_out(), out);
        return 0;
    }
    if (bulk)
        return stream(r, ullage);
    bool fill = command == Command::fill;
    Report p;
    if (Refusal bad = report_of(r, fill ? Kind::fill : table_kind(r), p))
        refuse_typed(bad);
    if (r.format == Format::csv)
        term_exact(con_out());
    write_report(r, p, Sink{put, con_out()});
    return 0;
}

std::string shapes_help()
{
    std::string s = "Shapes (the letter or the name, then the dimensions in this order; [default]):\n";
    for (const Shape &k : shapes) {
        char line[200];
        snprintf(line, sizeof line, "  %c  %-21s ", k.menu ? k.letter : ' ', k.name);
        s += line;
        for (int i = 0; i < k.dims; ++i)
            s += std::string(i ? ", " : "") + k.dim[i].label + " [" + shortest(k.dim[i].def) + "]";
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
    "  dipstick table vertical 3 4 --bottom conical:0.8 --top asme-fd --step 0.1 --unit m\n"
    "  dipstick fill horizontal 2.5 8 --ends asme-fd --tilt 0.01 --dip-at 2 --stick 1.2 --unit m\n"
    "  dipstick table horizontal 2.5 8 --ends 80-10 --volume-step 100L --unit m --offset 0.05\n";

// The options every command has; an option given with an empty value is
// refused, by the checks below.
struct Given {
    CLI::Option *opt;
    const std::string *value;
};

std::vector<std::string> gallon_units()
{
    std::vector<std::string> names;
    for (const Unit &u : units)
        if (u.cubic_inches > 0)
            names.push_back(u.name);
    return names;
}

// The heads' places of every shape that has them, each an option of its
// own, in table order.
std::vector<std::pair<std::string, std::string>> head_places()
{
    std::vector<std::pair<std::string, std::string>> places;
    for (const Shape &s : shapes)
        for (int i = 0; s.ends[0] && i < 2; ++i)
            places.push_back({s.ends[i], ""});
    return places;
}

const Shape &shape_with_place(const std::string &place)
{
    for (const Shape &s : shapes)
        for (int i = 0; s.ends[0] && i < 2; ++i)
            if (place == s.ends[i])
                return s;
    return shapes[0];
}

void add_tank(CLI::App *sub, Asked &a, std::vector<Given> &given, std::string &path)
{
    sub->add_option("SHAPE", a.shape, "Tank shape: a letter from " + menu_letters() + ", or its name")
        ->type_name("");
    given.push_back({sub->add_option("--tank", path, "A tank file (TOML) that describes the tank; "
                                                     "what the command line gives wins")
                         ->type_name("FILE"),
                     &path});
    sub->add_option("DIMENSION", a.dims, "The shape's dimensions in order; the ones left out take their defaults")
        ->type_name("");
    given.push_back({sub->add_option("--length", a.length,
                                     "Length along the axis of a tank of constant cross-section (" +
                                         listed(sections()) + ")")
                         ->type_name("L"),
                     &a.length});
    given.push_back({sub->add_option("--unit", a.unit,
                                     "Length unit: " + either(unit_list()) +
                                         "; volumes also in litres (US gallons for " + listed(gallon_units()) + ")")
                         ->type_name("U"),
                     &a.unit});
    std::vector<std::string> formats = format_list();
    formats[0] += " (default)";
    given.push_back({sub->add_option("--format", a.format, "Output: " + either(formats))->type_name("F"),
                     &a.format});
    CLI::Option *ends = sub->add_option("--ends", a.ends, "Both heads of a " + either(with_heads()) + " tank")
                            ->type_name("HEAD");
    given.push_back({ends, &a.ends});
    for (auto &[place, head] : a.heads) {
        std::string about = "The " + place + " head of a " + shape_with_place(place).name + " tank";
        CLI::Option *o = sub->add_option("--" + place, head, about)->type_name("HEAD")->excludes(ends);
        given.push_back({o, &head});
    }
    struct {
        const char *name;
        std::string *value;
        const char *type;
        std::string about;
    } more[] = {
        {"--width", &a.width, "W", "An oval lying tank: its cross-section an ellipse W wide and the diameter tall"},
        {"--tilt", &a.tilt, "S",
         "A lying tank's tilt: the rise of its right end per unit of length, " + shortest(-tilt_most) + " to " +
             shortest(tilt_most) + " (S = (deeper dip - shallower dip) / the openings' horizontal distance apart)"},
        {"--dip-at", &a.dip_at, "X", "Where a lying tank is dipped: along the shell from the left tangent line [the middle]"},
        {"--offset", &a.offset, "O", "The stick's zero O above its foot: the level is the reading plus O"},
        {"--reference-height", &a.reference, "H", "Ullage is measured down from a point H above the stick's foot"},
    };
    for (auto &m : more)
        given.push_back({sub->add_option(m.name, *m.value, m.about)->type_name(m.type), m.value});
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

// Options belong to a command and come after it: one before it (other
// than help and version, which need no command) is refused with where to
// put it, rather than the parser's word that it was not expected.
void check_order(const std::vector<std::string> &args)
{
    size_t command = 0;
    while (command < args.size() && args[command] != "fill" && args[command] != "table" && args[command] != "describe" &&
           args[command] != "compare")
        ++command;
    for (size_t k = 0; k < command && command < args.size(); ++k) {
        const std::string &a = args[k];
        if (a.size() > 1 && a[0] == '-' && a != "-h" && a != "--help" && a != "-V" && a != "--version") {
            std::string name = shown(a.substr(0, a.find('=')));
            throw Bad{name + ": options go after the command: dipstick " + args[command] + " ... " + name};
        }
    }
}

// A parser's message echoes arguments as they are; each is shown as a
// refusal shows it.
std::string tamed(std::string msg, const std::vector<std::string> &args)
{
    for (const std::string &a : args) {
        if (a.size() <= shown_most)
            continue;
        // Past each replacement: the shown form can hold the word itself
        // ("…HH.." shown is "…HH..."), which must not be replaced again.
        std::string short_form = shown(a);
        for (size_t p = 0; (p = msg.find(a, p)) != std::string::npos; p += short_form.size())
            msg.replace(p, a.size(), short_form);
    }
    return msg;
}

} // namespace

bool tank_args(const std::vector<std::string> &args, Asked &a, std::string &path, std::string &why)
{
    CLI::App app{"A tank", "dipstick"};
    a = Asked{};
    a.heads = head_places();
    std::vector<Given> given;
    add_tank(&app, a, given, path);
    try {
        check_words(args);
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        for (const Given &g : given)
            if (g.opt->count() > 0 && g.value->empty())
                throw Bad{g.opt->get_name() + ": an empty value"};
    } catch (const CLI::ParseError &e) {
        why = tamed(e.what(), args);
        return false;
    } catch (const Bad &b) {
        why = b.why;
        return false;
    }
    return true;
}

std::string read_chart(Asked &a, const std::string &path_in_file)
{
    const Shape *shape = shape_named(a.shape);
    if (!shape || !shape->charted || !a.chart.empty())
        return "";
    std::string chart = !a.dims.empty() ? a.dims[0] : path_in_file;
    if (chart.empty())
        return "a chart is read from a csv file: dipstick fill chart FILE.csv ...";
    try {
        a.chart = read_file(chart, "the chart");
    } catch (const Bad &b) {
        return b.why;
    }
    if (!a.dims.empty())
        a.dims.erase(a.dims.begin());
    a.chart_name = chart;
    return "";
}

std::string read_text(const std::string &path, std::string &text)
{
    try {
        text = read_file(path);
    } catch (const Bad &b) {
        return b.why;
    }
    return "";
}

int cli(const std::vector<std::string> &args)
{
    CLI::App app{"Tank fill and dipstick calibration from a wetted stick length.\n"
                 "Without arguments: the interactive dialogue.", "dipstick"};
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.set_version_flag("-V,--version", "dipstick " DIPSTICK_VERSION, "Show the version and exit");
    app.require_subcommand(0, 1);
    app.footer(shapes_help() + "\n" + examples);
    Asked a;
    a.heads = head_places();   // before the options that hold them
    std::vector<Given> given;
    CLI::App *fill = app.add_subcommand("fill", "The fill of the tank at a stick length");
    std::string path, name;
    add_tank(fill, a, given, path);
    CLI::Option *stick = fill->add_option("--stick", a.stick, "Wetted stick length, from 0 to the tank's depth; "
                                                              "- reads one a line from standard input")
                             ->type_name("LENGTH");
    CLI::Option *ullage = fill->add_option("--ullage", a.ullage, "Or the reading down from the top inside point")
                              ->type_name("U")
                              ->excludes(stick);
    given.push_back({stick, &a.stick});
    given.push_back({ullage, &a.ullage});
    CLI::App *tab = app.add_subcommand("table", "Calibration table: by percentage (default), by stick length or by volume");
    add_tank(tab, a, given, path);
    CLI::Option *inc = tab->add_option("--increment", a.increment,
                                       "Percentage step of the rows, " + shortest(increment_min) + " to " +
                                           shortest(increment_max) + " [10]")
                           ->type_name("PCT");
    CLI::Option *step = tab->add_option("--step", a.step, "Stick-length step of the rows (a dip chart)")
                            ->type_name("LENGTH")
                            ->excludes(inc);
    CLI::Option *volume = tab->add_option("--volume-step", a.volume_step,
                                          "Volume step of the rows (a chart by volume), in cubic units, or 100L "
                                          "litres or 10gal US gallons with --unit")
                              ->type_name("V")
                              ->excludes(inc)
                              ->excludes(step);
    given.push_back({inc, &a.increment});
    given.push_back({step, &a.step});
    given.push_back({volume, &a.volume_step});
    std::string chart_path;
    CLI::App *cmp = app.add_subcommand("compare", "A maker's chart (csv: stick,volume) against the tank");
    cmp->add_option("CHART", chart_path, "The chart's csv file")->type_name("")->required();
    add_tank(cmp, a, given, path);
    CLI::App *desc = app.add_subcommand("describe", "The tank file (TOML) of the tank the arguments describe");
    add_tank(desc, a, given, path);
    given.push_back({desc->add_option("--name", name, "The tank's name in the file")->type_name("N"), &name});
    try {
        check_words(args);
        check_order(args);
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        if (!fill->parsed() && !tab->parsed() && !desc->parsed() && !cmp->parsed())
            throw Bad{"a command is needed: fill, table, describe or compare"};
        for (const Given &g : given)
            if (g.opt->count() > 0 && g.value->empty())
                throw Bad{g.opt->get_name() + ": an empty value"};
        if (fill->parsed() && !stick->count() && !ullage->count())
            throw Bad{"--stick or --ullage is needed"};
        Command command = fill->parsed()  ? Command::fill
                          : tab->parsed() ? Command::table
                          : cmp->parsed() ? Command::compare
                                          : Command::describe;
        return run(a, path, command, name, chart_path);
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

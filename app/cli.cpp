#include "cli.h"

#include "books.h"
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

// A refusal in the command line's words: an option's place is the
// option, the shape's the argument's name, a dimension's its label; what
// a tank file gave is named by the file, the line and the key.
std::string said(const Refusal &r, const Shape *shape)
{
    std::string why = r.at == Place::shape ? r.why + " (" + menu_letters() + ", or a name from --help)" : r.why;
    if (!r.origin.empty())
        return r.origin + ": " + r.key + ": " + why;
    switch (r.at) {
    case Place::shape:
        return "SHAPE: " + why;
    case Place::dim:
        return r.index < 0 || !shape ? r.why : std::string(shape->dim[r.index].label) + ": " + r.why;
    case Place::head:
        return "--" + head_places()[static_cast<size_t>(r.index)] + ": " + r.why;
    case Place::option:   // a chart's refusals name the chart and its line themselves
        return r.opt() == Opt::chart ? r.why : flag_of(option(r.opt())) + ": " + r.why;
    default:
        return r.why;
    }
}

[[noreturn]] void refuse_typed(const Refusal &r, const Shape *shape = nullptr)
{
    throw Bad{said(r, shape)};
}

bool printable(char c) { return c >= 0x20 && c < 0x7f; }

bool put(void *out, const std::string &text)
{
    fputs(text.c_str(), static_cast<FILE *>(out));
    return con_wrote();
}

enum class Command { fill, table, describe, compare, delivery, ledger, leak, fit };

// The whole of a file, or a refusal that says why it cannot be read.
std::string read_file(const std::string &path, const std::string &what = flag_of(option(Opt::tank)))
{
    std::string text;
    if (std::string why = file_text(path, what, text); !why.empty())
        throw Bad{why};
    return text;
}

// Readings in bulk from standard input, a row for each as it is read.
// Rows go out whenever the program would wait for more input, so that a
// slow sensor's rows are seen at once wherever they go (a pipe, a
// terminal or a file another program follows), and otherwise a large
// piece at a time. A refused line is named on standard error, after the
// rows before it, and the rest go on. 2 when a line was refused.
int stream(const Request &r, bool ullage)
{
    Stream s{ullage, false, 0, {}, false, {}};
    bool refused = false;
    if (r.format == Format::csv)
        term_exact(con_out());
    std::string line, out;
    auto flush = [&out] {
        bool ok = out.empty() || put(con_out(), out);
        out.clear();
        fflush(con_out());
        return ok && con_wrote();
    };
    for (long n = 1; con_next_line(line); ++n) {
        Refusal why;
        if (!stream_row(r, s, line, out, why) && why) {
            if (!flush())
                break;
            fprintf(stderr, "dipstick: line %ld: %s\n", n, said(why, r.shape).c_str());
            refused = true;
        }
        if ((out.size() >= (1u << 16) || term_waiting(con_in())) && !flush())
            break;
    }
    flush();
    return refused ? 2 : 0;
}

// Judges what was asked (with what a tank file adds), computes all of
// it, and only then writes it; readings given as "-" come in bulk.
int run(Asked a, const std::string &path, Command command, const std::string &chart_path = "",
        const std::string &ledger_path = "")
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
    else if (!a.clamp.empty())
        throw Bad{flag_of(option(Opt::clamp)) + ": only for readings in bulk (" + flag_of(option(Opt::stick)) + " - or " +
                  flag_of(option(Opt::ullage)) + " -)"};
    Request r;
    bool books = command == Command::ledger || command == Command::leak || command == Command::fit;
    if (Refusal bad = request_of(books ? without_product(a) : a, r))
        refuse_typed(from_file(bad, a, from), shape_named(a.shape));
    if (command == Command::describe) {
        put(con_out(), tank_file_text(r, a.name.empty() ? from.name : a.name));
        return 0;
    }
    if (command == Command::fit) {
        Fit f;
        if (Refusal bad = fit_of(read_file(ledger_path, "LEDGER"), ledger_path, a, r, f))
            refuse_typed(bad);
        if (!a.output.empty()) {
            FILE *out = fopen(a.output.c_str(), "wb");
            std::string text = tank_file_text(f.request, a.name.empty() ? from.name : a.name);
            bool ok = out && fputs(text.c_str(), out) >= 0;
            if (out && fclose(out) != 0)
                ok = false;
            if (!ok)
                throw Bad{flag_of(option(Opt::output)) + ": cannot write '" + shown(a.output) + "': " + strerror(errno)};
        }
        put(con_out(), fit_text(r, f));
        return 0;
    }
    if (command == Command::delivery || command == Command::ledger || command == Command::leak) {
        std::string out;
        if (command == Command::delivery) {
            Delivery d;
            if (Refusal bad = delivery_of(a, r, d))
                refuse_typed(bad);
            out = delivery_text(r, d);
        } else {
            Ledger l;
            if (Refusal bad = ledger_of(read_file(ledger_path, "LEDGER"), ledger_path, a, r, l))
                refuse_typed(bad);
            Leak k;
            if (command == Command::leak)
                if (Refusal bad = leak_of(l, a, r, k))
                    refuse_typed(bad);
            out = command == Command::leak ? leak_text(r, k) : ledger_text(r, l);
        }
        if (r.format == Format::text && r.shape->ends[0])
            out = understood_line(r) + out;
        put(con_out(), out);
        return 0;
    }
    if (command == Command::compare) {
        Tank chart;
        if (Refusal bad = typed_chart(read_file(chart_path, "CHART"), chart_path, chart, r.volumes.unit))
            refuse_typed(bad);
        Report p;
        if (Refusal bad = compare_of(r, chart, chart_path, p))
            refuse_typed(bad);
        if (!p.warning.empty() && r.format != Format::json)
            fprintf(stderr, "dipstick: warning: %s\n", p.warning.c_str());
        if (r.format == Format::csv)
            term_exact(con_out());
        write_report(r, p, Sink{put, con_out()});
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
    "  dipstick table horizontal 2.5 8 --ends 80-10 --volume-step 100L --unit m --offset 0.05\n"
    "  dipstick fill horizontal 2.5 8 --ends asme-fd --unit m --stick 1.2 --water 0.05 --temperature 30C --density 840\n"
    "  dipstick delivery horizontal 2.5 8 --ends asme-fd --unit m --before 0.4 --after 1.6 --ticket 24000\n";

// The options a command has; an option given with an empty value is
// refused, by the checks below.
struct Given {
    CLI::Option *opt;
    const std::string *value;
};

const Shape &shape_with_place(const std::string &place)
{
    for (const Shape &s : shapes)
        for (int i = 0; s.ends[0] && i < 2; ++i)
            if (place == s.ends[i])
                return s;
    return shapes[0];
}

// The options of the table that this command offers, in the table's
// order, each held where what was asked keeps it; the heads by place
// follow the heads of both ends, and exclude them.
void add_options(CLI::App *sub, unsigned command, Asked &a, std::vector<Given> &given, std::string &path)
{
    CLI::Option *added[option_count] = {};
    for (const Option &o : options) {
        if (!(o.commands & command))
            continue;
        std::string *value = o.id == Opt::tank ? &path : o.field ? &(a.*o.field) : nullptr;
        CLI::Option *opt = nullptr;
        if (o.value == Value::shape)
            opt = sub->add_option("SHAPE", a.shape, help_of(o));
        else if (o.value == Value::dims)
            opt = sub->add_option("DIMENSION", a.dims, help_of(o));
        else
            opt = sub->add_option(flag_of(o), *value, help_of(o));
        opt->type_name(o.type);
        added[static_cast<int>(o.id)] = opt;
        for (Opt x : o.excludes)
            if (x != Opt::none && added[static_cast<int>(x)])
                opt->excludes(added[static_cast<int>(x)]);
        if (value)
            given.push_back({opt, value});
        if (o.id != Opt::ends)
            continue;
        for (auto &[place, head] : a.heads) {
            std::string about = "The " + place + " head of a " + shape_with_place(place).name + " tank";
            CLI::Option *h = sub->add_option("--" + place, head, about)->type_name(o.type)->excludes(opt);
            given.push_back({h, &head});
        }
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

// Options belong to a command and come after it: one before it (other
// than help and version, which need no command) is refused with where to
// put it, rather than the parser's word that it was not expected.
void check_order(const std::vector<std::string> &args)
{
    size_t command = 0;
    while (command < args.size() && args[command] != "fill" && args[command] != "table" && args[command] != "describe" &&
           args[command] != "compare" && args[command] != "delivery" && args[command] != "ledger" && args[command] != "leak" &&
           args[command] != "fit")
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

int cli(const std::vector<std::string> &args)
{
    CLI::App app{"Tank fill and dipstick calibration from a wetted stick length.\n"
                 "Without arguments: the interactive dialogue.", "dipstick"};
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.set_version_flag("-V,--version", "dipstick " DIPSTICK_VERSION, "Show the version and exit");
    app.require_subcommand(0, 1);
    app.footer(shapes_help() + "\n" + examples);
    Asked a;
    for (const std::string &place : head_places())   // before the options that hold them
        a.heads.push_back({place, ""});
    std::vector<Given> given;
    std::string path;
    CLI::App *fill = app.add_subcommand("fill", "The fill of the tank at a stick length");
    add_options(fill, on_fill, a, given, path);
    CLI::App *tab = app.add_subcommand("table", "Calibration table: by percentage (default), by stick length or by volume");
    add_options(tab, on_table, a, given, path);
    std::string chart_path;
    CLI::App *cmp = app.add_subcommand("compare", "A maker's chart (csv: stick,volume) against the tank");
    cmp->add_option("CHART", chart_path, "The chart's csv file")->type_name("")->required();
    add_options(cmp, on_compare, a, given, path);
    CLI::App *desc = app.add_subcommand("describe", "The tank file (TOML) of the tank the arguments describe");
    add_options(desc, on_describe, a, given, path);
    CLI::App *dlv = app.add_subcommand("delivery", "A delivery: what the dips before and after it give, against its ticket");
    add_options(dlv, on_delivery, a, given, path);
    std::string ledger_path;
    CLI::App *led = app.add_subcommand("ledger", "The daily reconciliation of a ledger (csv: date,stick,delivered,sold)");
    led->add_option("LEDGER", ledger_path, "The ledger's csv file")->type_name("")->required();
    add_options(led, on_ledger, a, given, path);
    CLI::App *lk = app.add_subcommand("leak", "The leak rate a ledger's days show, and the verdict");
    lk->add_option("LEDGER", ledger_path, "The ledger's csv file")->type_name("")->required();
    add_options(lk, on_leak, a, given, path);
    CLI::App *ft = app.add_subcommand("fit", "The tank's tilt, stick zero and size fitted to a ledger's meters");
    ft->add_option("LEDGER", ledger_path, "The ledger's csv file")->type_name("")->required();
    add_options(ft, on_fit, a, given, path);
    try {
        check_words(args);
        check_order(args);
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        if (!fill->parsed() && !tab->parsed() && !desc->parsed() && !cmp->parsed() && !dlv->parsed() && !led->parsed() &&
            !lk->parsed() && !ft->parsed())
            throw Bad{"a command is needed: fill, table, describe, compare, delivery, ledger, leak or fit"};
        for (const Given &g : given)
            if (g.opt->count() > 0 && g.value->empty())
                throw Bad{g.opt->get_name() + ": an empty value"};
        if (fill->parsed() && a.stick.empty() && a.ullage.empty() && a.dips.empty())
            throw Bad{flag_of(option(Opt::stick)) + " or " + flag_of(option(Opt::ullage)) + " is needed"};
        Command command = fill->parsed()  ? Command::fill
                          : tab->parsed() ? Command::table
                          : cmp->parsed() ? Command::compare
                          : dlv->parsed() ? Command::delivery
                          : led->parsed() ? Command::ledger
                          : lk->parsed()  ? Command::leak
                          : ft->parsed()  ? Command::fit
                                          : Command::describe;
        return run(a, path, command, chart_path, ledger_path);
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

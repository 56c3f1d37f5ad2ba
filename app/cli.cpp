#include "cli.h"

#include "console.h"
#include "exact.h"
#include "call.h"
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
std::string placed(const Refusal &r, const Shape *shape)
{
    std::string why = r.at == Place::shape ? r.why + " (" + menu_letters() + ", or a name from --help)" : r.why;
    if (r.line > 0)
        return r.origin + ":" + std::to_string(r.line) + ": " + (r.column.empty() ? "" : r.column + ": ") + why;
    if (!r.origin.empty())
        return r.origin + ": " + r.key + ": " + why;
    switch (r.at) {
    case Place::shape:
        return "SHAPE: " + why;
    case Place::dim:
        return r.index < 0 || !shape ? r.why : std::string(shape->dim[r.index].label) + ": " + r.why;
    case Place::head:
        return "--" + head_places()[static_cast<size_t>(r.index)] + ": " + r.why;
    case Place::option:   // a whole chart's refusals name the chart themselves
        return r.opt() == Opt::chart ? r.why : flag_of(option(r.opt())) + ": " + r.why;
    default:
        return r.why;
    }
}

// The same, each option it names spelled as the command line's.
std::string said(const Refusal &r, const Shape *shape)
{
    return spelled(placed(r, shape), flag_of);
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
int stream(const Call &c)
{
    Bulk b;
    if (Refusal bad = bulk_of(c, b))
        refuse_typed(bad, shape_named(c.asked.shape));
    bool refused = false;
    if (b.request.format == Format::csv)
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
        if (!bulk_row(b, line, out, why) && why) {
            if (!flush())
                break;
            fprintf(stderr, "dipstick: line %ld: %s\n", n, said(why, b.request.shape).c_str());
            refused = true;
        }
        if ((out.size() >= (1u << 16) || term_waiting(con_in())) && !flush())
            break;
    }
    flush();
    return refused ? 2 : 0;
}


// The request the arguments make, with the files they name read (a tank
// file, a chart named where the dimensions stand, the command's ledger or
// chart), answered by the core; readings given as "-" come in bulk.
int run(Call c, const std::string &path, const std::string &text_path)
{
    Asked &a = c.asked;
    if (!path.empty())
        if (Refusal bad = tank_file(read_file(path), path, a, c.from))
            refuse_typed(bad);
    if (std::string why = read_chart(a, c.from.chart_path); !why.empty())
        throw Bad{why};
    if (!text_path.empty()) {
        c.text = read_file(text_path, command_row(c.command).text);
        c.text_name = text_path;
    }
    if (c.command == Command::fill && (a.stick == "-" || a.ullage == "-")) {
        c.ullage = a.ullage == "-";
        return stream(c);
    }
    // Everything is computed before anything is written; a table goes out
    // a large piece at a time, the rest (and a fit, whose tank file is
    // written first) at once.
    bool direct = c.command == Command::fill || c.command == Command::table || c.command == Command::compare;
    std::string out;
    Answered more;
    if (lowered(a.format) == "csv")
        term_exact(con_out());
    if (Refusal bad = answer(c, direct ? Sink{put, con_out()} : to_string_sink(out), more))
        refuse_typed(bad, shape_named(a.shape));
    if (!more.warning.empty() && lowered(a.format) != "json")
        fprintf(stderr, "dipstick: warning: %s\n", more.warning.c_str());
    if ((c.command == Command::fit || c.command == Command::record) && !a.output.empty()) {   // the tank file, or the PDF
        const std::string &bytes = c.command == Command::fit ? more.tank_file : more.document;
        FILE *file = fopen(a.output.c_str(), "wb");
        bool ok = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file && fclose(file) != 0)
            ok = false;
        if (!ok)
            throw Bad{flag_of(option(Opt::output)) + ": cannot write '" + shown(a.output) + "': " + strerror(errno)};
    }
    if (!out.empty())
        put(con_out(), out);
    // Asked for, the books' verdict as the exit status too.
    if (!a.status.empty() && more.judged)
        return more.verdict == Verdict::fail ? 3 : more.verdict == Verdict::inconclusive ? 4 : 0;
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
        if (k.also[0])
            s += std::string("; also ") + k.also[0] + " or " + k.also[1];
        if (k.note)
            s += std::string("; ") + k.note;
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
    "  dipstick delivery horizontal 2.5 8 --ends asme-fd --unit m --before 0.4 --after 1.6 --ticket 24000\n"
#ifdef DIPSTICK_BRIDGE
    "  dipstick watch --check tanks.toml\n"
    "  dipstick history tanks.toml --tank garage --since 2026-10-01 --deliveries\n"
#endif
    ;

// The options a command has; an option given with an empty value is
// refused, by the checks below.
struct Given {
    CLI::Option *opt;
    const std::string *value;
};

std::string uppered(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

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
// follow the heads of both ends. What they cannot stand with is the
// core's to judge.
void add_options(CLI::App *sub, unsigned command, Asked &a, std::vector<Given> &given, std::string &path)
{
    for (const Option &o : options)   // an argument of the command's own comes before the tank's
        if ((o.commands & command) && !*o.type && o.value == Value::text && o.field)
            given.push_back({sub->add_option(uppered(o.name), a.*o.field, help_of(o))->type_name(""), &(a.*o.field)});
    for (const Option &o : options) {
        if (!(o.commands & command) || (!*o.type && o.value == Value::text))
            continue;
        if (o.value == Value::flag) {
            std::string *field = &(a.*o.field);
            sub->add_flag_callback(flag_of(o), [field] { *field = "yes"; }, help_of(o));
            continue;
        }
        if (command == on_export && o.id == Opt::ullage) {   // alone: the sensor reads down
            sub->add_flag_callback(flag_of(o), [&a] { a.ullage = "-"; }, help_of(o));
            continue;
        }
        std::string *value = o.id == Opt::tank ? &path : o.field ? &(a.*o.field) : nullptr;
        CLI::Option *opt = nullptr;
        if (o.value == Value::shape)
            opt = sub->add_option("SHAPE", a.shape, help_of(o));
        else if (o.value == Value::dims)
            opt = sub->add_option("DIMENSION", a.dims, help_of(o));
        else
            opt = sub->add_option(flag_of(o), *value, help_of(o));
        opt->type_name(o.type);
        if (value)
            given.push_back({opt, value});
        if (o.id != Opt::ends)
            continue;
        for (auto &[place, head] : a.heads) {
            std::string about = "The " + place + " head of a " + shape_with_place(place).name + " tank";
            CLI::Option *h = sub->add_option("--" + place, head, about)->type_name(o.type);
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
    while (command < args.size() && !command_named(args[command]))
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

int cli(const std::vector<std::string> &args, Record_drawer draw)
{
    CLI::App app{"Tank fill and dipstick calibration from a wetted stick length.\n"
                 "Without arguments: the interactive dialogue.", "dipstick"};
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.set_version_flag("-V,--version", "dipstick " DIPSTICK_VERSION, "Show the version and exit");
    app.require_subcommand(0, 1);
    app.footer(shapes_help() + "\n" + examples);
    Call c;
    Asked &a = c.asked;
    for (const std::string &place : head_places())   // before the options that hold them
        a.heads.push_back({place, ""});
    std::vector<Given> given;
    std::string path, text_path;
    // Only the command named has its options set up (the first word that
    // names one: options and their values come after it); the others are
    // there for the help's list.
    const Command_row *named = nullptr;
    for (size_t k = 0; k < args.size() && !named; ++k)
        named = command_named(args[k]);
    std::vector<std::pair<const Command_row *, CLI::App *>> subs;
    for (const Command_row &k : commands) {
#ifndef DIPSTICK_BRIDGE
        if (k.program[0])   // not built here
            continue;
#endif
        CLI::App *sub = app.add_subcommand(k.name, k.help);
        if (k.program[0]) {   // its own program's options: only listed here
            sub->allow_extras();
            continue;
        }
        subs.push_back({&k, sub});
        if (&k != named)
            continue;
        if (k.text[0])
            sub->add_option(k.text, text_path, std::string("The ") + (k.text[0] == 'L' ? "ledger" : "chart") + "'s csv file")
                ->type_name("")
                ->required();
        add_options(sub, k.offers, a, given, path);
    }
    try {
        check_words(args);
        check_order(args);
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        const Command_row *parsed = nullptr;
        for (auto &[k, sub] : subs)
            if (sub->parsed())
                parsed = k;
        if (!parsed)
        {
            std::vector<std::string> names;
            for (const Command_row &k : commands)
                if (!k.program[0])
                    names.push_back(k.name);
            throw Bad{"a command is needed: " + either(names)};
        }
        if (parsed->program[0])   // dipstick itself runs it, as the program it is
            throw Bad{std::string(parsed->name) + ": the sensor bridge's command, run by dipstick as " + parsed->program};
        for (const Given &g : given)
            if (g.opt->count() > 0 && g.value->empty())
                throw Bad{g.opt->get_name() + ": an empty value"};
        c.command = parsed->id;
        c.draw = draw;
        return run(c, path, text_path);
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

// The one call every front end makes: what was asked, with its command
// and the texts it reads, in; its answer, in the format asked, out. As
// json, a request is what a tank file holds plus "command" and the
// command's options by their keys; its answer is what the command line
// prints with --format json, or {"error": {...}}.
#pragma once
#include "output.h"

#include <string>
#include <vector>

// The commands, each with the bit the table of options marks its options
// by, and its help line. The last two are the sensor bridge's, a program
// of its own that the command line runs: the call answers neither.
enum class Command { fill, table, describe, compare, delivery, ledger, leak, fit, exported, presets, record, watch, history };
struct Command_row {
    Command id;
    const char *name;
    unsigned offers;      // the bit of the options it offers
    const char *text;     // what it reads besides the tank: "LEDGER", "CHART" or ""
    const char *help;
    const char *program;  // the program that answers it, beside this one; "" for the call's own
};
constexpr int command_count = 13;
extern const Command_row commands[command_count];
const Command_row &command_row(Command c);
const Command_row *command_named(const std::string &name);

// A record's PDF drawn, where the front end has a drawing library to do
// it with (false where it could not).
typedef bool (*Record_drawer)(const Request &r, const Record &rec, std::string &pdf);

// A request: the command, what was asked (with what a tank file gave,
// and where), the ledger's or chart's csv text with its name, readings in
// bulk (the stick's, or the ullage's), a row each, and what draws a
// record's PDF where the front end has one.
struct Call {
    Command command = Command::fill;
    Asked asked;
    Origins from;
    std::string text, text_name;
    bool bulk = false;
    bool ullage = false;
    std::vector<std::string> readings;
    Record_drawer draw = nullptr;
};

// What an answer holds beside its output: a comparison's warning, a
// fit's tank file, a leak's numbers (for a caller that wants them as
// doubles, not as the answer's text), and the books' verdict.
struct Answered {
    std::string warning;
    std::string tank_file;
    std::string document;                   // a record's PDF, where this build writes one
    Leak leak{};
    bool judged = false;                    // a ledger's periods or a leak test gave a verdict:
    Verdict verdict = Verdict::pass;        // a fail where any did, else the leak test's
};

// Judges the request by the rules of the table of options (every option
// offered by the command, none with one it excludes, each on a shape it
// applies to) and the shared rules, computes the whole answer, and only
// then hands it to the sink in the request's format. A refusal, with
// nothing written, when any rule refuses it. Readings in bulk are each a
// row of a stream; one refused refuses the whole, its line the reading's
// place in the list.
Refusal answer(const Call &c, const Sink &sink, Answered &more);

// Readings in bulk as they come, a line at a time: the call judged once
// (a refusal as the answer's), then each line's row appended to out in
// the request's format (csv under a header before the first row, a json
// object a line, a text line), or a refusal of that line alone; an empty
// line or a header gives nothing.
struct Bulk {
    Request request;
    Stream stream;
    bool clamped = false;   // the last reading's
};
Refusal bulk_of(const Call &c, Bulk &b);
bool bulk_row(Bulk &b, const std::string &line, std::string &out, Refusal &why);
// A reading that is a number already as a row (never written to text and
// read back): the same row, and the same doubles, as its shortest text
// gives.
bool bulk_number(Bulk &b, double reading, std::string &out, Refusal &why);
// The same row's values alone, its columns b.stream.columns: a reading
// that is a number in, the row's numbers out, nothing written.
bool bulk_values(Bulk &b, double reading, Row &at, Refusal &why);
// The water's reading, a number, judged into the request as the call
// judges its water: each reading's fill after it has the water's volume
// and the product's.
Refusal bulk_water(Bulk &b, double water);

// A request's json text into a call: a refusal of what makes it none (a
// key no option has, a value of the wrong kind), its place the key.
Refusal call_of(const std::string &request, Call &c);

// The refusal as json: {"error": {"place", "why"}}, with "dim" (a
// dimension's place), "line" and "column" where a file or a ledger is at
// fault, "with" (an option it excludes).
std::string refusal_json(const Refusal &r, const Shape *shape);

// The one call: a json request in, its json answer out.
std::string call(const std::string &request);

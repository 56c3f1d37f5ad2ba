// The output of what a request shows, one writer per format: text as the
// dialogue writes its lines, csv and json with every number spelled
// alike, the shortest digits that read back as the same double.
#pragma once
#include "books.h"
#include "export.h"
#include "rows.h"

#include <string>
#include <vector>

// Readings in bulk as one stream of rows: whether its readings are
// ullages, whether a row has been written (a csv's header goes before the
// first), the count of fields each row passes through before its own
// columns, the columns (bulk_columns), and the names of the fields where
// the first line was a header; the fields of the row being written.
struct Stream {
    bool ullage;
    bool started;
    size_t fields;
    std::vector<Column> columns;
    bool headed = false;
    std::vector<std::string> names;
    std::vector<std::string> fields_read = {};   // their room kept from row to row
};
// A row appended to out in the request's format: csv under a header
// before the first row, a json object a line, a text line; the fields
// passed through before its columns, and whether it was clamped.
void stream_write(const Request &r, Stream &s, const Row &at, bool clamped, std::string &out);


// The texts of a row of this kind as the text output shows them: the
// stick with the chart's decimals (two elsewhere), the percentage with
// two, the volumes with three; a volume that does not apply is "".
Texts texts_of(const Request &r, Kind kind, const Row &row);

// The sentences the dialogue and the text output share, each a line:
// a table's row ("Tank volume = 25.00%, stick wetted length = 3.10"), the
// fill ("Tank has 25.00% of its full capacity remaining") and a solid's
// capacity ("Total volume of tank = 2518.192"), from their texts.
std::string row_sentence(const std::string &percent, const std::string &stick, const std::string &more = "");
std::string fill_sentence(const std::string &percent);
std::string capacity_sentence(const char *solid, const std::string &volume, const std::string &more = "");

// A stick in inches (or feet) as a US stick is read: to the nearest
// 1/den inch, whole inches and the fraction in its lowest terms ("47
// 5/8", "5/8"), in feet and inches with their marks ("3' 11 5/8\"").
std::string inches_text(double v, const Unit *unit, int den);


// The tank as the json output describes it: its shape and unit, and for a
// tank with standard heads its dimensions, heads and capacity, as one json
// object's text.
std::string tank_json(const Request &r);

// A volume in the tank's unit, and in litres and US gallons where they
// apply, as the fill's own volume is written ("19.382 m3, 19382.248
// litres").
std::string volume_words(const Request &r, double v);

// The first line of a text answer for a tank with standard heads: the
// tank as it was understood ("Tank: a shell 8.000 long, ...").
std::string understood_line(const Request &r);

// The same description as members, for a front end that writes json its
// own way: each a number, a text or an object of members.
struct Member {
    std::string key;
    enum Is { number, text, object } is;
    double number_value;
    std::string text_value;
    std::vector<Member> members;
};
std::vector<Member> tank_members(const Request &r);

// Receives the output piece by piece; false when a piece could not be
// written, which stops the output.
struct Sink {
    bool (*put)(void *ctx, const std::string &text);
    void *ctx;
};

// A sink that appends every piece to a string.
Sink to_string_sink(std::string &out);

// The whole output of the report in the request's format; false when the
// sink stopped it.
bool write_report(const Request &r, const Report &p, const Sink &sink);

// Rows from..from+count of the report as csv, appended to out, the header
// before row 0: the whole csv is the parts from 0 on, joined.
void csv_rows(std::string &out, const Request &r, const Report &p, size_t from, size_t count);

// The same output in a string, in this format.
std::string report_text(const Request &r, const Report &p, Format f);


// The books' answers in the request's format: a delivery, a ledger's
// worksheet, the leak rate with its verdict, and the fitted tank with its
// tank file's text (json gives it as tank_file).
std::string delivery_text(const Request &r, const Delivery &d);
std::string ledger_text(const Request &r, const Ledger &l);
std::string leak_text(const Request &r, const Leak &k);
// The leak test of the whole ledger and of each of its months: a line a
// month in text, a row a month in csv, "months" in json.
std::string leak_months_text(const Request &r, const Leak &whole, const std::vector<Month_leak> &months);
std::string fit_text(const Request &r, const Fit &f, const std::string &tank_file);

// A month's record for an inspector, a month after another: in text its
// lines and its days as the worksheet writes them, with lines to sign;
// in json each month's verdicts and deliveries. (Its PDF is record_pdf.h's,
// a library of its own: only the program that draws it loads cairo.)
std::string record_text(const Request &r, const Record &rec);

// The presets, each with the capacity its dimensions give (in its
// nominal's unit): a line each in text, a row in csv, a list in json.
struct Preset;
struct Preset_capacity {
    const Preset *preset;
    double capacity;
};
std::string presets_text(Format f, const std::vector<Preset_capacity> &rows);

// The tank's curve exported for a sensor's system: text, the system's own
// (ESPHome's YAML filter, a Venus OS shape's pairs) after comments that
// say how close its lines keep to the curve; csv, the points; json, the
// points with their error and the even points' error.
std::string export_text(const Request &r, const Export &e);

// A verdict's word: "pass", "fail" or "inconclusive".
const char *verdict_name(Verdict v);

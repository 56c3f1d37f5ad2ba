// What every front end shows of a tank, made in one place: from a request
// as typed, the tank judged by the shared rules, the rows, the columns,
// the texts with their decimals and the whole output as text, csv or json.
// No front end computes, formats or judges any of it by itself.
#pragma once
#include "chart.h"
#include "shapes.h"
#include "typed.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A length unit: its name, litres per cubic unit, cubic inches per cubic
// unit for US gallons (0 when the unit is metric), and the unit a stick
// measured in it is printed in (millimetres or inches) with how many of
// those make one.
struct Unit {
    const char *name;
    const char *words;        // the unit in plain words: "inches"
    double millimetres;       // one unit's length
    double litres;
    double cubic_inches;
    const char *paper;
    double on_paper;
};
constexpr int unit_count = 5;
extern const Unit units[unit_count];

// The unit of this name, in any case; nullptr for none.
const Unit *unit_named(const std::string &typed);

// A maker's chart's volume units by their header names, with litres in
// each: litres, US gallons (231 cubic inches), imperial gallons, cubic
// metres, feet and inches.
struct Chart_unit {
    const char *name;
    double litres;
};
constexpr int chart_unit_count = 6;
extern const Chart_unit chart_units[chart_unit_count];

// The chart's volumes in cubic units of the lengths, whose unit is given
// (nullptr: none); a chart in litres or gallons needs one.
Refusal chart_in(Tank &chart, const std::string &name, const Unit *unit);

// The names of the units, and of the formats, in order.
std::vector<std::string> unit_list();
std::vector<std::string> format_list();

// The tank's capacity (0 for none) and unit (nullptr for none).
struct Volumes {
    double capacity;
    const Unit *unit;
};

// What a row can show. The volumes are known when the tank has a
// capacity, litres and US gallons when its unit gives them.
struct Row {
    double stick, percent, volume, litres, us_gallons, ullage;
    double chart, difference;   // against a maker's chart: its volume, and the tank's less it
    double water = 0, product = 0;        // the water's volume, and the rest (in the volume's unit)
    double ctl = 0, net = 0, mass = 0;    // the product's correction to the base temperature, its net volume, its mass (kg)
};

// A column of a row: its name, as csv headers and json keys give it, its
// value and its text.
struct Texts;
struct Column {
    const char *name;
    double Row::*value;
    std::string Texts::*text;
};

// Cubic inches in a US gallon, and litres.
constexpr double gallon_cubic_inches = 231;
double gallon_litres();

// The row at a stick length whose fill fraction is f: the percentage as
// the dialogue's report computes it, and the volumes that apply.
Row row_at(const Volumes &v, double stick, double f);

// The row of what the tank does not hold at that reading: the space left.
Row space_of(const Volumes &v, const Row &r);

enum class Format { text, csv, json };
enum class Kind { fill, percent, chart, volume, readings, compare };

// What a front end was asked, as typed, in its own words: the tank (its
// shape, dimensions in order, heads for both ends or by place: "left",
// "bottom" and so on), the length of a tank of constant cross-section,
// the unit, the reading (as the stick, or as the ullage), the table (by
// increment, or by step) and the format. Empty texts were not given.
struct Asked {
    std::string shape;
    std::vector<std::string> dims;
    std::string ends;
    std::vector<std::pair<std::string, std::string>> heads;
    std::string width, tilt, dip_at, overall, wall, dips;
    std::string length, unit, offset, reference, stick, ullage, increment, step, volume_step, format;
    std::string chart, chart_name;   // a maker's chart: its csv text, and the name it is known by
    std::string fractions;           // sticks shown to this fraction of an inch
    std::string clamp;               // readings in bulk this near beyond empty or full are taken as either
    std::string water;               // the water's reading on the stick
    std::string temperature, temperature_unit, density, api, relative_density, product, alpha, base, tables;   // the product's
    std::string before, after, ticket, volumes;   // a delivery's dips and ticket, the books' volumes
    std::string rule, water_limit;                // a ledger's allowance, and its water's limit
    std::string detect;                           // the leak rate to detect
    std::string free, output;                     // what a fit may change, and the file for the fitted tank
    std::string name;                // the tank's own name, for its file
};

// The product in the tank, as judged: the water under it, and what takes
// its volume to the base temperature.
struct Product {
    bool water_given = false;
    double water = 0;            // the water's reading
    double water_fraction = 0;   // of the capacity, at that reading
    bool corrected = false;      // a temperature was given: a net volume
    double ctl = 1;              // the correction, rounded as its tables round it
    double density = 0;          // at the base temperature, kg/m³ (0: not known)
    std::string base;            // "15 °C" or "60 °F"
    std::string basis;           // what the correction was made from, in words
};

// The products' names, and the base temperatures'.
std::vector<std::string> product_names();
std::vector<std::string> base_names();

// What was asked, judged: the tank and everything shown of it. A reading
// is what the stick shows, its zero `offset` above the stick's foot; the
// level above the foot, which the tank is filled to, is reading + offset.
struct Request {
    const Shape *shape;
    Tank tank;
    Volumes volumes;
    Format format;
    double offset;        // the stick's zero above its foot
    bool referenced;      // ullage is measured from a reference point,
    double reference;     // this high above the foot (else from the top)
    double length;        // the length along the axis that was given (else 0)
    double overall;       // the length over both heads that was given (else 0)
    double wall;          // the wall the dimensions were measured outside (else 0),
    double given[3];      // and the dimensions as given, outside it
    double stick;         // the reading
    bool defaulted;       // no reading was given: the dialogue's default
    double increment;     // of a table by percentage
    bool by_step;         // a step was given: the table is a dip chart
    Step step;
    bool by_volume;       // a volume step was given: a chart by volume,
    Step volume_step;     // each multiple of it a fraction of the capacity
    double per_fraction;  // once divided by this
    int fractions;        // text shows sticks to the nearest 1/fractions inch (else 0: decimals)
    bool dip_assumed;     // a tilted tank's opening was not given: the middle of the shell
    double clamp;         // readings in bulk less than this beyond empty or full are taken as either
    Product product;
};

// Where a tank file gave each key ("FILE:LINE"), and its name.
struct Origins {
    std::map<std::string, std::string> lines;
    std::string name;
    std::string chart_path;   // a chart the file names by its path, for the front end to read
};

// Reads a tank file (TOML) into what was asked: each key fills what the
// front end has not given itself. A refusal is of the file (Place::file)
// and says where itself ("diesel.toml:3: tilt: must be a finite number
// or a text").
Refusal tank_file(const std::string &text, const std::string &path, Asked &a, Origins &from);

// A refusal of what was asked, with where a tank file gave what it
// refuses (its origin and key) when one did.
Refusal from_file(Refusal r, const Asked &a, const Origins &from);

// The whole of the file at path into text; "" or why not, after what
// names it ("--tank: cannot read 'x': No such file or directory").
std::string file_text(const std::string &path, const std::string &what, std::string &text);

// A maker's chart that what was asked names (where the dimensions would
// stand, or by the tank file's path) read into it; "" or why not.
std::string read_chart(Asked &a, const std::string &path_in_file);

// The tank that words describe as the command line's tank options take
// them ("horizontal", "2.5", "8", "--ends", "asme-fd", "--tilt=0.01"):
// into what was asked, and the tank file's path; false with why not, in
// plain words.
bool tank_words(const std::vector<std::string> &words, Asked &a, std::string &path, std::string &why);

// Options as words ("--temperature", "30C" or "--temperature=30C") into
// what was asked: those that the commands given offer, each by the table
// of options; false with why not, in plain words.
bool option_words(const std::vector<std::string> &words, unsigned commands, Asked &a, std::string &why);

// The tank file of a request: what describes its tank, the shape, its
// dimensions by name, heads, how it lies, length, unit, the stick's zero
// and the reference height, each as the shortest text that reads back;
// read back, it is the same tank and gives the same file.
std::string tank_file_text(const Request &r, const std::string &name);

// Judges what was asked by the rules every front end shares, in one pass:
// every refusal, each naming its place, what it refuses set aside so that
// the rest is judged too. The request is whole only when there is none.
Refusals judged(const Asked &a, Request &r);

// The first of them, or none.
Refusal request_of(const Asked &a, Request &r);

// The product's part of judging: the water's reading, the temperature,
// density and product, into r.product; each refusal into no.
void judge_product(const Asked &a, Request &r, Refusals &no);

// A row's water, product, correction, net volume and mass, where the
// request gives them; and their columns, after a fill's own.
void product_row(const Request &r, Row &row);
void product_columns(const Request &r, std::vector<Column> &cols);

// What was asked without the product's options: a ledger's temperatures
// are its rows', so its tank is judged without them.
Asked without_product(Asked a);

// A reading of the request's tank as typed, on the stick or, when stick
// is empty, as the ullage; by the same rules as the request's own.
Refusal reading_in(const Request &r, const std::string &stick, const std::string &ullage, double &reading);

// Readings in bulk, a line each: the reading, or a csv row whose last
// field is the reading and whose other fields (a time stamp) stand before
// the row's own. Each line appends its row to out in the request's format
// (csv under a header before the first row, a json object a line, or a
// text line) and gives true, or gives a refusal and no row. Every row of
// one stream has the first row's count of fields. An empty line gives
// nothing; so does a first line whose reading is no number: it is the
// header, whose names the fields passed through take. A reading is
// echoed as typed; one less than the request's clamp beyond empty or
// full is taken as empty or full, its row marked clamped.
struct Stream {
    bool ullage;                     // the readings are ullages
    bool started;                    // a row has been given
    size_t fields;                   // the first row's fields before the reading
    std::vector<Column> columns;     // the rows' own columns
    bool headed = false;             // the first line was a header,
    std::vector<std::string> names;  // with these names for the fields
};
bool stream_row(const Request &r, Stream &s, const std::string &line, std::string &out, Refusal &why);


// The kind of table the request asks for.
Kind table_kind(const Request &r);

// The rows a request's fill or table shows: the columns and each row's
// reading with its fraction (a table by percentage: with its running
// percentage), held once; each row is made from them when shown.
struct Report {
    Kind kind;
    std::vector<Column> columns;
    std::vector<Point> points;
    std::vector<double> against;   // of a comparison: the chart's volume at each row
    std::string warning;           // of a comparison: why its difference may be no fault of the tank
    std::vector<double> asked;     // of a table by percentage with a row no reading reaches: the
                                   // percentage each such row asked (0 for those reached); else empty
};

// The columns of rows of this kind; whether a row's are all finite; the
// level above the stick's foot at a reading.
std::vector<Column> columns_of(const Request &r, Kind kind);
bool finite_row(const std::vector<Column> &cols, const Row &r);
double level_at(const Request &r, double reading);

// Computes the rows of this kind and checks every number they show,
// before anything is shown: a refusal when one is not finite. A table by
// percentage of a tank that inverts to full precision shows, in a row
// whose percentage no reading reaches (a tilted tank's 100 %), the fill
// its reading does give, and keeps the percentage asked.
Refusal report_of(const Request &r, Kind kind, Report &out);

// The row of the request's tank at a reading; kept, when given, is what
// kept_for made for its tank (the same doubles, sooner).
Row fill_row(const Request &r, double reading, const Kept *kept = nullptr);

// A maker's chart against the request's tank, as rows: for each row of
// the chart, its stick, its volume, the tank's volume at that reading and
// the difference (the tank's less the chart's); written, they end with
// the largest difference, where, and as a percentage of the tank's
// capacity. The chart's volumes are read in its header's unit. Where the
// chart's capacity and the tank's differ by more than a tenth, the
// warning names the likely causes. A refusal when the tank has no volume,
// the chart reads beyond the tank's stick, or a volume is not finite.
Refusal compare_of(const Request &r, Tank chart, const std::string &name, Report &out);

// Row k of the report.
Row row(const Request &r, const Report &p, size_t k);

// The texts of a row of this kind as the text output shows them: the
// stick with the chart's decimals (two elsewhere), the percentage with two, the volumes
// with three; a volume that does not apply is "".
struct Texts {
    std::string stick, percent, volume, litres, us_gallons, ullage, chart, difference;
    std::string water, product, ctl, net, mass;
};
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

// v with this many decimals, as the C library's "%.*lf" writes it.
std::string fixed(int decimals, double v);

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

// The whole output of the report in the request's format; false when the
// sink stopped it.
bool write_report(const Request &r, const Report &p, const Sink &sink);

// Rows from..from+count of the report as csv, appended to out, the header
// before row 0: the whole csv is the parts from 0 on, joined.
void csv_rows(std::string &out, const Request &r, const Report &p, size_t from, size_t count);

// The same output in a string, in this format.
std::string report_text(const Request &r, const Report &p, Format f);

// Why a tank's numbers cannot be shown.
extern const char *const not_finite;

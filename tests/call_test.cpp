// The one call against the command line: the same request as json to the
// call and as arguments to the built program gives the same json, byte for
// byte; what the table of options refuses is refused by both at the same
// place; and the books read their csv by its header, strictly.
#include "call.h"
#include "e2e/run.h"
#include "dates.h"
#include "exact.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using json = nlohmann::json;

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file holding text, removed with the object.
struct Temp {
    std::string path;
    explicit Temp(const std::string &text)
    {
        char name[] = "/tmp/dipstick-call-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        FILE *f = fdopen(fd, "wb");
        fputs(text.c_str(), f);
        fclose(f);
    }
    ~Temp() { std::remove(path.c_str()); }
};

std::string text_of(const json &v)
{
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// The command line's words for a json request, as a person would type
// them: the command, the ledger's or chart's file, the shape and its
// dimensions, then each option by its flag; readings in bulk as "-" with
// the readings on standard input.
struct Typed {
    std::vector<std::string> args;
    std::string input;
    std::vector<std::unique_ptr<Temp>> files;
};

Typed typed_of(const json &req)
{
    Typed t;
    t.args.push_back(req.value("command", "fill"));
    for (const char *text : {"ledger", "chart"})
        if (req.contains(text) && (std::string(text) == "ledger" || t.args[0] == "compare")) {
            t.files.push_back(std::make_unique<Temp>(req[text].get<std::string>()));
            t.args.push_back(t.files.back()->path);
        }
    std::string shape = req["shape"].get<std::string>();
    t.args.push_back(shape);
    bool own_chart = req.contains("chart") && t.args[0] != "compare";   // a chart-shaped tank's: its file
    if (own_chart) {
        t.files.push_back(std::make_unique<Temp>(req["chart"].get<std::string>()));
        t.args.push_back(t.files.back()->path);
    }
    for (const json &d : req.value("dims", json::array()))
        t.args.push_back(text_of(d));
    const Shape *s = shape_named(shape);
    auto named = [&](const std::string &k) {
        for (int i = 0; s && i < s->dims; ++i)
            if (k == s->dim[i].key)
                return true;
        return false;
    };
    for (int i = 0; s && i < s->dims && req.contains(s->dim[i].key); ++i)   // dimensions by name, in order
        t.args.push_back(text_of(req[s->dim[i].key]));
    for (auto it = req.begin(); it != req.end(); ++it) {
        const std::string &k = it.key();
        if (k == "command" || k == "shape" || k == "dims" || k == "ledger" || k == "chart" || named(k))
            continue;
        std::string flag = "--" + k;
        for (char &c : flag)
            if (c == '_')
                c = '-';
        if (it->is_array()) {
            t.args.push_back(flag);
            t.args.push_back("-");
            for (const json &v : *it)
                t.input += text_of(v) + "\n";
            continue;
        }
        t.args.push_back(flag);
        t.args.push_back(text_of(*it));
    }
    t.args.push_back("--format");
    t.args.push_back("json");
    return t;
}

// The command line's json for the request: readings in bulk, a line each,
// as the call's list of them.
std::string command_line(const json &req, Outcome &r)
{
    Typed t = typed_of(req);
    RunOptions o;
    o.args = t.args;
    r = run(t.input, o);
    bool bulk = req.contains("stick") ? req["stick"].is_array() : req.contains("ullage") && req["ullage"].is_array();
    if (!bulk || r.status != 0)
        return r.out;
    std::string list;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        list += (list.empty() ? "[\n" : ",\n") + line;
    return (list.empty() ? "[" : list) + "\n]\n";
}

const std::string ledger = slurp(EXAMPLES "/ledger-30-days.csv");
const std::string tilted = slurp(EXAMPLES "/ledger-60-days-tilted.csv");
const std::string farm_chart = slurp(EXAMPLES "/farm-chart.csv");

// Requests of every command, as a station, a farm and a script send them.
std::vector<json> fixed_requests()
{
    json station = {{"shape", "horizontal"}, {"dims", {"2.5", "8"}}, {"ends", "asme-fd"}, {"unit", "m"}};
    auto with = [](json base, const json &more) {
        base.update(more);
        return base;
    };
    return {
        with(station, {{"stick", "1.2"}}),
        with(station, {{"command", "fill"}, {"ullage", 0.4}, {"water", "0.05"}, {"temperature", "30C"}, {"density", "840"}}),
        with(station, {{"command", "table"}, {"increment", "5"}}),
        with(station, {{"command", "table"}, {"step", "0.1"}, {"tilt", "0.01"}, {"dip_at", "2"}}),
        with(station, {{"command", "table"}, {"volume_step", "1000L"}, {"offset", "0.05"}}),
        with(station, {{"command", "describe"}, {"name", "diesel"}}),
        {{"command", "describe"}, {"shape", "box"}, {"width", "2"}, {"length", "3"}, {"height", "1.5"}},
        with(station, {{"command", "delivery"}, {"before", "0.4"}, {"after", "1.6"}, {"ticket", "24000"}}),
        with(station, {{"command", "ledger"}, {"ledger", ledger}}),
        with(station, {{"command", "ledger"}, {"ledger", ledger}, {"rule", "0.75%/10d"}, {"volumes", "L"}}),
        with(station, {{"command", "leak"}, {"ledger", ledger}}),
        {{"command", "fit"}, {"shape", "horizontal"}, {"dims", {"64", "192"}}, {"unit", "in"}, {"dip_at", "30"},
         {"ledger", tilted}},
        {{"command", "compare"}, {"shape", "a"}, {"dims", {"150"}}, {"length", "240"}, {"unit", "cm"}, {"chart", farm_chart}},
        {{"command", "fill"}, {"shape", "a"}, {"dims", {"10"}}, {"stick", {"1", "2.5", 4}}},
        {{"command", "fill"}, {"shape", "b"}, {"dims", {"3"}}, {"ullage", {"0.5", "1"}}, {"unit", "m"}},
        {{"command", "table"}, {"shape", "dished"}, {"dims", {"100", "1000", "800"}}, {"increment", "12.5"}},
    };
}

// Fills and tables of every shape, dimensions drawn around their
// defaults, readings anywhere on the stick.
std::vector<json> random_requests(unsigned seed, int count)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> scale(0.5, 2), at(0, 1);
    std::vector<json> out;
    for (int k = 0; k < count; ++k) {
        const Shape &s = shapes[static_cast<size_t>(rng()) % (shape_count - 1)];   // not the chart
        json req = {{"shape", s.name}};
        json dims = json::array();
        double v[3] = {0, 0, 0};
        for (int i = 0; i < s.dims; ++i) {
            v[i] = s.dim[i].def * scale(rng);
            if (!dim_fault(s, i, v).empty())
                v[i] = s.dim[i].def;
            dims.push_back(shortest(v[i]));
        }
        req["dims"] = dims;
        if (!s.solid)
            req["length"] = "7";
        if (k % 3 == 0) {
            req["unit"] = k % 2 ? "in" : "m";
        }
        if (k % 2) {
            req["command"] = "table";
            req["increment"] = shortest(1 + 19 * at(rng));
        } else {
            Request r;
            Asked a;
            a.shape = s.name;
            for (const json &d : dims)
                a.dims.push_back(d.get<std::string>());
            request_of(a, r);
            req["stick"] = shortest(r.tank.depth * at(rng));
        }
        out.push_back(req);
    }
    return out;
}

void same_answer(const json &req)
{
    SCOPED_TRACE(req.dump().substr(0, 300));
    Outcome r;
    std::string cli = command_line(req, r);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(call(req.dump()), cli);
}

} // namespace

TEST(Call, AnswersAsTheCommandLinesJson)
{
    for (const json &req : fixed_requests())
        same_answer(req);
    for (const json &req : random_requests(2027, 40))
        same_answer(req);
}

// Every pair the table of options says cannot stand together, given to a
// command that offers both: the command line names the first as its
// flag, the call as its key, with the other beside it.
TEST(Call, ExclusionsRefusedAlike)
{
    int pairs = 0;
    for (const Option &o : options)
        for (Opt x : o.excludes) {
            if (x == Opt::none)
                continue;
            unsigned both = o.commands & option(x).commands;
            const Command_row *cmd = nullptr;
            for (const Command_row &c : commands)
                if (!cmd && (c.offers & both))
                    cmd = &c;
            ASSERT_NE(cmd, nullptr) << o.name;
            json req = {{"command", cmd->name}, {"shape", "horizontal"}, {key_of(o), "1"}, {key_of(option(x)), "2"}};
            if (std::string(cmd->text) == "LEDGER")
                req["ledger"] = ledger;
            SCOPED_TRACE(req.dump());
            Outcome r;
            command_line(req, r);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind("dipstick: " + flag_of(o) + ": give one of the ", 0), 0u) << r.err;
            json e = json::parse(call(req.dump()))["error"];
            EXPECT_EQ(e["place"], key_of(o));
            EXPECT_EQ(e["with"], key_of(option(x)));
            ++pairs;
        }
    EXPECT_GT(pairs, 5);
}

// An option a command does not offer, or on a shape it does not apply
// to, is the call's refusal too.
TEST(Call, TableRulesAtTheirPlace)
{
    struct Case {
        json req;
        const char *place, *why;
    } cases[] = {
        {{{"command", "table"}, {"shape", "a"}, {"stick", "3"}}, "stick", "not an option of table"},
        {{{"shape", "sphere"}, {"tilt", "0.01"}, {"stick", "1"}}, "tilt", "only for a lying tank"},
        {{{"shape", "b"}, {"length", "4"}, {"stick", "1"}}, "length", "only for the tanks of constant cross-section"},
        {{{"shape", "a"}, {"wall", "0.1"}, {"stick", "1"}}, "wall", "only for the tanks measured across their walls"},
        {{{"shape", "a"}, {"stick", "1"}, {"colour", "red"}}, "colour", "not an option"},
        {{{"command", "sing"}, {"shape", "a"}}, "command", "unknown command"},
        {{{"command", "watch"}, {"shape", "a"}}, "command", "the sensor bridge's, not the call's"},
        {{{"shape", "a"}, {"length", ""}, {"stick", "1"}}, "length", "an empty value"},
        {{{"shape", "a"}, {"dims", {"x"}}, {"stick", "1"}}, "dims", "is not a number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.req.dump());
        json e = json::parse(call(c.req.dump()))["error"];
        EXPECT_EQ(e["place"], c.place);
        EXPECT_NE(e["why"].get<std::string>().find(c.why), std::string::npos) << e["why"];
    }
}

// A ledger's product, whichever way it is given, makes its volumes net.
TEST(Call, LedgerProductOptionsMakeNetVolumes)
{
    std::string warm = "date,stick,delivered,sold,temperature\n2026-03-01,1.5,0,0,30C\n2026-03-02,1.4,0,900,30C\n";
    json req = {{"command", "ledger"}, {"shape", "horizontal"}, {"dims", {"2.5", "8"}}, {"unit", "m"}, {"ledger", warm}};
    double gross = json::parse(call(req.dump()))["rows"][1]["volume"];
    for (auto [key, value] : {std::pair{"density", "840"}, {"api", "35"}, {"relative_density", "0.85"}, {"alpha", "0.0009"}}) {
        json with = req;
        with[key] = value;
        json a = json::parse(call(with.dump()));
        ASSERT_TRUE(a.contains("rows")) << key << ": " << a.dump();
        double net = a["rows"][1]["volume"];
        EXPECT_LT(net, gross) << key;   // warmer than the base: less at the base temperature
        EXPECT_GT(net, 0.97 * gross) << key;
    }
}

// Ledgers that do not match their header are refused by line and column,
// with nothing written; the common format's quoting and line ends read.
TEST(Call, MalformedLedgersRefusedByLineAndColumn)
{
    const std::string head = "date,stick,delivered,sold\n2026-03-01,85,0,0\n";
    struct Case {
        std::string csv;
        long line;
        const char *column, *why;
    } cases[] = {
        {head + "2026-03-02,45,875,0,38\n", 3, "", "5 fields, not 4"},     // a decimal comma
        {head + "2026-03-02,83,0\n", 3, "", "3 fields, not 4"},            // a short row
        {head + "2026-03-02,83,0,38,12\n", 3, "", "5 fields, not 4"},      // an extra field
        {"date,stick,delivered,sold,sold\n2026-03-01,85,0,0,0\n", 1, "sold", "named twice"},
        {"date,stick,delivered,sold,watr\n2026-03-01,85,0,0,1\n", 1, "watr", "not a column dipstick reads"},
        {"date,stick,sold\n2026-03-01,85,0\n", 1, "delivered", "a column it needs"},
        {head + "2026-03-02,\"83,0,38\n", 3, "", "a quote that is never closed"},
        {head + "2026-03-02,83,0,-38\n", 3, "sold", "must not be negative"},
        {head + "2026-02-30,83,0,38\n", 3, "date", "is no date"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.csv);
        json req = {{"command", "ledger"}, {"shape", "chart"}, {"chart", farm_chart}, {"unit", "cm"}, {"ledger", c.csv}};
        json e = json::parse(call(req.dump()))["error"];
        EXPECT_EQ(e["place"], "ledger");
        EXPECT_EQ(e["line"], c.line);
        EXPECT_EQ(e.value("column", ""), c.column);
        EXPECT_NE(e["why"].get<std::string>().find(c.why), std::string::npos) << e["why"];
        Outcome r;
        command_line(req, r);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(":" + std::to_string(c.line) + ": " + (c.column[0] ? std::string(c.column) + ": " : "")),
                  std::string::npos)
            << r.err;
    }
    // Quoted fields with doubled quotes, CR alone at the ends of lines,
    // a byte-order mark, and the columns in any order and case.
    std::string inches = "\xEF\xBB\xBF" "Sold,date,STICK,delivered\r0,2026-03-01,\"33 1/2\",0\r38,2026-03-02,\"32\"\"\",0\r";
    json req = {{"command", "ledger"}, {"shape", "chart"}, {"chart", farm_chart}, {"unit", "in"}, {"ledger", inches}};
    json a = json::parse(call(req.dump()));
    ASSERT_TRUE(a.contains("rows")) << a.dump();
    EXPECT_EQ(a["rows"][0]["stick"], 33.5);
    EXPECT_EQ(a["rows"][1]["stick"], 32);
    EXPECT_EQ(a["rows"][1]["sold"], 38);
}

// The fit's parameters are the shape's own: a box has a width, a length
// and a height, and no diameter.
TEST(Call, FitParametersByTheShapesNames)
{
    json req = {{"command", "fit"}, {"shape", "box"}, {"dims", {"48", "120", "48"}}, {"unit", "in"},
                {"ledger", "date,stick,delivered,sold\n2026-03-01,40,0,0\n2026-03-02,38,0,50\n2026-03-03,36,0,50\n"},
                {"free", "diameter"}};
    json e = json::parse(call(req.dump()))["error"];
    EXPECT_EQ(e["place"], "free");
    EXPECT_NE(e["why"].get<std::string>().find("(offset, width, length or height)"), std::string::npos) << e["why"];
    req["free"] = "offset,offset";
    e = json::parse(call(req.dump()))["error"];
    EXPECT_NE(e["why"].get<std::string>().find("named twice"), std::string::npos) << e["why"];
}

// A cell a spreadsheet would run is written as text; numbers as they are.
TEST(Call, SpreadsheetFormulasWrittenAsText)
{
    RunOptions o;
    o.args = {"fill", "a", "10", "--stick", "-", "--format", "csv"};
    Outcome r = run("when,site,stick\n=cmd|x,+1+1,2\n@SUM(A1),-5,3\n\"a,\"\"b\",x,4\n", o);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].rfind("'=cmd|x,'+1+1,2.0,", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("'@SUM(A1),-5,3.0,", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("\"a,\"\"b\",x,4.0,", 0), 0u) << lines[3];
}

// Books that would slip through as numbers that mean nothing, each refused
// at its true place; and what the calendar and the standard allow, taken.
TEST(Call, HostileBooksRefusedAtTheirPlace)
{
    const std::string head = "date,stick,delivered,sold\n2026-03-01,85,0,0\n";
    json tank = {{"command", "ledger"}, {"shape", "chart"}, {"chart", farm_chart}, {"unit", "cm"}};
    struct Case {
        std::string csv;
        json more;
        const char *place, *column, *why;
    } cases[] = {
        {head + "2026-03-02,83,0,1e308\n", {}, "ledger", "sold", "more than the tank holds"},
        {head + "2026-03-02,83,1e308,0\n", {}, "ledger", "delivered", "more than the tank holds"},
        {head + "2026-03-02,83,0,38\n", {{"rule", "1%+inf"}}, "rule", "", "the constant after '+'"},
        {head + "2026- 3- 2,83,0,38\n", {}, "ledger", "date", "is no date"},
        {head + "1899-12-31,83,0,38\n", {}, "ledger", "date", "is no date"},
        {"date,stick,delivered,sold,temperature\n2026-03-01,85,0,0,15C\n", {{"density", "5000"}}, "density", "",
         "must lie between"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.csv + c.more.dump());
        json req = tank;
        req["ledger"] = c.csv;
        if (c.more.is_object())
            req.update(c.more);
        json e = json::parse(call(req.dump()))["error"];
        EXPECT_EQ(e["place"], c.place);
        EXPECT_EQ(e.value("column", ""), c.column);
        EXPECT_NE(e["why"].get<std::string>().find(c.why), std::string::npos) << e["why"];
    }
    // Before 1970, with a day missing: read, and the gap flagged.
    json req = tank;
    req["ledger"] = "date,stick,delivered,sold\n1969-12-30,85,0,0\n1970-01-02,83,0,38\n";
    json a = json::parse(call(req.dump()));
    ASSERT_TRUE(a.contains("rows")) << a.dump();
    EXPECT_EQ(a["rows"][1]["flags"], "2 days missing before it");
    // A special liquid's coefficient at the standard's limit, typed per °C.
    json fill = {{"shape", "a"}, {"length", "20"}, {"unit", "m"}, {"stick", "3"}, {"temperature", "30C"},
                 {"alpha", "0.000414"}, {"base", "15C"}};
    a = json::parse(call(fill.dump()));
    EXPECT_TRUE(a.contains("ctl")) << a.dump();
}

// The fitted tank's file holds the fit: its zero the tank's own plus the
// fitted correction, above the stick's foot or below it, and the file read
// back gives the fit's spread.
TEST(Call, FittedTankFileHoldsTheFit)
{
    // The tilted example's readings 3 inches short (a stick zero that lies
    // 3 inches above its foot) or 3 inches long (its zero below the foot),
    // less what the tilt looks like.
    for (double shift : {3.0, -3.0}) {
        std::istringstream in(tilted);
        std::string csv, line;
        std::getline(in, line);
        csv = line + "\n";
        while (std::getline(in, line)) {
            size_t a = line.find(','), b = line.find(',', a + 1);
            csv += line.substr(0, a + 1) + shortest(std::stod(line.substr(a + 1, b - a - 1)) - shift) + line.substr(b) +
                   "\n";
        }
        json req = {{"command", "fit"}, {"shape", "horizontal"}, {"dims", {"96", "240"}}, {"unit", "in"},
                    {"dip_at", "30"},   {"free", "offset"},      {"offset", "0.5"},       {"ledger", csv}};
        json a = json::parse(call(req.dump()));
        ASSERT_TRUE(a.contains("tank_file")) << a.dump();
        double correction = a["parameters"]["offset"]["value"];
        EXPECT_NEAR(0.5 + correction, shift - 1.9008, 0.01) << shift;
        EXPECT_NE(a["tank_file"].get<std::string>().find("offset = " + shortest(0.5 + correction) + "\n"),
                  std::string::npos)
            << a["tank_file"];
        json back = {{"command", "fit"}, {"tank", a["tank_file"]}, {"free", "offset"}, {"ledger", csv}};
        json again = json::parse(call(back.dump()));
        ASSERT_TRUE(again.contains("spread_before")) << again.dump();
        EXPECT_NEAR(again["spread_before"].get<double>(), a["spread_after"].get<double>(), 1e-9) << shift;
        EXPECT_NEAR(again["parameters"]["offset"]["value"].get<double>(), 0, 0.01);   // its standard error is 0.25
    }
}

// A stick whose zero lies below its foot: its readings run from that
// depth to the depth less the offset, and each gives the level it less
// that depth; its marks below the foot read empty.
TEST(Call, StickZeroBelowItsFoot)
{
    json fill = {{"shape", "a"}, {"offset", "-2"}, {"stick", "7"}};
    json a = json::parse(call(fill.dump()));
    json same = json::parse(call(json{{"shape", "a"}, {"stick", "5"}}.dump()));
    EXPECT_EQ(a["percent"], same["percent"]) << a.dump();
    json chart = {{"command", "table"}, {"shape", "a"}, {"offset", "-2"}, {"step", "2"}, {"format", "json"}};
    json rows = json::parse(call(chart.dump()))["rows"];
    ASSERT_EQ(rows.size(), 7u) << rows.dump();
    EXPECT_EQ(rows[1]["percent"], 0.0);
    EXPECT_EQ(rows[6]["stick"], 12.0);
    EXPECT_EQ(rows[6]["percent"], json::parse(call(json{{"shape", "a"}, {"stick", "10"}}.dump()))["percent"]);
    EXPECT_EQ(rows[3]["percent"], json::parse(call(json{{"shape", "a"}, {"stick", "4"}}.dump()))["percent"]);
}

// A station types its sticks in eighths of an inch, and reads them back so.
TEST(Call, FractionsOfAnInchInTheBooks)
{
    Outcome r = run_args({"delivery", "horizontal", "64", "192", "--unit", "in", "--before", "36 1/8", "--after", "50 3/4",
                          "--fractions", "8"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Before: stick 36 1/8, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("After: stick 50 3/4, "), std::string::npos) << r.out;
    Temp file("date,stick,delivered,sold\n2026-03-01,40 5/8,0,0\n2026-03-02,38 1/4,0,50\n");
    r = run_args({"ledger", file.path, "box", "48", "120", "48", "--unit", "in", "--fractions", "8"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2026-03-02    38 1/4       0 "), std::string::npos) << r.out;
}

// The call's refusals name an option by the request's own key, never as
// the command line spells it.
TEST(Call, RefusalsSpeakTheRequestsWords)
{
    struct {
        const char *request, *place, *why;
    } cases[] = {
        {R"({"command":"fill","shape":"horizontal","dims":["1","2"]})", "", "stick or ullage is needed"},
        {R"({"command":"fill","shape":"horizontal","dims":["1","2"],"stick":"0.5","fractions":"8"})", "fractions",
         "only for sticks in inches or feet (unit in or ft)"},
        {R"({"command":"export","system":"esphome","shape":"horizontal","dims":["1","2"]})", "",
         "the points' volumes need the unit of the lengths: give unit"},
        {R"({"command":"fill","shape":"chart","chart":"stick,litres\n0,0\n1,10\n","stick":"0.5"})", "chart",
         "chart: its volumes are not in cubic units of the lengths: give unit"},
        {R"({"command":"fill","shape":"chart","chart":"stick,volume\n0,0\n0.2,5\n0.1,10\n","unit":"m","stick":"0.1"})", "chart",
         "the sticks must rise, and 0.1 is not above 0.2"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.request);
        json a = json::parse(call(k.request));
        ASSERT_TRUE(a.contains("error")) << a;
        EXPECT_EQ(a["error"]["place"], k.place);
        EXPECT_EQ(a["error"]["why"], k.why);
    }
    // And the command line says the same in its own words.
    Outcome r = run_args({"fill", "horizontal", "1", "2"});
    EXPECT_EQ(r.err, "dipstick: --stick or --ullage is needed\nTry 'dipstick --help' for more information.\n");
    // A tank file's name is what a request holds too.
    json named = json::parse(call(R"({"command":"fill","shape":"horizontal","dims":["1","2"],"stick":"0.5","name":"cellar"})"));
    EXPECT_FALSE(named.contains("error")) << named;
    // A number no double holds is refused at its key, whether alone or in
    // a list.
    for (const char *key : {"length", "dims"}) {
        std::string big(1000, '9');
        std::string value = std::string(key) == "dims" ? "[" + big + "]" : big;
        json e = json::parse(call(R"({"shape":"a","stick":"1",")" + std::string(key) + "\":" + value + "}"))["error"];
        EXPECT_EQ(e["place"], key) << e;
        EXPECT_NE(e.value("why", "").find("beyond the range of a double"), std::string::npos) << e;
    }
    // A chart's bad row is refused at its line, as a value.
    json row = json::parse(call(cases[4].request))["error"];
    EXPECT_EQ(row["line"], 4) << row;
    // Nor does an answer's text spell an option as the command line does.
    json tilted = json::parse(call(R"({"command":"fill","shape":"horizontal","dims":["2.5","8"],"tilt":"0.01",)"
                                   R"("stick":"1.2","unit":"m","format":"text"})"));
    std::string said = tilted.value("text", "");
    EXPECT_NE(said.find("Dipped at the middle of the shell, 4 from the left tangent line: give the dip point if the "
                        "opening is elsewhere\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("--"), std::string::npos) << said;
}

// A spreadsheet's ledger as it is: its own headers mapped, a column left
// unread, US dates, thousands separated by commas: the same books, to the
// bit, as the plain ledger they write; and what is not so, refused at its
// place.
TEST(Call, SpreadsheetLedgersReadAsThePlainOne)
{
    std::string plain = "date,stick,delivered,sold\n", sheet = "Date,Closing Stick (in),Notes,Received,Sales\n";
    double stick = 50;
    for (int day = 1; day <= 40; ++day) {
        double sold = 300 + 37 * (day % 7), delivered = day % 12 == 0 ? 6150 : 0;
        stick += (delivered - sold) / 300;
        char p[128], s[160], d[16];
        snprintf(p, sizeof p, "2026-%02d-%02d,%.2f,%g,%g\n", 3 + (day - 1) / 31, (day - 1) % 31 + 1, stick, delivered, sold);
        snprintf(d, sizeof d, "%g", delivered);
        std::string with_commas = delivered >= 1000 ? "\"6,150\"" : d;
        snprintf(s, sizeof s, "%d/%d/2026,%.2f,\"driver, late\",%s,%g\n", 3 + (day - 1) / 31, (day - 1) % 31 + 1, stick,
                 with_commas.c_str(), sold);
        plain += p;
        sheet += s;
    }
    json tank = {{"shape", "horizontal"}, {"dims", {"96", "240"}}, {"unit", "in"}};
    json mapping = {{"columns", "date=Date,stick=\"Closing Stick (in)\",delivered=Received,sold=Sales"},
                    {"ignore", "Notes"},
                    {"date_format", "%m/%d/%Y"},
                    {"thousands", ","}};
    for (const char *command : {"ledger", "leak"}) {
        SCOPED_TRACE(command);
        json a = tank, b = tank;
        a["command"] = b["command"] = command;
        a["ledger"] = plain;
        b["ledger"] = sheet;
        b.update(mapping);
        std::string want = call(a.dump()), got = call(b.dump());
        EXPECT_EQ(json::parse(want).count("error"), 0u) << want;
        EXPECT_EQ(got, want);
    }
    struct Case {
        json change;
        const char *place, *why;
        long line;
    } cases[] = {
        {{{"ignore", ""}}, "ledger", "not a column dipstick reads: date, stick, delivered, sold, water, temperature, "
                                     "ticket_temperature or recalibrated; map it with columns or leave it with ignore", 1},
        {{{"date_format", "%Y/%m/%d"}}, "date_format", "must be %Y-%m-%d, %m/%d/%Y, %d/%m/%Y or %d.%m.%Y", 0},
        {{{"date_format", "%d/%m/%Y"}}, "ledger", "'3/13/2026' is no date (DD/MM/YYYY, from 1900 on)", 14},
        {{{"thousands", ""}}, "ledger", "'6,150' is not a number", 13},
        {{{"thousands", "."}}, "thousands", "must be a comma, a space or an apostrophe", 0},
        {{{"columns", "date=Date,stik=Sales"}}, "columns", "'stik' is not a column a ledger is read by", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change.dump());
        json b = tank;
        b["command"] = "ledger";
        b["ledger"] = sheet;
        b.update(mapping);
        for (auto &[k, v] : c.change.items()) {
            if (v == "")
                b.erase(k);
            else
                b[k] = v;
        }
        json e = json::parse(call(b.dump()))["error"];
        EXPECT_EQ(e["place"], c.place) << e;
        EXPECT_NE(e.value("why", "").find(c.why), std::string::npos) << e;
        if (c.line) {
            EXPECT_EQ(e["line"], c.line) << e;
        }
    }
}

// Water entering fails the month and the tank whatever the product's
// numbers: the water on the stick risen beyond the stick's resolution
// above its lowest before; water that only wavers within a mark does not.
TEST(Call, WaterEnteringNeverPasses)
{
    // The water rising a little each day, or wavering by one mark.
    auto ledger = [](double rise_per_day) {
        std::string csv = "date,stick,water,delivered,sold\n";
        double stick = 60, water = 0.5;
        for (int day = 1; day <= 30; ++day) {
            double sold = day == 1 ? 0 : 200 + 17 * (day % 5);
            stick -= sold / 300;
            water = rise_per_day >= 0 ? water + rise_per_day : 0.5 + (day % 2) * 0.125;
            char line[128];
            // Read to an eighth of an inch, as a stick is.
            snprintf(line, sizeof line, "2026-04-%02d,%.3f,%.3f,0,%g\n", day, std::round(stick * 8) / 8,
                     std::round(water * 8) / 8, sold);
            csv += line;
        }
        return csv;
    };
    for (double rise : {0.0, -1.0, 0.05}) {
        SCOPED_TRACE(rise);
        json req = {{"shape", "horizontal"}, {"dims", {"96", "240"}}, {"unit", "in"}, {"ledger", ledger(rise)}};
        req["command"] = "ledger";
        json l = json::parse(call(req.dump()));
        ASSERT_TRUE(l.contains("periods")) << l;
        bool entering = rise > 0;
        EXPECT_EQ(l["periods"][0].value("water_entering", false), entering) << l["periods"][0];
        if (entering) {
            EXPECT_EQ(l["periods"][0]["verdict"], "fail");
        }
        req["command"] = "leak";
        json k = json::parse(call(req.dump()));
        ASSERT_TRUE(k.contains("verdict")) << k;
        if (entering) {
            EXPECT_EQ(k["verdict"], "fail");
            EXPECT_NE(k.value("reason", "").find("water entering"), std::string::npos) << k;
        } else {
            EXPECT_EQ(k.value("reason", "").find("water entering"), std::string::npos) << k;
        }
    }
}

// Asked for, the books' verdict is the exit status too: 3 for a fail (a
// period over its allowance or with water entering, a leak), 4 for an
// inconclusive leak test, 0 for a pass; without it, 0 whatever the verdict.
TEST(Call, VerdictAsTheExitStatus)
{
    const std::string month = EXAMPLES "/ledger-30-days.csv", sixty = EXAMPLES "/ledger-60-days-tilted.csv";
    std::string first_days;
    {
        std::string all = slurp(sixty);
        size_t at = 0;
        for (int line = 0; line < 12; ++line)
            at = all.find('\n', at) + 1;
        first_days = all.substr(0, at);
    }
    Temp few(first_days);
    const std::vector<std::string> month_tank = {"horizontal", "2.5", "8", "--ends", "asme-fd", "--unit", "m"},
                                   sixty_tank = {"horizontal", "96", "240", "--unit", "in", "--dip-at", "30"};
    struct Case {
        const char *command;
        std::string ledger;
        std::vector<std::string> tank;
        int status;
    } cases[] = {
        {"ledger", month, month_tank, 3},       // within its allowance, but the water came in
        {"leak", month, month_tank, 3},
        {"ledger", sixty, sixty_tank, 0},
        {"leak", sixty, sixty_tank, 0},
        {"leak", few.path, sixty_tank, 4},      // ten days: too few to decide
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.ledger);
        std::vector<std::string> args = {c.command, c.ledger};
        args.insert(args.end(), c.tank.begin(), c.tank.end());
        Outcome plain = run_args(args);
        EXPECT_EQ(plain.status, 0) << plain.err;
        args.push_back("--status");
        Outcome told = run_args(args);
        EXPECT_EQ(told.status, c.status) << told.err;
        EXPECT_EQ(told.out, plain.out);
    }
    // Through the call it is a flag as json has them.
    json e = json::parse(call(R"({"command":"leak","shape":"a","ledger":"date,stick,delivered,sold\n","status":"yes"})"))["error"];
    EXPECT_EQ(e["place"], "status") << e;
}

// Each calendar month's leak test on its own, the meters' factor taken
// from the whole ledger: named YYYY-MM, a month with a clear leak failed
// and the tight ones passed, a month of too few days inconclusive with
// why; with --status, a fail where any month fails.
TEST(Call, LeakByMonth)
{
    // A lying tank of 96 by 240 inches, read to a hundredth of an inch;
    // sales of 400 to 700 gallons a day, a delivery each 10 days; in
    // November 3 gallons an hour leak away. December has 3 days.
    Asked a;
    a.shape = "horizontal";
    a.dims = {"96", "240"};
    a.unit = "in";
    Request r;
    ASSERT_FALSE(request_of(a, r));
    double gallon = 231, capacity = r.volumes.capacity / gallon, stock = 0.8 * capacity;
    std::string csv = "date,stick,delivered,sold\n";
    int day = 0;
    for (int m = 9; m <= 12; ++m)
        for (int d = 1; d <= (m == 12 ? 3 : 30); ++d, ++day) {
            double sold = day ? 400 + 300 * std::fabs(std::sin(day * 1.7)) : 0, delivered = 0;
            if (day && day % 10 == 0)
                delivered = 0.8 * capacity - stock + sold;
            stock += delivered - sold - (m == 11 ? 3 * 24 : 0);
            double lo = 0, hi = r.tank.depth;
            for (int k = 0; k < 60; ++k) {
                double mid = 0.5 * (lo + hi);
                (fill_row(r, mid).volume / gallon < stock ? lo : hi) = mid;
            }
            char line[96];
            snprintf(line, sizeof line, "2026-%02d-%02d,%.2f,%.1f,%.1f\n", m, d, std::round(lo * 100) / 100, delivered, sold);
            csv += line;
        }
    json req = {{"command", "leak"}, {"shape", "horizontal"}, {"dims", {"96", "240"}}, {"unit", "in"},
                {"ledger", csv}, {"by", "month"}};
    json j = json::parse(call(req.dump()));
    ASSERT_TRUE(j.contains("months")) << j;
    ASSERT_EQ(j["months"].size(), 4u) << j;
    const char *names[] = {"2026-09", "2026-10", "2026-11", "2026-12"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(j["months"][i]["month"], names[i]);
    EXPECT_EQ(j["months"][0]["verdict"], "pass") << j["months"][0];
    EXPECT_EQ(j["months"][1]["verdict"], "pass") << j["months"][1];
    EXPECT_EQ(j["months"][2]["verdict"], "fail") << j["months"][2];
    EXPECT_NEAR(j["months"][2]["rate"].get<double>(), 3, 0.5) << j["months"][2];
    EXPECT_EQ(j["months"][3]["verdict"], "inconclusive");
    EXPECT_TRUE(j["months"][3]["rate"].is_null());
    EXPECT_NE(j["months"][3].value("reason", "").find("at least 6"), std::string::npos) << j["months"][3];
    // The command line's text says the same months, and tells the fail.
    Temp file(csv);
    Outcome o = run_args({"leak", file.path, "horizontal", "96", "240", "--unit", "in", "--by", "month", "--status"});
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_NE(o.out.find("\n2026-11: fail, leak rate "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n2026-09: pass, leak rate "), std::string::npos) << o.out;
    // The ledger names its monthly periods the same way.
    json books = req;
    books["command"] = "ledger";
    books.erase("by");
    json l = json::parse(call(books.dump()));
    ASSERT_TRUE(l.contains("periods")) << l;
    ASSERT_EQ(l["periods"].size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(l["periods"][i]["month"], names[i]);
    // A known factor is the whole ledger's to give, not the months'.
    req["meter_factor"] = "1";
    EXPECT_EQ(json::parse(call(req.dump()))["error"]["place"], "by");
}

// A station's year, month by month: its meters are as slow as their
// tolerance allows (they record 0.22 % less than leaves the tank, which
// reads as a loss), sales of 1,500 US gallons a day, a 10,000-gallon tank
// read to 1/8 inch. Judged with the other months' meters no tight month
// fails; a leak of 0.2 gallons an hour in December does. Meters
// recalibrated in July (to 0.2 % fast) are told apart only by the date.
namespace {

std::string station_year(double before, double after, double leak)
{
    Asked a;
    a.shape = "horizontal";
    a.dims = {"96", "320"};
    a.unit = "in";
    Request r;
    request_of(a, r);
    const double week[] = {1.1, 1.0, 1.0, 1.05, 1.2, 0.85, 0.8};
    double capacity = r.volumes.capacity / 231, stock = 0.7 * capacity;
    std::string csv = "date,stick,delivered,sold\n";
    long first = 0;
    day_of("2025-12-31", first);
    for (int d = 0; d <= 365; ++d) {
        std::string date = date_of(86400.0 * static_cast<double>(first + d));
        double drawn = d ? 1500 * week[d % 7] * (1 + 0.15 * std::sin(2.3 * d)) : 0, delivered = 0;
        stock -= drawn + (date >= "2026-12" ? 24 * leak : 0);
        if (stock < 0.25 * capacity) {
            stock += 0.5 * capacity;
            delivered = 0.5 * capacity * (1 + 0.005 * std::sin(1.1 * d));
        }
        double lo = 0, hi = r.tank.depth;
        for (int k = 0; k < 60; ++k) {
            double mid = 0.5 * (lo + hi);
            (fill_row(r, mid).volume / 231 < stock ? lo : hi) = mid;
        }
        double meter = date >= "2026-07" ? after : before;
        char line[96];
        snprintf(line, sizeof line, "%s,%.3f,%.1f,%.1f\n", date.c_str(), std::round(lo * 8) / 8, delivered,
                 drawn * (1 + meter));
        csv += line;
    }
    return csv;
}

std::vector<std::string> month_verdicts(const std::string &csv, const std::string &recalibrated = "")
{
    json req = {{"command", "leak"}, {"shape", "horizontal"}, {"dims", {"96", "320"}}, {"unit", "in"},
                {"ledger", csv},      {"by", "month"},         {"meter_tolerance", "0.25%"}};
    if (!recalibrated.empty())
        req["recalibrated"] = recalibrated;
    json j = json::parse(call(req.dump()));
    std::vector<std::string> out;
    for (const json &m : j.value("months", json::array()))
        out.push_back(m["month"].get<std::string>() + " " + m["verdict"].get<std::string>());
    return out;
}

} // namespace

TEST(Call, LeakByMonthWithTheStationsHistory)
{
    std::vector<std::string> tight = month_verdicts(station_year(-0.0022, -0.0022, 0));
    ASSERT_EQ(tight.size(), 12u);   // the opening day is no month of its own
    EXPECT_EQ(tight.front(), "2026-01 pass");
    for (const std::string &m : tight)
        EXPECT_NE(m.substr(8), "fail") << m;
    std::vector<std::string> leaking = month_verdicts(station_year(-0.0022, -0.0022, 0.2));
    ASSERT_EQ(leaking.size(), 12u);
    EXPECT_EQ(leaking.back(), "2026-12 fail");
    for (size_t i = 0; i + 1 < leaking.size(); ++i)
        EXPECT_NE(leaking[i].substr(8), "fail") << leaking[i];
    // Recalibrated: the months of each calibration pooled alone pass.
    std::string csv = station_year(-0.0022, 0.002, 0);
    std::vector<std::string> apart = month_verdicts(csv, "2026-07-01");
    ASSERT_EQ(apart.size(), 12u);
    for (const std::string &m : apart)
        EXPECT_NE(m.substr(8), "fail") << m;
    // Pooled across it, the slow months' meters read as a leak.
    std::vector<std::string> pooled = month_verdicts(csv);
    EXPECT_TRUE(std::any_of(pooled.begin(), pooled.end(), [](const std::string &m) { return m.substr(8) == "fail"; }));
    // A recalibrated column says the same as the option.
    std::string marked;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);)
        marked += line + (line.rfind("date", 0) == 0 ? ",recalibrated" : line.rfind("2026-07-01", 0) == 0 ? ",yes" : ",") + "\n";
    EXPECT_EQ(month_verdicts(marked), apart);
    json bad = json::parse(call(json{{"command", "leak"}, {"shape", "horizontal"}, {"dims", {"96", "320"}}, {"unit", "in"},
                                     {"ledger", csv}, {"by", "month"}, {"recalibrated", "July"}}
                                    .dump()));
    EXPECT_EQ(bad["error"]["place"], "recalibrated") << bad;
}

// A month's record for an inspector: the PDF's own text (read back by
// pdftotext) holds the station, the tank, the month and its verdicts as
// the ledger and the leak test give them; the deliveries' room is the
// capacity less the stock before; a month not in the ledger is refused
// at its key.
TEST(Call, RecordForAnInspector)
{
    const std::string path = EXAMPLES "/ledger-30-days.csv";
    const std::vector<std::string> tank = {"horizontal", "2.5", "8", "--ends", "asme-fd", "--unit", "m"};
    Temp pdf("");
    std::vector<std::string> args = {"record", path};
    args.insert(args.end(), tank.begin(), tank.end());
    args.insert(args.end(), {"--station", "Route 9 Fuel", "--tank-id", "T-1", "--month", "2026-11", "--output", pdf.path});
    Outcome o = run_args(args);
    if (o.err.find("without cairo") != std::string::npos)
        GTEST_SKIP() << o.err;
    ASSERT_EQ(o.status, 0) << o.err;
    std::string bytes = slurp(pdf.path);
    ASSERT_EQ(bytes.rfind("%PDF-", 0), 0u);
    FILE *p = popen(("pdftotext -layout '" + pdf.path + "' - 2>&1").c_str(), "r");
    ASSERT_TRUE(p);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;)
        text.append(chunk, n);
    ASSERT_EQ(pclose(p), 0) << "pdftotext (poppler-utils) is needed: " << text;
    // The period's verdict word for word as the ledger has it.
    std::vector<std::string> books = {"ledger", path};
    books.insert(books.end(), tank.begin(), tank.end());
    std::string worksheet = run_args(books).out;
    size_t at = worksheet.find("Period 2026-11-01 to 2026-11-30: ");
    ASSERT_NE(at, std::string::npos) << worksheet;
    std::string period = worksheet.substr(at, worksheet.find('\n', at) - at);
    EXPECT_NE(o.out.find(period + "\n"), std::string::npos) << o.out;
    for (const char *want : {"Monthly inventory record 2026-11", "Route 9 Fuel", "Tank: T-1", "Leak test: fail",
                             "water entering: fail", "Delivery 2026-11-09", "Delivery 2026-11-20", "Signature:",
                             "flow-through 35534.800 litres, allowance 847.452 litres"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_NE(o.out.find("Leak test: fail"), std::string::npos) << o.out;
    // With --status the failed month is told by the exit status.
    args.push_back("--status");
    EXPECT_EQ(run_args(args).status, 3);
    // In json: the room before each delivery and the share full after it.
    json req = {{"command", "record"}, {"shape", "horizontal"}, {"dims", {"2.5", "8"}}, {"ends", "asme-fd"}, {"unit", "m"},
                {"ledger", ledger}, {"station", "Route 9 Fuel"}, {"month", "2026-11"}};
    json j = json::parse(call(req.dump()));
    ASSERT_EQ(j["months"].size(), 1u) << j;
    const json &m = j["months"][0];
    EXPECT_EQ(m["reconciliation"], "fail");
    EXPECT_EQ(m["leak"], "fail");
    EXPECT_EQ(m["water_entering"], true);
    ASSERT_EQ(m["deliveries"].size(), 2u);
    json capacity = json::parse(call(json{{"command", "fill"}, {"shape", "horizontal"}, {"dims", {"2.5", "8"}},
                                          {"ends", "asme-fd"}, {"unit", "m"}, {"stick", "2.5"}, {"format", "json"}}
                                         .dump()));
    for (const json &d : m["deliveries"]) {
        double litres = capacity["litres"].get<double>();
        EXPECT_NEAR(d["room"].get<double>() + d["before"].get<double>(), litres, 1e-6 * litres) << d;
        EXPECT_NEAR(d["after_share"].get<double>(), (d["before"].get<double>() + 12000) / litres, 1e-12) << d;
    }
    req["month"] = "2026-12";
    EXPECT_EQ(json::parse(call(req.dump()))["error"]["place"], "month");
    // A ledger too short for a leak test still makes its record, the test
    // inconclusive.
    req.erase("month");
    req["ledger"] = "date,stick,delivered,sold\n2026-11-01,1.2,0,0\n2026-11-02,1.1,0,900\n";
    json short_one = json::parse(call(req.dump()));
    ASSERT_EQ(short_one["months"].size(), 1u) << short_one;
    EXPECT_EQ(short_one["months"][0]["leak"], "inconclusive");
}

// The trade's "oval" oil tank by the names people give it: the
// 275-gallon one (27 by 44 inches, 60 long) lying on its flat side holds
// (17 × 27 + π 13.5²) × 60 cubic inches, and half of it at half its
// height, whichever name reaches it.
TEST(Call, OvalTanksByTheirTradeNames)
{
    const double full = (17 * 27 + M_PI * 13.5 * 13.5) * 60 / 231;
    for (const char *name : {"horizontal-cartouche", "oval-horizontal", "obround-horizontal", "Oval-Horizontal"}) {
        json j = json::parse(call(json{{"command", "fill"}, {"shape", name}, {"dims", {"44", "27"}}, {"length", "60"},
                                       {"unit", "in"}, {"stick", "13.5"}, {"format", "json"}}
                                      .dump()));
        ASSERT_TRUE(j.contains("us_gallons")) << name << " " << j;
        EXPECT_NEAR(j["us_gallons"].get<double>(), 0.5 * full, 1e-9 * full) << name;
    }
    json standing = json::parse(call(R"({"command":"fill","shape":"oval-vertical","dims":["27","44"],"length":"60",)"
                                     R"("unit":"in","stick":"44","format":"json"})"));
    EXPECT_NEAR(standing.value("us_gallons", 0.0), full, 1e-9 * full) << standing;
    EXPECT_EQ(json::parse(call(R"({"command":"fill","shape":"oval","stick":"1"})"))["error"]["place"], "shape");
}

// The common tanks by name: each preset's capacity is its shape's closed
// form over the dimensions its source gives, within 10 % of its nominal;
// a fill by --preset is the fill of the tank file describe writes for it,
// to the byte; what a request gives itself wins over the preset's.
TEST(Call, PresetsAreTheirTankFiles)
{
    const double pi = M_PI, gallon = 231;
    auto obround = [&](double w, double h, double l) { return (pi * w * w / 4 + w * (h - w)) * l / gallon; };
    auto hemispherical = [&](double d, double overall) { return (pi * d * d / 4 * (overall - d) + pi * d * d * d / 6) / gallon; };
    auto ellipsoidal = [&](double d, double overall) { return (pi * d * d / 4 * (overall - d / 2) + pi * d * d * d / 12) / gallon; };
    const std::map<std::string, double> closed = {
        {"oil-275-vertical", obround(26.85, 43.85, 59.85)},  {"oil-275-horizontal", obround(26.85, 43.85, 59.85)},
        {"oil-330-vertical", obround(26.85, 43.85, 71.85)},  {"oil-330-horizontal", obround(26.85, 43.85, 71.85)},
        {"propane-125", ellipsoidal(24, 66)},                 {"propane-250", hemispherical(32, 87)},
        {"propane-320", hemispherical(30, 114)},              {"propane-500", hemispherical(38, 118)},
        {"propane-1000", hemispherical(41, 191)},             {"ibc-1000l", 1.150 * 0.935 * 0.972 * 1000},
    };
    json list = json::parse(call(R"({"command":"presets","format":"json"})"));
    ASSERT_EQ(list.size(), closed.size()) << list;
    for (const json &p : list) {
        std::string name = p["name"];
        ASSERT_TRUE(closed.count(name)) << name;
        double capacity = p["capacity"], nominal = p["nominal"];
        EXPECT_NEAR(capacity, closed.at(name), 1e-9 * capacity) << name;
        EXPECT_LT(std::fabs(capacity - nominal), 0.1 * nominal) << name;
        EXPECT_NEAR(p["difference_percent"].get<double>(), (capacity - nominal) / nominal * 100, 1e-9) << name;
        EXPECT_FALSE(p["source"].get<std::string>().empty()) << name;
        // Its tank file, and a fill part of the way up by either.
        Outcome file = run_args({"describe", "--preset", name});
        ASSERT_EQ(file.status, 0) << file.err;
        Temp toml(file.out);
        std::string depth = name == "ibc-1000l" ? "388.8" : name.rfind("oil-275-h", 0) == 0 || name.rfind("oil-330-h", 0) == 0 ? "10.74" : "12";
        Outcome by_file = run_args({"fill", "--tank", toml.path, "--stick", depth, "--format", "json"});
        Outcome by_name = run_args({"fill", "--preset", name, "--stick", depth, "--format", "json"});
        ASSERT_EQ(by_name.status, 0) << by_name.err;
        EXPECT_EQ(by_name.out, by_file.out) << name;
        EXPECT_EQ(json::parse(by_name.out)["percent"], json::parse(by_file.out)["percent"]);
    }
    // A propane tank's answer says its gauge's reading and its fill limit;
    // an oil tank's says neither.
    EXPECT_NE(run_args({"fill", "--preset", "propane-250", "--stick", "16"}).out.find(
                  "\nIts gauge reads 50.00% of the water capacity; it is filled to 80% at most\n"),
              std::string::npos);
    EXPECT_EQ(run_args({"fill", "--preset", "oil-275-vertical", "--stick", "16"}).out.find("gauge"), std::string::npos);
    // The preset's length gives way to the request's own.
    json longer = json::parse(call(R"({"command":"fill","preset":"oil-275-vertical","length":"71.85","stick":"43.85","format":"json"})"));
    EXPECT_NEAR(longer.value("us_gallons", 0.0), closed.at("oil-330-vertical"), 1e-9 * closed.at("oil-330-vertical")) << longer;
    EXPECT_EQ(json::parse(call(R"({"command":"fill","preset":"oil-280","stick":"1"})"))["error"]["place"], "preset");
    EXPECT_EQ(json::parse(call(R"({"command":"presets","shape":"a"})"))["error"]["place"], "shape");   // a list, of no tank
}

// A fitted tank file says what was fitted, and leak with it says so: a
// leak in the days it was fitted to may be in the tank's shape instead.
TEST(Call, LeakWithAFittedTankSaysSo)
{
    Temp file("");
    Outcome fit = run_args({"fit", EXAMPLES "/ledger-60-days-tilted.csv", "horizontal", "96", "240", "--unit", "in",
                            "--dip-at", "30", "--output", file.path});
    ASSERT_EQ(fit.status, 0) << fit.err;
    std::string toml = slurp(file.path);
    EXPECT_NE(toml.find("\nfitted = \"tilt 0.0203"), std::string::npos) << toml;
    EXPECT_NE(toml.find(", to a ledger's 55 days\"\n"), std::string::npos) << toml;
    Outcome leak = run_args({"leak", EXAMPLES "/ledger-60-days-tilted.csv", "--tank", file.path});
    EXPECT_NE(leak.out.find("\nThe tank is as fitted (tilt 0.0203"), std::string::npos) << leak.out;
    json j = json::parse(run_args({"leak", EXAMPLES "/ledger-60-days-tilted.csv", "--tank", file.path, "--format", "json"}).out);
    EXPECT_EQ(j.value("fitted", "").rfind("tilt 0.0203", 0), 0u) << j;
    // The tank as drawn says nothing of a fit.
    json plain = json::parse(run_args({"leak", EXAMPLES "/ledger-60-days-tilted.csv", "horizontal", "96", "240", "--unit", "in",
                                       "--dip-at", "30", "--format", "json"}).out);
    EXPECT_FALSE(plain.contains("fitted"));
}

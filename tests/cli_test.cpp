// The command line, end to end: the built program run with arguments. Its
// numbers are compared with the dialogue's lines and, in csv and json,
// with the very doubles that the same functions give in this process.
#include "call.h"
#include "e2e/run.h"
#include "exact.h"
#include "heads.h"
#include "output.h"
#include "stick.h"
#include "table.h"
#include "tanks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <sstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

std::vector<std::string> lines_of(const std::string &s)
{
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// The dialogue's lines that start with `lead` (after a prompt, for some),
// each with its newline.
std::string dialogue_lines(const std::string &answers, const std::string &lead)
{
    Outcome r = run(answers);
    EXPECT_EQ(r.status, 0) << answers;
    std::string got;
    for (const std::string &l : lines_of(r.out)) {
        size_t p = l.find(lead);
        if (p != std::string::npos)
            got += l.substr(p) + "\n";
    }
    return got;
}

// The rows of a csv text: fields read back with strtod.
std::vector<std::vector<double>> csv_rows(const std::string &s, std::string &header)
{
    std::vector<std::vector<double>> rows;
    std::vector<std::string> ls = lines_of(s);
    header = ls.empty() ? "" : ls[0];
    for (size_t k = 1; k < ls.size(); ++k) {
        EXPECT_EQ(ls[k].back(), '\r');   // lines end in CR LF
        std::vector<double> row;
        std::istringstream in(ls[k]);
        for (std::string f; std::getline(in, f, ',');)
            row.push_back(strtod(f.c_str(), nullptr));
        rows.push_back(row);
    }
    return rows;
}

struct Case {
    char shape;
    Args dims;
    const char *inc;
};

const Case tanks[] = {
    {'a', {}, "10"}, {'b', {}, "10"}, {'c', {}, "10"}, {'d', {}, "10"}, {'e', {}, "10"},
    {'f', {}, "10"}, {'g', {}, "10"}, {'h', {}, "10"}, {'i', {}, "10"},
    {'a', {"7.3"}, "3"}, {'b', {"2.5"}, "7"}, {'c', {"3", "11"}, "0.3"}, {'d', {"3", "9"}, "2"},
    {'e', {"9", "3"}, "5"}, {'f', {"3", "5", "2"}, "4"}, {'g', {"9", "9", "3"}, "25"},
    {'h', {"6", "6"}, "12.5"}, {'i', {"100", "840", "800"}, "1"}, {'i', {}, "0.5"},
    {'i', {"100", "925", "800"}, "30"}, {'a', {"10"}, "100"}, {'e', {}, "0.01"},
};

// The dialogue's answers for a tank: the key, the dimensions typed (the
// left-out ones by empty lines), the default reading, then the increment.
std::string answers(const Case &t, const std::string &reading = "")
{
    std::string a(1, t.shape);
    for (size_t i = 0; i < static_cast<size_t>(shape_with(t.shape)->dims); ++i)
        a += (i < t.dims.size() ? t.dims[i] : "") + "\n";
    return a + reading + "\n" + t.inc + "\n";
}

Args table_args(const Case &t, const std::string &format = "text")
{
    Args a{"table", std::string(1, t.shape)};
    a.insert(a.end(), t.dims.begin(), t.dims.end());
    a.insert(a.end(), {"--increment", t.inc, "--format", format});
    return a;
}

// A file of this text, for a test to name; its path.
std::string temp_file(const std::string &text)
{
    char name[] = "/tmp/dipstick-test-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    return name;
}

std::string joined(const Args &a)
{
    std::string s;
    for (const std::string &x : a)
        s += x + " ";
    return s;
}

TEST(Cli, TableTextIsTheDialoguesRows)
{
    for (const Case &t : tanks) {
        Args a = table_args(t);
        SCOPED_TRACE(joined(a));
        Outcome r = run_args(a);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, dialogue_lines(answers(t), "Tank volume = "));
    }
}

// The rows' doubles as the calibration table gives them in this process.
Rows solve_here(const Case &t)
{
    std::string dims;
    for (const std::string &d : t.dims)
        dims += d + "\n";
    return table_rows(make_tank(t.shape, dims + "\n\n\n"), strtod(t.inc, nullptr), stick_for);
}

TEST(Cli, CsvAndJsonHoldTheSameDoubles)
{
    for (const Case &t : tanks) {
        SCOPED_TRACE(joined(table_args(t)));
        Rows here = solve_here(t);
        const std::vector<double> &pcts = here.pcts, &sticks = here.sticks;
        Outcome csv = run_args(table_args(t, "csv"));
        EXPECT_EQ(csv.status, 0);
        std::string header;
        auto rows = csv_rows(csv.out, header);
        EXPECT_EQ(header, "percent,stick\r");
        ASSERT_EQ(rows.size(), pcts.size());
        Outcome js = run_args(table_args(t, "json"));
        EXPECT_EQ(js.status, 0);
        nlohmann::json doc = nlohmann::json::parse(js.out);
        EXPECT_EQ(doc["shape"].get<std::string>().empty(), false);
        ASSERT_EQ(doc["rows"].size(), pcts.size());
        for (size_t k = 0; k < pcts.size(); ++k) {
            ASSERT_EQ(rows[k].size(), 2u);
            EXPECT_TRUE(same_bits(rows[k][0], pcts[k])) << k;
            EXPECT_TRUE(same_bits(rows[k][1], sticks[k])) << k;
            EXPECT_TRUE(same_bits(doc["rows"][k]["percent"].get<double>(), pcts[k])) << k;
            EXPECT_TRUE(same_bits(doc["rows"][k]["stick"].get<double>(), sticks[k])) << k;
        }
    }
}

// fill prints the dialogue's total-volume line (solids) and report line,
// then the liquid volume where there is one.
TEST(Cli, FillTextIsTheDialoguesReport)
{
    struct {
        Case t;
        const char *stick;
    } cases[] = {
        {{'a', {}, "10"}, "3"}, {{'b', {}, "10"}, "0"}, {{'c', {"12", "8"}, "10"}, "3"},
        {{'d', {}, "10"}, "8"}, {{'e', {}, "10"}, "4"}, {{'f', {}, "10"}, "2.5"},
        {{'g', {"8", "6", "5"}, "10"}, "5"}, {{'h', {}, "10"}, "7"}, {{'i', {}, "10"}, "50"},
    };
    for (auto &c : cases) {
        Args a{"fill", std::string(1, c.t.shape)};
        a.insert(a.end(), c.t.dims.begin(), c.t.dims.end());
        a.insert(a.end(), {"--stick", c.stick});
        SCOPED_TRACE(joined(a));
        Outcome r = run_args(a);
        EXPECT_EQ(r.status, 0);
        std::string want = dialogue_lines(answers(c.t, c.stick), "Total volume of ") +
                           dialogue_lines(answers(c.t, c.stick), "Tank has ");
        bool solid = shape_with(c.t.shape)->solid != nullptr;
        if (solid) {
            ASSERT_EQ(r.out.compare(0, want.size(), want), 0) << r.out;
            EXPECT_EQ(r.out.substr(want.size(), 19), "Volume of liquid = ");
        } else {
            EXPECT_EQ(r.out, want);
        }
    }
}

TEST(Cli, FillCsvAndJson)
{
    Tank tank = make_tank('h', "6\n9\n");
    double f = fill_fraction(tank, 2.2);
    Outcome csv = run_args({"fill", "hemispherical", "6", "9", "--stick", "2.2", "--format", "csv"});
    std::string header;
    auto rows = csv_rows(csv.out, header);
    EXPECT_EQ(header, "stick,percent,volume\r");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(same_bits(rows[0][0], 2.2));
    EXPECT_TRUE(same_bits(rows[0][1], f * 100));
    EXPECT_TRUE(same_bits(rows[0][2], tank.capacity * f));
    Outcome js = run_args({"fill", "H", "6", "9", "--stick", "2.2", "--format", "json"});
    nlohmann::json doc = nlohmann::json::parse(js.out);
    EXPECT_EQ(doc["shape"], "hemispherical");
    EXPECT_TRUE(same_bits(doc["percent"].get<double>(), f * 100));
    EXPECT_TRUE(same_bits(doc["volume"].get<double>(), tank.capacity * f));
}

// The double nearest to k tenths, hundredths... of the step's decimal,
// built here from its digits: "0.7" and k give "k×7e-1".
double decimal_multiple(const std::string &step, long k)
{
    std::string digits;
    int exp = 0;
    bool point = false;
    for (char c : step) {
        if (c == '.') {
            point = true;
            continue;
        }
        digits += c;
        exp -= point;
    }
    std::string m = std::to_string(std::stoll(digits) * k) + "e" + std::to_string(exp);
    return strtod(m.c_str(), nullptr);
}

// A dip chart: a row at each decimal multiple of the step below the depth,
// then one at the depth, each with the fill function's value there.
TEST(Cli, StepRowsAreTheFillFunction)
{
    struct {
        char shape;
        const char *dims;
        Args args;
    } cases[] = {
        {'a', "10\n", {"table", "a", "10", "--step", "0.7", "--format", "csv"}},
        {'i', "\n\n\n", {"table", "i", "--step", "3", "--format", "csv"}},
        {'f', "4\n3\n6\n", {"table", "bucket", "--step", "0.1", "--format", "csv"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(joined(c.args));
        Tank tank = make_tank(c.shape, c.dims);
        Outcome r = run_args(c.args);
        EXPECT_EQ(r.status, 0);
        std::string header;
        auto rows = csv_rows(r.out, header);
        std::string step = c.args[c.args.size() - 3];
        size_t below = 0;
        while (decimal_multiple(step, static_cast<long>(below)) < tank.depth)
            ++below;
        ASSERT_EQ(rows.size(), below + 1);
        for (size_t k = 0; k < rows.size(); ++k) {
            double h = k < below ? decimal_multiple(step, static_cast<long>(k)) : tank.depth;
            EXPECT_TRUE(same_bits(rows[k][0], h)) << k;
            EXPECT_TRUE(same_bits(rows[k][1], fill_fraction(tank, h) * 100)) << k;
            if (shape_with(c.shape)->solid) {
                EXPECT_TRUE(same_bits(rows[k][2], tank.capacity * fill_fraction(tank, h))) << k;
            }
        }
    }
}

// The stick column of a chart in csv, as written.
std::vector<std::string> stick_texts(const std::string &csv)
{
    std::vector<std::string> v;
    std::vector<std::string> ls = lines_of(csv);
    for (size_t k = 1; k < ls.size(); ++k)
        v.push_back(ls[k].substr(0, ls[k].find(',')));
    return v;
}

// The multiples are the decimals as written, never one that floating
// multiplication drifts to; a multiple on the depth, or within a millionth
// of the step below it, gives no row of its own.
TEST(Cli, StepChartsEndAtTheDepth)
{
    struct {
        const char *diameter, *step;
        size_t rows;
        std::vector<std::string> last;
    } cases[] = {
        {"0.9", "0.1", 10, {"0.7", "0.8", "0.9"}},
        {"0.9", "0.3", 4, {"0.0", "0.3", "0.6", "0.9"}},
        {"10", "0.1", 101, {"9.8", "9.9", "10.0"}},
        {"10", "0.3", 35, {"9.6", "9.9", "10.0"}},
        {"504.87664512468285", "0.1", 5050, {"504.7", "504.8", "504.87664512468285"}},
        {"504.87664512468285", "0.3", 1684, {"504.3", "504.6", "504.87664512468285"}},
        {"10.0000000001", "1", 11, {"8.0", "9.0", "10.0000000001"}},   // 10 lies 1e-10 below
        {"10.000002", "1", 12, {"9.0", "10.0", "10.000002"}},          // 10 lies 2e-6 below
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.diameter) + " by " + c.step);
        Outcome r = run_args({"table", "a", c.diameter, "--step", c.step, "--format", "csv"});
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> sticks = stick_texts(r.out);
        ASSERT_EQ(sticks.size(), c.rows);
        EXPECT_EQ(std::vector<std::string>(sticks.end() - static_cast<long>(c.last.size()), sticks.end()), c.last);
        for (size_t k = 0; k + 1 < sticks.size(); ++k)
            EXPECT_TRUE(same_bits(strtod(sticks[k].c_str(), nullptr), decimal_multiple(c.step, static_cast<long>(k))))
                << sticks[k];
    }
}

// At most a million rows, counted as written: the depth row included.
TEST(Cli, StepChartRowLimit)
{
    Outcome r = run_args({"table", "a", "0.999999", "--step", "0.000001", "--format", "csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines_of(r.out).size(), 1u + 1000000u);
    r = run_args({"table", "a", "1", "--step", "0.000001", "--format", "csv"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--step: 0.000001 gives more than 1000000 rows"), std::string::npos) << r.err;
}

// Volumes from --length and --unit, against conversions known outside
// the program: a litre is 1000 cm³, an inch 2.54 cm, a US gallon 231 in³.
TEST(Cli, UnitsAndLength)
{
    // A cylinder 1 m across and 2 m long holds π/2 m³ (with the stored π).
    Outcome r = run_args({"fill", "a", "1", "--stick", "1", "--length", "2", "--unit", "m", "--format", "json"});
    nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["unit"], "m");
    EXPECT_NEAR(doc["volume"].get<double>(), 3.1415926535898 / 2, 1e-14);
    EXPECT_NEAR(doc["litres"].get<double>(), 3.1415926535898 / 2 * 1000, 1e-11);
    EXPECT_FALSE(doc.contains("us_gallons"));
    // Without --length a section tank has percentages only.
    r = run_args({"fill", "a", "1", "--stick", "1", "--unit", "m", "--format", "csv"});
    EXPECT_EQ(lines_of(r.out)[0], "stick,percent\r");
    // A sphere 10 in across: 523.599 in³, 8.580 litres, 2.267 US gallons.
    r = run_args({"fill", "b", "10", "--stick", "10", "--unit", "in"});
    EXPECT_EQ(r.out, "Total volume of tank = 523.599 in3, 8.580 litres, 2.267 US gallons\n"
                     "Tank has 100.00% of its full capacity remaining\n"
                     "Volume of liquid = 523.599 in3, 8.580 litres, 2.267 US gallons\n");
    // One cubic foot is 1728 in³: 28.317 litres, 7.481 US gallons.
    r = run_args({"table", "e", "1", "1", "--length", "1.2732395447351", "--unit", "ft", "--step", "1",
                  "--format", "csv"});
    std::string header;
    auto rows = csv_rows(r.out, header);
    EXPECT_EQ(header, "stick,percent,volume,litres,us_gallons\r");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[1][2], 1, 1e-12);
    EXPECT_NEAR(rows[1][3], 28.316846592, 1e-9);
    EXPECT_NEAR(rows[1][4], 1728.0 / 231, 1e-9);
    // Metric units have no gallons; a cubic metre of mm³ is 1000 litres.
    r = run_args({"fill", "b", "1000", "--stick", "1000", "--unit", "mm", "--format", "csv"});
    rows = csv_rows(r.out, header);
    EXPECT_EQ(header, "stick,percent,volume,litres\r");
    EXPECT_NEAR(rows[0][3], rows[0][2] * 1e-6, 1e-9);
    EXPECT_NEAR(rows[0][3], 523.599, 0.001);
}

// The largest tanks' values are printed whole, not cut at a buffer.
TEST(Cli, HugeValuesArePrintedWhole)
{
    auto whole = [](const char *format, double v) {
        std::string s(400, '\0');
        s.resize(static_cast<size_t>(snprintf(&s[0], s.size(), format, v)));
        return s;
    };
    Tank tank = make_tank('b', "1e9\n");
    double f = fill_fraction(tank, 1e8);
    Outcome r = run_args({"fill", "b", "1e9", "--stick", "1e8", "--unit", "mm"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> ls = lines_of(r.out);
    ASSERT_EQ(ls.size(), 3u) << r.out;
    EXPECT_EQ(ls[0], "Total volume of tank = " + whole("%.3lf", tank.capacity) + " mm3, " +
                         whole("%.3lf", tank.capacity * 1e-6) + " litres");
    EXPECT_EQ(ls[2], "Volume of liquid = " + whole("%.3lf", tank.capacity * f) + " mm3, " +
                         whole("%.3lf", tank.capacity * f * 1e-6) + " litres");

    r = run_args({"table", "a", "1e9", "--step", "1e8"});
    ls = lines_of(r.out);
    ASSERT_GT(ls.size(), 2u) << r.out;
    EXPECT_EQ(ls[1].rfind("Stick wetted length = " + whole("%.2lf", 1e8) + ", tank volume = ", 0), 0u) << ls[1];
}

// Every refusal: status 2, nothing on standard output, and on standard
// error a line naming the argument, then a pointer to --help.
// A bound that a message shows, typed back, is the bound: it lies where
// the message says the value may lie. The depth of this standing tank
// has 17 significant digits.
TEST(Cli, BoundsInMessagesReadBack)
{
    Args tank = {"fill", "vertical", "58.453", "14.319", "--bottom", "80-6", "--top", "80-6", "--stick"};
    Args over = tank;
    over.push_back("38.2871860517636");
    Outcome r = run_args(over);
    EXPECT_EQ(r.status, 2);
    std::string lead = "dipstick: --stick: must lie between 0 and the depth ";
    ASSERT_EQ(r.err.rfind(lead, 0), 0u) << r.err;
    std::string depth = r.err.substr(lead.size(), r.err.find(',') - lead.size());
    EXPECT_EQ(depth, "38.287186051763555");
    Args at = tank;
    at.push_back(depth);
    r = run_args(at);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(r.out)[2], "Tank has 100.00% of its full capacity remaining");
    // The dimensions' bounds, typed back, are tanks.
    for (const char *bound : {"0.000001", "1000000000"})
        EXPECT_EQ(run_args({"fill", "a", bound, "--stick", "0"}).status, 0) << bound;
}

TEST(Cli, Refusals)
{
    std::string huge(100000, '7');
    struct {
        Args args;
        std::string says;
    } cases[] = {
        {{"fill", "a", "12abc", "--stick", "1"}, "Tank diameter: '12abc' is not a number"},
        {{"fill", "a", "1,000", "--stick", "1"}, "Tank diameter: '1,000' is not a number"},
        {{"fill", "a", "nan", "--stick", "1"}, "Tank diameter: 'nan' is not a number"},
        {{"fill", "a", "inf", "--stick", "1"}, "Tank diameter: 'inf' is not a number"},
        {{"fill", "a", "0x10", "--stick", "1"}, "Tank diameter: '0x10' is not a number"},
        {{"fill", "a", "1e309", "--stick", "1"}, "Tank diameter: '1e309' is out of range"},
        {{"fill", "a", "", "--stick", "1"}, "Tank diameter: an empty value"},
        {{"fill", "a", "0", "--stick", "0"}, "Tank diameter: must lie between 0.000001 and 1000000000, not 0"},
        {{"fill", "a", "-4", "--stick", "0"}, "Tank diameter: must lie between"},
        {{"fill", "a", "1e10", "--stick", "0"}, "Tank diameter: must lie between"},
        {{"fill", "a", "0.0000009", "--stick", "0"}, "Tank diameter: must lie between"},
        {{"fill", "a", "10", "2", "--stick", "1"}, "too many dimensions: a cylinder has 1"},
        {{"fill", "d", "5", "4", "--stick", "1"}, "vertical cartouche"},
        {{"fill", "d", "11", "--stick", "1"}, "no wider than it is tall (its default)"},
        {{"fill", "e", "4", "5", "--stick", "1"}, "horizontal cartouche"},
        {{"fill", "h", "10", "9", "--stick", "1"}, "diameter"},
        {{"fill", "i", "100", "800", "1000", "--stick", "1"}, "cylindrical portion"},
        {{"fill", "j", "--stick", "1"}, "SHAPE: unknown shape 'j'"},
        // A long word whose shown form holds the word itself is shown once.
        {{"le", std::string(60, 'H') + ".."}, "The following arguments were not expected: " + std::string(60, 'H') + "..."},
        {{"--format", "csv", "table", "a"}, "--format: options go after the command: dipstick table ... --format"},
        {{"--unit=cm", "fill", "a", "--stick", "1"}, "--unit: options go after the command: dipstick fill ... --unit"},
        {{"fill", "cone", "--stick", "1"}, "SHAPE"},
        {{"fill", "a"}, "--stick"},
        {{"fill", "a", "--stick", "10.5"}, "--stick: must lie between 0 and the depth 10, not 10.5"},
        {{"fill", "a", "--stick", "-1"}, "--stick"},
        {{"fill", "a", "--stick", "1e999"}, "--stick: '1e999' is out of range"},
        {{"fill", "a", "--stick="}, "--stick: an empty value"},
        {{"fill", "a", "--stick", ""}, "--stick: an empty value"},
        {{"table", "a", "--increment", "0.001"}, "--increment"},
        {{"table", "a", "--increment", "101"}, "--increment"},
        {{"table", "a", "--increment", "ten"}, "--increment: 'ten' is not a number"},
        {{"table", "a", "--increment="}, "--increment: an empty value"},
        {{"table", "a", "--step", "0"}, "--step: must be greater than 0"},
        {{"table", "a", "--step", "-1"}, "--step: must be greater than 0"},
        {{"table", "a", "--step", "1e-5"}, "--step: 1e-5 gives more than 1000000 rows"},
        {{"table", "a", "--step", "1e309"}, "--step: '1e309' is out of range"},
        {{"table", "a", "--step="}, "--step: an empty value"},
        {{"table", "a", "--step", ""}, "--step: an empty value"},
        {{"table", "a", "--step", "1.00000000000000000000000000000000000000001"}, "significant digits"},
        {{"table", "a", "--step", "1", "--increment", "5"}, "--step"},
        {{"table", "a", "--length", "0"}, "--length: must lie between"},
        {{"table", "a", "--length", "2e9"}, "--length: must lie between"},
        {{"table", "a", "--length="}, "--length: an empty value"},
        {{"table", "a", "--length=", "5"}, "--length: an empty value"},
        {{"table", "b", "--length", "3"}, "--length"},
        {{"table", "a", "--unit", "yd"}, "--unit: unknown unit 'yd'"},
        {{"table", "a", "--unit", ""}, "--unit: an empty value"},
        {{"table", "a", "--format", "xml"}, "--format"},
        {{"table", "a", "--format="}, "--format: an empty value"},
        {{"table", "a", "--colour"}, "--colour"},
        {{"table"}, "SHAPE"},
        {{"bogus"}, "bogus"},
        {{"-x"}, "-x"},
        {{"--format", "csv"}, "--format"},
        // Echoed arguments show control characters escaped and are cut.
        {{"fill", "a\nb", "--stick", "1"}, "'a\\nb': only printable ASCII characters are understood"},
        {{"fill", "\x1b[2J", "--stick", "1"}, "'\\x1b[2J': only printable"},
        {{"fill", "a", "\xef\xbc\x95", "--stick", "1"}, "'\\xef\\xbc\\x95': only printable"},
        {{"fill", "a", huge, "--stick", "1"}, "Tank diameter: '" + std::string(60, '7') + "...' is out of range"},
        {{"fill", "a", "--stick", "1", "--" + huge}, std::string(58, '7') + "..."},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(joined(c.args).substr(0, 80));
        Outcome r = run_args(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        std::vector<std::string> err = lines_of(r.err);
        if (err.size() != 2) {
            ADD_FAILURE() << "not two lines: " << r.err.substr(0, 300);
            continue;
        }
        EXPECT_EQ(err[0].compare(0, 10, "dipstick: "), 0) << r.err;
        EXPECT_NE(err[0].find(c.says), std::string::npos) << r.err;
        EXPECT_LT(err[0].size(), 200u);
        EXPECT_EQ(err[1], "Try 'dipstick --help' for more information.");
    }
}

// Shape names, units and formats in any case.
TEST(Cli, NamesInAnyCase)
{
    Outcome lower = run_args({"table", "cylinder", "250", "--step", "50", "--unit", "cm", "--length", "600",
                              "--format", "csv"});
    EXPECT_EQ(lower.status, 0);
    Outcome upper = run_args({"table", "Cylinder", "250", "--step", "50", "--unit", "CM", "--length", "600",
                              "--format", "CSV"});
    EXPECT_EQ(upper.status, 0);
    EXPECT_EQ(upper.out, lower.out);
    EXPECT_EQ(run_args({"fill", "A", "--stick", "5"}).out, run_args({"fill", "a", "--stick", "5"}).out);
}

// csv numbers read back as the same doubles and are spelled as json
// spells them.
TEST(Cli, CsvNumbersAreSpelledAsJson)
{
    Outcome csv = run_args({"table", "b", "3", "--step", "0.25", "--unit", "ft", "--format", "csv"});
    Outcome js = run_args({"table", "b", "3", "--step", "0.25", "--unit", "ft", "--format", "json"});
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(js.out);
    std::vector<std::string> ls = lines_of(csv.out);
    ASSERT_EQ(ls.size(), doc["rows"].size() + 1);
    EXPECT_EQ(ls[0], "stick,percent,volume,litres,us_gallons\r");
    for (size_t k = 0; k < doc["rows"].size(); ++k) {
        std::string want;
        for (auto &v : doc["rows"][k])
            want += (want.empty() ? "" : ",") + v.dump();
        EXPECT_EQ(ls[k + 1], want + "\r") << k;
    }
}

// Tanks at the ends of the ranges, every shape: each run either gives
// finite numbers, or is refused with nothing on standard output.
TEST(Cli, ExtremeTanksGiveFiniteNumbers)
{
    std::vector<Args> extremes = {
        {"a", "1e9"}, {"a", "1e-6"}, {"b", "1e9"}, {"b", "1e-6"}, {"c", "1e9", "1e-6"}, {"c", "1e-6", "1e9"},
        {"d", "1e-6", "1e9"}, {"d", "1e9", "1e9"}, {"e", "1e9", "1e-6"}, {"e", "1e-6", "1e-6"},
        {"f", "1e9", "1e-6", "1e9"}, {"f", "1e-6", "1e9", "1e-6"}, {"g", "1e9", "1e-6", "1e-6"},
        {"g", "1e-6", "1e9", "1e9"}, {"h", "1e-6", "1e9"}, {"h", "1e9", "1e9"}, {"i", "1e9", "1e9", "1e9"},
        {"i", "1e-6", "1e9", "1e-6"}, {"i", "1e9", "1e9", "1e-6"}, {"i", "1e-6", "1e-6", "1e-6"},
    };
    auto finite = [](const nlohmann::json &j, auto &&self) -> bool {
        if (j.is_number())
            return std::isfinite(j.get<double>());
        if (j.is_null())
            return false;
        if (!j.is_structured())
            return true;
        for (auto &v : j)
            if (!self(v, self))
                return false;
        return true;
    };
    for (Args t : extremes) {
        std::vector<Args> runs;
        Args fill = {"fill"};
        fill.insert(fill.end(), t.begin(), t.end());
        for (const char *stick : {"0", "1e-6"})
            runs.push_back(fill), runs.back().insert(runs.back().end(), {"--stick", stick});
        Args table = {"table"};
        table.insert(table.end(), t.begin(), t.end());
        runs.push_back(table), runs.back().insert(runs.back().end(), {"--increment", "5"});
        runs.push_back(table), runs.back().insert(runs.back().end(), {"--step", "1e8"});
        for (Args run : runs) {
            bool section = !shape_with(run[1][0])->solid;
            run.insert(run.end(), {"--unit", "ft", "--format", "json"});
            if (section)
                run.insert(run.end(), {"--length", "1e9"});
            SCOPED_TRACE(joined(run));
            Outcome r = run_args(run);
            if (r.status == 2) {
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(lines_of(r.err).size(), 2u) << r.err;
                continue;
            }
            EXPECT_EQ(r.status, 0) << r.err;
            nlohmann::json doc = nlohmann::json::parse(r.out);
            EXPECT_TRUE(finite(doc, finite)) << r.out.substr(0, 300);
        }
    }
}

TEST(Cli, HelpAndVersion)
{
    Outcome h = run_args({"--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.err, "");
    EXPECT_EQ(run_args({"-h"}).out, h.out);
    for (const char *s : {"fill", "table", "Examples:", "dipstick table ", "dipstick fill "})
        EXPECT_NE(h.out.find(s), std::string::npos) << s;
    for (const Shape &k : shapes) {
        std::string line = std::string("  ") + (k.menu ? static_cast<char>(k.letter) : ' ') + "  " + k.name;
        EXPECT_NE(h.out.find(line), std::string::npos) << line;
        for (int i = 0; i < k.dims; ++i)
            EXPECT_NE(h.out.find(k.dim[i].label), std::string::npos) << k.dim[i].label;
    }
    for (const HeadForm &f : head_forms)
        EXPECT_NE(h.out.find(std::string("  ") + f.name + f.args + " "), std::string::npos) << f.name;
    EXPECT_NE(h.out.find("Tank diameter [100], (Maximum) Tank length over ends [1000], "
                         "Length of cylindrical portion of tank [800]"),
              std::string::npos);
    // Every example runs as shown (its redirection left to the shell).
    int examples = 0;
#ifdef DIPSTICK_BRIDGE
    // The sensor bridge's commands are listed with the others (their
    // examples are run against a broker, elsewhere).
    for (const Command_row &k : commands)
        EXPECT_NE(h.out.find(std::string("\n  ") + k.name + " "), std::string::npos) << k.name;
#endif
    for (const std::string &l : lines_of(h.out)) {
        if (l.rfind("  dipstick ", 0) != 0)
            continue;
        Args args;
        std::istringstream in(l.substr(11));
        for (std::string w; in >> w && w != ">";)
            args.push_back(w);
        if (command_named(args[0])->program[0])
            continue;
        SCOPED_TRACE(l);
        Outcome r = run_args(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out, "");
        ++examples;
    }
    EXPECT_GE(examples, 3);
    EXPECT_NE(run_args({"fill", "--help"}).out.find("--stick"), std::string::npos);
    Outcome t = run_args({"table", "--help"});
    EXPECT_EQ(t.status, 0);
    EXPECT_NE(t.out.find("--step"), std::string::npos);
    EXPECT_NE(t.out.find("--increment"), std::string::npos);
    for (const char *v : {"--version", "-V"}) {
        Outcome r = run_args({v});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "dipstick " VERSION "\n");
    }
}

// Tanks with standard heads: Jones's worked example through the command
// line, --ullage as the stick at depth less the ullage, and the json's
// description of the tank.
// A tank measured over its heads: the shell is what the heads leave of
// the overall length, so hemispherical heads on an overall length O of a
// lying tank 2 across leave a shell of O - 2, and the capacity is the
// cylinder's and a sphere's (standing: an ellipsoidal top 0.5 deep and a
// hemispherical bottom leave 3.5 of 5, and hold 4.5 pi). The overall
// length and the shell's together, or no longer than the heads, are
// refused; a described tank says what was given.
TEST(Cli, OverallLength)
{
    struct {
        Args tank;
        double capacity;
    } cases[] = {
        {{"horizontal", "2", "--overall", "6", "--ends", "hemispherical"}, M_PI * 4 + 4 * M_PI / 3},
        {{"vertical", "2", "--overall", "5", "--bottom", "hemispherical", "--top", "ellipsoidal"}, 4.5 * M_PI},
        {{"horizontal", "2", "--overall", "6"}, M_PI * 6},
        // Measured outside a wall: the same tanks from outside.
        {{"horizontal", "2.2", "--overall", "6.2", "--wall", "0.1", "--ends", "hemispherical"}, M_PI * 4 + 4 * M_PI / 3},
        {{"vertical", "2.02", "--overall", "5.02", "--wall", "0.01", "--bottom", "hemispherical", "--top", "ellipsoidal"},
         4.5 * M_PI},
        {{"box", "2.02", "3.02", "1.52", "--wall", "0.01"}, 9},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(joined(c.tank));
        Args a = {"fill"};
        a.insert(a.end(), c.tank.begin(), c.tank.end());
        a.insert(a.end(), {"--stick", "1", "--format", "json"});
        Outcome r = run_args(a);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NEAR(nlohmann::json::parse(r.out)["capacity"].get<double>(), c.capacity, c.capacity * 1e-13);
        Args d = {"describe"};
        d.insert(d.end(), c.tank.begin(), c.tank.end());
        Outcome file = run_args(d);
        if (c.tank[0] != std::string("box")) {
            EXPECT_NE(file.out.find("\noverall = "), std::string::npos) << file.out;
            EXPECT_EQ(file.out.find("length = "), std::string::npos) << file.out;
            EXPECT_EQ(file.out.find("height = "), std::string::npos) << file.out;
        }
        // Read back, the file gives the same tank.
        RunOptions from_file;
        from_file.args = {"fill", "--tank", "/dev/stdin", "--stick", "1", "--format", "json"};
        Outcome back = run(file.out, from_file);
        EXPECT_EQ(back.out, r.out);
    }
    // The text says first how the tank was understood: the farm tank 3 m
    // over its ASME heads (each about 0.169 D deep) has a shell of 2.492.
    Outcome farm = run_args({"fill", "horizontal", "1.5", "--overall", "3", "--ends", "asme-fd", "--unit", "m", "--stick", "1"});
    EXPECT_EQ(lines_of(farm.out).at(0), "Tank: a shell 2.492 long, 1.500 across, left head asme-fd 0.254 deep and right head "
                                        "asme-fd 0.254 deep, 3.000 over both heads; capacity 4.950 m3, 4950.448 litres");
    struct {
        Args args;
        const char *says;
    } refused[] = {
        {{"fill", "horizontal", "2", "5", "--overall", "6", "--stick", "1"}, "--overall: give the shell's length or the overall length, not both"},
        {{"fill", "horizontal", "2", "--overall", "2", "--ends", "hemispherical", "--stick", "1"},
         "--overall: must be longer than the heads' depths, 2, not 2"},
        {{"fill", "b", "2", "--overall", "3", "--stick", "1"}, "--overall: only for the tanks with standard heads"},
        {{"fill", "box", "2", "3", "1", "--wall", "1", "--stick", "0.5"}, "--wall: leaves nothing inside: the width 2 less 2 walls is 0"},
        {{"fill", "a", "2", "--wall", "0.1", "--stick", "1"}, "--wall: only for the tanks measured across their walls"},
    };
    for (auto &c : refused) {
        Outcome r = run_args(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// Sticks read in inches and eighths: each form of a reading is the
// nearest double to the length it writes (in feet too), a step of 1/8
// inch is its exact decimal, and --fractions shows sticks so; without a
// unit of inches a fraction is refused with the reason.
TEST(Cli, FractionsOfAnInch)
{
    struct {
        const char *unit, *typed;
        double stick;
    } readings[] = {
        {"in", "47 5/8", 47.625},          {"in", "47-5/8", 47.625},   {"in", "5/8", 0.625},
        {"in", "3' 11 5/8\"", 47.625},     {"in", "11\"", 11},         {"in", "3'", 36},
        {"ft", "3' 11 5/8\"", 381.0 / 96}, {"ft", "3 1/2", 3.5},       {"in", "47.625", 47.625},
    };
    for (auto &c : readings) {
        SCOPED_TRACE(c.typed);
        Outcome r = run_args({"fill", "horizontal", "96", "240", "--unit", c.unit, "--stick", c.typed, "--format", "json"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(same_bits(nlohmann::json::parse(r.out)["stick"].get<double>(), c.stick));
    }
    Outcome chart = run_args({"table", "horizontal", "96", "240", "--unit", "in", "--step", "1/8", "--format", "csv"});
    for (const char *row : {"\r\n0.125,", "\r\n0.375,", "\r\n47.625,"})   // k/8 exactly
        EXPECT_NE(chart.out.find(row), std::string::npos) << row;
    Outcome text = run_args({"table", "horizontal", "96", "240", "--unit", "in", "--increment", "25", "--fractions", "8"});
    EXPECT_NE(text.out.find("stick wetted length = 48\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("stick wetted length = 28 5/8\n"), std::string::npos) << text.out;
    Outcome feet = run_args({"table", "horizontal", "8", "20", "--unit", "ft", "--step", "0.5", "--fractions", "16"});
    EXPECT_NE(feet.out.find("Stick wetted length = 1' 6\", "), std::string::npos) << feet.out;
    struct {
        Args args;
        const char *says;
    } refused[] = {
        {{"fill", "a", "10", "--stick", "1/2"}, "--stick: '1/2' is not a number (fractions of an inch need --unit in or ft)"},
        {{"fill", "a", "10", "--unit", "in", "--stick", "1/0"}, "--stick: '1/0' is not a number"},
        {{"table", "a", "10", "--unit", "cm", "--fractions", "8"}, "--fractions: only for sticks in inches or feet"},
        {{"table", "a", "10", "--unit", "in", "--fractions", "3"}, "--fractions: must be 2, 4, 8, 16, 32 or 64, not 3"},
    };
    for (auto &c : refused) {
        Outcome r = run_args(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// A tilted tank's table: the 100 % that no reading reaches shows the fill
// its reading gives (as a fill at that reading does) and says it was not
// reached, in text, csv and json; a level tank's table has no such row.
TEST(Cli, UnreachedRows)
{
    Args tank = {"horizontal", "2", "5", "--ends", "asme-fd", "--tilt", "0.05", "--dip-at", "4"};
    Args t = {"table"}, c = {"table"}, j = {"table"};
    t.insert(t.end(), tank.begin(), tank.end());
    c = t;
    j = t;
    t.insert(t.end(), {"--increment", "50"});
    c.insert(c.end(), {"--increment", "50", "--format", "csv"});
    j.insert(j.end(), {"--increment", "50", "--format", "json"});
    std::vector<std::string> rows = lines_of(run_args(c).out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "percent,stick,reached\r");
    EXPECT_EQ(rows[1].substr(rows[1].size() - 6), ",true\r");
    std::string last = rows[2].substr(0, rows[2].find(",false"));
    std::string stick = last.substr(last.find(',') + 1);
    Args f = {"fill"};
    f.insert(f.end(), tank.begin(), tank.end());
    f.insert(f.end(), {"--stick", stick, "--format", "json"});
    double percent = nlohmann::json::parse(run_args(f).out)["percent"].get<double>();
    EXPECT_TRUE(same_bits(strtod(last.c_str(), nullptr), percent)) << last << " / " << percent;
    EXPECT_LT(percent, 100);
    EXPECT_NE(run_args(t).out.find(", not reached (100.00% asked)\n"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(run_args(j).out)["rows"][1]["reached"], false);
    EXPECT_EQ(run_args({"table", "horizontal", "2", "5", "--ends", "asme-fd", "--increment", "50", "--format", "csv"}).out,
              "percent,stick\r\n50.0,1.0\r\n100.0,2.0\r\n");
}

// Tilt from two dips taken at once. On the shell, a stick through the
// top at x reaches the bottom 2R tan(theta) before it, where the bottom
// stands x sin(theta) higher, so the readings differ by the openings'
// distance times sin(theta). Near the ends, where a foot stands on a
// head, the tilt found gives both readings the same level: the same fill.
TEST(Cli, TiltFromTwoDips)
{
    auto fill = [](Args args) { return nlohmann::json::parse(run_args(args).out); };
    nlohmann::json two = fill({"fill", "horizontal", "2.5", "8", "--dips", "2:1.2,6:1.16", "--format", "json"});
    EXPECT_NEAR(two["tilt"].get<double>(), std::tan(std::asin(0.04 / 4)), 1e-12);
    EXPECT_EQ(two["dip_at"].get<double>(), 2);
    nlohmann::json one = fill({"fill", "horizontal", "2.5", "8", "--tilt", exact(two["tilt"].get<double>()), "--dip-at", "2",
                               "--stick", "1.2", "--format", "json"});
    EXPECT_EQ(one["percent"], two["percent"]);
    for (const char *dips : {"0.05:1.3,7.95:1.0", "0.3:0.9,7.7:1.4"}) {
        SCOPED_TRACE(dips);
        nlohmann::json d = fill({"fill", "horizontal", "2.5", "8", "--ends", "asme-fd", "--dips", dips, "--format", "json"});
        ASSERT_TRUE(d.contains("tilt")) << d;
        std::string s = exact(d["tilt"].get<double>()), text = dips;
        std::string x2 = text.substr(text.find(',') + 1, text.rfind(':') - text.find(',') - 1), r2 = text.substr(text.rfind(':') + 1);
        nlohmann::json other = fill({"fill", "horizontal", "2.5", "8", "--ends", "asme-fd", "--tilt", s, "--dip-at", x2, "--stick",
                                     r2, "--format", "json"});
        EXPECT_NEAR(other["percent"].get<double>(), d["percent"].get<double>(), 1e-9);
    }
    Outcome both = run_args({"fill", "horizontal", "2.5", "8", "--dips", "2:1.2,6:1.16", "--dip-at", "2"});
    EXPECT_EQ(both.status, 2);
    Outcome none = run_args({"fill", "horizontal", "2.5", "8", "--dips", "0.1:2.4,7.9:0.1"});
    EXPECT_NE(none.err.find("--dips: no tilt within 1 in 10 either way makes the two readings one level"), std::string::npos);
}

// Hostile files and streams: a tank file nested past any tank's needs is
// refused before it is parsed (the parser's stack would not hold it), a
// NUL in a stream's line refuses that line (never a row cut short and
// glued to the next), a folder is named as one, a chart's byte-order mark
// is read past, and a name with control characters is written so that it
// reads back.
TEST(Cli, HostileFilesAndStreams)
{
    auto file = [](const std::string &text) {
        char name[] = "/tmp/dipstick-hostile-XXXXXX";
        int fd = mkstemp(name);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        return std::string(name);
    };
    std::string keys = "a", arrays = "x = ";
    for (int k = 0; k < 300000; ++k)
        keys += ".a";
    arrays += std::string(100000, '[') + std::string(100000, ']');
    for (const std::string &deep : {keys + " = 1\n", arrays + "\n"}) {
        std::string path = file(deep);
        Outcome r = run_args({"fill", "--tank", path, "--stick", "1"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("nests deeper than a tank file does"), std::string::npos) << r.err;
        unlink(path.c_str());
    }
    RunOptions o;
    o.args = {"fill", "horizontal", "2", "8", "--stick", "-", "--format", "csv"};
    Outcome r = run(std::string("a\0b,1\nc,0.5\n", 12), o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dipstick: line 1: --stick: a control character (\\x00) in the line\n");
    EXPECT_EQ(lines_of(r.out).size(), 2u);
    EXPECT_EQ(lines_of(r.out).at(1).rfind("c,0.5,", 0), 0u);
    Outcome folder = run_args({"fill", "--tank", "/tmp", "--stick", "1"});
    EXPECT_NE(folder.err.find("cannot read '/tmp': Is a directory"), std::string::npos) << folder.err;
    std::string bom = file("\xEF\xBB\xBFstick,volume\n0,0\n1,10\n");
    EXPECT_EQ(run_args({"fill", "chart", bom, "--stick", "0.5"}).status, 0);
    unlink(bom.c_str());
    std::string named = file("name = \"a\\tb\\u0001c\\\"d\\u0000e\"\nshape = \"a\"\n");
    Outcome once = run_args({"describe", "--tank", named});
    std::string again = file(once.out);
    EXPECT_EQ(run_args({"describe", "--tank", again}).out, once.out);
    EXPECT_NE(once.out.find("name = \"a\\u0009b\\u0001c\\\"d\\u0000e\"\n"), std::string::npos) << once.out;
    unlink(named.c_str());
    unlink(again.c_str());
    // A letter that is not ASCII: in quotes and comments read as written,
    // outside them refused with its line before the parser meets it.
    struct {
        const char *text, *says;
    } letters[] = {
        {"shape = \"a\"\nname = \"S\xC3\xBC" "d \\\"\xC3\xA9\\\"\" # \xC3\xBC\ndiameter = 1\n", nullptr},
        {"shape = \"a\"\nname = \"\"\"a\"\xC3\xA9\"b\"\"\"\ndiameter = 1\n", nullptr},
        {"shape = \"a\"\n\xC3\xA9 = 1\n", ":2: a letter that is not ASCII outside double quotes"},
        {"\xEF\xB6\xBFshape = \"b\"\n", ":1: a letter that is not ASCII outside double quotes"},
    };
    for (auto &c : letters) {
        std::string path = file(c.text);
        Outcome read = run_args({"describe", "--tank", path});
        if (c.says) {
            EXPECT_EQ(read.status, 2);
            EXPECT_NE(read.err.find(path + c.says), std::string::npos) << read.err;
        } else {
            EXPECT_EQ(read.status, 0) << read.err;
            EXPECT_NE(read.out.find("\xC3\xA9"), std::string::npos) << read.out;
        }
        unlink(path.c_str());
    }
}

// Tilted tanks whose fills once ran for minutes: each ends, with a fill
// between empty and full or a refusal that says the numbers cannot be
// vouched for, never a hang.
TEST(Cli, HardTiltedTanksEnd)
{
    const Args cases[] = {
        {"fill", "horizontal", "2", "8", "--width", "0.05", "--ends", "hemispherical", "--tilt", "0.1", "--stick", "1"},
        {"fill", "horizontal", "2", "8", "--ends", "spherical:0.05", "--tilt", "0.01", "--stick", "1"},
        {"fill", "horizontal", "2", "8", "--ends", "conical:0.05", "--tilt", "0.01", "--stick", "1"},
        {"fill", "horizontal", "2", "8", "--ends", "ellipsoidal:0.1", "--tilt", "0.01", "--stick", "1"},
        {"fill", "horizontal", "2", "8", "--ends", "conical:0.01deg", "--tilt", "0.01", "--stick", "1"},
        {"fill", "horizontal", "0.736", "12.899", "--right", "torispherical:1.969,0.0373", "--tilt", "-0.1", "--stick", "0"},
        {"table", "horizontal", "0.736", "8", "--ends", "ellipsoidal", "--tilt", "0.001", "--increment", "0.5"},
    };
    for (const Args &c : cases) {
        SCOPED_TRACE(joined(c));
        RunOptions o;
        o.args = c;
        o.args.insert(o.args.end(), {"--format", "json"});
        o.seconds = 30;
        Outcome r = run("", o);
        ASSERT_FALSE(r.timed_out);
        if (r.status == 0 && c[0] == std::string("fill")) {
            double percent = nlohmann::json::parse(r.out)["percent"].get<double>();
            EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;
        } else if (r.status != 0) {
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("not finite numbers"), std::string::npos) << r.err;
        }
    }
}

TEST(Cli, TanksWithHeads)
{
    Outcome r = run_args({"fill", "horizontal", "108", "156", "--ends", "asme-fd", "--stick", "36", "--unit", "in"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(", 2028.627 US gallons\n"), std::string::npos) << r.out;

    struct {
        Args tank;
        const char *ullage, *stick;
    } cases[] = {
        {{"horizontal", "2", "5", "--left", "ellipsoidal", "--right", "korbbogen"}, "0.3", "1.7"},
        {{"vertical", "3", "4", "--bottom", "conical:0.8", "--top", "asme-fd"}, "0.25", nullptr},
        {{"vertical", "3", "4"}, "4", "0"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(joined(c.tank));
        Args a = {"fill"};
        a.insert(a.end(), c.tank.begin(), c.tank.end());
        a.insert(a.end(), {"--format", "json", "--ullage", c.ullage});
        Outcome u = run_args(a);
        ASSERT_EQ(u.status, 0) << u.err;
        nlohmann::ordered_json doc = nlohmann::ordered_json::parse(u.out);
        double depth = c.stick ? strtod(c.stick, nullptr) + strtod(c.ullage, nullptr) : 0;
        if (!c.stick) {   // the depth of a standing tank: its heads and its shell
            depth = doc["bottom"]["depth"].get<double>() + doc["height"].get<double>() + doc["top"]["depth"].get<double>();
        }
        double stick = depth - strtod(c.ullage, nullptr);
        EXPECT_TRUE(same_bits(doc["stick"].get<double>(), stick));
        a.resize(a.size() - 2);
        char text[64];
        snprintf(text, sizeof text, "%.17g", stick);
        a.insert(a.end(), {"--stick", text});
        Outcome st = run_args(a);
        EXPECT_EQ(st.out, u.out);
    }

    r = run_args({"fill", "horizontal", "2", "5", "--left", "torispherical:1,0.1", "--stick", "1", "--unit", "m",
                  "--format", "json"});
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (auto &kv : doc.items())
        keys.push_back(kv.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"shape", "unit", "diameter", "length", "overall", "left", "right",
                                              "capacity", "stick", "percent", "volume", "litres"}));
    EXPECT_EQ(doc["shape"], "horizontal");
    EXPECT_EQ(doc["left"]["head"], "torispherical");
    EXPECT_EQ(doc["left"]["crown"], 1.0);
    EXPECT_EQ(doc["left"]["knuckle"], 0.1);
    EXPECT_EQ(doc["right"]["head"], "flat");
    EXPECT_EQ(doc["right"]["depth"], 0.0);
    // Half full at the axis, by symmetry; the capacity is the shell and the head.
    EXPECT_NEAR(doc["percent"].get<double>(), 50, 1e-12);
    EXPECT_NEAR(doc["volume"].get<double>() * 2, doc["capacity"].get<double>(), 1e-12);
}

// A file holds text for a test, and is removed after it.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string &text, const char *name = "tank.toml")
        : path(testing::TempDir() + name)
    {
        FILE *f = fopen(path.c_str(), "wb");
        fputs(text.c_str(), f);
        fclose(f);
    }
    ~TempFile() { remove(path.c_str()); }
};

// A tank file: what describe writes, read back, is the same tank and the
// same file; the command line's options win over the file's; what makes
// no tank is refused naming the file, the line and the key.
TEST(Cli, TankFiles)
{
    std::vector<Args> described = {
        {"horizontal", "2.5", "8", "--ends", "asme-fd", "--tilt", "0.01", "--dip-at", "2", "--unit", "m"},
        {"horizontal", "2", "5", "--left", "conical:30deg", "--right", "torispherical:2,0.05", "--width", "3"},
        {"vertical", "3", "4", "--bottom", "ellipsoidal:0.4", "--offset", "0.1", "--reference-height", "5"},
        {"c", "12", "8", "--length", "20", "--unit", "ft"},
        {"box", "2", "3", "1.5"},
        {"i"},
    };
    for (const Args &tank : described) {
        SCOPED_TRACE(joined(tank));
        Args d = {"describe"};
        d.insert(d.end(), tank.begin(), tank.end());
        d.insert(d.end(), {"--name", "a \"tank\""});
        Outcome file = run_args(d);
        ASSERT_EQ(file.status, 0) << file.err;
        TempFile f(file.out);
        EXPECT_EQ(run_args({"describe", "--tank", f.path}).out, file.out);
        Args by_args = {"table"}, by_file = {"table", "--tank", f.path};
        by_args.insert(by_args.end(), tank.begin(), tank.end());
        for (Args *a : {&by_args, &by_file})
            a->insert(a->end(), {"--increment", "5", "--format", "csv"});
        Outcome x = run_args(by_args), y = run_args(by_file);
        EXPECT_EQ(x.status, 0) << x.err;
        EXPECT_EQ(x.out, y.out);
    }
    TempFile f("name = \"diesel\"\nshape = \"horizontal\"\ndiameter = 2.5\nlength = 8\nends = \"asme-fd\"\ntilt = 0.01\n");
    EXPECT_EQ(run_args({"fill", "--tank", f.path, "--tilt", "0", "--stick", "1", "--format", "json"}).out,
              run_args({"fill", "horizontal", "2.5", "8", "--ends", "asme-fd", "--stick", "1", "--format", "json"}).out);
    EXPECT_EQ(run_args({"fill", "--tank", f.path, "horizontal", "2", "--stick", "1", "--format", "json"}).out,
              run_args({"fill", "horizontal", "2", "--ends", "asme-fd", "--tilt", "0.01", "--stick", "1", "--format", "json"}).out);
    struct {
        std::string text, says;
    } bad[] = {
        {"shape = \"horizontal\"\ntilt = 0.5\n", ":2: tilt: must lie between -0.1 and 0.1, not 0.5"},
        {"shape = \"horizontal\"\n\ndiametre = 2\n", ":3: diametre: unknown key (name, diameter, length, preset, shape,"},
        {"shape = \"a\"\ndiameter = [2]\n", ":2: diameter: must be a finite number or a text"},
        {"shape = \"a\"\ndiameter = 0\n", ":2: diameter: must lie between 0.000001 and 1000000000, not 0"},
        {"shape = \"a\"\nends = \"flat\"\n", ":2: ends: only for the tanks with standard heads"},
        {"shape = \"horizontal\"\nleft = \"dome\"\n", ":2: left: 'dome': unknown head"},
        {"shape = \"cone\"\n", ":1: shape: unknown shape 'cone'"},
        {"shape = \n", ":1: "},
        {"name = 3\nshape = \"a\"\n", ":1: name: must be a text"},
    };
    for (auto &b : bad) {
        TempFile g(b.text);
        Outcome r = run_args({"fill", "--tank", g.path, "--stick", "1"});
        EXPECT_EQ(r.status, 2) << b.text;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(g.path + b.says), std::string::npos) << r.err;
    }
    Outcome none = run_args({"fill", "--tank", testing::TempDir() + "no-such.toml", "--stick", "1"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("--tank: cannot read"), std::string::npos) << none.err;
}

// Readings in bulk: a row for each good line, as a single fill gives it,
// csv fields before the reading passed through; a bad line named on
// standard error by its number, and the rest go on; status 2 then.
TEST(Cli, ReadingsInBulk)
{
    RunOptions o;
    o.args = {"fill", "a", "10", "--length", "20", "--unit", "cm", "--stick", "-", "--format", "csv"};
    Outcome r = run("1\n2.5\nabc\n\n2026-12-24T10:00,3\n11\n4\r\n", o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dipstick: line 3: --stick: 'abc' is not a number\n"
                     "dipstick: line 5: --stick: 2 fields, not 1 as in the first row\n"
                     "dipstick: line 6: --stick: must lie between 0 and the depth 10, not 11\n");
    std::string want = "stick,percent,volume,litres\r\n";
    for (const char *stick : {"1", "2.5", "4"}) {
        std::string one = run_args({"fill", "a", "10", "--length", "20", "--unit", "cm", "--stick", stick, "--format", "csv"}).out;
        want += one.substr(one.find('\n') + 1);
    }
    EXPECT_EQ(r.out, want);
    // Time stamps pass through, in csv as fields (quoted only where csv
    // needs it), in json as texts.
    o.args = {"fill", "horizontal", "--ends", "klopper", "--ullage", "-", "--format", "csv"};
    r = run("2026-12-24T10:00,\"site 1\",2\n2026-12-24T10:01,\"site 1\",\"3\"\n", o);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> ls = lines_of(r.out);
    ASSERT_EQ(ls.size(), 3u);
    EXPECT_EQ(ls[0], "field1,field2,stick,percent,volume\r");
    EXPECT_EQ(ls[1].rfind("2026-12-24T10:00,site 1,8.0,", 0), 0u) << ls[1];
    EXPECT_EQ(ls[2].rfind("2026-12-24T10:01,site 1,7.0,", 0), 0u) << ls[2];
    o.args = {"fill", "a", "--stick", "-", "--format", "json"};
    r = run("t1,3\n", o);
    nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["fields"], nlohmann::json::array({"t1"}));
    EXPECT_EQ(j["stick"], 3.0);
}

// A sensor's stream as loggers write it: a header that names the fields,
// spaces after the commas, noise a hair beyond full or empty clamped
// (farther out still refused), and an ullage echoed as typed.
TEST(Cli, ReadingsInBulkFromASensor)
{
    RunOptions o;
    o.args = {"fill", "a", "10", "--stick", "-", "--format", "csv", "--clamp", "0.01"};
    Outcome r = run("time,level\n10:00, 2\n10:01,10.005\n10:02,-0.004\n10:03,10.02\n", o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dipstick: line 5: --stick: must lie between 0 and the depth 10, not 10.02\n");
    std::vector<std::string> ls = lines_of(r.out);
    ASSERT_EQ(ls.size(), 4u) << r.out;
    EXPECT_EQ(ls[0], "time,stick,percent,clamped\r");
    EXPECT_EQ(ls[1].rfind("10:00,2.0,", 0), 0u) << ls[1];
    EXPECT_EQ(ls[1].substr(ls[1].size() - 7), ",false\r");
    EXPECT_EQ(ls[2].rfind("10:01,10.0,99.99999999999", 0), 0u) << ls[2];   // the stored pi of the cylinder's fill, at full depth
    EXPECT_EQ(ls[2].substr(ls[2].size() - 6), ",true\r");
    EXPECT_EQ(ls[3], "10:02,0.0,0.0,true\r");
    o.args = {"fill", "a", "10", "--stick", "-", "--format", "json", "--clamp", "0.01"};
    r = run("10.005\n", o);
    EXPECT_EQ(nlohmann::json::parse(r.out)["clamped"], true);
    o.args = {"fill", "a", "2", "--reference-height", "2", "--ullage", "-", "--format", "csv"};
    r = run("0.30\n", o);
    EXPECT_EQ(lines_of(r.out).at(1).rfind("1.7,0.3,", 0), 0u) << r.out;
}

// Each row is written as soon as the program would wait for its next
// line: the first row arrives while the input is still open, whether the
// output is a pipe or a file that another program follows.
TEST(Cli, ReadingsInBulkArriveAtOnce)
{
    for (bool to_file : {false, true}) {
        SCOPED_TRACE(to_file ? "a file" : "a pipe");
        int in[2], out[2] = {-1, -1};
        ASSERT_EQ(pipe(in), 0);
        char name[] = "/tmp/dipstick-followed-XXXXXX";
        if (to_file) {
            out[1] = mkstemp(name);
            out[0] = open(name, O_RDONLY);
            unlink(name);
        } else {
            ASSERT_EQ(pipe(out), 0);
        }
        ASSERT_GE(out[0], 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl(DIPSTICK, DIPSTICK, "fill", "a", "--stick", "-", "--format", "csv", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        std::string got;
        auto read_lines = [&](size_t n) {
            for (int waited = 0; static_cast<size_t>(std::count(got.begin(), got.end(), '\n')) < n && waited < 20000;) {
                char buf[256];
                ssize_t k = 0;
                if (to_file) {   // a follower reads on as the file grows
                    k = read(out[0], buf, sizeof buf);
                    if (k == 0) {
                        usleep(10000);
                        waited += 10;
                        continue;
                    }
                } else {
                    pollfd p{out[0], POLLIN, 0};
                    if (poll(&p, 1, 20000) <= 0)
                        break;
                    k = read(out[0], buf, sizeof buf);
                }
                if (k <= 0)
                    break;
                got.append(buf, static_cast<size_t>(k));
            }
            return got;
        };
        ASSERT_EQ(write(in[1], "3\n", 2), 2);
        EXPECT_EQ(read_lines(2).rfind("stick,percent\r\n3.0,", 0), 0u) << got;
        ASSERT_EQ(write(in[1], "4\n", 2), 2);
        EXPECT_NE(read_lines(3).find("\r\n4.0,"), std::string::npos) << got;
        close(in[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        close(out[0]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// A maker's chart, by its file or in a tank file: its tables are any
// tank's; a tank compared with the chart made of its own volumes differs
// by nothing, and tilted it does.
// A maker's chart in gallons read as gallons, and one whose header says
// volume (cubic inches here) for what are gallons: the comparison warns
// that the capacities differ, naming the likely causes, on standard error
// and in its json.
TEST(Cli, ChartInGallonsAndAWarning)
{
    char in_gallons[] = "/tmp/dipstick-gallons-XXXXXX", mislabelled[] = "/tmp/dipstick-mislabelled-XXXXXX";
    int a = mkstemp(in_gallons), b = mkstemp(mislabelled);
    const char gal[] = "stick,gallons\n0,0\n24,262.5\n48,525\n", vol[] = "stick,volume\n0,0\n24,262.5\n48,525\n";
    ASSERT_EQ(write(a, gal, sizeof gal - 1), static_cast<ssize_t>(sizeof gal - 1));
    ASSERT_EQ(write(b, vol, sizeof vol - 1), static_cast<ssize_t>(sizeof vol - 1));
    close(a);
    close(b);
    Outcome r = run_args({"fill", "chart", in_gallons, "--stick", "48", "--unit", "in", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(nlohmann::json::parse(r.out)["us_gallons"].get<double>(), 525, 1e-9);
    Outcome w = run_args({"compare", mislabelled, "horizontal", "48", "67", "--unit", "in"});
    EXPECT_EQ(w.status, 0);
    EXPECT_NE(w.err.find("dipstick: warning: the chart holds 525.000 and the tank "), std::string::npos) << w.err;
    EXPECT_NE(w.err.find("check the chart's volume unit"), std::string::npos) << w.err;
    Outcome j = run_args({"compare", mislabelled, "horizontal", "48", "67", "--unit", "in", "--format", "json"});
    EXPECT_EQ(j.err, "");
    EXPECT_NE(nlohmann::json::parse(j.out)["warning"].get<std::string>().find("less"), std::string::npos);
    Outcome fine = run_args({"compare", in_gallons, "horizontal", "48", "67", "--unit", "in"});
    EXPECT_EQ(fine.err.find("warning"), std::string::npos) << fine.err;
    unlink(in_gallons);
    unlink(mislabelled);
}

TEST(Cli, MakersChartAndCompare)
{
    TempFile csv("stick,volume\n0,0\n10,50\n20,180\n30,400\n40,640\n50,800\n", "maker.csv");
    Outcome r = run_args({"table", "chart", csv.path, "--step", "10", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "stick,percent,volume\r\n0.0,0.0,0.0\r\n10.0,6.25,50.0\r\n20.0,22.5,180.0\r\n"
                     "30.0,50.0,400.0\r\n40.0,80.0,640.0\r\n50.0,100.0,800.0\r\n");
    Outcome file = run_args({"describe", "chart", csv.path});
    TempFile toml(file.out, "chart.toml");
    for (const char *stick : {"15", "37.25"})
        EXPECT_EQ(run_args({"fill", "--tank", toml.path, "--stick", stick, "--format", "json"}).out,
                  run_args({"fill", "chart", csv.path, "--stick", stick, "--format", "json"}).out);
    TempFile by_path("shape = \"chart\"\nchart = \"maker.csv\"\n", "by-path.toml");
    EXPECT_EQ(run_args({"fill", "--tank", by_path.path, "--stick", "15"}).out,
              run_args({"fill", "chart", csv.path, "--stick", "15"}).out);
    Outcome bad = run_args({"fill", "chart", "--stick", "1"});
    EXPECT_EQ(bad.status, 2);

    Args tank = {"horizontal", "2", "5", "--ends", "klopper"};
    Args chart = {"table"};
    chart.insert(chart.end(), tank.begin(), tank.end());
    chart.insert(chart.end(), {"--step", "0.25", "--format", "csv"});
    std::string header, made = "stick,volume\n";
    for (auto &row : csv_rows(run_args(chart).out, header))
        made += exact(row[0]) + "," + exact(row[2]) + "\n";
    TempFile own(made, "own.csv");
    Args same = {"compare", own.path};
    same.insert(same.end(), tank.begin(), tank.end());
    same.insert(same.end(), {"--format", "json"});
    nlohmann::json j = nlohmann::json::parse(run_args(same).out);
    EXPECT_EQ(j["largest"]["difference"], 0.0);
    same.insert(same.end(), {"--tilt", "0.01"});
    j = nlohmann::json::parse(run_args(same).out);
    EXPECT_GT(j["largest"]["percent_of_capacity"].get<double>(), 0.01);
    EXPECT_EQ(j["rows"].size(), 9u);
}

// A chart by volume: a row at each multiple of the step, in litres here,
// whose stick holds that volume, then the full tank; the readings rise.
// With a zero above the stick's foot the readings are the stick's own.
TEST(Cli, ChartByVolume)
{
    for (Args extra : {Args{}, Args{"--offset", "0.1"}}) {
        Args a = {"table", "horizontal", "2", "5", "--ends", "klopper", "--unit", "m", "--volume-step", "500L", "--format", "csv"};
        a.insert(a.end(), extra.begin(), extra.end());
        SCOPED_TRACE(joined(a));
        Outcome r = run_args(a);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string header;
        auto rows = csv_rows(r.out, header);
        EXPECT_EQ(header, "stick,percent,volume,litres\r");
        ASSERT_GT(rows.size(), 10u);
        for (size_t k = 0; k + 1 < rows.size(); ++k) {
            EXPECT_NEAR(rows[k][3], 500.0 * static_cast<double>(k + 1), 1e-9) << k;
            if (k) {
                EXPECT_GT(rows[k][0], rows[k - 1][0]) << k;
            }
            // The fill at the row's reading holds the row's volume.
            Args f = {"fill", "horizontal", "2", "5", "--ends", "klopper", "--unit", "m", "--format", "json", "--stick",
                      exact(rows[k][0])};
            f.insert(f.end(), extra.begin(), extra.end());
            double held = nlohmann::json::parse(run_args(f).out)["litres"].get<double>();
            EXPECT_NEAR(held, rows[k][3], 1e-9 * rows.back()[3]) << k;
        }
        EXPECT_EQ(rows.back()[1], 100);
    }
}

// A box is its height's share; an oval lying tank the round one's
// fractions with its volumes stretched by its width over its diameter.
TEST(Cli, BoxAndOval)
{
    nlohmann::json box = nlohmann::json::parse(run_args({"fill", "box", "2", "3", "1.5", "--stick", "0.6", "--format", "json"}).out);
    EXPECT_EQ(box["capacity"], 9.0);
    EXPECT_NEAR(box["volume"].get<double>(), 3.6, 1e-15);
    Args round = {"fill", "horizontal", "2", "5", "--ends", "80-10", "--stick", "0.7", "--format", "json"};
    Args oval = round;
    oval.insert(oval.end(), {"--width", "3.5"});
    nlohmann::json r = nlohmann::json::parse(run_args(round).out), o = nlohmann::json::parse(run_args(oval).out);
    EXPECT_EQ(r["percent"], o["percent"]);
    EXPECT_NEAR(o["capacity"].get<double>(), r["capacity"].get<double>() * 1.75, 1e-14 * o["capacity"].get<double>());
    EXPECT_NEAR(o["volume"].get<double>(), r["volume"].get<double>() * 1.75, 1e-14 * o["capacity"].get<double>());
}

// Tilted, a level tank's numbers are what they were; a table of a tilted
// tank inverts its fills, its unreachable rows at the stick's ends.
TEST(Cli, TiltedTables)
{
    Args level = {"fill", "horizontal", "2", "5", "--ends", "asme-fd", "--stick", "0.8", "--format", "json"};
    Args zero = level;
    zero.insert(zero.end(), {"--tilt", "0", "--dip-at", "1"});
    EXPECT_EQ(run_args(level).out, run_args(zero).out);
    Args tank = {"horizontal", "2", "5", "--ends", "asme-fd", "--tilt", "0.05", "--dip-at", "4"};
    Args t = {"table"};
    t.insert(t.end(), tank.begin(), tank.end());
    t.insert(t.end(), {"--increment", "2", "--format", "csv"});
    Outcome r = run_args(t);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string header;
    auto rows = csv_rows(r.out, header);
    Args f0 = {"fill"};
    f0.insert(f0.end(), tank.begin(), tank.end());
    f0.insert(f0.end(), {"--format", "json", "--stick"});
    Args empty = f0, full = f0;
    empty.push_back("0");
    nlohmann::json e = nlohmann::json::parse(run_args(empty).out);
    double depth = e["depth"].get<double>(), low = e["percent"].get<double>();
    EXPECT_GT(low, 0);   // at a reading of 0 the lower end holds liquid
    full.push_back(exact(depth));
    double high = nlohmann::json::parse(run_args(full).out)["percent"].get<double>();
    EXPECT_LT(high, 100);   // at the full depth the higher end holds air
    for (size_t k = 0; k + 1 < rows.size(); ++k) {
        double pct = rows[k][0], stick = rows[k][1];
        if (pct <= low) {
            EXPECT_EQ(stick, 0) << pct;
        } else if (pct >= high) {
            EXPECT_EQ(stick, depth) << pct;
        } else {
            Args f = f0;
            f.push_back(exact(stick));
            EXPECT_NEAR(nlohmann::json::parse(run_args(f).out)["percent"].get<double>(), pct, 1e-9) << pct;
        }
    }
}

// Every table of these tanks in every format: the csv and json rows are
// the same doubles, the text rows their two-decimal forms; by percentage
// each stick is where the fill passes its percentage, to 1e-12 of the depth.
TEST(Cli, TablesOfTanksWithHeads)
{
    std::vector<Args> vessels = {
        {"horizontal", "2", "5", "--ends", "klopper"},
        {"vertical", "1.5", "2", "--bottom", "hemispherical", "--top", "spherical:0.3"},
    };
    for (const Args &t : vessels)
        for (const char *by : {"--increment", "--step"}) {
            Args a = {"table"};
            a.insert(a.end(), t.begin(), t.end());
            a.insert(a.end(), {by, std::string(by) == "--step" ? "0.1" : "2.5", "--unit", "m"});
            SCOPED_TRACE(joined(a));
            Args csv_args = a, json_args = a;
            csv_args.insert(csv_args.end(), {"--format", "csv"});
            json_args.insert(json_args.end(), {"--format", "json"});
            Outcome text = run_args(a), csv = run_args(csv_args), js = run_args(json_args);
            ASSERT_EQ(text.status, 0) << text.err;
            std::string header;
            auto rows = csv_rows(csv.out, header);
            nlohmann::ordered_json doc = nlohmann::ordered_json::parse(js.out);
            ASSERT_EQ(rows.size(), doc["rows"].size());
            std::vector<std::string> lines = lines_of(text.out);
            ASSERT_EQ(lines.at(0).rfind("Tank: a shell ", 0), 0u);   // the tank as it was understood, then the rows
            lines.erase(lines.begin());
            ASSERT_EQ(lines.size(), rows.size());
            bool by_step = std::string(by) == "--step";
            double depth = 0;
            for (size_t k = 0; k < rows.size(); ++k) {
                size_t c = 0;
                for (auto &kv : doc["rows"][k].items())
                    EXPECT_TRUE(same_bits(rows[k][c++], kv.value().get<double>())) << k << " " << kv.key();
                double stick = doc["rows"][k]["stick"].get<double>(), pct = doc["rows"][k]["percent"].get<double>();
                EXPECT_NE(lines[k].find("length = " + two(stick)), std::string::npos) << lines[k];
                EXPECT_NE(lines[k].find(two(pct) + "%"), std::string::npos) << lines[k];
                depth = stick;
            }
            if (by_step)
                continue;
            // The fill just below and just above each row's stick.
            for (size_t k = 0; k + 1 < rows.size(); ++k) {
                double stick = rows[k][1], target = rows[k][0] * 0.01;
                char lo[64], hi[64];
                snprintf(lo, sizeof lo, "%.17g", std::max(0.0, stick - depth * 1e-12));
                snprintf(hi, sizeof hi, "%.17g", std::min(depth, stick + depth * 1e-12));
                Args fl = {"fill"};
                fl.insert(fl.end(), t.begin(), t.end());
                fl.insert(fl.end(), {"--format", "json", "--stick"});
                Args flo = fl, fhi = fl;
                flo.push_back(lo);
                fhi.push_back(hi);
                double below = nlohmann::json::parse(run_args(flo).out)["percent"].get<double>() * 0.01;
                double above = nlohmann::json::parse(run_args(fhi).out)["percent"].get<double>() * 0.01;
                EXPECT_LE(below, target * (1 + 1e-15)) << k;
                EXPECT_GE(above, target * (1 - 1e-15)) << k;
            }
        }
}

TEST(Cli, HeadRefusals)
{
    struct {
        Args args;
        const char *says;
    } cases[] = {
        {{"fill", "horizontal", "--ends", "torispherical:0.1,0.5", "--stick", "1"},
         "--ends: 'torispherical:0.1,0.5': the knuckle radius K must be smaller than the crown radius F"},
        {{"fill", "horizontal", "--left", "torispherical:1,0.7", "--stick", "1"}, "--left: 'torispherical:1,0.7': a knuckle"},
        {{"fill", "vertical", "--bottom", "conical:-1", "--stick", "1"}, "--bottom: 'conical:-1': its depth must lie"},
        {{"fill", "horizontal", "2", "--ends", "spherical:1.5", "--stick", "1"}, "no deeper than half the diameter"},
        {{"fill", "horizontal", "--ends", "dome", "--stick", "1"}, "unknown head"},
        {{"fill", "vertical", "--left", "flat", "--stick", "1"}, "--left: only for a horizontal tank"},
        {{"fill", "horizontal", "--top", "flat", "--stick", "1"}, "--top: only for a vertical tank"},
        {{"fill", "a", "--ends", "flat", "--stick", "1"}, "--ends: only for the tanks with standard heads"},
        {{"fill", "b", "--bottom", "flat", "--stick", "1"}, "--bottom: only for a vertical tank"},
        {{"fill", "horizontal", "--ends", "flat", "--left", "flat", "--stick", "1"}, "--left"},
        {{"fill", "horizontal", "--stick", "1", "--ullage", "1"}, "--ullage"},
        {{"fill", "horizontal"}, "--stick or --ullage is needed"},
        {{"fill", "horizontal", "--ullage", "11"}, "--ullage: must lie between 0 and the depth 10, not 11"},
        {{"fill", "horizontal", "--ullage", "-1"}, "--ullage"},
        {{"fill", "horizontal", "--ends="}, "--ends: an empty value"},
        {{"fill", "j", "--stick", "1"}, "unknown shape 'j'"},
        {{"fill", "horizontal", "0", "--stick", "0"}, "Diameter: must lie between"},
        {{"fill", "vertical", "1", "2e9", "--stick", "0"}, "Height of the shell: must lie between"},
        // How a tank is installed, and where it is read from.
        {{"fill", "vertical", "--tilt", "0.01", "--stick", "1"}, "--tilt: only for a lying tank with standard heads (horizontal)"},
        {{"fill", "a", "--tilt", "0.01", "--stick", "1"}, "--tilt: only for a lying tank with standard heads"},
        {{"fill", "vertical", "--width", "3", "--stick", "1"}, "--width: only for a lying tank with standard heads"},
        {{"fill", "box", "--dip-at", "1", "--stick", "1"}, "--dip-at: only for a lying tank with standard heads"},
        {{"fill", "horizontal", "--tilt", "0.2", "--stick", "1"}, "--tilt: must lie between -0.1 and 0.1, not 0.2"},
        {{"fill", "horizontal", "--dip-at", "31", "--stick", "1"}, "--dip-at: must lie between 0 and the shell's length 30, not 31"},
        {{"fill", "horizontal", "2.5", "8", "--tilt", "0.1", "--dip-at", "0", "--stick", "1"},
         "--dip-at: the stick would meet the left head before the bottom: dip further from that end"},
        {{"fill", "horizontal", "2.5", "8", "--tilt", "-0.1", "--dip-at", "8", "--stick", "1"}, "meet the right head"},
        {{"fill", "horizontal", "--width", "0", "--stick", "1"}, "--width: must lie between 0.000001 and 1000000000, not 0"},
        {{"fill", "a", "--offset", "10", "--stick", "0"}, "--offset: must lie between minus and plus the depth 10, not 10"},
        {{"fill", "a", "--offset", "-10", "--stick", "10"}, "--offset: must lie between minus and plus the depth 10, not -10"},
        {{"fill", "a", "--offset", "-1", "--stick", "0.5"},
         "--stick: must lie between the depth of the stick's zero below the bottom, 1, and the depth less the offset, 11, not 0.5"},
        {{"fill", "a", "--offset", "-1", "--ullage", "10.5"}, "--ullage: must lie between 0 and 10, not 10.5"},
        {{"fill", "a", "--offset", "2", "--stick", "9"}, "--stick: must lie between 0 and the depth less the offset, 8, not 9"},
        {{"fill", "a", "--reference-height", "0", "--ullage", "1"}, "--reference-height: must be greater than 0"},
        {{"fill", "a", "--reference-height", "12", "--ullage", "1"}, "--ullage: must lie between 2 and 12 below the reference height, not 1"},
        {{"table", "a", "--volume-step", "1"}, "--volume-step: the tank has no volume: give its length along the axis"},
        {{"table", "b", "--volume-step", "1L"}, "--volume-step: litres and gallons need the unit of the lengths"},
        {{"table", "b", "10", "--volume-step", "0.0001"}, "--volume-step: 0.0001 gives more than 1000000 rows"},
        {{"table", "b", "--volume-step", "-5"}, "--volume-step: must be greater than 0, not -5"},
        {{"table", "b", "--volume-step", "1", "--step", "1"}, "--volume-step"},
        {{"fill", "horizontal", "--ends", "conical:90deg", "--stick", "1"}, "its angle must lie between 0 and 90 degrees"},
        {{"fill", "horizontal", "0.000001", "1", "--ends", "ellipsoidal", "--stick", "0"}, "its default depth, D/4 = 2.5e-7"},
        {{"fill", "--tank", "/dev/zero", "--stick", "1"}, "--tank: '/dev/zero' is larger than 64 MiB"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(joined(c.args));
        Outcome r = run_args(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(Cli, OutputThatCannotBeWritten)
{
    RunOptions o;
    o.stdout_path = "/dev/full";
    o.args = {"table", "a", "--increment", "0.01", "--format", "csv"};
    Outcome r = run("", o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dipstick: cannot write output: No space left on device\n");
    o.args = {"fill", "a", "--stick", "1", "--format", "json"};
    r = run("", o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dipstick: cannot write output: No space left on device\n");
}

// A non-blocking standard output that a slow reader drains is waited on:
// the whole chart arrives.
TEST(Cli, SlowReaderOnANonBlockingPipe)
{
    Outcome whole = run_args({"table", "e", "--increment", "0.01"});
    RunOptions o;
    o.args = {"table", "e", "--increment", "0.01"};
    o.slow_nonblocking_out = true;
    Outcome r = run("", o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(whole.out.size(), 200000u);
    EXPECT_EQ(r.out, whole.out);
}

} // namespace

// The product in the tank: the water's volume off it, and its net volume
// at the base temperature by the factor the standard's tables print
// (54B 925.0 kg/m3 at 40 C: 0.98129; 6B 95.0 API at 120 F: 0.94615; 24B
// relative density 0.925 at 105 F: 0.98127; the
// 1980 tables' 6B 56.5 API at 67.5 F: 0.9950 and 54B 884.0 at 26 C:
// 0.9913), the mass from the density at the base.
TEST(Cli, WaterAndNetVolume)
{
    const Args tank = {"fill", "a", "2", "--length", "3", "--unit", "m", "--stick", "1.2", "--format", "json"};
    struct {
        Args more;
        double ctl, density;   // density 0: no mass
    } cases[] = {
        {{"--temperature", "40C", "--density", "925"}, 0.98129, 925},
        {{"--temperature", "40", "--temperature-unit", "C", "--density", "925", "--product", "refined"}, 0.98129, 925},
        {{"--temperature", "120F", "--api", "95"}, 0.94615, 141.5 * 999.016 / (95 + 131.5)},
        {{"--temperature", "105F", "--relative-density", "0.925"}, 0.98127, 0.925 * 999.016},
        {{"--temperature", "67.5F", "--api", "56.5", "--tables", "1980"}, 0.9950, 141.5 * 999.012 / (56.5 + 131.5)},
        {{"--temperature", "26C", "--density", "884", "--tables", "1980"}, 0.9913, 884},
        {{"--water", "0.1"}, 0, 0},
        {{"--water", "0.1", "--temperature", "40C", "--density", "925"}, 0.98129, 925},
    };
    Outcome water_alone = run_args({"fill", "a", "2", "--length", "3", "--unit", "m", "--stick", "0.1", "--format", "json"});
    double water = nlohmann::json::parse(water_alone.out)["volume"].get<double>();
    for (auto &c : cases) {
        Args args = tank;
        args.insert(args.end(), c.more.begin(), c.more.end());
        SCOPED_TRACE(joined(args));
        Outcome r = run_args(args);
        ASSERT_EQ(r.status, 0) << r.err;
        nlohmann::json j = nlohmann::json::parse(r.out);
        double volume = j["volume"].get<double>(), product = j["product_volume"].get<double>();
        bool watered = c.more[0] == std::string("--water");
        EXPECT_TRUE(same_bits(watered ? j["water_volume"].get<double>() : 0, watered ? water : 0));
        EXPECT_TRUE(same_bits(product, volume - (watered ? water : 0)));
        if (c.ctl == 0) {
            EXPECT_FALSE(j.contains("ctl"));
            continue;
        }
        EXPECT_EQ(j["ctl"].get<double>(), c.ctl);
        EXPECT_TRUE(same_bits(j["net_volume"].get<double>(), product * c.ctl));
        EXPECT_NEAR(j["mass"].get<double>(), product * c.ctl * c.density, 1e-9 * product * c.density);
    }
    Outcome text = run_args({"fill", "a", "2", "--length", "3", "--unit", "m", "--stick", "1.2", "--water", "0.1",
                             "--temperature", "40C", "--density", "925"});
    for (const char *line : {"\nVolume of water = ", "\nVolume of product = ",
                             "\nCorrection to 15 °C = 0.98129 (API MPMS 11.1-2004, refined products)\n",
                             "\nNet volume at 15 °C = ", "\nMass = "})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
    struct {
        Args more;
        const char *says;
    } refused[] = {
        {{"--temperature", "200C", "--density", "840"}, "--temperature: the temperature must lie between -50 and 150 °C, not 200 °C"},
        {{"--temperature", "30C", "--density", "500"},
         "--density: the density at 60 °F must lie between 610.6 and 1163.5 kg/m³, and none there gives the density at 15 °C 500 kg/m³"},
        {{"--density", "840"}, "--temperature: give the product's temperature for its net volume"},
        {{"--temperature", "30"}, "--temperature: give its unit: 15C or 59F"},
        {{"--temperature", "30C"}, "--density: give the product's density at 15 °C"},
        {{"--temperature", "30C", "--density", "840", "--product", "diesel"}, "--product: unknown product 'diesel' (crude, refined or lube)"},
        {{"--temperature", "30C", "--api", "35", "--base", "15C", "--tables", "1980"}, "--tables: the 1980 tables take a density at 15 °C"},
        {{"--water", "1.5"}, "--water: must be at most the reading 1.2, not 1.5"},
    };
    // Readings in bulk: the same columns for each, a reading below the
    // water's refused with its line.
    RunOptions bulk;
    bulk.args = {"fill", "a", "2", "--length", "3", "--unit", "m", "--stick", "-", "--water", "0.1", "--temperature", "40C",
                 "--density", "925", "--format", "csv"};
    Outcome rows = run("1.2\n0.05\n", bulk);
    EXPECT_EQ(rows.status, 2);
    EXPECT_EQ(lines_of(rows.out).at(0), "stick,percent,volume,litres,water_volume,product_volume,ctl,net_volume,mass\r");
    EXPECT_EQ(lines_of(rows.out).size(), 2u);
    EXPECT_NE(rows.err.find("line 2: --water: the water's reading 0.1 is above this reading, 0.05"), std::string::npos) << rows.err;
    for (auto &c : refused) {
        Args args = {"fill", "a", "2", "--length", "3", "--unit", "m", "--stick", "1.2"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        Outcome r = run_args(args);
        EXPECT_EQ(r.status, 2) << joined(args);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// The daily reconciliation: a farm-fuel guide's worked example (a dip
// reading 2,054 L, opening 1,710 L, 500 L delivered and 162 L used: the
// book says 2,048 L, the variance is +6 L, and a cumulative of -52 L
// becomes -46 L) on a maker's chart that reads those litres, and the
// ledgers refused by line and column with nothing written.
TEST(Cli, LedgerReconciles)
{
    std::string chart = temp_file("stick,litres\n0,0\n83,1710\n85,1800\n97,2054\n150,3000\n");
    std::string ledger = temp_file("date,stick,delivered,sold\n2026-03-01,85,0,0\n2026-03-02,83,0,38\n2026-03-03,97,500,162\n");
    Outcome j = run_args({"ledger", ledger, "chart", chart, "--unit", "cm", "--format", "json"});
    ASSERT_EQ(j.status, 0) << j.err;
    nlohmann::json doc = nlohmann::json::parse(j.out);
    const nlohmann::json &day = doc["rows"][2];
    EXPECT_NEAR(day["opening"].get<double>(), 1710, 1e-9);
    EXPECT_NEAR(day["book"].get<double>(), 2048, 1e-9);
    EXPECT_NEAR(day["over_short"].get<double>(), 6, 1e-9);
    EXPECT_NEAR(doc["rows"][1]["cumulative"].get<double>(), -52, 1e-9);
    EXPECT_NEAR(day["cumulative"].get<double>(), -46, 1e-9);
    // The federal allowance: 1 % of the 200 L sold and 130 US gallons.
    const nlohmann::json &period = doc["periods"][0];
    EXPECT_NEAR(period["allowance"].get<double>(), 2 + 130 * 3.785411784, 1e-9);
    EXPECT_EQ(period["verdict"], "pass");
    EXPECT_EQ(doc["unit"], "litres");
    Outcome text = run_args({"ledger", ledger, "chart", chart, "--unit", "cm"});
    EXPECT_NE(text.out.find("2026-03-03    97.000   0.000    2054.000    1710.000    500.000    162.000    2048.000     +6.000    -46.000\n"),
              std::string::npos) << text.out;
    // A state's rule: 0.5 % and no fixed part over 1-day periods; two over in a row.
    Outcome state = run_args({"ledger", ledger, "chart", chart, "--unit", "cm", "--rule", "0.5%/1d", "--format", "json"});
    nlohmann::json s = nlohmann::json::parse(state.out);
    ASSERT_EQ(s["periods"].size(), 2u);
    EXPECT_EQ(s["periods"][0]["verdict"], "fail");
    EXPECT_EQ(s["periods"][1]["verdict"], "fail");
    EXPECT_EQ(s["periods"][1]["repeated"], true);
    EXPECT_NEAR(s["periods"][1]["allowance"].get<double>(), 0.81, 1e-12);
    struct {
        const char *rows, *says;
    } bad[] = {
        {"date,stick,delivered,sold\n2026-03-01,85,0,0\n2026-03-01,83,0,38\n", ":3: date: 2026-03-01 is not after 2026-03-01"},
        {"date,stick,delivered,sold\n2026-03-02,85,0,0\n2026-03-01,83,0,38\n", ":3: date: 2026-03-01 is not after 2026-03-02"},
        {"date,stick,delivered,sold\n2026-03-01,85,0,0\n2026-02-30,83,0,38\n", ":3: date: '2026-02-30' is no date"},
        {"date,stick,delivered,sold\n2026-03-01,85,0,0\n2026-03-02,83,-5,38\n", ":3: delivered: must not be negative, not -5"},
        {"date,stick,delivered,sold\n2026-03-01,85,0,0\n2026-03-02,151,0,38\n", ":3: stick: "},
        {"date,stick,sold\n2026-03-01,85,0\n", ":1: delivered: a column it needs"},
        {"date,stick,delivered,sold\n2026-03-01,85,0,0\n", "a ledger needs its opening day and at least one more"},
    };
    for (auto &c : bad) {
        std::string path = temp_file(c.rows);
        Outcome r = run_args({"ledger", path, "chart", chart, "--unit", "cm"});
        EXPECT_EQ(r.status, 2) << c.rows;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        unlink(path.c_str());
    }
    unlink(ledger.c_str());
    // Net volumes: each day's stick volume and delivery at 15 C by the
    // factor at its own temperature.
    std::string warm = temp_file("date,stick,delivered,sold,temperature,ticket_temperature\n2026-03-01,85,0,0,30C,30C\n"
                                 "2026-03-02,97,500,162,25C,10C\n");
    Outcome net = run_args({"ledger", warm, "chart", chart, "--unit", "cm", "--density", "840", "--format", "json"});
    ASSERT_EQ(net.status, 0) << net.err;
    auto ctl_at = [&](const char *t) {
        Outcome f = run_args({"fill", "chart", chart, "--unit", "cm", "--stick", "1", "--temperature", t, "--density", "840",
                              "--format", "json"});
        return nlohmann::json::parse(f.out)["ctl"].get<double>();
    };
    nlohmann::json n = nlohmann::json::parse(net.out);
    EXPECT_NEAR(n["rows"][0]["volume"].get<double>(), 1800 * ctl_at("30C"), 1e-9);
    EXPECT_NEAR(n["rows"][1]["volume"].get<double>(), 2054 * ctl_at("25C"), 1e-9);
    EXPECT_NEAR(n["rows"][1]["delivered"].get<double>(), 500 * ctl_at("10C"), 1e-9);
    EXPECT_NE(ctl_at("30C"), ctl_at("10C"));
    unlink(warm.c_str());
    // A delivery: the dips' volumes against the ticket, in litres.
    Outcome d = run_args({"delivery", "chart", chart, "--unit", "cm", "--before", "83", "--after", "97", "--ticket", "340",
                          "--format", "json"});
    ASSERT_EQ(d.status, 0) << d.err;
    nlohmann::json dj = nlohmann::json::parse(d.out);
    EXPECT_NEAR(dj["delivered"].get<double>(), 344, 1e-9);
    EXPECT_NEAR(dj["difference"].get<double>(), 4, 1e-9);
    EXPECT_NEAR(dj["difference_percent"].get<double>(), 400.0 / 340, 1e-9);
    Outcome gal = run_args({"delivery", "chart", chart, "--unit", "cm", "--before", "83", "--after", "97", "--volumes", "gal",
                            "--format", "json"});
    EXPECT_NEAR(nlohmann::json::parse(gal.out)["delivered"].get<double>(), 344 / 3.785411784, 1e-9);
    unlink(chart.c_str());
}

namespace {

// A tank as installed, and how it is run: its true shape (tilt, opening),
// the stick's zero off by `zero` (it reads that much low), the meters
// `meter` fast and each day's record off by its own share of `scatter`
// (a standard deviation), a leak of `leak` US gallons an hour.
struct Installed {
    std::string shape;
    std::vector<std::string> dims;
    double tilt, dip_at, zero, meter, leak;
    int days;
    unsigned seed;
    double scatter = 0;
};

// Its ledger: each day's true stock less the day's sales (2 to 8 % of
// the capacity) and the leak, a delivery of about half the tank when it
// runs below a quarter (its ticket off by 0.3 % or so), the meters off by
// their share, and the stick read to the nearest 1/8 inch.
std::string installed(const Installed &t)
{
    Asked a;
    a.shape = t.shape;
    a.dims = t.dims;
    a.unit = "in";
    if (t.shape == "horizontal") {
        a.tilt = shortest(t.tilt);
        a.dip_at = shortest(t.dip_at);
    }
    Request truth;
    EXPECT_FALSE(request_of(a, truth));
    Solver s = solver_for(truth.tank);
    std::mt19937 rng(t.seed);
    std::uniform_real_distribution<double> share(0.02, 0.08), fill(0.5, 0.6), start(0.4, 0.9);
    std::normal_distribution<double> ticket(0, 0.003), own(0, 1);
    double cap = truth.volumes.capacity / 231, gal = start(rng) * cap;
    std::string csv = "date,stick,delivered,sold\n";
    const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    char line[128];
    for (int d = 0, month = 0, day = 1; d <= t.days; ++d) {
        double delivered = 0, sold = 0;
        if (d > 0) {
            double sale = share(rng) * cap;
            if (gal - sale < 0.25 * cap) {
                double load = std::round(fill(rng) * cap / 100) * 100;
                gal += load;
                delivered = load * (1 + ticket(rng));
            }
            gal -= sale + 24 * t.leak;
            sold = sale * (1 + t.meter) * (1 + t.scatter * own(rng));
        }
        double level = stick_alone(s, 0, truth.tank.depth, gal / cap);
        std::snprintf(line, sizeof line, "2026-%02d-%02d,%.3f,%.2f,%.2f\n", month + 1, day,
                      std::round((level - t.zero) * 8) / 8, delivered, sold);
        csv += line;
        if (++day > month_days[month]) {
            day = 1;
            ++month;
        }
    }
    return csv;
}

// A books command's json for the ledger of a tank as installed, read as
// the tank drawn: its shape and opening, these dimensions.
nlohmann::json books_json(const char *command, const Installed &t, const std::vector<std::string> &drawn,
                          const std::vector<std::string> &more = {})
{
    std::string path = temp_file(installed(t));
    std::vector<std::string> args = {command, path, t.shape};
    args.insert(args.end(), drawn.begin(), drawn.end());
    for (const char *word : {"--unit", "in", "--format", "json"})
        args.push_back(word);
    if (t.shape == "horizontal")
        args.insert(args.end(), {"--dip-at", shortest(t.dip_at)});
    args.insert(args.end(), more.begin(), more.end());
    Outcome r = run_args(args);
    unlink(path.c_str());
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? nlohmann::json::parse(r.out) : nlohmann::json::object();
}

nlohmann::json leak_json(const Installed &t) { return books_json("leak", t, t.dims); }

} // namespace

// The leak rate from a ledger's days, against the rates and meter errors
// the ledgers were made with: a table of 45-day ledgers of a 2,700-gallon
// tank read to 1/8 inch, as installed; then many months with their tilts,
// zeros and meter errors drawn at random, where a 0.2 gallon-an-hour leak
// fails in at least 95 % of the conclusive months, a tight tank in at most
// 5 %, and the standard errors are true to the rates' spread, with the
// meters' own daily scatter too.
TEST(Cli, LeakRate)
{
    const std::vector<std::string> tank = {"64", "192"};
    struct {
        double tilt, dip_at, zero, meter, leak;
        const char *verdict;
    } cases[] = {
        {0, 96, 0, 0, 0, "pass"},        {0, 96, 0, 0, 0.1, nullptr},       {0, 96, 0, 0, 0.2, "fail"},
        {0, 96, 0, 0, 0.5, "fail"},      {0, 96, 0, 0.003, 0, "pass"},      {0.015, 20, 0, 0, 0, "pass"},
        {-0.02, 170, 0, 0.003, 0.2, "fail"}, {0, 96, 0.5, 0, 0, "pass"},    {0, 96, 0.5, 0, 0.2, "fail"},
    };
    for (auto &c : cases) {
        nlohmann::json j = leak_json({"horizontal", tank, c.tilt, c.dip_at, c.zero, c.meter, c.leak, 45, 7});
        SCOPED_TRACE(j.dump());
        double se = j["standard_error"].get<double>();
        EXPECT_EQ(j["unit"], "US gallons an hour");
        EXPECT_LT(se, 0.06);
        EXPECT_NEAR(j["rate"].get<double>(), c.leak, 3 * se);
        EXPECT_NEAR(j["meter"].get<double>(), c.meter, 3 * j["meter_error"].get<double>());
        EXPECT_EQ(j["threshold"].get<double>(), 0.1);
        if (c.verdict) {
            EXPECT_EQ(j["verdict"], c.verdict);
        }
    }
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> pick(0, 4);
    const double tilts[] = {0, 0.005, -0.01, 0.015, -0.02}, dips[] = {20, 96, 172, 60, 130},
                 zeros[] = {0, 0.5, -0.25, 0.25, -0.5};
    std::uniform_real_distribution<double> meter(-0.005, 0.005);
    int fails[2] = {0, 0}, conclusive[2] = {0, 0}, months = 0;
    double z2 = 0;
    for (unsigned seed = 100; seed < 140; ++seed)
        for (int leaking = 0; leaking < 2; ++leaking) {
            double leak = leaking ? 0.2 : 0;
            nlohmann::json j = leak_json({"horizontal", tank, tilts[pick(rng)], dips[pick(rng)], zeros[pick(rng)],
                                          meter(rng), leak, 30, seed});
            std::string verdict = j["verdict"].get<std::string>();
            conclusive[leaking] += verdict != "inconclusive";
            fails[leaking] += verdict == "fail";
            double z = (j["rate"].get<double>() - leak) / j["standard_error"].get<double>();
            z2 += z * z;
            ++months;
        }
    EXPECT_GE(conclusive[0], 25);
    EXPECT_GE(conclusive[1], 25);
    EXPECT_GE(fails[1], 0.95 * conclusive[1]);
    EXPECT_LE(fails[0], 0.05 * conclusive[0]);
    // The rates' errors over their standard errors: about one, squared
    // and averaged.
    EXPECT_NEAR(std::sqrt(z2 / months), 1, 0.3);
    // Meters whose every day is off by 1 % of its own, besides: their
    // errors add up over a run, and the standard errors say so.
    z2 = 0;
    for (unsigned seed = 200; seed < 280; ++seed) {
        double leak = seed % 2 ? 0.2 : 0;
        nlohmann::json j = leak_json({"horizontal", tank, 0, 96, 0, 0, leak, 30, seed, 0.01});
        double z = (j["rate"].get<double>() - leak) / j["standard_error"].get<double>();
        z2 += z * z;
    }
    EXPECT_NEAR(std::sqrt(z2 / 80), 1, 0.3);
    // A 10,000-gallon tank read to 1/8 inch: with its meters free, its
    // steady sales cannot tell their error from 0.2 gallons an hour in a
    // month, and the verdict says so; held within the retail dispensers'
    // tolerance, the month fails that leak. A box's surface does not
    // change with the level, so a zero off does not move its volumes.
    Installed tight{"horizontal", {"96", "320"}, 0, 160, 0, 0, 0, 30, 3}, leaking = tight;
    leaking.leak = 0.2;
    int undecided = 0;
    for (unsigned seed = 3; seed < 9; ++seed) {
        Installed month = tight;
        month.seed = seed;
        nlohmann::json free = books_json("leak", month, month.dims, {"--meter-tolerance", "free"});
        if (free["verdict"] != "inconclusive")
            continue;
        ++undecided;
        EXPECT_NE(free.value("reason", "").find("the meters' error and a leak move these days alike"), std::string::npos)
            << free.dump();
    }
    EXPECT_GE(undecided, 1);
    nlohmann::json big = leak_json(tight);
    EXPECT_EQ(big["verdict"], "pass") << big.dump();
    EXPECT_EQ(big["meters"].get<std::string>().rfind("held within 0.5%", 0), 0u) << big.dump();
    EXPECT_EQ(leak_json(leaking)["verdict"], "fail");
    nlohmann::json box = leak_json({"box", {"48", "120", "48"}, 0, 0, 0.5, 0, 0.2, 30, 4});
    EXPECT_EQ(box["verdict"], "fail") << box.dump();
    std::string few = temp_file("date,stick,delivered,sold\n2026-02-01,40,0,0\n2026-02-02,38,0,40\n2026-02-03,36,0,40\n"
                                "2026-02-04,33,0,60\n");
    Outcome r = run_args({"leak", few, "box", "48", "120", "48", "--unit", "in"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("a leak rate needs at least 6"), std::string::npos) << r.err;
    unlink(few.c_str());
}

// The tank fitted from the meters, against what the ledgers were made
// with (55 days of a 7,500-gallon tank read to 1/8 inch, meters and leaks
// as installed): a tilted tank read as level, a stick zero off, a
// diameter and a length not as drawn, each given back within three
// standard errors and those errors small; the over or short's spread
// falls; the fitted tank's file is the tank every command reads. By
// default the tilt where the opening is away from the middle, the zero
// where it is near it (there a tilt barely moves the volumes); asked for
// both where the ledger cannot tell them apart, refused with what each
// alone gives.
TEST(Cli, FitFromTheMeters)
{
    const std::vector<std::string> drawn = {"96", "240"};
    struct {
        std::vector<std::string> dims;
        double tilt, dip_at, zero, meter, leak;
        const char *free;
        double want[2], within[2];   // the first and second parameters fitted, and their largest standard errors
    } cases[] = {
        {drawn, 0.01, 30, 0, 0.003, 0, nullptr, {0.01}, {0.003}},
        {drawn, -0.02, 30, 0, 0, 0.2, "tilt", {-0.02}, {0.003}},
        {drawn, 0, 120, 0.5, -0.004, 0, nullptr, {0.5}, {0.2}},
        {drawn, 0.01, 120, 0.25, 0, 0, "offset", {0.25}, {0.2}},
        {{"97", "240"}, 0, 120, 0, 0, 0, "diameter", {97}, {0.3}},
        {{"96", "244"}, 0, 120, 0, 0, 0.2, "length", {244}, {1}},
        {{"97", "244"}, 0, 120, 0, 0, 0, "diameter,length", {97, 244}, {0.4, 1.5}},
    };
    for (auto &c : cases) {
        std::string out = "/tmp/dipstick-fitted-" + std::to_string(getpid()) + ".toml";
        std::vector<std::string> more = {"--output", out};
        if (c.free)
            more.insert(more.end(), {"--free", c.free});
        nlohmann::json j = books_json("fit", {"horizontal", c.dims, c.tilt, c.dip_at, c.zero, c.meter, c.leak, 55, 5}, drawn,
                                      more);
        SCOPED_TRACE(j.dump());
        const nlohmann::json &p = j["parameters"];
        std::string free = c.free ? c.free : c.dip_at == 30 ? "tilt" : "offset";
        size_t k = 0;
        for (size_t at = 0; at <= free.size(); ++k) {
            size_t comma = std::min(free.find(',', at), free.size());
            std::string name = free.substr(at, comma - at);
            ASSERT_TRUE(p.contains(name));
            double se = p[name]["standard_error"].get<double>();
            EXPECT_NEAR(p[name]["value"].get<double>(), c.want[k], 3 * se) << name;
            EXPECT_LT(se, c.within[k]) << name;
            at = comma + 1;
        }
        EXPECT_EQ(p.size(), k);
        EXPECT_EQ(j.contains("note"), c.free == nullptr);
        EXPECT_LT(j["spread_after"].get<double>(), j["spread_before"].get<double>());
        Outcome again = run_args({"describe", "--tank", out});
        EXPECT_EQ(again.status, 0) << again.err;
        if (c.tilt != 0 && free == "tilt") {
            EXPECT_NE(again.out.find("tilt = "), std::string::npos) << again.out;
        }
        unlink(out.c_str());
    }
    // Asked for both where the level stays in the middle of the tank.
    std::string both = temp_file(installed({"horizontal", drawn, 0.01, 30, 0, 0, 0, 55, 6}));
    Outcome refused = run_args({"fit", both, "horizontal", "96", "240", "--unit", "in", "--dip-at", "30", "--free",
                                "tilt,offset"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("cannot tell the tilt from the offset"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("a tilt of 0.01"), std::string::npos) << refused.err;
    unlink(both.c_str());
    // Dipped at the middle of a tank with flat ends, a tilt and its mirror
    // give every day the same volume: the size is fitted, the sign never
    // given as known.
    for (double tilt : {0.0216, -0.0216}) {
        nlohmann::json mid = books_json("fit", {"horizontal", drawn, tilt, 120, 0, 0, 0, 55, 8}, drawn, {"--free", "tilt"});
        SCOPED_TRACE(mid.dump());
        const nlohmann::json &t = mid["parameters"]["tilt"];
        EXPECT_EQ(t.value("either_sign", false), true);
        EXPECT_NEAR(t["value"].get<double>(), 0.0216, 3 * t["standard_error"].get<double>());
        EXPECT_NE(mid.value("note", "").find("its size is known, not its sign"), std::string::npos);
    }
    // A standing tank has no tilt to fit: its zero alone by default (the
    // level down in its dished bottom, where the wall is not straight).
    std::string standing = temp_file("date,stick,delivered,sold\n2026-02-01,30,0,0\n2026-02-02,22,0,100\n2026-02-03,14,0,90\n"
                                     "2026-02-04,9,0,60\n2026-02-05,6,0,30\n2026-02-06,4,0,15\n2026-02-07,2,0,8\n");
    Outcome upright = run_args({"fit", standing, "vertical", "60", "72", "--bottom", "ellipsoidal", "--unit", "in",
                                "--format", "json"});
    EXPECT_EQ(upright.status, 0) << upright.err;
    EXPECT_NE(upright.out.find("\"parameters\":{\"offset\":"), std::string::npos) << upright.out;
    unlink(standing.c_str());
    // A level that never moves cannot tell a tilt from a zero.
    std::string still = "date,stick,delivered,sold\n";
    for (int day = 1; day <= 9; ++day)
        still += "2026-02-0" + std::to_string(day) + ",40,0,0\n";
    still = temp_file(still);
    Outcome r = run_args({"fit", still, "horizontal", "96", "240", "--unit", "in", "--dip-at", "30"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot tell the parameters apart"), std::string::npos) << r.err;
    unlink(still.c_str());
}

// The command line, end to end: the built program run with arguments. Its
// numbers are compared with the dialogue's lines and, in csv and json,
// with the very doubles that the same functions give in this process.
#include "e2e/run.h"
#include "stick.h"
#include "table.h"
#include "tanks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <sstream>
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

struct Tank {
    char shape;
    Args dims;
    const char *inc;
};

const Tank tanks[] = {
    {'a', {}, "10"}, {'b', {}, "10"}, {'c', {}, "10"}, {'d', {}, "10"}, {'e', {}, "10"},
    {'f', {}, "10"}, {'g', {}, "10"}, {'h', {}, "10"}, {'i', {}, "10"},
    {'a', {"7.3"}, "3"}, {'b', {"2.5"}, "7"}, {'c', {"3", "11"}, "0.3"}, {'d', {"3", "9"}, "2"},
    {'e', {"9", "3"}, "5"}, {'f', {"3", "5", "2"}, "4"}, {'g', {"9", "9", "3"}, "25"},
    {'h', {"6", "6"}, "12.5"}, {'i', {"100", "840", "800"}, "1"}, {'i', {}, "0.5"},
    {'i', {"100", "925", "800"}, "30"}, {'a', {"10"}, "100"}, {'e', {}, "0.01"},
};

// The dialogue's answers for a tank: the key, the dimensions typed (the
// left-out ones by empty lines), the default reading, then the increment.
std::string answers(const Tank &t, const std::string &reading = "")
{
    std::string a(1, t.shape);
    for (size_t i = 0; i < static_cast<size_t>(shape_with(t.shape)->dims); ++i)
        a += (i < t.dims.size() ? t.dims[i] : "") + "\n";
    return a + reading + "\n" + t.inc + "\n";
}

Args table_args(const Tank &t, const std::string &format = "text")
{
    Args a{"table", std::string(1, t.shape)};
    a.insert(a.end(), t.dims.begin(), t.dims.end());
    a.insert(a.end(), {"--increment", t.inc, "--format", format});
    return a;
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
    for (const Tank &t : tanks) {
        Args a = table_args(t);
        SCOPED_TRACE(joined(a));
        Outcome r = run_args(a);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, dialogue_lines(answers(t), "Tank volume = "));
    }
}

// The rows' doubles as the calibration table gives them in this process.
void solve_here(const Tank &t)
{
    std::string dims;
    for (const std::string &d : t.dims)
        dims += d + "\n";
    make_tank(t.shape, dims + "\n\n\n");
    stick_forget();
    table_rows(strtod(t.inc, nullptr), stick_for);
}

TEST(Cli, CsvAndJsonHoldTheSameDoubles)
{
    for (const Tank &t : tanks) {
        SCOPED_TRACE(joined(table_args(t)));
        solve_here(t);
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
        Tank t;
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
        bool solid = std::string("bfghi").find(c.t.shape) != std::string::npos;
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
    make_tank('h', "6\n9\n");
    double f = fill_fraction(2.2);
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

// A dip chart: a row at each multiple k × step below the depth (a
// product, not a running sum), then one at the depth, each with the fill
// function's value there.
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
        make_tank(c.shape, c.dims);
        Outcome r = run_args(c.args);
        EXPECT_EQ(r.status, 0);
        std::string header;
        auto rows = csv_rows(r.out, header);
        double step = strtod(c.args[c.args.size() - 3].c_str(), nullptr);
        size_t below = 0;
        while (static_cast<double>(below) * step < tank.depth)
            ++below;
        ASSERT_EQ(rows.size(), below + 1);
        for (size_t k = 0; k < rows.size(); ++k) {
            double h = k < below ? static_cast<double>(k) * step : tank.depth;
            EXPECT_TRUE(same_bits(rows[k][0], h)) << k;
            EXPECT_TRUE(same_bits(rows[k][1], fill_fraction(h) * 100)) << k;
            if (std::string("bfghi").find(c.shape) != std::string::npos) {
                EXPECT_TRUE(same_bits(rows[k][2], tank.capacity * fill_fraction(h))) << k;
            }
        }
    }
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
    EXPECT_EQ(r.out, "Total volume of tank = 523.599\n"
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
    make_tank('b', "1e9\n");
    double f = fill_fraction(1e8);
    Outcome r = run_args({"fill", "b", "1e9", "--stick", "1e8", "--unit", "mm"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> ls = lines_of(r.out);
    ASSERT_EQ(ls.size(), 3u) << r.out;
    EXPECT_EQ(ls[0], "Total volume of tank = " + whole("%.3lf", tank.capacity));
    EXPECT_EQ(ls[2], "Volume of liquid = " + whole("%.3lf", tank.capacity * f) + " mm3, " +
                         whole("%.3lf", tank.capacity * f * 1e-6) + " litres");

    r = run_args({"table", "a", "1e9", "--step", "1e8"});
    ls = lines_of(r.out);
    ASSERT_GT(ls.size(), 2u) << r.out;
    EXPECT_EQ(ls[1].rfind("Stick wetted length = " + whole("%.2lf", 1e8) + ", tank volume = ", 0), 0u) << ls[1];
}

// Every refusal: status 2, nothing on standard output, and on standard
// error a line naming the argument, then a pointer to --help.
TEST(Cli, Refusals)
{
    struct {
        Args args;
        const char *names;
    } cases[] = {
        {{"fill", "a", "12abc", "--stick", "1"}, "Tank diameter"},
        {{"fill", "a", "1,000", "--stick", "1"}, "Tank diameter"},
        {{"fill", "a", "nan", "--stick", "1"}, "Tank diameter"},
        {{"fill", "a", "inf", "--stick", "1"}, "Tank diameter"},
        {{"fill", "a", "0x10", "--stick", "1"}, "Tank diameter"},
        {{"fill", "a", "0", "--stick", "0"}, "Tank diameter"},
        {{"fill", "a", "1e10", "--stick", "0"}, "Tank diameter"},
        {{"fill", "a", "0.0000009", "--stick", "0"}, "Tank diameter"},
        {{"fill", "a", "-4", "--stick", "0"}, "Tank diameter"},
        {{"fill", "a", "10", "2", "--stick", "1"}, "too many dimensions"},
        {{"fill", "d", "5", "4", "--stick", "1"}, "vertical cartouche"},
        {{"fill", "e", "4", "5", "--stick", "1"}, "horizontal cartouche"},
        {{"fill", "h", "10", "9", "--stick", "1"}, "diameter"},
        {{"fill", "i", "100", "800", "1000", "--stick", "1"}, "cylindrical portion"},
        {{"fill", "j", "--stick", "1"}, "SHAPE"},
        {{"fill", "cone", "--stick", "1"}, "SHAPE"},
        {{"fill", "a"}, "--stick"},
        {{"fill", "a", "--stick", "10.5"}, "--stick"},
        {{"fill", "a", "--stick", "-1"}, "--stick"},
        {{"fill", "a", "--stick", "1e999"}, "--stick"},
        {{"table", "a", "--increment", "0.001"}, "--increment"},
        {{"table", "a", "--increment", "101"}, "--increment"},
        {{"table", "a", "--increment", "ten"}, "--increment"},
        {{"table", "a", "--step", "0"}, "--step"},
        {{"table", "a", "--step", "1e-5"}, "--step"},
        {{"table", "a", "--step", "1", "--increment", "5"}, "--step"},
        {{"table", "a", "--length", "0"}, "--length"},
        {{"table", "b", "--length", "3"}, "--length"},
        {{"table", "a", "--unit", "yd"}, "--unit"},
        {{"table", "a", "--format", "xml"}, "--format"},
        {{"table", "a", "--colour"}, "--colour"},
        {{"table"}, "SHAPE"},
        {{"bogus"}, "bogus"},
        {{"-x"}, "-x"},
        {{"--format", "csv"}, "--format"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(joined(c.args));
        Outcome r = run_args(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        std::vector<std::string> err = lines_of(r.err);
        ASSERT_EQ(err.size(), 2u) << r.err;
        EXPECT_EQ(err[0].compare(0, 10, "dipstick: "), 0) << r.err;
        EXPECT_NE(err[0].find(c.names), std::string::npos) << r.err;
        EXPECT_EQ(err[1], "Try 'dipstick --help' for more information.");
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
    const char *shapes[] = {"a  cylinder", "b  sphere", "c  ellipse", "d  vertical-cartouche",
                            "e  horizontal-cartouche", "f  bucket", "g  barrel", "h  hemispherical",
                            "i  dished"};
    for (const char *s : shapes)
        EXPECT_NE(h.out.find(s), std::string::npos) << s;
    EXPECT_NE(h.out.find("Tank diameter [100], (Maximum) Tank length over ends [1000], "
                         "Length of cylindrical portion of tank [800]"),
              std::string::npos);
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

TEST(Cli, OutputThatCannotBeWritten)
{
    RunOptions o;
    o.stdout_path = "/dev/full";
    o.args = {"table", "a", "--increment", "0.01", "--format", "csv"};
    Outcome r = run("", o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dipstick: could not write the output\n");
}

} // namespace

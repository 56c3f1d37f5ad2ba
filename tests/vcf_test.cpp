// The volume correction against the values the standard prints: its
// sample tables (inputs and outputs rounded as the tables round them),
// every quantity of its worked examples, its out-of-range examples, its
// temperature conversions and rounding examples, and the 1980 tables'
// quoted values. tests/vcf_cases.txt holds them, one a line.
#include "vcf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Any letter other than A, B or C falls through to lube, so a mistyped product in the case file is
// not reported here.
Commodity commodity(char letter)
{
    return letter == 'A' ? Commodity::crude : letter == 'B' ? Commodity::refined : letter == 'C' ? Commodity::special
                                                                                               : Commodity::lube;
}

// Reads the leading number and ignores what follows it. Text that does not start with a number
// gives 0 without an error.
double num(const std::string &s) { return std::strtod(s.c_str(), nullptr); }

// Reads the case file afresh on each call and keeps the lines that start with the given word, in
// file order. Callers pass the word with its trailing space, so a longer word with the same
// beginning does not match. A file that cannot be opened gives an empty list, which the callers'
// size checks turn into a failure.
std::vector<std::string> lines(const char *first)
{
    std::ifstream in(VCF_CASES);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        if (l.rfind(first, 0) == 0)
            out.push_back(l);
    return out;
}

// "key=value" words after the example's name, section and product, and
// the printed quantities after " : ".
struct Example {
    std::string name, section;
    Commodity c;
    // Both maps keep the values as text, because expect needs the number of decimals as printed
    // and not just the value.
    std::map<std::string, std::string> in, printed;
};

Example example(const std::string &line)
{
    Example e;
    std::istringstream words(line);
    std::string kind, type, w;
    words >> kind >> e.name >> e.section >> type;
    e.c = commodity(type[0]);
    // Points at the map being filled: the inputs first, then the printed quantities once the lone
    // ":" has been read.
    auto *into = &e.in;
    while (words >> w) {
        if (w == ":") {
            into = &e.printed;
            continue;
        }
        size_t eq = w.find('=');
        (*into)[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return e;
}

// A pressure in psig from the example's unit.
double psig(const Example &e, const char *key = "p")
{
    // A missing key makes at() throw, which fails the test instead of passing a made-up pressure
    // on.
    double p = num(e.in.at(key));
    auto u = e.in.find("punit");
    if (u == e.in.end() || u->second == "psig")
        return p;
    // A unit that is neither psig nor kPa is taken as one a hundred times larger than kPa, so
    // 689.4757 kPa and 6.894757 of the other unit both come to 100 psi.
    return u->second == "kPa" ? p / 6.894757 : p / 0.06894757;
}

// Gives 0 when the example states no coefficient.
double alpha(const Example &e) { return e.in.count("alpha") ? num(e.in.at("alpha")) : 0; }

// Each printed quantity against its value: rounded ones and counts to the
// digit, densities to 1e-10 of themselves, α to 1e-12, the rest to 1e-10,
// or to the digits printed where there are fewer.
void expect(const Example &e, const std::map<std::string, double> &got)
{
    // Walks the printed quantities, not the computed ones, so callers may offer more values than
    // an example prints. A printed name without a computed value is a failure.
    for (const auto &[q, text] : e.printed) {
        SCOPED_TRACE(e.name + " " + q);
        auto g = got.find(q);
        // A fatal check leaves only this function, so the calling test goes on to its next
        // example.
        ASSERT_NE(g, got.end()) << "a printed quantity with no value here";
        double want = num(text);
        // What fewer digits are printed to, to half their last one.
        size_t dot = text.find('.');
        // "0.98" has two decimals, so the allowance is 0.5 × 0.01 = 0.005. Text without a point is
        // allowed 0.5.
        double printed = dot == std::string::npos ? 0.5 : 0.5 * std::pow(10.0, -static_cast<double>(text.size() - dot - 1));
        // The exact comparison has to come first, or a rounded quantity such as "ctpl_rounded"
        // would be let through with a tolerance. Below it, the larger of the fixed tolerance and
        // the printed half digit applies.
        if (q.find("rounded") != std::string::npos || q == "iterations")
            EXPECT_EQ(g->second, want);
        else if (q.rfind("rho", 0) == 0)
            EXPECT_NEAR(g->second, want, std::fmax(1e-10 * want, printed));
        else if (q.rfind("alpha", 0) == 0)
            EXPECT_NEAR(g->second, want, std::fmax(1e-12, printed));
        else
            EXPECT_NEAR(g->second, want, std::fmax(1e-10, printed));
    }
}

// Names the results as the case file does. "ctpl" is the unrounded product of the two factors,
// while "ctpl_rounded" is the library's own final figure. The suffix goes before "_rounded", so
// "_o" gives "ctpl_o_rounded".
std::map<std::string, double> base_quantities(const Correction &r, double t, const std::string &suffix = "")
{
    return {{"t68" + suffix, ipts68(t)},       {"dt" + suffix, ipts68(t) - 60.0068749}, {"rho_star" + suffix, r.rho_star},
            {"alpha60" + suffix, r.alpha},     {"ctl" + suffix, r.ctl},                 {"fp" + suffix, r.fp},
            {"cpl" + suffix, r.cpl},           {"ctpl" + suffix, r.ctl * r.cpl},         {"ctpl" + suffix + "_rounded", r.ctpl},
            {"rho" + suffix, r.rho}};
}

} // namespace

TEST(Vcf, SampleTables)
{
    std::vector<std::string> cases = lines("table ");
    // A fixed count keeps a missing or shortened case file from passing with nothing tested. It
    // must be changed together with the file.
    ASSERT_EQ(cases.size(), 252u);
    for (const std::string &line : cases) {
        SCOPED_TRACE(line);
        std::istringstream words(line);
        std::string kind, table, type, input, temp, printed;
        words >> kind >> table >> type >> input >> temp >> printed;
        Commodity c = commodity(type[0]);
        int number = std::atoi(table.c_str());
        bool metric = number >= 53;
        // Inputs are rounded to the table's step before the calculation: 0.05 for the metric
        // tables, 0.1 for the others. Tables from 59 up have base 20, and the base is used only by
        // the metric calls.
        double t = metric ? round_to(num(temp), 0.05) : round_to(num(temp), 0.1), base = number >= 59 ? 20 : 15;
        double got;
        // For a special liquid the table input is the expansion coefficient, and the density
        // passed is a fixed 1000. These two branches must precede the tests on the table number,
        // which would read the input as a density.
        if (c == Commodity::special && !metric) {
            got = at_60f(1000, t, 0, c, round_to(num(input), 0.0000001)).ctpl;
        } else if (c == Commodity::special) {
            got = at_metric(1000, base, t, 0, c, round_to(num(input), 0.0000002)).ctpl;
        } else if (number == 5) {
            // Goes from API gravity to density, corrects to 60 °F, and converts back before
            // rounding to the table's 0.1.
            Correction r = from_observed(api_density(round_to(num(input), 0.1)), t, 0, c);
            ASSERT_EQ(r.error, "");
            got = round_to(density_api(r.rho60), 0.1);
        } else if (number == 6) {
            got = at_60f(api_density(round_to(num(input), 0.1)), t, 0, c).ctpl;
        } else if (number == 23) {
            // The table input is relative to water, so it is multiplied by water_60f on the way in
            // and the result divided by it on the way out.
            Correction r = from_observed(round_to(num(input), 0.0001) * water_60f, t, 0, c);
            ASSERT_EQ(r.error, "");
            got = round_to(r.rho60 / water_60f, 0.0001);
        } else if (number == 24) {
            got = at_60f(round_to(num(input), 0.0001) * water_60f, t, 0, c).ctpl;
        } else if (number == 53 || number == 59) {
            Correction r = metric_from_observed(round_to(num(input), 0.1), base, t, 0, c);
            ASSERT_EQ(r.error, "");
            got = round_to(r.rho, 0.1);
        } else {
            got = at_metric(round_to(num(input), 0.1), base, t, 0, c).ctpl;
        }
        // Exact equality holds only if round_to returns the very double that the printed decimal
        // reads as.
        EXPECT_EQ(got, num(printed));
    }
}

TEST(Vcf, WorkedExamples)
{
    std::vector<std::string> cases = lines("example ");
    ASSERT_EQ(cases.size(), 47u);
    for (const std::string &line : cases) {
        Example e = example(line);
        SCOPED_TRACE(e.name);
        double t = num(e.in.at("t"));
        // The section number selects the calculation: from 60 °F, to 60 °F, from one set of
        // conditions to another by way of 60 °F, and otherwise the metric ones.
        if (e.section == "11.1.6.1") {
            Correction r = at_60f(num(e.in.at("rho")), t, psig(e), e.c, alpha(e));
            ASSERT_EQ(r.error, "");
            expect(e, base_quantities(r, t));
        } else if (e.section == "11.1.6.2") {
            Correction r = from_observed(num(e.in.at("rho")), t, psig(e), e.c, alpha(e));
            ASSERT_EQ(r.error, "");
            auto got = base_quantities(r, t);
            got["rho60"] = r.rho60;
            got["iterations"] = r.steps;
            expect(e, got);
        } else if (e.section == "11.1.6.3") {
            // To 60 °F, then to the other conditions; both factors rounded.
            Correction o = from_observed(num(e.in.at("rho")), t, psig(e), e.c, alpha(e));
            ASSERT_EQ(o.error, "");
            double t2 = num(e.in.at("t2"));
            Correction r = at_60f(o.rho60, t2, num(e.in.at("p2")), e.c, alpha(e));
            ASSERT_EQ(r.error, "");
            auto got = base_quantities(r, t2);
            // The plain names belong to the second conditions and the "_o" names to the observed
            // ones, so both sets fit in one map. The density at 60 °F and the step count below
            // come from the first calculation.
            for (auto &[k, v] : base_quantities(o, t, "_o"))
                got[k] = v;
            got["rho60"] = o.rho60;
            got["iterations"] = o.steps;
            // The volume at the other conditions from one at the observed:
            // V60 = Vo × CTPLo, V = V60 / CTPL, each rounded.
            got["vcf"] = o.ctpl / r.ctpl;
            expect(e, got);
        } else {
            bool to_base = e.section == "11.1.7.2";
            double base = num(e.in.at("base")), p = psig(e), tf = 1.8 * t + 32;
            // The examples give a special liquid's coefficient per °F.
            double a = alpha(e) * 1.8;
            // A Celsius degree spans 1.8 Fahrenheit degrees, so a coefficient of 0.0005 per °F is
            // passed as 0.0009 per °C.
            Correction r = to_base ? metric_from_observed(num(e.in.at("rho")), base, t, p, e.c, a)
                                   : at_metric(num(e.in.at("rho")), base, t, p, e.c, a);
            ASSERT_EQ(r.error, "");
            // Turns the compressibility factor per psi back into one per unit of the example's
            // pressure: 0.6894757 per psi is 0.1 per kPa.
            double per = e.in.at("punit") == "kPa" ? 6.894757 : 0.06894757;
            // The metric ctl is relative to the base temperature, and multiplying it by ctl_base
            // gives the starred factor relative to 60 °F. r.rho is offered under both density
            // names, since the direction of the calculation decides which one an example prints.
            std::map<std::string, double> got = {
                {"t_f", tf},          {"p_psi", p},         {"rho60", r.rho60}, {"ctl60", r.ctl_base},
                {"ctl_star", r.ctl * r.ctl_base},           {"fp_psi", r.fp},   {"cpl", r.cpl},
                {"ctpl_star", r.ctl * r.ctl_base * r.cpl},  {"ctl", r.ctl},     {"ctpl", r.ctl * r.cpl},
                {"ctpl_rounded", r.ctpl},                   {"fp", r.fp / per}, {"iterations", r.steps},
                {"rho_base", r.rho},  {"rho", r.rho}};
            expect(e, got);
        }
    }
}

TEST(Vcf, OutOfRangeIsRefusedWithTheRange)
{
    std::vector<std::string> cases = lines("error ");
    ASSERT_EQ(cases.size(), 30u);
    for (const std::string &line : cases) {
        Example e = example(line);
        SCOPED_TRACE(line);
        double t = num(e.in.at("t")), rho = num(e.in.at("rho"));
        std::string why;
        if (e.section == "11.1.6.1") {
            why = at_60f(rho, t, psig(e), e.c, alpha(e)).error;
        } else if (e.section == "11.1.6.2") {
            why = from_observed(rho, t, psig(e), e.c, alpha(e)).error;
        } else if (e.section == "11.1.6.3") {
            Correction o = from_observed(rho, t, psig(e), e.c, alpha(e));
            // The first refusal is the one reported, and the second calculation runs only when the
            // first has produced a density at 60 °F.
            why = !o.error.empty() ? o.error : at_60f(o.rho60, num(e.in.at("t2")), num(e.in.at("p2")), e.c).error;
        } else {
            double base = e.in.count("base") ? num(e.in.at("base")) : 15;
            why = e.section == "11.1.7.1" ? at_metric(rho, base, t, psig(e), e.c).error
                                          : metric_from_observed(rho, base, t, psig(e), e.c).error;
        }
        EXPECT_NE(why, "");
        // Any other error text fails here, so a refusal for a different reason does not count as a
        // range refusal.
        EXPECT_NE(why.find("must lie between"), std::string::npos) << why;
    }
    // A refusal names the range: the temperature's, in the unit it was given in.
    EXPECT_EQ(at_metric(800, 15, 150.025, 0, Commodity::refined).error,
              "the temperature must lie between -50 and 150 °C, not 150.025 °C");
}

TEST(Vcf, TemperatureScaleAndRounding)
{
    std::vector<std::string> scale = lines("its90 "), rounding = lines("round ");
    ASSERT_EQ(scale.size(), 19u);
    for (const std::string &line : scale) {
        // Drops the six characters of "its90 ". The "round " and "t1980 " prefixes have the same
        // length.
        std::istringstream words(line.substr(6));
        std::string t, printed;
        words >> t >> printed;
        SCOPED_TRACE(line);
        // Printed to 4 decimals or to 12.
        size_t decimals = printed.size() - printed.find('.') - 1;
        EXPECT_NEAR(ipts68(num(t)), num(printed), decimals <= 4 ? 0.00005 : 1e-10);
    }
    ASSERT_EQ(rounding.size(), 3u);
    for (const std::string &line : rounding) {
        std::istringstream words(line.substr(6));
        std::string x, delta, printed;
        words >> x >> delta >> printed;
        EXPECT_EQ(round_to(num(x), num(delta)), num(printed)) << line;
    }
    // Ties judged on the decimal digits, not on the binary quotient.
    EXPECT_EQ(round_to(611.15, 0.1), 611.2);
    // 611.25 is 6112.5 steps of 0.1 and goes down to the even 6112, whereas 611.15 above is 6111.5
    // steps and goes up to the same 6112.
    EXPECT_EQ(round_to(611.25, 0.1), 611.2);
    // No tie: 1.2345 steps go down to 1. The next line is a tie again, 100001.5 steps going to the
    // even 100002.
    EXPECT_EQ(round_to(0.000012345, 0.00001), 0.00001);
    EXPECT_EQ(round_to(1.000015, 0.00001), 1.00002);
}

TEST(Vcf, Tables1980)
{
    std::vector<std::string> cases = lines("t1980 ");
    ASSERT_EQ(cases.size(), 2u);
    for (const std::string &line : cases) {
        std::istringstream words(line.substr(6));
        std::string table, type, input, t, printed;
        words >> table >> type >> input >> t >> printed;
        // Every table name other than "6B" is computed as table 54.
        Correction r = table == "6B" ? table6_1980(num(input), num(t), commodity(type[0]))
                                     : table54_1980(num(input), num(t), commodity(type[0]));
        EXPECT_EQ(r.error, "") << line;
        EXPECT_EQ(r.ctpl, num(printed)) << line;
    }
    EXPECT_NE(table6_1980(86, 60, Commodity::refined).error.find("between 0 and 85 °API"), std::string::npos);
}

// The table of options is what every front end reads; where a front end
// is text of its own (the manual), it is checked against the table here.
#include "options.h"
#include "output.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// The options the manual's OPTIONS tags (the line after each .TP), as
// typed on the command line.
std::set<std::string> manual_options()
{
    std::ifstream in(MANUAL);
    std::string line, prev;
    bool on = false;
    std::set<std::string> found;
    const std::regex flag(R"(\\-\\-([a-z\\-]+))");
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0)
            on = line == ".SH OPTIONS";
        else if (on && prev == ".TP")
            for (std::sregex_iterator m(line.begin(), line.end(), flag), end; m != end; ++m) {
                std::string name = (*m)[1];
                for (size_t p; (p = name.find("\\-")) != std::string::npos;)
                    name.replace(p, 2, "-");
                found.insert("--" + name);
            }
        prev = line;
    }
    return found;
}

TEST(Options, TheManualDescribesEveryOptionOfTheCommandLine)
{
    std::set<std::string> offered = {"--help", "--version"};
    for (const Option &o : options)
        if (o.commands && (*o.type || o.value == Value::flag))   // not an argument of its own
            offered.insert(flag_of(o));
    for (const std::string &place : head_places())
        offered.insert("--" + place);
    EXPECT_EQ(manual_options(), offered);
}

// One name, spelled two ways by one rule; every key a file can hold is
// one an option of the table has, and the other way round.
TEST(Options, NamesAndKeys)
{
    std::set<std::string> keys;
    for (const Option &o : options) {
        SCOPED_TRACE(o.name);
        EXPECT_EQ(&option(o.id), &o);
        EXPECT_TRUE(keys.insert(key_of(o)).second);
        EXPECT_EQ(option_keyed(key_of(o)), &o);
        EXPECT_EQ(key_of(o).find('-'), std::string::npos);
        EXPECT_EQ(flag_of(o), "--" + std::string(o.name));
        EXPECT_FALSE(help_of(o).empty());
        for (Opt x : o.excludes)
            EXPECT_NE(x, o.id);
    }
    EXPECT_EQ(option_keyed("dip-at"), nullptr);
    EXPECT_EQ(key_of(option(Opt::dip_at)), "dip_at");
}

// A tank file gives every option that describes a tank, and what the
// program writes of a tank reads back to the same file (a preset is
// written as the shape and dimensions it gives).
TEST(Options, TankFilesHoldWhatDescribesATank)
{
    Asked a;
    a.shape = "horizontal";
    a.dims = {"2.5"};
    a.overall = "9";
    a.wall = "0.01";
    a.ends = "asme-fd";
    a.width = "3";
    a.tilt = "0.01";
    a.dip_at = "2";
    a.unit = "m";
    a.offset = "0.05";
    a.reference = "2.6";
    a.fitted = "tilt 0.01, to a ledger's 55 days";
    Request r;
    ASSERT_FALSE(request_of(a, r));
    std::string file = tank_file_text(r, "diesel");
    for (const Option &o : options)
        if (o.described && o.field && o.id != Opt::length && o.id != Opt::chart && o.id != Opt::preset) {
            SCOPED_TRACE(o.name);
            EXPECT_NE(("\n" + file).find("\n" + key_of(o) + " = "), std::string::npos) << file;
        }
    Asked back;
    Origins from;
    ASSERT_FALSE(tank_file(file, "diesel.toml", back, from));
    Request again;
    ASSERT_FALSE(request_of(back, again));
    EXPECT_EQ(tank_file_text(again, from.name), file);
}

} // namespace

// A change of unit converts what each option holds by its own syntax:
// both dips' places and readings, a head's depth (not its angle, nor a
// torispherical head's ratios), a length whole; what is no length stays.
TEST(Options, ValuesConvertedByTheirSyntax)
{
    const Unit *m = unit_named("m"), *cm = unit_named("cm");
    struct {
        const char *key, *typed, *converted;
    } cases[] = {
        {"dips", "1.5:0.4,4.5:0.42", "150:40,450:42"},
        {"dips", "1.5:,x:0.4", "150:,x:40"},
        {"ends", "ellipsoidal:0.3", "ellipsoidal:30"},
        {"left", "Spherical:0.25", "Spherical:25"},
        {"right", "conical:30deg", "conical:30deg"},
        {"ends", "conical:0.5", "conical:50"},
        {"top", "torispherical:1,0.06", "torispherical:1,0.06"},
        {"ends", "hemispherical", "hemispherical"},
        {"dip_at", "2", "200"},
        {"length", "abc", "abc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(converted_as(c.key, c.typed, m, cm), c.converted) << c.key << " " << c.typed;
}

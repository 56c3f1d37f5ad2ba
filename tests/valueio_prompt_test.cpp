/*
 * Checks vin, which prompts with a label and a default, reads one line and stores the converted
 * reply through an untyped pointer. ask prepares a Console with the input, makes one call and
 * returns the printed prompt, the stored value and the result; tests that need several calls or
 * the unread input use a Console directly. An empty or unreadable reply takes the default, while
 * the end of input stores nothing and returns false.
 */
#include "capture.h"
#include "valueio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// One vin call on a prepared reply; what it printed and stored.
template <class T> struct Asked {
    std::string out;
    T value;
    bool read;
};

// T has to fit conv, as vin sees just an address: int16_t for d, int32_t for ld, std::string for
// s. start is what the destination holds before the call, which for s is also the default.
template <class T>
Asked<T> ask(const std::string &input, const char *conv, double def, const char *units = "",
             T start = T(), const char *label = "Q")
{
    // The Console has to exist before vin runs, since it supplies the input and catches the
    // prompt.
    Console con(input);
    Asked<T> a{"", start, false};
    a.read = vin(label, &a.value, conv, def, units);
    a.out = con.out();
    return a;
}

TEST(Vin, PromptLayout)
{
    EXPECT_EQ(ask<double>("\n", "lf", 10, "", 0, "Tank diameter").out, "Tank diameter [10] ? ");
    EXPECT_EQ(ask<double>("\n", "lf", 10, "%", 0, "Percentage increment of tank volume").out,
              "Percentage increment of tank volume [10 %] ? ");
    EXPECT_EQ(ask<double>("\n", "lf", 1000, "items").out, "Q [1,000 items] ? ");
    EXPECT_EQ(ask<double>("\n", "le", 4.5e4, "Hz").out, "Q [45 E3 Hz] ? ");
    // The newline in the conversion is printed with the default, inside the brackets.
    EXPECT_EQ(ask<double>("\n", "lf\n", 10).out, "Q [10\n] ? ");
    EXPECT_EQ(ask<double>("\n", "lf", 10, "%d%n").out, "Q [10 %d%n] ? ");   // units print as they are
}

TEST(Vin, DoubleReplies)
{
    // The longest readable start of the line counts: 7abc gives 7, while abc, a lone sign or
    // blanks give the default 10. The last line may lack its newline.
    struct {
        const char *reply;
        double stored;
    } cases[] = {
        {"12.5\n", 12.5}, {"\n", 10}, {"abc\n", 10}, {"7abc\n", 7}, {"  3\n", 3}, {"1e3\n", 1000},
        {"-2\n", -2}, {"   \n", 10}, {"5", 5}, {"6\r\n", 6}, {".5\n", 0.5},
        {"-\n", 10}, {"e5\n", 10},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.reply);
        Asked<double> a = ask<double>(c.reply, "lf", 10);
        // An unreadable reply still counts as read; false is kept for the end of input.
        EXPECT_TRUE(a.read);
        EXPECT_EQ(a.value, c.stored);
    }
}

// A reply in thousands groups, as defaults are shown, reads without its
// commas; what is not such a number reads as sscanf reads it.
TEST(Vin, GroupedReplies)
{
    // A comma counts after one to three leading digits and before exactly three more. So 12,5
    // stops at 12 and 1234,567 at 1234, while 1,000,0000 keeps its first two groups and gives
    // 1000. With its comma taken out, 0,001 is 0001 and gives 1.
    struct {
        const char *reply;
        double stored;
    } cases[] = {
        {"1,000\n", 1000}, {"-1,234.5\n", -1234.5}, {"+12,345,678\n", 12345678}, {"  1,000\n", 1000},
        {"1,000,0000\n", 1000}, {"1,000,00\n", 1000}, {"999,999e3\n", 999999e3}, {"1,000abc\n", 1000},
        {"12,5\n", 12}, {"1,0000\n", 1}, {"1234,567\n", 1234}, {",000\n", 10}, {"1,00\n", 1},
        {"- 1,000\n", 10}, {"1,000,\n", 1000}, {"0,001\n", 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ask<double>(c.reply, "lf", 10).value, c.stored);
    }
    EXPECT_EQ(ask<int32_t>("-2,000,000\n", "ld", 0).value, -2000000);
    EXPECT_EQ(ask<uint16_t>("65,535\n", "u", 0).value, 65535);
    EXPECT_EQ(ask<float>("1,500.25\n", "f", 0).value, 1500.25f);
    EXPECT_EQ(ask<char>("1,000\n", "c", 0).value, '1');   // a character is taken as it is
}

TEST(Vin, StoresTheDefaultNotItsShownText)
{
    Asked<double> a = ask<double>("\n", "lf", 10.0 / 3);
    EXPECT_EQ(a.out, "Q [3.333333333] ? ");
    // Reading the shown text back would give 3.333333333, which is a different double.
    EXPECT_EQ(a.value, 10.0 / 3);
    a = ask<double>("1,000\n", "lf", 1000);
    EXPECT_EQ(a.out, "Q [1,000] ? ");
    EXPECT_EQ(a.value, 1000);   // the shown default, typed back
}

TEST(Vin, Integers)
{
    // The default arrives as a double and loses its fraction toward zero, in the prompt as in the
    // store: 12.7 becomes 12 and -3.9 becomes -3.
    Asked<int16_t> d = ask<int16_t>("\n", "d", 12.7);
    EXPECT_EQ(d.out, "Q [12] ? ");
    EXPECT_EQ(d.value, 12);
    EXPECT_EQ(ask<int16_t>("\n", "d", -3.9).out, "Q [-3] ? ");
    EXPECT_EQ(ask<int16_t>("12.9\n", "d", 0).value, 12);
    EXPECT_EQ(ask<int16_t>("-32768\n", "d", 0).value, -32768);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(ask<int16_t>("\n", "d", 70000).value, 4464);          // low 16 bits of the default
    Asked<uint16_t> u = ask<uint16_t>("\n", "u", -1);
    EXPECT_EQ(u.out, "Q [65,535] ? ");
    EXPECT_EQ(u.value, 65535);
    // 300 would turn into 44 if just one byte were stored.
    EXPECT_EQ(ask<int16_t>("300\n", "hd", 0).value, 300);           // codes 2 and 3 hold 16 bits
    EXPECT_EQ(ask<uint16_t>("\n", "hu", 65535).value, 65535);
    EXPECT_EQ(ask<int16_t>("\n", "hd", 300).out, "Q [300] ? ");
    EXPECT_EQ(ask<int32_t>("\n", "ld", 1e6).out, "Q [1,000,000] ? ");
    EXPECT_EQ(ask<int32_t>("-2000000000\n", "ld", 0).value, -2000000000);
    EXPECT_EQ(ask<uint32_t>("4000000000\n", "lu", 0).value, 4000000000u);
    // The largest 64-bit integer ends in 32 set bits, which read as -1; saturating at 32 bits
    // would give 2147483647 instead.
    EXPECT_EQ(ask<int32_t>("\n", "ld", 1e300).value, -1);           // saturated, then low 32 bits
    EXPECT_EQ(ask<int32_t>("\n", "ld", NAN).value, 0);
}

TEST(Vin, Characters)
{
    // The default is a character code, here 121 for y. Blanks are not skipped, so a reply of " n"
    // stores the blank.
    Asked<char> c = ask<char>("n\n", "c", 121);
    EXPECT_EQ(c.out, "Q [y] ? ");
    EXPECT_EQ(c.value, 'n');
    EXPECT_EQ(ask<char>(" n\n", "c", 121).value, ' ');
    EXPECT_EQ(ask<char>("\n", "c", 121).value, 'y');
    // Character 0 prints as an empty text, which leaves just the newline between the brackets.
    EXPECT_EQ(ask<char>("\n", "c\n", 0).out, "Q [\n] ? ");
}

TEST(Vin, SinglePrecision)
{
    Asked<float> f = ask<float>("\n", "f", 0.1);
    EXPECT_EQ(f.out, "Q [0.1] ? ");
    // The double default 0.1 is narrowed to float on storing, so it is compared with 0.1f.
    EXPECT_EQ(f.value, 0.1f);
    EXPECT_EQ(ask<float>("2.5\n", "e", 0).value, 2.5f);
}

TEST(Vin, Texts)
{
    // For a text the numeric default and the units play no part: the prompt shows the
    // destination's own contents, without "units".
    Asked<std::string> s = ask<std::string>("\n", "s", 0, "units", "old", "Name");
    EXPECT_EQ(s.out, "Name [old] ? ");
    EXPECT_EQ(s.value, "old");
    EXPECT_EQ(ask<std::string>("new text\n", "s", 0, "", "old").value, "new text");
    std::string longline(5000, 'x');
    EXPECT_EQ(ask<std::string>(longline + "\n", "s", 0, "", "old").value, longline);
    // The typed text ends at a NUL byte; a reply that starts with one is empty.
    EXPECT_EQ(ask<std::string>(std::string("ab\0cd\n", 6), "s", 0, "", "old").value, "ab");
    // The length is given because a string made from the bare literal would end at its first NUL.
    EXPECT_EQ(ask<std::string>(std::string("\0new\n", 5), "s", 0, "", "old").value, "old");
}

TEST(Vin, BadConversionReadsNothing)
{
    Console con("5\n");
    double v = 1;
    // true does not mean that a value was stored: the call fails on the conversion, not on the
    // input. The label and bracket are out before cf refuses, and the line stays unread for the
    // next call.
    EXPECT_TRUE(vin("Label", &v, "x", 10, ""));
    EXPECT_EQ(con.out(), "Label [cf ERROR\nVIN ERROR\n");
    EXPECT_EQ(v, 1);
    EXPECT_EQ(con.rest(), "5\n");
}

TEST(Vin, LongLineIsReadWholeAndNotCarriedOver)
{
    // If part of the long line were left over, it would answer B, and b would get its default 1
    // instead of 34.
    Console con("12" + std::string(5000, 'x') + "\n34\n");
    double a = 0, b = 0;
    EXPECT_TRUE(vin("A", &a, "lf", 1, ""));
    EXPECT_TRUE(vin("B", &b, "lf", 1, ""));
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
}

TEST(Vin, EndOfInputLeavesTheDestination)
{
    for (const char *conv : {"lf", "d", "c", "s"}) {
        SCOPED_TRACE(conv);
        Console con("");
        std::string text = "kept";
        // The default 7 differs from 42, so storing the default at the end of input would show as
        // well.
        double d = 42;   // a double is wide enough to watch any code's store
        // A text conversion stores into a std::string, so it needs a real one as its destination.
        void *dest = std::string(conv) == "s" ? static_cast<void *>(&text) : static_cast<void *>(&d);
        EXPECT_FALSE(vin("Q", dest, conv, 7, ""));
        EXPECT_EQ(d, 42);
        EXPECT_EQ(text, "kept");
    }
}

} // namespace

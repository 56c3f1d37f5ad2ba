#include "capture.h"
#include "valueio.h"

#include "exact.h"

#include <gtest/gtest.h>

#include <cstring>

#include <random>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// T is deduced from the argument, so a plain literal is passed as int or double; the narrower
// types have to be named, as in shown<int16_t>(7, "d").
template <class T> std::string shown(T v, const char *conv, const char *label = "")
{
    Console con;
    vpr(label, &v, conv);
    return con.out();
}

// A text is handed over as the pointer to its characters, not as the address of that pointer as in
// shown().
std::string shown_text(const char *text, const char *conv)
{
    Console con;
    vpr("", text, conv);
    return con.out();
}

struct Case {
    const char *conv;
    double value;
    const char *text;
};

TEST(Cf, ClassifiesConversions)
{
    // The codes follow a pattern: d is 4 and u is 5, an l adds 2 and an h takes 2 away. With no
    // type letter the start is -1, so a lone h gives -3 and a lone l gives 1, the same code as s.
    // In "du" and "uf" the later letter decides.
    struct {
        const char *conv;
        int code;
    } cases[] = {
        {"lf", 9}, {"Lf", 9}, {"le", 9}, {"lg", 9}, {"%.3lf", 9}, {"f", 8}, {"e", 8}, {"g", 8},
        {"%8.2f", 8}, {"ld", 6}, {"lu", 7}, {"d", 4}, {"i", 4}, {"%5d", 4}, {"u", 5},
        {"hd", 2}, {"hu", 3}, {"c", 0}, {"%c", 0}, {"s", 1}, {"%-10s", 1},
        {"x", -1}, {"h", -3}, {"du", 5}, {"uf", 8}, {"l", 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.conv);
        Console con;
        EXPECT_EQ(cf(c.conv), c.code);
        // Just a negative code is reported, so a lone l passes here without a message.
        EXPECT_EQ(con.out(), c.code < 0 ? "cf ERROR\n" : "");
    }
}

TEST(Ndec, FewestDecimalsThatReproduce)
{
    // A third is accepted at nine decimals although 0.333333333 is not exactly 1/3, so the match
    // is a near one. For "le" the decimals are those of the mantissa: 4.5e4 needs one, 0.5 is 5e-1
    // and needs none.
    double third = 1.0 / 3, big = 4.5e4, small = 2.5e-3, half = 0.5, inf = INFINITY;
    EXPECT_EQ(ndec(&third, "lf"), 9);
    EXPECT_EQ(ndec(&big, "le"), 1);
    EXPECT_EQ(ndec(&small, "le"), 1);
    EXPECT_EQ(ndec(&half, "le"), 0);
    EXPECT_EQ(ndec(&inf, "lf"), 10);
    float tenth = 0.1f;
    EXPECT_EQ(ndec(&tenth, "f"), 1);
    double e20 = 12345678901.5;   // eleven digits before the point: 'e' misses it
    // The mantissa 1.23456789015 needs eleven decimals, so no smaller count matches and the result
    // is 10, as for infinity.
    EXPECT_EQ(ndec(&e20, "le"), 10);
}

TEST(Vpr, DoublesWithAutomaticDecimals)
{
    // Without a precision, noise beyond nine decimals vanishes: 0.1 + 0.2 prints as 0.3 and 1e-12
    // as 0. A written precision is kept, and the separators come on top of the width: 1000.000
    // already fills %8.3lf, so 1,000.000 takes nine places.
    Case cases[] = {
        {"lf", 10, "10"},
        {"lf", 1000, "1,000"},
        {"lf", -1000, "-1,000"},
        {"lf", 3.25, "3.25"},
        {"lf", -0.5, "-0.5"},
        {"lf", 1.0 / 3, "0.333333333"},
        {"lf", 0.1 + 0.2, "0.3"},
        {"lf", 2 + 1e-10, "2"},
        {"lf", 1e-12, "0"},
        {"lf", 1234567.25, "1,234,567.25"},
        {"lf", 100, "100"},
        {"lf", -100000, "-100,000"},
        {"%8.3lf", 1000, "1,000.000"},
        {"%.2lf", 1234.5, "1,234.50"},
        {"lf", INFINITY, "inf"},
        {"lf", -INFINITY, "-inf"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.conv) + " " + c.text);
        EXPECT_EQ(shown(c.value, c.conv), c.text);
    }
}

TEST(Vpr, EngineeringForm)
{
    // Finite values in this form get an exponent that is a multiple of three, and the point moves
    // to suit: 4.5e4 becomes 45 E3, and 2.225e-308 becomes 22.25 E-309. Minus zero loses its sign,
    // and lg can give either form, as 250 and 12.5 show.
    Case cases[] = {
        {"le", 2.5e-3, "2.5 E-3"},
        {"le", -4.5e3, "-4.5 E3"},
        {"le", 4.5e4, "45 E3"},
        {"le", 0.5, "500 E-3"},
        {"le", 1.5e6, "1.5 E6"},
        {"lE", 1.5e6, "1.5 E6"},
        {"le", 1, "1 E0"},
        {"le", 0, "0 E0"},
        {"le", -0.0, "0 E0"},
        {"le kg", 2.5e-3, "2.5 E-3 kg"},
        {"lg", 1e-5, "10 E-6"},
        {"lg", 250, "250 E0"},
        {"lg", 12.5, "12.5"},
        {"le", INFINITY, "inf"},
        {"le", NAN, "nan"},
        {"le", 1e300, "1 E300"},
        {"le", 4.9406564584124654e-324, "4.940656458 E-324"},
        {"le", 2.2250738585072014e-308, "22.250738585 E-309"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.conv) + " " + c.text);
        EXPECT_EQ(shown(c.value, c.conv), c.text);
    }
}

TEST(Vpr, HugeValueShownWhole)
{
    std::string s = shown(1e300, "lf");
    std::string digits;
    for (char c : s)
        if (c != ',')
            digits += c;
    char plain[400];
    snprintf(plain, sizeof plain, "%.0f", 1e300);
    EXPECT_EQ(digits, plain);
    // 1e300 has 301 digits; the 300 after the first make 100 groups of three, each with a comma
    // before it.
    EXPECT_EQ(s.size(), 301u + 100u);
    for (size_t i = 1; i < s.size(); i += 4)   // "1,000,000,..."
        EXPECT_EQ(s[i], ',') << "at " << i;
}

TEST(Vpr, SinglePrecision)
{
    EXPECT_EQ(shown(0.1f, "f"), "0.1");
    EXPECT_EQ(shown(1000.5f, "f"), "1,000.5");
    EXPECT_EQ(shown(4.5e4f, "e"), "45 E3");
    EXPECT_EQ(shown(2.5f, "%8.2f"), "    2.50");
}

TEST(Vpr, Integers)
{
    // The types are exactly 16 or 32 bits wide whatever the size of long on the platform.
    // 4000000000 lies above the signed 32-bit range and would come out as -294967296 if read as
    // signed.
    EXPECT_EQ(shown<int32_t>(-1000, "ld"), "-1,000");
    EXPECT_EQ(shown<uint32_t>(4000000000u, "lu"), "4,000,000,000");
    EXPECT_EQ(shown<int16_t>(-123, "d"), "-123");
    EXPECT_EQ(shown<uint16_t>(65535, "u"), "65,535");
    EXPECT_EQ(shown<int16_t>(42, "%5d"), "   42");
    // The number is padded to eight places first and the comma is then added, which makes nine.
    EXPECT_EQ(shown<int16_t>(1000, "%8d"), "    1,000");
    EXPECT_EQ(shown<int16_t>(-30000, "hd"), "-30000");     // short codes are never grouped
    EXPECT_EQ(shown<uint16_t>(60000, "hu"), "60000");
    EXPECT_EQ(shown<int16_t>(0, "%.0d"), "");              // no digit, nothing grouped
    // 'L' with d, i or u is the 32-bit code too, read and printed as a long.
    EXPECT_EQ(shown<int32_t>(-1000, "Ld"), "-1,000");
    EXPECT_EQ(shown<int32_t>(-2000000000, "Li"), "-2,000,000,000");
    EXPECT_EQ(shown<uint32_t>(4000000000u, "Lu"), "4,000,000,000");
    EXPECT_EQ(shown<int32_t>(1234, "%6Ld|"), "  1,234|");   // the field grows by the separator
}

TEST(Vpr, CharactersAndTexts)
{
    EXPECT_EQ(shown('y', "c"), "y");
    EXPECT_EQ(shown('y', "[%c]"), "[y]");
    EXPECT_EQ(shown_text("old", "s"), "old");
    EXPECT_EQ(shown_text("1000", "s"), "1000");
    EXPECT_EQ(shown_text("ab", "%-4s|"), "ab  |");
}

TEST(Vpr, LabelAndNewline)
{
    // The " = " belongs to the label: with an empty label, just the value is printed.
    EXPECT_EQ(shown(3.25, "lf\n", "Tank length"), "Tank length = 3.25\n");
    EXPECT_EQ(shown(3.25, "lf", "Tank length"), "Tank length = 3.25");
    // 3.25 is exact in binary, so one decimal is a true tie, which goes to the even digit 2.
    EXPECT_EQ(shown(3.25, "%.1lf\n", ""), "3.2\n");
    EXPECT_EQ(shown<int16_t>(7, "d\n"), "7\n");
    // The character 0 prints as an empty text, which the newline extends.
    EXPECT_EQ(shown('\0', "c\n"), "\n");
    EXPECT_EQ(shown('\0', "c"), "");
}

TEST(Vpr, MisuseIsReportedNotPrinted)
{
    // Two messages appear because cf reports the unknown conversion itself before vpr gives up on
    // its negative code.
    EXPECT_EQ(shown(1.0, "x"), "cf ERROR\nvpr ERROR\n");
    EXPECT_EQ(shown(1.0, "h"), "cf ERROR\nvpr ERROR\n");
    // Complete formats that printf would misread are refused.
    EXPECT_EQ(shown(1.0, "%.3Lf"), "vpr ERROR\n");
    // vpr has one value to pass, so a second conversion or a * would fetch an argument that is not
    // there, and %n would write through one.
    EXPECT_EQ(shown(1.0, "%lf %lf"), "vpr ERROR\n");
    EXPECT_EQ(shown<int16_t>(1, "%d%n"), "vpr ERROR\n");
    EXPECT_EQ(shown<int16_t>(1, "%*d"), "vpr ERROR\n");
    EXPECT_EQ(shown<int16_t>(1, "%1$d"), "vpr ERROR\n");
    EXPECT_EQ(shown<int16_t>(1, "%5000d"), "vpr ERROR\n");
    EXPECT_EQ(shown_text("a", "%s%s"), "vpr ERROR\n");
    EXPECT_EQ(shown_text("a", "l"), "vpr ERROR\n");       // code 1 without a text conversion
    EXPECT_EQ(shown(1.0, "f%.3le"), "vpr ERROR\n");       // its engineering form has two conversions
    // %% takes no argument, so it may stand beside the one conversion.
    EXPECT_EQ(shown(1.0, "%.1lf %%"), "1.0 %");
}

} // namespace

// The fixed digits are the C library's printf's, to the letter: ties (a
// binary fraction exactly halfway) to even, large and tiny values, and
// any bit pattern that is a finite double.
TEST(Fixed, AsPrintfWritesThem)
{
    std::mt19937_64 gen(17);
    std::uniform_int_distribution<uint64_t> bits;
    auto same = [](int d, double v) {
        char c[512];
        int n = snprintf(c, sizeof c, "%.*f", d, v);
        return fixed(d, v) == std::string(c, static_cast<size_t>(n));
    };
    long differ = 0;
    for (int d = 0; d <= 6; ++d) {
        for (long i = -20000; i <= 20000; ++i)
            differ += !same(d, static_cast<double>(i) / 1024) + !same(d, static_cast<double>(i) * 0.0005) +
                      !same(d, static_cast<double>(i) * 12345.678);
        for (int i = 0; i < 20000; ++i) {   // the sizes a tank's numbers have, and their negatives
            double v = std::ldexp(static_cast<double>(bits(gen) >> 11), -53) * std::pow(10.0, static_cast<double>(i % 20 - 6));
            differ += !same(d, v) + !same(d, -v);
        }
        for (int i = 0; i < 20000; ++i) {
            uint64_t b = bits(gen);
            double v;
            memcpy(&v, &b, sizeof v);
            if (std::isfinite(v))
                differ += !same(d, v);
        }
    }
    EXPECT_EQ(differ, 0);
    std::string out = "x=";
    append_fixed(out, 3, 2.0625);
    EXPECT_EQ(out, "x=2.062");   // 2.0625 is a tie: to even
}

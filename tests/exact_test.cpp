// The shortest digits of a double as csv, json and messages spell them,
// against a table of edge cases whose digits come from another writer
// (the page's core is checked against the same table).
#include "exact.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <fstream>

namespace {

TEST(Exact, EdgeCases)
{
    std::ifstream in(EXACT_CASES);
    nlohmann::json doc = nlohmann::json::parse(in);
    ASSERT_GT(doc["cases"].size(), 0u);
    for (const auto &c : doc["cases"]) {
        std::string typed = c["value"];
        double v = strtod(typed.c_str(), nullptr);
        EXPECT_EQ(exact(v), c["exact"].get<std::string>()) << typed;
        EXPECT_EQ(shortest(v), c["shortest"].get<std::string>()) << typed;
        // Both read back as the very double.
        EXPECT_TRUE(same_bits(strtod(exact(v).c_str(), nullptr), v)) << typed;
        EXPECT_TRUE(same_bits(strtod(shortest(v).c_str(), nullptr), v)) << typed;
    }
}

TEST(Exact, Lists)
{
    EXPECT_EQ(either({"a"}), "a");
    EXPECT_EQ(either({"a", "b"}), "a or b");
    EXPECT_EQ(either({"mm", "cm", "m"}), "mm, cm or m");
    EXPECT_EQ(listed({"a", "c", "d"}), "a, c, d");
    EXPECT_EQ(between(0.000001, 1000000000), "must lie between 0.000001 and 1000000000");
}

} // namespace

// A plain number reads as the C library's strtod reads the whole text,
// the same double to the bit, over texts made of a number's characters
// (signs, points and exponents anywhere), tiny and huge values included.
TEST(Exact, PlainNumbersReadAsStrtod)
{
    std::mt19937 g(7);
    const char alphabet[] = "0123456789+-.eE";
    std::vector<std::string> texts = {"1e-400", "1e400", "5.", "+.5", "-.5", ".e1", "1e", "+5", "-0", "+-5", "++5",
                                      "2.4703282292062328e-324", "1.7976931348623159e308"};
    for (int i = 0; i < 200000; ++i) {
        std::string s;
        for (int k = 0, n = 1 + static_cast<int>(g() % 8); k < n; ++k)
            s += alphabet[g() % (g() % 3 ? 10 : 15)];
        texts.push_back(s);
    }
    for (const std::string &s : texts) {
        char *end = nullptr;
        double want = strtod(s.c_str(), &end);
        bool whole = end == s.c_str() + s.size() && end != s.c_str();
        double got = 0;
        Plain p = plain_number(s, got);
        if (!whole) {
            EXPECT_EQ(p, Plain::not_number) << s;
        } else if (std::isinf(want)) {
            EXPECT_EQ(p, Plain::out_of_range) << s;
        } else {
            ASSERT_EQ(p, Plain::number) << s;
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << s;
        }
    }
}

// The shortest digits of a double as csv, json and messages spell them,
// against a table of edge cases whose digits come from another writer
// (the page's core is checked against the same table).
#include "exact.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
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

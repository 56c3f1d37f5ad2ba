// The built program, run with prepared answers on standard input; its whole
// output is compared with the expected text.
#include "e2e/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened reads as an empty string, so a missing .out expects no output,
// while a missing .status makes std::stoi throw and fails the case.
std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> case_names()
{
    std::vector<std::string> names;
    if (DIR *d = opendir(CASES)) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            // The size test keeps the compare offset from wrapping on short names and skips a bare
            // ".in"; "tank.in" yields "tank".
            if (n.size() > 3 && n.compare(n.size() - 3, 3, ".in") == 0)
                names.push_back(n.substr(0, n.size() - 3));
        }
        closedir(d);
    }
    // readdir promises no order, so sorting keeps the test order the same everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

class Dialogue : public testing::TestWithParam<std::string> {};

TEST_P(Dialogue, WholeOutputAndStatus)
{
    std::string base = std::string(CASES) + "/" + GetParam();
    Outcome r = run(slurp(base + ".in"));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, std::stoi(slurp(base + ".status")));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, slurp(base + ".out"));
}

// The case name becomes part of the test's name, so .in files need unique names of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Dialogue, testing::ValuesIn(case_names()),
                         [](const testing::TestParamInfo<std::string> &p) { return p.param; });

size_t lines(const std::string &s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

std::string last_lines(const std::string &s, int n)
{
    size_t p = s.size();
    // The first pass finds the closing newline, the next n step back a line each: for "a\nb\nc\n"
    // and n = 1, p goes 6, 5, 3, leaving "c\n".
    for (int k = 0; k <= n && p != std::string::npos && p > 0; ++k)
        p = s.rfind('\n', p - 1);
    return p == std::string::npos ? s : s.substr(p + 1);
}

// The finest increment accepted: 9998 rows by repeated addition, then 100.
TEST(Increment, SmallestAccepted)
{
    Outcome r = run("e\n\n\n0.01\n");
    EXPECT_EQ(r.status, 0);
    // Typed answers are not echoed, so the first row finishes the prompt's own line and adds no
    // extra one.
    EXPECT_EQ(lines(r.out), 17u + 9999u);
    EXPECT_EQ(last_lines(r.out, 3), "Tank volume = 99.97%, stick wetted length = 4.00\n"
                                    "Tank volume = 99.98%, stick wetted length = 4.00\n"
                                    "Tank volume = 100.00%, stick wetted length = 4.00\n");
    EXPECT_NE(r.out.find("[10 %] ? Tank volume = 0.01%, stick wetted length = 0.00\n"
                         "Tank volume = 0.02%, stick wetted length = 0.00\n"), std::string::npos);
}

} // namespace

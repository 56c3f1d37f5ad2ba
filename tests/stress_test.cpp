// Hostile input and broken output, end to end: the program must end, with
// the right status, and never crash.
#include "e2e/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

const std::string head =
    "TANK VOLUME FRACTION FROM DIPSTICK READING\n\n"
    "A - horizontal cylindrical tank\nB - spherical tank\nC - elliptical tank\n"
    "D - vertical cartouche\nE - horizontal cartouche\nF - bucket (conic frustum)\n"
    "G - barrel (elliptical sides)\nH - horizontal cylindrical tank with hemispherical ends\n"
    "I - horizontal cylindrical tank with dished ends\n";

// The output of "a" and three empty answers, line for line.
const std::string default_a =
    head + "(A-I) ? \nTank diameter [10] ? Wetted dipstick length [3.333333333] ? \n"
    "Tank has 29.18% of its full capacity remaining\n\n"
    "Calibration of dip stick as function of tank volume.\n\n"
    "Percentage increment of tank volume [10 %] ? "
    "Tank volume = 10.00%, stick wetted length = 1.56\n"
    "Tank volume = 20.00%, stick wetted length = 2.54\n"
    "Tank volume = 30.00%, stick wetted length = 3.40\n"
    "Tank volume = 40.00%, stick wetted length = 4.21\n"
    "Tank volume = 50.00%, stick wetted length = 5.00\n"
    "Tank volume = 60.00%, stick wetted length = 5.79\n"
    "Tank volume = 70.00%, stick wetted length = 6.60\n"
    "Tank volume = 80.00%, stick wetted length = 7.46\n"
    "Tank volume = 90.00%, stick wetted length = 8.44\n"
    "Tank volume = 100.00%, stick wetted length = 10.00\n";

TEST(Stress, TenMegabyteLines)
{
    Outcome r = run("a" + std::string(10000000, 'x') + "\n\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, default_a);
    // Ten million digits read as an infinite diameter, which is refused;
    // the default then makes the same run.
    r = run("a" + std::string(10000000, '7') + "\n\n\n\n");
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string again = "Tank diameter [10] ? \aINPUT MAKES NO SENSE. Try again.\n";
    size_t at = default_a.find("Tank diameter [10] ? ");
    EXPECT_EQ(r.out, default_a.substr(0, at) + again + default_a.substr(at));
}

TEST(Stress, NoInput)
{
    Outcome r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, head + "(A-I) ? \n");
    EXPECT_EQ(r.err, "");
}

// An input that cannot be read is a failure, not an end: status 2 and one
// line saying why, at the key as at a prompt.
TEST(Stress, InputThatCannotBeRead)
{
    RunOptions closed, dir;
    closed.close_stdin = true;
    dir.stdin_path = "/";
    for (auto [opt, why] : {std::pair<RunOptions, const char *>{closed, "Bad file descriptor"}, {dir, "Is a directory"}}) {
        SCOPED_TRACE(why);
        Outcome r = run("", opt);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, head + "(A-I) ? \n");
        EXPECT_EQ(r.err, std::string("dipstick: cannot read input: ") + why + "\n");
    }
}

// A non-blocking input that has nothing yet is waited for, at the key and
// in the middle of a line.
TEST(Stress, NonBlockingInputIsWaitedFor)
{
    RunOptions o;
    o.nonblocking = true;
    Outcome r = run("a10\n\n\n", o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, default_a);
}

#ifndef SANITIZED
// A line longer than the memory the process may have: a message, not an
// abort. (Not under the sanitizers, which need more address space.)
TEST(Stress, LineTooLongForMemory)
{
    std::string cmd = std::string("ulimit -v 100000; { printf a; head -c 300000000 /dev/zero; printf '\\n\\n\\n'; } | ") +
                      "'" DIPSTICK "' 2>&1 >/dev/null; echo \"status $?\"";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string got;
    char buf[256];
    while (fgets(buf, sizeof buf, p))
        got += buf;
    pclose(p);
    EXPECT_EQ(got, "dipstick: out of memory\nstatus 2\n");
}
#endif

TEST(Stress, OutputThatCannotBeWritten)
{
    RunOptions o;
    o.stdout_path = "/dev/full";
    for (const char *input : {"a\n\n\n", "", "i\n\n\n\n0.01\n"}) {
        SCOPED_TRACE(input);
        Outcome r = run(input, o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "dipstick: cannot write output: No space left on device\n");
    }
}

TEST(Stress, ReaderThatStopsEarly)
{
    RunOptions o;
    o.read_limit = 100;
    o.seconds = 20;
    Outcome r = run("i\n\n\n\n0.01\n", o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, SIGPIPE);
    // With SIGPIPE ignored the writes fail instead; the table stops there.
    o.ignore_sigpipe = true;
    r = run("i\n\n\n\n0.01\n", o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dipstick: cannot write output: Broken pipe\n");
}

// Every shape with dimensions that are zero, negative, inconsistent, tiny,
// huge, infinite or not a number. A final script that ends must end the run.
TEST(Stress, DegenerateDimensions)
{
    struct {
        char key;
        int dims;
        const char *inconsistent;
    } shapes[] = {
        {'a', 1, "-10\n"}, {'b', 1, "-10\n"}, {'c', 2, "0\n7\n"}, {'d', 2, "10\n4\n"},
        {'e', 2, "4\n10\n"}, {'f', 3, "3\n4\n6\n"}, {'g', 3, "6\n8\n5\n"},
        {'h', 2, "20\n10\n"}, {'i', 3, "100\n800\n1000\n"},
    };
    const char *values[] = {"0", "-5", "1e-300", "1e300", "inf", "-inf", "nan", "1e-320"};
    const std::string tail = "\n0\n1\n\n5\n\n";   // readings, then increments
    for (auto &s : shapes) {
        std::vector<std::string> dims;
        for (const char *v : values) {
            std::string d;
            for (int k = 0; k < s.dims; ++k)
                d += std::string(v) + "\n";
            dims.push_back(d);
        }
        dims.push_back(s.inconsistent);
        for (auto &d : dims) {
            SCOPED_TRACE(std::string(1, s.key) + " " + d);
            RunOptions o;
            o.seconds = 30;
            Outcome r = run(std::string(1, s.key) + d + tail, o);
            EXPECT_FALSE(r.timed_out);
            EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << " signal " << r.signal;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.compare(0, head.size(), head), 0);
        }
    }
}

} // namespace

// The dialogue's dimension prompts, in-process: what they print, which
// answers they take, and the tank they set up.
#include "capture.h"
#include "dialogue.h"
#include "shapes.h"
#include "tank.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Selects the shape and answers its dimension prompts; the output, and
// the tank they set up where asked for.
std::string ask(char shape, const std::string &answers, Tank *got = nullptr, bool *ended = nullptr)
{
    Console con(answers);
    Tank tank{};
    bool done = ask_dimensions(*shape_with(shape), tank);
    if (ended)
        *ended = !done;
    if (got)
        *got = tank;
    return con.out();
}

const std::string refused = "\aINPUT MAKES NO SENSE. Try again.\n";

TEST(AskDimensions, DefaultsAndTotalVolumes)
{
    struct {
        char shape;
        const char *out;
    } cases[] = {
        {'a', "Tank diameter [10] ? "},
        {'b', "Tank diameter [10] ? Total volume of tank = 523.599\n"},
        {'c', "Tank horizontal dimension [10] ? Tank vertical dimension [7] ? "},
        {'d', "Tank horizontal dimension [4] ? Tank vertical dimension [10] ? "},
        {'e', "Tank horizontal dimension [10] ? Tank vertical dimension [4] ? "},
        {'f', "Diameter of bucket big end [4] ? Diameter of bucket small end [3] ? "
              "Vertical height of bucket [6] ? Total volume of bucket = 58.119\n"},
        {'g', "Diameter of barrel at middle [8] ? Diameter of barrel at end(s) [6] ? "
              "Vertical height of barrel [5] ? Total volume of barrel = 214.675\n"},
        {'h', "Tank diameter [10] ? Tank length [20] ? Total volume of tank = 1308.997\n"},
        {'i', "Tank diameter [100] ? (Maximum) Tank length over ends [1,000] ? "
              "Length of cylindrical portion of tank [800] ? Total volume of tank = 8115781.022\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(ask(c.shape, "\n\n\n"), c.out);
    }
    // A sphere of diameter 1 holds π/6.
    EXPECT_EQ(ask('b', "1\n"), "Tank diameter [10] ? Total volume of tank = 0.524\n");
}

// A refused answer rings, says so and asks the same prompt again with the
// same default; the next good answer goes on, and the derived fields and
// the total volume come once, at the end.
TEST(AskDimensions, RefusedAnswersAreAskedAgain)
{
    const std::string diameter = "Tank diameter [10] ? ";
    for (const char *bad : {"0", "-5", "inf", "-inf", "nan", "1e10", "1000000000.0001", "0.0000009", "1e-300"}) {
        SCOPED_TRACE(bad);
        Tank tank{};
        EXPECT_EQ(ask('b', std::string(bad) + "\n2\n", &tank),
                  diameter + refused + diameter + "Total volume of tank = 4.189\n");
        EXPECT_EQ(tank.depth, 2);
    }
    // Twice in a row, then the default by an empty answer.
    Tank tank{};
    EXPECT_EQ(ask('a', "0\n-1\n\n", &tank), diameter + refused + diameter + refused + diameter);
    EXPECT_EQ(tank.depth, 10);
    // An unreadable answer takes the default, which is then judged too.
    EXPECT_EQ(ask('a', "abc\n"), diameter);
}

TEST(AskDimensions, BoundsAreIncluded)
{
    for (const char *ok : {"0.000001", "1000000000", "1e9", "1e-6"}) {
        SCOPED_TRACE(ok);
        bool ended = false;
        Tank tank{};
        ask('a', std::string(ok) + "\n", &tank, &ended);
        EXPECT_FALSE(ended);
        EXPECT_EQ(tank.depth, strtod(ok, nullptr));
    }
}

// Each consistency rule is checked at its own prompt against the answers
// already taken; an equal pair is a tank.
TEST(AskDimensions, InconsistentAnswersAreAskedAgain)
{
    struct {
        char shape;
        const char *answers;
        const char *out;
    } cases[] = {
        {'d', "5\n4\n6\n",
         "Tank horizontal dimension [4] ? Tank vertical dimension [10] ? " "\a" "INPUT MAKES NO SENSE. Try again.\n"
         "Tank vertical dimension [10] ? "},
        {'e', "4\n5\n3\n",
         "Tank horizontal dimension [10] ? Tank vertical dimension [4] ? " "\a" "INPUT MAKES NO SENSE. Try again.\n"
         "Tank vertical dimension [4] ? "},
        {'h', "10\n9\n10\n",
         "Tank diameter [10] ? Tank length [20] ? " "\a" "INPUT MAKES NO SENSE. Try again.\n"
         "Tank length [20] ? Total volume of tank = 523.599\n"},
        {'i', "100\n800\n1000\n800\n",
         "Tank diameter [100] ? (Maximum) Tank length over ends [1,000] ? "
         "Length of cylindrical portion of tank [800] ? " "\a" "INPUT MAKES NO SENSE. Try again.\n"
         "Length of cylindrical portion of tank [800] ? Total volume of tank = 6283185.307\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(ask(c.shape, c.answers), c.out);
    }
    // Equal is a tank: the vertical cartouche 5 by 5 is a disc.
    Tank tank{};
    EXPECT_EQ(ask('d', "5\n5\n", &tank), "Tank horizontal dimension [4] ? Tank vertical dimension [10] ? ");
    EXPECT_EQ(tank.straight, 0);
    // A default can be inconsistent with a typed answer: refused too, and
    // asked again until a typed answer fits.
    EXPECT_EQ(ask('d', "12\n\n13\n", &tank),
              "Tank horizontal dimension [4] ? Tank vertical dimension [10] ? " + refused +
                  "Tank vertical dimension [10] ? ");
    EXPECT_EQ(tank.vert, 13);
}

// The dished tank's length is shown as [1,000]; typed back it is 1000.
TEST(AskDimensions, GroupedDefaultTypedBack)
{
    Tank defaults{}, tank{};
    ask('i', "\n\n\n", &defaults);
    EXPECT_EQ(ask('i', "\n1,000\n\n", &tank),
              "Tank diameter [100] ? (Maximum) Tank length over ends [1,000] ? "
              "Length of cylindrical portion of tank [800] ? Total volume of tank = 8115781.022\n");
    EXPECT_EQ(tank.overall_len, defaults.overall_len);
    EXPECT_EQ(tank.capacity, defaults.capacity);
}

TEST(AskDimensions, EndOfInputStopsThePrompts)
{
    bool ended = false;
    EXPECT_EQ(ask('i', "100\n", nullptr, &ended), "Tank diameter [100] ? (Maximum) Tank length over ends [1,000] ? ");
    EXPECT_TRUE(ended);
    EXPECT_EQ(ask('a', "0\n", nullptr, &ended), "Tank diameter [10] ? " + refused + "Tank diameter [10] ? ");
    EXPECT_TRUE(ended);
}

} // namespace

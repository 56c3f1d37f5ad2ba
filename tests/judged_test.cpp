// Every refusal names its place as a value, below the front ends: what
// was asked, judged, and where each refusal stands (the option, the
// dimension by its index, the head by its place, the shape), with no
// front end's spelling in its words.
#include "options.h"
#include "request.h"
#include "typed.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

Asked tank(const std::string &shape, std::vector<std::string> dims)
{
    Asked a;
    a.shape = shape;
    a.dims = std::move(dims);
    for (const std::string &place : head_places())
        a.heads.push_back({place, ""});
    return a;
}

void head(Asked &a, const std::string &place, const std::string &form)
{
    for (auto &[p, h] : a.heads)
        if (p == place)
            h = form;
}

} // namespace

TEST(Judged, EachRefusalAtItsPlace)
{
    struct Case {
        const char *what;
        std::function<void(Asked &)> ask;
        Place at;
        int index;   // the dimension, the head's end, or the option
        const char *says;
    };
    const int length = static_cast<int>(Opt::length), stick = static_cast<int>(Opt::stick),
              tilt = static_cast<int>(Opt::tilt), water = static_cast<int>(Opt::water), unit = static_cast<int>(Opt::unit);
    const Case cases[] = {
        {"no such shape", [](Asked &a) { a.shape = "cone"; }, Place::shape, 0, "cone"},
        {"the second dimension", [](Asked &a) { a.dims = {"2.5", "-8"}; }, Place::dim, 1, ""},
        {"the first dimension", [](Asked &a) { a.dims = {"x", "8"}; }, Place::dim, 0, "not a number"},
        {"the stick beyond the tank", [](Asked &a) { a.stick = "9"; }, Place::option, stick, "9"},
        {"the stick not a number", [](Asked &a) { a.stick = "1,2"; }, Place::option, stick, "not a number"},
        {"a tilt too steep", [](Asked &a) { a.tilt = "5"; }, Place::option, tilt, ""},
        {"the water above the stick", [](Asked &a) { a.stick = "1"; a.water = "1.5"; }, Place::option, water, ""},
        {"a unit unknown", [](Asked &a) { a.unit = "furlong"; }, Place::option, unit, "furlong"},
        {"the left head", [](Asked &a) { head(a, "left", "spherical:9"); }, Place::head, -1, ""},
        {"the right head", [](Asked &a) { head(a, "right", "torispherical:0.1,0.2"); }, Place::head, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Asked a = tank("horizontal", {"2.5", "8"});
        c.ask(a);
        Request r;
        Refusals all = judged(a, r);
        ASSERT_FALSE(all.empty());
        const Refusal &first = all.front();
        EXPECT_EQ(first.at, c.at) << first.why;
        if (c.at == Place::head)
            EXPECT_EQ(head_places()[static_cast<size_t>(first.index)], std::string(c.what).substr(4, std::string(c.what).find(' ', 4) - 4));
        else
            EXPECT_EQ(first.index, c.index) << first.why;
        EXPECT_NE(first.why.find(c.says), std::string::npos) << first.why;
        EXPECT_EQ(first.why.find("--"), std::string::npos) << first.why;
    }
    // A cylinder's length on a sphere, where it does not apply: at the
    // option, whatever else is wrong too.
    Asked a = tank("sphere", {"3"});
    a.length = "4";
    a.stick = "99";
    Request r;
    Refusals all = judged(a, r);
    ASSERT_GE(all.size(), 1u);
    bool at_length = false;
    for (const Refusal &no : all)
        at_length |= no.at == Place::option && no.index == length;
    EXPECT_TRUE(at_length);
}

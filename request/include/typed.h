// Tanks as a person types them, in words and plain decimal numbers, by the
// same rules wherever they are typed: each refusal names what it refuses.
#pragma once
#include "options.h"
#include "shapes.h"

#include <string>
#include <vector>

// What a refusal refuses: the shape, a dimension or a head (by its
// place), an option of the table, or a tank file as a whole (what it
// says cannot be read as one).
enum class Place { none, shape, dim, head, option, file };

// A refusal as a value: what it refuses and why, in words that follow
// the name of what is refused ("must lie between 0 and 8, not 9"). Each
// front end names the place its own way. Where a tank file gave what is
// refused, origin says where ("tank.toml:3") and key by which name.
struct Refusal {
    Place at = Place::none;
    int index = 0;          // the dimension's place, the head's end, or the option
    std::string why;
    std::string origin, key;
    long line = 0;          // of a csv text at fault (its name in origin), from 1; 0: none
    std::string column;     // and the column's name there
    Opt with = Opt::none;   // an option the one refused cannot stand with
    explicit operator bool() const { return !why.empty(); }
    Opt opt() const { return at == Place::option ? static_cast<Opt>(index) : Opt::none; }
};

// Refusals of each kind of place.
Refusal refused(Opt o, std::string why);
Refusal refused_dim(int i, std::string why);
Refusal refused_head(int place, std::string why);   // by its place in head_places()
Refusal refused_shape(std::string why);
Refusal refused_file(std::string why);
Refusal refused_none(std::string why);   // of no one place
// Of a csv text's line (from 1) and column (its name; "" for the line).
Refusal refused_at(const std::string &name, long line, const std::string &column, std::string why);

// Every refusal of one request, in the order they are judged; the first
// is the one a front end that shows one shows.
using Refusals = std::vector<Refusal>;

// The shape with this menu letter or this name, in any case; nullptr for
// none.
const Shape *shape_named(const std::string &typed);

// A tank as typed: its dimensions in order, the ones left out taking their
// defaults, and for a shape with standard heads either one head for both
// ends or one for each place (an empty text: flat).
struct Typed {
    std::vector<std::string> dims;
    std::string ends;
    std::string end[2];
    std::string width, tilt, dip_at;   // of a shape that lies
    std::string overall;               // of a shape with heads: the length over both, for the shell's
    std::string wall;                  // the dimensions are measured outside a wall this thick
};

// The places of the heads of every shape that has them, in the table's
// order (left, right, bottom, top); the place of this name among them, or
// -1.
std::vector<std::string> head_places();
int head_place(const std::string &name);

// Sets up the tank of shape s from what was typed, each dimension by the
// dialogue's rules, each head by its notation, and for a shape that lies
// its width (from 0.000001 to 1000000000), tilt (−0.1 to 0.1) and dip
// point (0 to the shell's length; by default the middle), where the stick
// must reach a bottom; given the length over both heads, the shell's is
// what the heads leave of it; measured outside a wall, the inside is what
// the wall leaves of each dimension across it. Every refusal is added to no, and what it refuses
// is taken at its default (a dimension) or as not given, so that the rest
// is judged too. True when the tank so made is one: what depends on the
// tank can then be judged against it.
bool typed_tank(const Shape &s, const Typed &t, Tank &tank, Refusals &no);

struct Unit;

// A length as typed: a plain decimal number, or in inches or feet (unit
// "in" or "ft") also as a US stick reads, in whole units and a fraction
// ("47 5/8", "47-5/8", "5/8") or in feet and inches with their marks
// ("3' 11 5/8\"", "11\""). The value is the nearest double to the length
// as typed. "" or why not, as read_plain says it.
std::string read_length(const std::string &text, const Unit *unit, double &v);

// The length as typed in one unit, in another: to 12 significant digits
// (1.5 m is 150 cm, 47 5/8 in is 120.9675 cm); the text as it was where
// it is no length or a unit is missing.
std::string converted(const std::string &text, const Unit *from, const Unit *to);

// The value typed for an option or a head's place (its key), in another
// unit, by its own syntax: each of the two dips' places and readings; a
// head's depth after its form's name, where the form takes one (not an
// angle, nor a ratio); the value whole otherwise.
std::string converted_as(const std::string &key, const std::string &text, const Unit *from, const Unit *to);

// The same length as an exact decimal ("47.625"), for a step: "" where
// the text is a plain number already or its value has no exact decimal.
std::string exact_decimal(const std::string &text, const Unit *unit);

// The stick length of a reading of the tank, typed as the stick or, when
// that is empty, as the ullage down from the top: 0 to the depth either
// way.
Refusal typed_reading(const Tank &tank, const Unit *unit, const std::string &stick, const std::string &ullage, double &at);

struct Unit;

// A maker's chart as csv text: a header (its first line that is not
// blank) of stick and the volumes' unit, then rows of a stick and a
// volume, the first at stick 0, the sticks rising, the volumes never
// falling. The unit is "volume" for cubic units of the lengths, or one of
// chart_units (litres, US or imperial gallons, cubic metres, feet or
// inches), whose volumes chart_in turns into cubic units of the lengths.
// Refusals, of the option chart, name the chart and the line themselves
// ("tank.csv:4: ...").
Refusal typed_chart(const std::string &csv, const std::string &name, Tank &tank, const Unit *unit = nullptr);


// The chart's volumes in cubic units of the lengths, whose unit is given
// (nullptr: none); a chart in litres or gallons needs one.
Refusal chart_in(Tank &chart, const std::string &name, const Unit *unit);

// The length along the axis of a tank of constant cross-section, which
// gives it a volume: the dimensions' range; no other shape takes one.
Refusal typed_length(const Shape &s, const std::string &text, double &length);

// The units lengths and volumes are typed and shown in, and the names
// a value is chosen from: units, formats, products and base temperatures.
#pragma once
#include <string>
#include <vector>

// A length unit: its name, litres per cubic unit, cubic inches per cubic
// unit for US gallons (0 when the unit is metric), and the unit a stick
// measured in it is printed in (millimetres or inches) with how many of
// those make one.
struct Unit {
    const char *name;
    const char *words;        // the unit in plain words: "inches"
    double millimetres;       // one unit's length
    double litres;
    double cubic_inches;
    const char *paper;
    double on_paper;
};
constexpr int unit_count = 5;
extern const Unit units[unit_count];

// The unit of this name, in any case; nullptr for none.
const Unit *unit_named(const std::string &typed);

// A maker's chart's volume units by their header names, with litres in
// each: litres, US gallons (231 cubic inches), imperial gallons, cubic
// metres, feet and inches.
struct Chart_unit {
    const char *name;
    double litres;
};
constexpr int chart_unit_count = 6;
extern const Chart_unit chart_units[chart_unit_count];

// The names of the units, and of the formats, in order.
std::vector<std::string> unit_list();
std::vector<std::string> format_list();

// The products' names, and the base temperatures'.
std::vector<std::string> product_names();
std::vector<std::string> base_names();

// Cubic inches in a US gallon, and litres.
constexpr double gallon_cubic_inches = 231;
double gallon_litres();

// A volume as typed with its unit: the number's text, and the unit its
// suffix names (L or gal, in any case, after the number); none for a
// plain number, the number then the whole text.
enum class Volume_unit { none, litres, us_gallons };
Volume_unit volume_suffix(const std::string &text, std::string &number);
// The litres in one of the unit (1 for none).
double litres_in(Volume_unit u);

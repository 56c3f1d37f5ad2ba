/*
 * Keeps the single table of the options a request can carry and answers questions about it: an
 * option's row, its spelling as a flag or a key, its help, and the shapes of tank it applies to.
 * The option table and the smaller table of shape tests are both indexed directly by an enum's
 * value, so their rows must stand in the enum's order. Flag and key are derived from the one name
 * in the row, which lets a refusal be worded once with marks from named() and be turned later by
 * spelled() into the words of whoever shows it. Help that depends on other tables is a function in
 * the row, run when help_of() is called. The tables are constant, and the pointers and references
 * handed out point into them, so a caller never frees them.
 */
#include "options.h"

#include "asked.h"
#include "exact.h"
#include "shapes.h"
#include "table.h"
#include "units.h"

namespace {

// These small functions finish the help of rows whose text draws on other tables or limits; a row
// holds the fixed beginning and help_of() appends what the function returns. This one follows
// "Tank shape: a letter from ", so it must begin with the letters.
std::string shape_more() { return menu_letters() + ", or its name"; }
// The leading space and the brackets belong here because the row's own text ends in a word,
// without a space.
std::string length_more() { return " (" + listed(sections()) + ")"; }

// The wording is built from the units table, so a unit added there shows up in the help without a
// change here.
std::string unit_more()
{
    std::vector<std::string> gallons;
    // A metric unit has cubic_inches 0, so this test picks the units whose volumes are also given
    // in US gallons. The gallon remark thus follows the same field as the unit's definition and
    // not a second list of names.
    for (const Unit &u : units)
        if (u.cubic_inches > 0)
            gallons.push_back(u.name);
    return either(unit_list()) + "; volumes also in litres (US gallons for " + listed(gallons) + ")";
}

std::string format_more()
{
    // A copy of the names, since the first is about to be altered for display; the list behind
    // format_list() is left as it is.
    std::vector<std::string> formats = format_list();
    // The default is marked by its place, not by its name: whichever format comes first gets the
    // label. The list must therefore never be empty, and reordering it moves the label to another
    // format.
    formats[0] += " (default)";
    return either(formats);
}

// Fits between "Both heads of a " in the row and the word "tank" added here; the shapes come from
// with_heads(), so a new shape with heads is named as soon as that list has it.
std::string ends_more() { return either(with_heads()) + " tank"; }

// The range printed is taken from tilt_most, so the help moves with the limit. The formula is a
// slope without a unit, as long as dips and distance are in the same one: dips of 50 and 48 at
// openings 100 apart give (50 - 48) / 100 = 0.02.
std::string tilt_more()
{
    return shortest(-tilt_most) + " to " + shortest(tilt_most) +
           " (S = (deeper dip - shallower dip) / the openings' horizontal distance apart)";
}

// The bounds come from the constants, but the default in square brackets is plain text. The same
// 10 stands in the row's Box for the form, so a change of the default has to be made in both
// places as well as where it is applied.
std::string increment_more() { return shortest(increment_min) + " to " + shortest(increment_max) + " [10]"; }
// Reads another row of the same table, which works because the function runs only when the help is
// built and not while the table is being set up. The result is "--unit", which ends the row's
// sentence "... US gallons with ".
std::string volume_step_more() { return flag_of(option(Opt::unit)); }
// The names come from product_names(); the bracketed default and its explanation are fixed text
// and do not follow that list.
std::string product_more() { return either(product_names()) + " [refined: fuel oils, jet fuels, gasolines by density]"; }
// Asks flag_of() for the flag of the API gravity, so a renamed option keeps this sentence right.
// The two defaults in brackets are fixed text, and the row's Box repeats them in its own words.
std::string base_more() { return either(base_names()) + " [15C, or 60F with " + flag_of(option(Opt::api)) + "]"; }

} // namespace

// The rows, in the order of the enum and of the help.
const Option options[option_count] = {
    {Opt::preset, "preset", "preset", Value::text, "NAME", on_tank, true, false, Applies::any, {Opt::none, Opt::none},
     &Asked::preset,
     "A common tank by name (dipstick presets lists them): its shape and dimensions, for what the rest does not give",
     nullptr, {Box::none, nullptr, nullptr}},
    {Opt::shape, "shape", "shape", Value::shape, "", on_tank, true, true, Applies::any, {Opt::none, Opt::none},
     &Asked::shape, "Tank shape: a letter from ", shape_more,
     {Box::none, nullptr, nullptr}},
    {Opt::dims, "dims", "dimensions", Value::dims, "", on_tank, true, true, Applies::any, {Opt::none, Opt::none}, nullptr,
     "The shape's dimensions in order; the ones left out take their defaults", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::tank, "tank", "tank file", Value::file, "FILE", on_tank, false, false, Applies::any, {Opt::none, Opt::none}, nullptr,
     "A tank file (TOML) that describes the tank; what the command line gives wins", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::length, "length", "length", Value::length, "L", on_tank, true, true, Applies::sections, {Opt::none, Opt::none},
     &Asked::length, "Length along the axis of a tank of constant cross-section", length_more,
     {Box::tank, "Length along the axis", "none: percentages only"}},
    {Opt::unit, "unit", "unit", Value::unit, "U", on_tank, true, true, Applies::any, {Opt::none, Opt::none}, &Asked::unit,
     "Length unit: ", unit_more,
     {Box::none, nullptr, nullptr}},
    {Opt::format, "format", "format", Value::format, "F", on_tank | on_presets, false, false, Applies::any, {Opt::none, Opt::none},
     &Asked::format, "Output: ", format_more,
     {Box::none, nullptr, nullptr}},
    {Opt::ends, "ends", "heads", Value::head, "HEAD", on_tank, true, true, Applies::heads, {Opt::none, Opt::none},
     &Asked::ends, "Both heads of a ", ends_more,
     {Box::none, nullptr, nullptr}},
    {Opt::overall, "overall", "overall length", Value::length, "L", on_tank, true, true, Applies::heads,
     {Opt::none, Opt::none}, &Asked::overall,
     "The length over both heads (tangent line to tangent line and both heads' depths), in place of the shell's", nullptr,
     {Box::tank, "Length over both heads", "the shell's length, as above"}},
    {Opt::wall, "wall", "wall", Value::length, "T", on_tank, true, true, Applies::walled, {Opt::none, Opt::none},
     &Asked::wall, "The dimensions are measured outside a wall T thick: the inside is what it leaves", nullptr,
     {Box::tank, "Measured outside a wall", "inside"}},
    {Opt::width, "width", "width", Value::length, "W", on_tank, true, true, Applies::lying, {Opt::none, Opt::none},
     &Asked::width, "An oval lying tank: its cross-section an ellipse W wide and the diameter tall", nullptr,
     {Box::tank, "Width of an oval tank", "round"}},
    {Opt::tilt, "tilt", "tilt", Value::ratio, "S", on_tank, true, true, Applies::lying, {Opt::none, Opt::none}, &Asked::tilt,
     "A lying tank's tilt: the rise of its right end per unit of length, ", tilt_more,
     {Box::tank, "Tilt (rise of the right end per unit of length)", "level"}},
    {Opt::dip_at, "dip-at", "dip point", Value::length, "X", on_tank, true, true, Applies::lying, {Opt::none, Opt::none},
     &Asked::dip_at, "Where a lying tank is dipped: along the shell from the left tangent line [the middle]", nullptr,
     {Box::tank, "Dipped at (along the shell from the left)", "the middle"}},
    {Opt::dips, "dips", "two dips", Value::text, "X1:R1,X2:R2", on_tank, false, true, Applies::lying,
     {Opt::tilt, Opt::dip_at}, &Asked::dips,
     "Two readings R1 and R2 taken at once at openings X1 and X2 along the shell: the tilt they give, and the reading at X1",
     nullptr,
     {Box::zero, "Two dips at once (X1:R1,X2:R2), for the tilt", "one reading"}},
    {Opt::offset, "offset", "stick's zero", Value::length, "O", on_tank, true, true, Applies::any, {Opt::none, Opt::none},
     &Asked::offset, "The stick's zero O above its foot (below it when negative): the level is the reading plus O", nullptr,
     {Box::zero, "Stick's zero above its foot", "at the foot"}},
    {Opt::reference_height, "reference-height", "reference height", Value::length, "H", on_tank, true, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::reference, "Ullage is measured down from a point H above the stick's foot",
     nullptr,
     {Box::zero, "Ullage measured from a point this high", "the top"}},
    {Opt::stick, "stick", "reading", Value::length, "LENGTH", on_fill, false, true, Applies::any, {Opt::none, Opt::none},
     &Asked::stick, "Wetted stick length, from 0 to the tank's depth; - reads one a line from standard input", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::ullage, "ullage", "ullage", Value::length, "U", on_fill | on_export, false, true, Applies::any, {Opt::stick, Opt::none},
     &Asked::ullage, "Or the reading down from the top inside point (export: alone, the sensor reads so)", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::clamp, "clamp", "clamp", Value::length, "T", on_fill, false, false, Applies::any, {Opt::none, Opt::none},
     &Asked::clamp, "Readings in bulk less than T beyond empty or full are taken as empty or full, their rows marked clamped",
     nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::water, "water", "water", Value::length, "W", on_fill, false, true, Applies::any, {Opt::none, Opt::none},
     &Asked::water, "The water's reading on the same stick (water-finding paste): its volume comes off the product's",
     nullptr,
     {Box::product, "Water on the stick", "none"}},
    {Opt::temperature, "temperature", "temperature", Value::text, "T", on_product, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::temperature,
     "The product's temperature, 15C or 59F (or in the temperature unit): the net volume at the base temperature",
     nullptr,
     {Box::product, "Product temperature (15C, 59F)", "none: no net volume"}},
    {Opt::temperature_unit, "temperature-unit", "temperature unit", Value::text, "C|F", on_product, false, true,
     Applies::any, {Opt::none, Opt::none}, &Asked::temperature_unit,
     "The unit of a temperature given without one: C or F", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::density, "density", "density", Value::text, "KG/M3", on_product, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::density, "The product's density at 15 \u00b0C, in kg/m3", nullptr,
     {Box::product, "Density at 15 °C (kg/m³)", "none"}},
    {Opt::api, "api", "API gravity", Value::text, "DEG", on_product, false, true, Applies::any,
     {Opt::density, Opt::none}, &Asked::api, "Or its API gravity at 60 \u00b0F", nullptr,
     {Box::product, "or API gravity at 60 °F", "none"}},
    {Opt::relative_density, "relative-density", "relative density", Value::text, "RD", on_product, false, true,
     Applies::any, {Opt::density, Opt::api}, &Asked::relative_density, "Or its relative density 60/60 \u00b0F", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::product, "product", "product", Value::text, "P", on_product, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::product, "The product: ", product_more,
     {Box::product, "Product (crude, refined, lube)", "refined"}},
    {Opt::alpha, "alpha", "expansion coefficient", Value::text, "A", on_product, false, true, Applies::any,
     {Opt::density, Opt::api}, &Asked::alpha,
     "Or a special liquid's thermal expansion coefficient, per degree of the base temperature's unit", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::base, "base", "base temperature", Value::text, "B", on_product, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::base, "The base temperature of the net volume: ", base_more,
     {Box::product, "Net volume at (15C, 60F)", "15C, or 60F with an API gravity"}},
    {Opt::tables, "tables", "tables", Value::text, "Y", on_product, false, true, Applies::any, {Opt::none, Opt::none},
     &Asked::tables, "The correction of the current standard (2004, API MPMS 11.1) or of the 1980 tables (1980)",
     nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::before, "before", "dip before", Value::length, "H1", on_delivery, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::before, "The reading before a delivery", nullptr,
     {Box::delivery, "Dip before the delivery", "the reading before"}},
    {Opt::after, "after", "dip after", Value::length, "H2", on_delivery, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::after, "The reading after it", nullptr,
     {Box::delivery, "Dip after it", "the reading after"}},
    {Opt::ticket, "ticket", "ticket", Value::text, "V", on_delivery, false, true, Applies::any, {Opt::none, Opt::none},
     &Asked::ticket, "The volume the delivery's ticket gives, in the volumes' unit", nullptr,
     {Box::delivery, "Ticket volume", "none"}},
    {Opt::volumes, "volumes", "volumes", Value::text, "L|gal", on_delivery | on_ledger | on_leak | on_record | on_fit, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::volumes,
     "The books' volumes in litres or US gallons [litres, US gallons for lengths in in or ft]", nullptr,
     {Box::ledger, "Volumes (L or gal)", "L, or gal for in and ft"}},
    {Opt::rule, "rule", "rule", Value::text, "R", on_ledger | on_leak | on_record, false, true, Applies::any, {Opt::none, Opt::none},
     &Asked::rule, "The allowance of a period: federal (a month, 1% of the flow-through + 130 US gallons) or P%[+C][/PERIOD] (0.75%/10d, 1%, 0.5%/month)",
     nullptr,
     {Box::ledger, "Rule", "federal"}},
    {Opt::water_limit, "water-limit", "water limit", Value::length, "W", on_ledger | on_leak | on_record | on_fit, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::water_limit, "Water on the stick above this is flagged [1 inch]", nullptr,
     {Box::ledger, "Water limit", "1 inch"}},
    {Opt::columns, "columns", "columns", Value::text, "COL=HEADER,...", on_ledger | on_leak | on_record | on_fit, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::columns,
     "A spreadsheet's own headers for the columns read: date=Date,stick=\"Closing Stick (in)\",delivered=Received,sold=Sales",
     nullptr, {Box::ledger, "Its columns (date=Date,...)", "date,stick,delivered,sold"}},
    {Opt::ignore, "ignore", "columns left unread", Value::text, "HEADER,...", on_ledger | on_leak | on_record | on_fit, false, true,
     Applies::any, {Opt::none, Opt::none}, &Asked::ignore, "A ledger's columns left unread (Notes,Driver)", nullptr,
     {Box::ledger, "Columns left unread", "none"}},
    {Opt::date_format, "date-format", "date format", Value::text, "FORMAT", on_ledger | on_leak | on_record | on_fit, false, true,
     Applies::any, {Opt::none, Opt::none}, &Asked::date_format,
     "How a ledger's dates are written: %Y-%m-%d [the default], %m/%d/%Y, %d/%m/%Y or %d.%m.%Y", nullptr,
     {Box::ledger, "Date format", "%Y-%m-%d"}},
    {Opt::thousands, "thousands", "thousands separator", Value::text, "SEP", on_ledger | on_leak | on_record | on_fit, false, true,
     Applies::any, {Opt::none, Opt::none}, &Asked::thousands,
     "The separator of thousands in a ledger's volumes (6,000): a comma, a space or an apostrophe [none]", nullptr,
     {Box::ledger, "Thousands separator", "none"}},
    {Opt::status, "status", "verdict as the exit status", Value::flag, "", on_ledger | on_leak | on_record, false, false, Applies::any,
     {Opt::none, Opt::none}, &Asked::status,
     "The verdict as the exit status too: 3 where a period or the leak test fails, 4 where the leak test is inconclusive",
     nullptr, {Box::none, nullptr, nullptr}},
    {Opt::by, "by", "months", Value::text, "month", on_leak, false, true, Applies::any, {Opt::meter_factor, Opt::none},
     &Asked::by,
     "month: each calendar month's leak test on its own, its meters as the ledger's other months show them", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::recalibrated, "recalibrated", "recalibration days", Value::text, "DATE,...", on_leak | on_record, false, true, Applies::any,
     {Opt::meter_factor, Opt::none}, &Asked::recalibrated,
     "The days the meters were recalibrated, in the ledger's date format (or a recalibrated column): by month, a month's "
     "meters are those of the months since",
     nullptr, {Box::none, nullptr, nullptr}},
    {Opt::detect, "detect", "leak to detect", Value::text, "RATE", on_leak | on_record, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::detect,
     "The leak rate to detect, in the volumes' unit an hour [0.2 US gallons an hour]; the threshold is half of it", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::meter_tolerance, "meter-tolerance", "meters' tolerance", Value::text, "P%|free", on_leak | on_record, false, true,
     Applies::any, {Opt::none, Opt::none}, &Asked::meter_tolerance,
     "The share the meters are held within (a prior on their error, P% at two standard deviations), or free to fit it as "
     "the days show [0.5%: a retail dispenser's maintenance tolerance]",
     nullptr,
     {Box::ledger, "Meters held within (P%, or free)", "0.5%"}},
    {Opt::meter_factor, "meter-factor", "meters' factor", Value::text, "F", on_leak, false, true, Applies::any,
     {Opt::meter_tolerance, Opt::none}, &Asked::meter_factor,
     "The meters' known factor: what left the tank is F times what they recorded (their error then not fitted)", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::free, "free", "parameters to fit", Value::text, "P,...", on_fit, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::free, "What the fit may change: tilt, offset, diameter, length [tilt,offset, or the one of them the ledger can tell; offset for a tank that does not lie]", nullptr,
     {Box::ledger, "Fit the tank: parameters", "tilt,offset"}},
    {Opt::output, "output", "output", Value::file, "FILE", on_fit | on_record, false, false, Applies::any, {Opt::none, Opt::none},
     &Asked::output, "Write the fitted tank's tank file here, or the record's PDF", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::station, "station", "station", Value::text, "NAME", on_record, false, false, Applies::any, {Opt::none, Opt::none},
     &Asked::station, "The station the record is of, as the inspector knows it", nullptr, {Box::none, nullptr, nullptr}},
    {Opt::tank_id, "tank-id", "tank's id", Value::text, "ID", on_record, false, false, Applies::any, {Opt::none, Opt::none},
     &Asked::tank_id, "The tank's own id at the station (its registration number)", nullptr, {Box::none, nullptr, nullptr}},
    {Opt::month, "month", "month", Value::text, "YYYY-MM", on_record, false, false, Applies::any, {Opt::none, Opt::none},
     &Asked::month, "The month recorded [every month of the ledger, a page each]", nullptr, {Box::none, nullptr, nullptr}},
    {Opt::increment, "increment", "increment", Value::percent, "PCT", on_table, false, true, Applies::any,
     {Opt::none, Opt::none}, &Asked::increment, "Percentage step of the rows, ", increment_more,
     {Box::table, "by percentage: increment (%)", "10"}},
    {Opt::step, "step", "step", Value::length, "LENGTH", on_table, false, true, Applies::any, {Opt::increment, Opt::none},
     &Asked::step, "Stick-length step of the rows (a dip chart)", nullptr,
     {Box::table, "dip chart by stick length: step", "1"}},
    {Opt::volume_step, "volume-step", "volume step", Value::volume, "V", on_table, false, true, Applies::any,
     {Opt::increment, Opt::step}, &Asked::volume_step,
     "Volume step of the rows (a chart by volume), in cubic units, or 100L litres or 10gal US gallons with ",
     volume_step_more,
     {Box::table, "marks by volume: volume step (cubic units, or 100L, 10gal)", "100L"}},
    {Opt::fractions, "fractions", "fractions", Value::count, "N", on_fill | on_table | on_delivery | on_ledger, false, true,
     Applies::any,
     {Opt::none, Opt::none}, &Asked::fractions,
     "Sticks in inches or feet shown to the nearest 1/N inch (8 or 16: 47 5/8) in text", nullptr,
     {Box::fractions, "Sticks in inches to the nearest 1/N (8 or 16)", "decimals"}},
    {Opt::name, "name", "name", Value::text, "N", on_describe, true, false, Applies::any, {Opt::none, Opt::none},
     &Asked::name, "The tank's name in the file", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::fitted, "fitted", "fitted", Value::text, "", 0, true, false, Applies::any, {Opt::none, Opt::none}, &Asked::fitted,
     "What a fit to a ledger changed of the tank (a fitted tank file says so; leak says it too)", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::chart, "chart", "chart", Value::chart, "", 0, true, false, Applies::charted, {Opt::none, Opt::none}, &Asked::chart,
     "A maker's chart: csv text with the header stick,volume", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::system, "system", "sensor's system", Value::text, "", on_export, false, false, Applies::any,
     {Opt::none, Opt::none}, &Asked::system,
     "What the curve is exported to: esphome (a calibrate_linear filter) or victron (a tank's custom shape)", nullptr,
     {Box::none, nullptr, nullptr}},
    {Opt::points, "points", "points", Value::count, "N", on_export, false, false, Applies::any, {Opt::none, Opt::none},
     &Asked::points, "How many points the sensor draws its straight lines between [esphome 16, at most 1000; victron 10, at most 10, besides 0 and 100]",
     nullptr, {Box::none, nullptr, nullptr}},
    {Opt::sensor_unit, "sensor-unit", "sensor's unit", Value::unit, "U", on_export, false, false, Applies::any,
     {Opt::none, Opt::none}, &Asked::sensor_unit, "The unit the sensor reads in [the tank's]", nullptr,
     {Box::none, nullptr, nullptr}},
};

// The row of an option, found by position and without a search.
const Option &option(Opt o)
{
    // The enum's value is the index: preset has the first row, so it must be numbered 0, and a row
    // inserted or moved here without the same change in the enum would make each option after it
    // answer with another's name and help. There is no bounds check and no row for Opt::none, so a
    // caller holding an Opt that may be none, such as a row's list of options it cannot stand
    // with, has to test for it first.
    return options[static_cast<int>(o)];
}

// The option's name as an identifier, with each hyphen turned into an underscore: "dip-at" becomes
// "dip_at" and "reference-height" becomes "reference_height". Since option_keyed() compares these
// results, no two names in the table may differ only in a hyphen against an underscore.
std::string key_of(const Option &o)
{
    // A copy, because the name in the table is constant and the loop below writes into the
    // characters.
    std::string k = o.name;
    for (char &c : k)
        if (c == '-')
            c = '_';
    return k;
}

// The option as typed on a command line, hyphens kept: "--dip-at". The std::string around the
// dashes makes the plus a joining of strings even if the name is a plain character pointer.
std::string flag_of(const Option &o)
{
    return std::string("--") + o.name;
}

// The key between two marks, for use inside a message that does not yet know who will show it. The
// text is not fit to show until spelled() has replaced the marked part, and the mark must be the
// same character there. The mark is a control character, which ordinary wording has no use for, so
// it does not clash with quotes or dashes in the message.
std::string named(Opt o)
{
    return "\x1f" + key_of(option(o)) + "\x1f";
}

// Replaces each marked key in a message by what spell makes of its option, so that one wording
// serves several front ends. With flag_of, "not with " + named(Opt::dip_at) + " too" becomes "not
// with --dip-at too"; with key_of the same message says dip_at. Text without marks comes back
// unchanged.
std::string spelled(const std::string &why, std::string (*spell)(const Option &))
{
    std::string out;
    // Where the part not yet copied begins; what lies before it is already in out, spelled or as
    // it was.
    size_t at = 0;
    while (true) {
        // The marks are taken in pairs from left to right. The test for npos before the second
        // search matters: npos + 1 wraps round to 0, and the search would start again at the
        // beginning and could find a mark already dealt with.
        size_t open = why.find('\x1f', at), close = open == std::string::npos ? open : why.find('\x1f', open + 1);
        // True both when no mark is left and when an opening mark has no partner. In the second
        // case the rest is copied as it stands, the lone mark included, so no text is lost.
        if (close == std::string::npos) {
            out += why.substr(at);
            return out;
        }
        // The length close - open - 1 leaves out both marks: with marks at 9 and 16 the key is the
        // 6 characters from 10 to 15. Two marks side by side give an empty key, which matches no
        // option.
        const Option *o = option_keyed(why.substr(open + 1, close - open - 1));
        // An unknown key is no error: its text stays in the message and only the marks around it
        // go. What spell returns is added to out and not searched again, so marks in it would not
        // be replaced.
        out += why.substr(at, open - at) + (o ? spell(*o) : why.substr(open + 1, close - open - 1));
        // Moves past the closing mark, so each round makes progress and the loop ends. When that
        // mark was the last character, at equals the length, where find() reports nothing and
        // substr() gives an empty text without throwing.
        at = close + 1;
    }
}

// The reverse of key_of(): the row whose key is exactly this text, or nullptr, which the caller
// must test. The comparison minds case and wants the underscores, so "dip_at" is found while
// "dip-at" and "Dip_at" are not.
const Option *option_keyed(const std::string &key)
{
    // Each row's key is made anew for the comparison, so a lookup walks the table and builds
    // strings as it goes; that suits messages and keys read once, not an inner loop. Rows that
    // belong to no command, such as fitted and chart, are found too, and telling them apart is up
    // to the caller.
    for (const Option &o : options)
        if (key == key_of(o))
            return &o;
    return nullptr;
}

// The whole help sentence of an option: the row's fixed text and, where the row has a function,
// what that returns, joined with nothing between them. Any space or punctuation at the seam has to
// be in one of the two parts.
std::string help_of(const Option &o)
{
    // The empty std::string gives both branches one type, so a row whose more is nullptr simply
    // yields its fixed text.
    return o.help + (o.more ? o.more() : std::string());
}

namespace {

// What each kind of option applies to: which shapes, and those shapes in
// words.
struct Applies_row {
    // Names the row's kind for the reader; applies_row() finds the row by its position.
    Applies kind;
    // A plain function pointer, so the tests below must be lambdas that capture nothing: the
    // answer can depend on the shape alone.
    bool (*to)(const Shape &);
    // Reads as a complete phrase, since applies_words() may use it alone or put a list of shapes
    // in brackets after it.
    const char *words;
};
// One row for each value of Applies, in the enum's order. For the heads, the first end alone
// decides, so a shape with heads must fill ends[0]. For the walls, the first dimension decides,
// and the count is tested before it because a shape without dimensions has no first one to ask
// about.
const Applies_row applies_rows[] = {
    {Applies::any, [](const Shape &) { return true; }, "any tank"},
    {Applies::lying, [](const Shape &s) { return s.is.lies; }, "a lying tank with standard heads"},
    {Applies::sections, [](const Shape &s) { return !s.solid; }, "the tanks of constant cross-section"},
    {Applies::heads, [](const Shape &s) { return s.ends[0] != nullptr; }, "the tanks with standard heads"},
    {Applies::charted, [](const Shape &s) { return s.is.charted; }, "a maker's chart"},
    {Applies::walled, [](const Shape &s) { return s.dims > 0 && s.dim[0].walls > 0; },
     "the tanks measured across their walls"},
};

// Indexes without a check, so a new value of Applies needs its row at the matching place before
// any option uses it; otherwise the read goes past the table or lands on another kind's test.
const Applies_row &applies_row(Applies a)
{
    return applies_rows[static_cast<int>(a)];
}

} // namespace

// Whether the option makes sense for this shape. Only the shape is judged: which commands take the
// option, and which other options it cannot stand with, are separate fields of the row that play
// no part here.
bool applies_to(const Option &o, const Shape &s)
{
    return applies_row(o.applies).to(s);
}

// The shapes by name (those of constant cross-section by letter, as the
// dialogue's menu has them).
std::string applies_words(Applies a)
{
    // The names are collected by the same test that applies_to() uses, so the shapes a message
    // lists cannot drift from the shapes that are accepted.
    std::vector<std::string> names;
    for (const Shape &k : shapes)
        if (applies_row(a).to(k))
            names.push_back(a == Applies::sections ? std::string(1, static_cast<char>(k.letter)) : k.name);
    // Applies::any gives just "any tank", since a list of every shape would say nothing more; the
    // other kinds get their phrase and then the shapes in brackets.
    return a == Applies::any ? applies_row(a).words : std::string(applies_row(a).words) + " (" + listed(names) + ")";
}

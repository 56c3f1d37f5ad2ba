// Numbers and words as typed and as shown: the shortest text that reads
// back as the same double, a strict reader of plain decimal numbers, and
// the forms in which a refusal echoes what was typed.
#pragma once
#include <cstddef>
#include <string>

// The shortest digits that read back as v, laid out as the JSON writer
// lays them out: plain decimals from 0.0001 to below 1e15, a whole number
// with ".0" ("5.0", "0.3", "0.0001"), else one digit, the rest and an
// exponent of at least two digits ("1.5e+21", "1e-05"). Finite values only.
std::string exact(double v);

enum class Plain { number, empty, not_number, out_of_range };

// Reads text as a plain decimal number: digits with an optional sign,
// point and exponent, nothing before or after them; no hexadecimal, no
// "inf" or "nan", no thousands separators. out_of_range: a value too
// large for a double.
Plain plain_number(const std::string &text, double &v);

// Reads text as a plain number into v: "" when it is one, else why not
// ("an empty value", "'12abc' is not a number", "'1e309' is out of range").
std::string read_plain(const std::string &text, double &v);

// What was typed as a refusal shows it: control and other characters
// escaped ("\n", "\x1b"), and at most shown_most characters of it, then
// "...".
constexpr size_t shown_most = 60;
std::string shown(const std::string &text);

// The text with its ASCII capitals made small, for names in any case.
std::string lowered(std::string text);

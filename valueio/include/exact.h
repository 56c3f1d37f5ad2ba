// Numbers as text for machines: the shortest text that reads back as the
// same double, and a strict reader of plain decimal numbers.
#pragma once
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

// Numbers and words as typed and as shown: the shortest text that reads
// back as the same double, a strict reader of plain decimal numbers, and
// the forms in which a refusal echoes what was typed.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The shortest digits that read back as v, laid out as the JSON writer
// lays them out: plain decimals from 0.0001 to below 1e15, a whole number
// with ".0" ("5.0", "0.3", "0.0001"), else one digit, the rest and an
// exponent of at least two digits ("1.5e+21", "1e-05"). Finite values only.
std::string exact(double v);

// The same text written at out, which has room for 40 characters; its
// end. And appended to a text.
char *exact_to(char *out, double v);
void append_exact(std::string &out, double v);

// The same digits as a person writes a number: plain decimals from
// 0.000001 to below 1e21 with nothing after a whole number ("10", "0.5",
// "38.28718605176365"), else one digit, the rest and an exponent ("1e-7",
// "1.5e+21"): the text a bound in a message is shown by, which typed back
// is the bound itself.
std::string shortest(double v);

// v with this many decimals, as the C library's "%.*lf" writes it.
std::string fixed(int decimals, double v);
// The same, onto the end of out.
void append_fixed(std::string &out, int decimals, double v);

// "must lie between LO and HI", each bound as shortest shows it.
std::string between(double lo, double hi);

// The words as a list that offers one of them: "a", "a or b", "a, b or c".
std::string either(const std::vector<std::string> &words);

// The words in a list: "a, b, c".
std::string listed(const std::vector<std::string> &words);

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

// The same double to the bit (== takes 0 for -0 and fails NaN).
bool same_bits(double a, double b);

// The text with its ASCII capitals made small, for names in any case.
std::string lowered(std::string text);

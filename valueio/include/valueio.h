// Console value I/O: prompt for one typed value with a default, and show a
// value with automatic decimals, engineering form and thousands separators.
//
// A conversion text is a printf-style conversion, with or without '%'
// ("lf", "%.3lf", "d", "s"). Its type code and the variable it names:
//   0 'c'           char        5 'u'            uint16_t
//   1 's'           text        6 'ld', 'li'     int32_t
//   2 'hd', 'hi'    int16_t     7 'lu'           uint32_t
//   3 'hu'          uint16_t    8 e E f F g G    float
//   4 'd', 'i'      int16_t     9 'l' + e..G     double
// For code 1, vpr takes the NUL-terminated text itself and vin a
// std::string, which receives a typed line whole.
#pragma once

// Type code of a conversion text; a negative code means that it names no
// type, and "cf ERROR" has been printed.
signed char cf(const char *conv);

// Fewest decimals, 0 to 10, with which the conversion letter reproduces
// the value at v (a float for code 8, a double otherwise) within 1e-9.
int ndec(const void *v, const char *conv);

// Shows "label = " (unless the label is empty) and the value at v.
// A conversion that names no type, or a complete format that would not
// print exactly that one value, prints "vpr ERROR" instead.
void vpr(const char *label, const void *v, const char *conv);

// Prompts "label [default units] ? ", reads one line and stores the typed
// value at dest, or the default when the line does not read as one.
// Returns false at end of input, with dest left as it was.
bool vin(const char *label, void *dest, const char *conv, double def, const char *units);

// The program's one pass: menu, shape, dimensions, reading, report and
// calibration table, on the console streams.
#pragma once
#include "shapes.h"

// Reads one menu key after showing the prompt; a capital letter is
// returned lower-cased, any other byte unchanged. EOF at end of input.
int askkey(const char *prompt);

// Asks the dimensions of the shape, each until it makes a tank with the
// ones before it, sets up the tank and prints the total volume of a
// solid. False at end of input, after which no further prompt has been
// shown and the tank is as it was.
bool ask_dimensions(const Shape &shape, Tank &tank);

// Runs the dialogue. Returns 0 when it went to the end, 1 when the input
// ran out first, 2 when it could not be read (con_read_error says why);
// the last two after one newline, so the shell prompt starts afresh.
int dialogue();

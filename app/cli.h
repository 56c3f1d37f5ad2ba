// The command line: `dipstick fill …`, `dipstick table …`, help and version.
#pragma once
#include "report.h"

#include <string>
#include <vector>

// Runs the command that the arguments (after the program's name) ask for,
// writing to the console's output; returns the exit status: 0 done, 2 bad
// arguments (after one line on standard error and one that points to
// --help). Output that could not be written is left for con_wrote.
int cli(const std::vector<std::string> &args);

// The tank that arguments describe, as the command line's tank options
// take them (a shape and its dimensions, heads, --tank FILE and the rest):
// into what was asked, and the tank file's path; false with why not.
bool tank_args(const std::vector<std::string> &args, Asked &a, std::string &path, std::string &why);

// A maker's chart that what was asked names (where the dimensions would
// stand, or by the tank file's path) read into it; "" or why not.
std::string read_chart(Asked &a, const std::string &path_in_file);

// A whole file, into text; "" or why it cannot be read.
std::string read_text(const std::string &path, std::string &text);

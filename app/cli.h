// The command line: `dipstick fill …`, `dipstick table …`, help and version.
#pragma once
#include "call.h"

#include <string>
#include <vector>

// Runs the command that the arguments (after the program's name) ask for,
// writing to the console's output; returns the exit status: 0 done, 2 bad
// arguments (after one line on standard error and one that points to
// --help). Output that could not be written is left for con_wrote. A
// record's PDF is drawn by draw, where the program has it.
int cli(const std::vector<std::string> &args, Record_drawer draw = nullptr);

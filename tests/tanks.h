// Sets up the tank record as the dialogue would, from typed answers.
#pragma once
#include "capture.h"
#include "tank.h"

#include <string>

// Selects the shape and answers its dimension prompts with `answers`
// (one line each; an empty line takes the default). Returns the output.
inline std::string make_tank(char shape, const std::string &answers = "\n\n\n")
{
    Console con(answers);
    tank = Tank{};
    tank.shape = static_cast<unsigned char>(shape);
    ask_dimensions();
    return con.out();
}

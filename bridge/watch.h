// The bridge's loop: connected to the broker until a signal stops it.
#pragma once
#include "config.h"
#include "watched.h"

#include <vector>

// Runs until SIGTERM or SIGINT (128 + its number), or until the store
// fails (2, with a line on the standard error).
int watch(const Config &config, std::vector<Watched> &tanks, const char *version);

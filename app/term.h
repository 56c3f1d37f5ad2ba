// The one place that knows about terminals.
#pragma once
#include <cstdio>

// Reads one key from `in`. On a terminal the key is taken without echo and
// without waiting for Enter, and the terminal's settings are restored
// right after; a SIGINT, SIGTERM, SIGHUP or SIGQUIT that arrives while the
// key is awaited restores them first and then takes its usual effect.
// Anything else is read as the next byte of the stream. Returns the byte
// (0 to 255), or EOF at end of input.
int term_key(FILE *in);

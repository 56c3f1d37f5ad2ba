// The one place that knows about terminals and the platform's input.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// term_key's result when the input could not be read (errno says why).
constexpr int key_error = -2;

// True when `in` is the user's terminal or console, from which keys are
// read with term_key; any other input is read as a stream of bytes, each
// a key.
bool term_is(FILE *in);

// Reads one key from the terminal `in`, without echo and without waiting
// for Enter, and restores the terminal's settings right after; a key that
// sends an escape sequence (a cursor or function key, Alt and a letter)
// comes back as one ESC, and the terminal's end-of-file character as EOF.
// A signal that arrives while the key is awaited finds the terminal
// restored: a terminating one then takes its usual effect, a stop (Ctrl-Z)
// stops, and after `fg` the key is awaited again. Returns the byte (0 to
// 255), EOF at end of input, or key_error.
int term_key(FILE *in);

// Called when a read from `in` failed with errno err: waits until it can
// be read and returns true when the failure only meant "nothing yet" (a
// non-blocking input), false for a real failure.
bool term_wait(FILE *in, int err);

// Makes `out` write its bytes as given, for a format that fixes its own
// line ends (csv's CR LF); where the platform translates newlines in text
// mode, that is binary mode.
void term_exact(FILE *out);

// True when reading `in` now would wait: nothing is in its buffer and
// nothing more has arrived (a pipe, a socket or a terminal with no more
// yet). False when there is more, at its end, and for a file.
bool term_waiting(FILE *in);

// A stream that writes to `out` and, where `out` is a non-blocking pipe
// or socket, waits until it can take more instead of failing; `out`
// itself where it blocks anyway.
FILE *term_output(FILE *out);

// The program's arguments after its name, as the platform gives them: on
// Windows from the wide command line, a character beyond ASCII as its
// UTF-8 bytes, so that it is judged as it would be elsewhere.
std::vector<std::string> term_args(int argc, char **argv);

// Runs the program of that name beside this one (in the same folder) in
// this one's place, with these arguments after its name: returns only
// when it cannot (errno says why). Not on Windows, which has no bridge.
int term_run_beside(const char *program, int argc, char **argv);

// The console that the value library and the dialogue talk to: standard
// input and output, unless a test points them at other streams.
#pragma once
#include <cstdio>
#include <string>

FILE *con_in();
FILE *con_out();

// Points the console at other streams; nullptr restores the standard ones.
void con_use(FILE *in, FILE *out);

// Writes the text and a newline, as puts does.
void con_puts(const char *text);

// Reads one whole line, of any length and NUL bytes included, without its
// newline; standard output is flushed first so the prompt is visible.
// A last line without a newline still counts. False at end of input or on
// a read error, with nothing stored.
bool con_line(std::string &line);

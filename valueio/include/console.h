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

// The same without flushing standard output first: for input read in
// bulk, whose output is flushed where it must be by its writer.
bool con_next_line(std::string &line);

// One byte of input: 0 to 255, or EOF at the end or after a read
// failure (which con_read_error then tells).
int con_byte();

// What con_line and con_byte do when a read fails with errno err: `retry` may wait
// until the input can be read and return true to have the read retried
// (a non-blocking input that has nothing yet); false makes it a failure.
void con_on_fail(bool (*retry)(FILE *in, int err));

// Records that reading the input failed with errno err.
void con_fail(int err);

// The errno of the read failure that ended the input, or 0 when the input
// simply ended (or has not).
int con_read_error();

// True while everything written to the console's output has gone out;
// the first failure seen is kept for con_write_error, so call it right
// after a write.
bool con_wrote();

// The errno of the first write failure con_wrote saw, or 0.
int con_write_error();

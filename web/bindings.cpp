// The page's way into the core, compiled to WebAssembly: the one call,
// and what the page and the npm package ask of the core (call/page.h),
// each a json text in and out. Nothing is judged or written here: each
// entry hands its request to the core and keeps its answer's text until
// the next, for the caller to copy.
#include "call.h"
#include "exact.h"
#include "page.h"

#include <string>

#ifndef DIPSTICK_VERSION
#define DIPSTICK_VERSION "unknown"
#endif

namespace {

// This page's session with the core, and the last answer's text.
Session page;
std::string last_text;

const char *give(std::string text)
{
    last_text = std::move(text);
    return last_text.c_str();
}

std::string text_of(const char *s) { return s ? s : ""; }

} // namespace

extern "C" {

// The one call: a json request in, its json answer out, as the C
// library's dipstick_call gives it.
const char *dipstick_call(const char *request) { return give(call(text_of(request))); }

// The shapes, heads, units and options the page offers, with the facts
// it shows.
const char *dipstick_catalogue() { return give(page_catalogue(DIPSTICK_VERSION)); }

// The answer to a request: the tank, the fill at the reading, the plot
// and the table, or the refusal of what was typed.
const char *dipstick_answer(const char *request) { return give(page_answer_to(page, text_of(request), true)); }

// The answer without the table's rows, which the core keeps for
// dipstick_rows and the csv: what a page asks while it shows a long table
// a window at a time.
const char *dipstick_summary(const char *request) { return give(page_answer_to(page, text_of(request), false)); }

// Rows from..from+count of the last summary's table.
const char *dipstick_rows(double from, double count) { return give(page_rows_of(page, from, count)); }

// The last summary's table as the command line's csv, whole or rows
// from..from+count (its header before row 0) of dipstick_size() bytes: a
// piece at a time, so that the page joins the pieces' bytes and never
// holds the whole as text.
const char *dipstick_csv() { return give(page_csv_of(page)); }
const char *dipstick_csv_part(double from, double count) { return give(page_csv_part_of(page, from, count)); }

// The size in bytes of the last answer.
double dipstick_size() { return static_cast<double>(last_text.size()); }

// The tank file (TOML) of a request's tank, or its refusal.
const char *dipstick_describe(const char *request) { return give(page_describe_of(text_of(request))); }

// What a request asks once a tank file's text in it is read: the form's
// fields, as typed.
const char *dipstick_asked(const char *request) { return give(page_asked_of(text_of(request))); }

// A delivery checked, or a ledger's worksheet with its leak rate and its
// fitted tank where asked.
const char *dipstick_books(const char *request) { return give(page_books_of(text_of(request))); }

// A product's correction to its base temperature.
const char *dipstick_correction_of(const char *request) { return give(page_correction_of(text_of(request))); }

// Lengths typed in one unit, in another.
const char *dipstick_convert(const char *request) { return give(page_convert_of(text_of(request))); }

// A tank held open for many readings: its handle and its description.
const char *dipstick_open(const char *request) { return give(page_open_of(page, text_of(request))); }

// The fill of a held tank at a reading typed on the stick or, when stick
// is empty, as the ullage.
const char *dipstick_fill_at(double handle, const char *stick, const char *ullage)
{
    return give(page_fill_at(page, handle, text_of(stick), text_of(ullage)));
}

// The fill of a held tank at a reading given as a number: the row's
// values in the held tank's own buffer (its address); 0 where refused.
const double *dipstick_fill_number(double handle, double reading) { return page_fill_number(page, handle, reading); }

// The reading at which a held tank holds this fraction; NaN for none.
double dipstick_reading_of(double handle, double fraction) { return page_reading_of(page, handle, fraction); }

void dipstick_close(double handle) { page_close(page, handle); }

// A request's table alone: its kind, columns, rows, texts and csv.
const char *dipstick_table(const char *request) { return give(page_table_of(text_of(request))); }

// The shortest digits of v as csv and json spell them: the same text on
// every platform (the tests compare it with the native program's).
const char *dipstick_exact(double v) { return give(exact(v)); }

} // extern "C"

// The page's way into the core (and the npm package's, over the same
// core): each of what the page asks, a json request's text in, the
// answer's json text out, as output/'s page writers write it. A Session is
// one page's session: the last summary's table, kept to be shown a window
// of rows at a time and written as csv, and the tanks held open by handle.
#pragma once
#include "call.h"
#include "held.h"
#include "page_json.h"

#include <map>
#include <memory>
#include <string>

struct Session {
    Request request;   // of the kept table
    Report table;
    bool kept = false;
    std::map<double, std::unique_ptr<Held>> held;
    double handles = 0;
};

// The tank, the fill at the reading, the plot and the table, or the
// refusal of what was typed; where not whole, the table's rows are kept
// in the page for page_rows_of and the csv.
std::string page_answer_to(Session &p, const std::string &request, bool whole);

// Rows from..from+count of the kept table.
std::string page_rows_of(const Session &p, double from, double count);

// The kept table as the command line's csv; its rows from..from+count
// (its header before row 0).
std::string page_csv_of(const Session &p);
std::string page_csv_part_of(const Session &p, double from, double count);

// A request's table alone.
std::string page_table_of(const std::string &request);

// The tank file (TOML) of a request's tank.
std::string page_describe_of(const std::string &request);

// What a request asks once a tank file's text in it is read, as the
// form's fields.
std::string page_asked_of(const std::string &request);

// {"request": {...}, "ledger": "csv", "rows", "leak", "fit"}: a ledger's
// worksheet, its leak rate and its fitted tank where asked; without
// "ledger", the delivery the request's dips give.
std::string page_books_of(const std::string &request);

// {"temperature", "density", ...}: a product's correction alone.
std::string page_correction_of(const std::string &request);

// {"texts": [...], "values": {key: text}, "from", "to"}: lengths typed in
// one unit, in another; each of values by its option's (or head place's)
// own syntax.
std::string page_convert_of(const std::string &request);

// A tank held open for many readings: its handle and description.
std::string page_open_of(Session &p, const std::string &request);

// The fill of a held tank at a reading typed on the stick or, where stick
// is empty, as the ullage.
std::string page_fill_at(Session &p, double handle, const std::string &stick, const std::string &ullage);

// The fill of a held tank at a reading as a number: the row's values, a
// column each as it was opened with, in the held tank's own buffer;
// nullptr where refused (page_fill_at says why).
const double *page_fill_number(Session &p, double handle, double reading);

// The reading at which a held tank holds this fraction; NaN for none.
double page_reading_of(Session &p, double handle, double fraction);

void page_close(Session &p, double handle);

// The page's json: the answers the page (and the npm package over the
// same core) shows, each written whole from what the core computed, and
// its refusals, each with its place and in the page's words (an option
// named as its box is: "the unit").
#pragma once
#include "output.h"

#include <string>
#include <vector>

// {"error": {"place", "why"}}: a refusal of the request itself, as the
// call's.
std::string page_refusal(const std::string &place, const std::string &why);

// {"error": {"place", "why", "dim", "line", "column", "all": [...]}}: the
// first refusal as the answer's own, every one in "all".
std::string page_refused(const Refusals &all, const Shape *shape);

// What the page offers: the shapes, heads, units and options, and the
// version.
std::string page_catalogue(const char *version);

// The answer to what was typed: the tank, the fill at the reading, the
// plot's points and the table (its rows, their texts and its csv only
// where whole).
std::string page_answer(const Request &r, const Report &fill, const Report &table, const std::vector<Point> &plot,
                        bool whole);

// A table alone, whole.
std::string page_table(const Request &r, const Report &table);

// Rows from..from+count of a table: their values, texts and the
// percentages asked that no reading reaches; none where there is no table.
std::string page_rows(const Request *r, const Report *table, size_t from, size_t count);

// The tank file (TOML) of a tank.
std::string page_tank_file(const std::string &toml);

// What was asked, as the form's fields show it.
std::string page_asked(const Asked &a, const Origins &from);

// A ledger's worksheet (without its rows where not with_rows), with the
// fitted tank (or why it cannot be fitted) and the leak rate where given.
std::string page_ledger(const Request &r, const Ledger &l, bool with_rows, const Fit *fit, const Refusal *unfitted,
                        const Leak *leak);

// A delivery checked.
std::string page_delivery(const Request &r, const Delivery &d);

// A product's correction to its base temperature.
std::string page_correction(const Product &p);

// A held tank: its handle, description and a fill's columns.
std::string page_opened(double handle, const Request &r, const std::vector<Column> &columns);

// A fill's row, by its columns.
std::string page_fill(const std::vector<Column> &columns, const Row &at);

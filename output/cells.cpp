#include "cells.h"

#include "exact.h"

#include <nlohmann/json.hpp>

namespace {

void separate(Csv_row &row)
{
    if (row.started)
        row.out += ',';
    row.started = true;
}

// A cell a spreadsheet would take as a formula: one that begins with =,
// +, -, @, a tab or a carriage return and is no plain number.
bool active(const std::string &s)
{
    if (s.empty() || s.find_first_of("=+-@\t\r") != 0)
        return false;
    double v = 0;
    return plain_number(s, v) != Plain::number;
}

} // namespace

void Csv_row::number(double v)
{
    separate(*this);
    append_exact(out, v);
}

void Csv_row::word(const char *s)
{
    separate(*this);
    out += s;
}

// Quoted where the cell holds a comma, a quote or a line end, its quotes
// doubled; a formula's text after a single quote, as spreadsheets show
// text typed so.
void Csv_row::text(const std::string &s)
{
    separate(*this);
    std::string cell = active(s) ? "'" + s : s;
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (char c : cell) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void Csv_row::empty()
{
    separate(*this);
}

void Csv_row::end()
{
    out += "\r\n";
    started = false;
}

std::string json_string(const std::string &s)
{
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Json_object::member(const char *key, const std::string &value)
{
    text += (text.empty() ? "{" : ",") + json_string(key) + ":" + value;
}

void Json_object::number(const char *key, double v)
{
    member(key, exact(v));
}

void Json_object::string(const char *key, const std::string &s)
{
    member(key, json_string(s));
}

void Json_object::flag(const char *key, bool b)
{
    member(key, b ? "true" : "false");
}

std::string Json_object::close() const
{
    return (text.empty() ? "{" : text) + "}";
}

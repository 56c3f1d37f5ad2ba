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

// The key of a member about to be written, after its separator.
void key_to(std::string &text, const char *key);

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
    bool formula = active(s);
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        if (formula)
            out += '\'';
        out += s;
        return;
    }
    out += formula ? "\"'" : "\"";
    for (char c : s) {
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
    bool plain = true;   // printable ASCII but for the quote and the backslash: as it is
    for (char c : s)
        plain = plain && c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    if (plain) {
        std::string q;
        q.reserve(s.size() + 2);
        q += '"';
        q += s;
        q += '"';
        return q;
    }
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// A key as json text: the program's own keys are plain words.
void key_text(std::string &text, const char *key)
{
    bool plain = true;
    for (const char *c = key; *c; ++c)
        plain = plain && *c >= 0x20 && *c < 0x7f && *c != '"' && *c != '\\';
    if (!plain) {
        text += json_string(key);
        return;
    }
    text += '"';
    text += key;
    text += '"';
}

void key_to(std::string &text, const char *key)
{
    text += text.empty() ? '{' : ',';
    key_text(text, key);
    text += ':';
}

void row_key(Json_row &row, const char *key)
{
    row.out += row.started ? ',' : '{';
    row.started = true;
    key_text(row.out, key);
    row.out += ':';
}

} // namespace

void Json_object::member(const char *key, const std::string &value)
{
    key_to(text, key);
    text += value;
}

void Json_object::number(const char *key, double v)
{
    key_to(text, key);
    append_exact(text, v);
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

void Json_row::number(const char *key, double v)
{
    row_key(*this, key);
    append_exact(out, v);
}

void Json_row::string(const char *key, const std::string &s)
{
    row_key(*this, key);
    out += json_string(s);
}

void Json_row::member(const char *key, const std::string &value)
{
    row_key(*this, key);
    out += value;
}

void Json_row::end()
{
    out += started ? "}\n" : "{}\n";
    started = false;
}

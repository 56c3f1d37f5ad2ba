// The one place text goes into csv and json: a csv row's cells, quoted
// where the format needs it and, where they are the user's own text,
// written so that a spreadsheet takes them as text; a json object's
// members, each text escaped and each number in its exact digits.
#pragma once
#include <string>

// A csv row being written at the end of out: cells one by one, then
// end() for its CR LF.
struct Csv_row {
    std::string &out;
    bool started = false;
    void number(double v);            // its exact digits
    void word(const char *s);         // the program's own word ("true", a column's name)
    void text(const std::string &s);  // text from outside: quoted where needed, never a formula
    void empty();                     // an empty cell
    void end();
};

// The text of a json string: quoted, escaped, bytes that are not UTF-8
// replaced.
std::string json_string(const std::string &s);

// A json object written at the end of out, member by member, then end()
// for its closing brace and a line end.
struct Json_row {
    std::string &out;
    bool started = false;
    void number(const char *key, double v);
    void string(const char *key, const std::string &s);
    void member(const char *key, const std::string &value);   // value as json text
    void end();
};

// A json object's text, built member by member.
struct Json_object {
    std::string text;
    void member(const char *key, const std::string &value);   // value as json text
    void number(const char *key, double v);
    void string(const char *key, const std::string &s);
    void flag(const char *key, bool b);
    std::string close() const;
};

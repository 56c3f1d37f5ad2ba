// The bridge's store: every reading of every tank in SQLite (WAL, the
// readings of a round of messages in one transaction), and each tank's
// use counter.
#pragma once
#include "watched.h"

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct Store {
    sqlite3 *db = nullptr;
    sqlite3_stmt *add = nullptr, *total = nullptr;
    bool open = false;   // a transaction is open
};

// Opens (and makes, when new) the store at path: "" or why not.
std::string store_open(const std::string &path, Store &s, bool read_only = false);

// A reading into the open transaction (opened when none is).
std::string store_add(Store &s, const std::string &tank, const Stored &row);
// The tank's counter and the level it counts down from.
std::string store_total(Store &s, const std::string &tank, double used, double mark);
// Commits the transaction, when one is open.
std::string store_commit(Store &s);
// Commits and closes.
void store_close(Store &s);

// The tank's readings from a time on, oldest first; its counter (false
// when none is stored).
std::string store_rows(Store &s, const std::string &tank, double since, std::vector<Stored> &rows);
bool store_counter(Store &s, const std::string &tank, double &used, double &mark);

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
    sqlite3_stmt *add = nullptr, *total = nullptr, *day = nullptr, *event = nullptr, *weather = nullptr;
    bool open = false;   // a transaction is open
};

// Opens (and makes, when new) the store at path: "" or why not (one it
// cannot write refused at once).
std::string store_open(const std::string &path, Store &s, bool read_only = false);

// A reading into the open transaction (opened when none is).
std::string store_add(Store &s, const std::string &tank, const Stored &row);
// The tank's counters and the day it is counting.
std::string store_use(Store &s, const std::string &tank, const Use &u);
// A day closed, a delivery or a loss, and a day's temperatures (their
// sum and count, °C).
std::string store_day(Store &s, const std::string &tank, const Day &d);
std::string store_event(Store &s, const std::string &tank, const Event &e);
std::string store_weather(Store &s, long day, double sum, long count);
// Commits the transaction, when one is open.
std::string store_commit(Store &s);
// Commits and closes.
void store_close(Store &s);

// The tank's readings from a time on, oldest first; its counter (false
// when none is stored).
std::string store_rows(Store &s, const std::string &tank, double since, std::vector<Stored> &rows);
// The tank's last reading up to a time: false when none is stored.
bool store_last(Store &s, const std::string &tank, double until, Stored &row);
// The tank's counters as stored (false when none are; the day it was
// counting forgotten when beyond until), its last closed days up to
// until, its deliveries (or losses) from a time on, and the weather's
// days up to until.
bool store_counters(Store &s, const std::string &tank, Use &u, double until);
std::string store_days(Store &s, const std::string &tank, std::vector<Day> &days, double until);
std::string store_events(Store &s, const std::string &tank, double since, bool deliveries, std::vector<Event> &events);
std::string store_weathers(Store &s, Weather &w, double until);

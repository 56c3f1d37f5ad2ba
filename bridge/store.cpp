/*
 * Keeps readings, counters, closed days, events and weather in SQLite. The writers go through
 * ready, which begins a transaction when none is open and prepares their statement once; then they
 * bind and step it. What they write is not committed until store_commit, which store_close also
 * calls. The readers share query, which prepares a statement per call and hands over its rows; on
 * the same Store they also see rows not yet committed. Most functions return "" or an error text,
 * while store_last and store_counters tell only whether a row was found.
 */
#include "store.h"

#include <sqlite3.h>

#include <climits>

namespace {

// Has to come before any other call on s.db, which could replace the message.
std::string fault(Store &s, const char *what)
{
    return std::string(what) + ": " + sqlite3_errmsg(s.db);
}

bool run(Store &s, const char *sql)
{
    return sqlite3_exec(s.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The open transaction (begun when none is), and the statement made once.
bool ready(Store &s, sqlite3_stmt *&stmt, const char *sql)
{
    // One BEGIN serves all writes up to the next commit; SQLite refuses a second BEGIN inside a
    // transaction, so s.open has to follow its state.
    if (!s.open) {
        if (!run(s, "BEGIN"))
            return false;
        s.open = true;
    }
    return stmt || sqlite3_prepare_v2(s.db, sql, -1, &stmt, nullptr) == SQLITE_OK;
}

void bind_tank(sqlite3_stmt *q, const std::string &tank)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so tank need not outlive the call. Parameters
    // count from 1, the columns of a result from 0.
    sqlite3_bind_text(q, 1, tank.c_str(), static_cast<int>(tank.size()), SQLITE_TRANSIENT);
}

std::string step(Store &s, sqlite3_stmt *stmt)
{
    int rc = sqlite3_step(stmt);
    // Makes the statement ready for the next bind and step. After a failed step it reports the
    // same error again, so fault still finds the right message.
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? "" : fault(s, "the store");
}

} // namespace

std::string store_open(const std::string &path, Store &s, bool read_only)
{
    int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &s.db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed. A null one means that memory ran out, and closing null does nothing.
        std::string why = "cannot open the store '" + path + "': " + (s.db ? sqlite3_errmsg(s.db) : "out of memory");
        sqlite3_close(s.db);
        s.db = nullptr;
        return why;
    }
    // Holds for readers too: a lock of another process is waited for up to 5 seconds before a call
    // fails as busy.
    sqlite3_busy_timeout(s.db, 5000);
    // The chain stops at the first statement that fails, so the message is that one's. The INSERTs
    // below name no columns: their values go by position, and a change of column order here has to
    // be made there too.
    if (!read_only &&
        (!run(s, "PRAGMA journal_mode=WAL") || !run(s, "PRAGMA synchronous=NORMAL") ||
         !run(s, "CREATE TABLE IF NOT EXISTS readings (tank TEXT NOT NULL, time REAL NOT NULL, raw REAL NOT NULL,"
                 " reading REAL NOT NULL, volume REAL NOT NULL, percent REAL NOT NULL)") ||
         !run(s, "CREATE INDEX IF NOT EXISTS readings_by_time ON readings (tank, time)") ||
         !run(s, "CREATE TABLE IF NOT EXISTS totals (tank TEXT PRIMARY KEY, used REAL NOT NULL, mark REAL NOT NULL)") ||
         !run(s, "CREATE TABLE IF NOT EXISTS uses (tank TEXT PRIMARY KEY, used REAL NOT NULL, lost REAL NOT NULL,"
                 " mark REAL NOT NULL, day INTEGER NOT NULL, day_used REAL NOT NULL, day_first REAL NOT NULL,"
                 " day_last REAL NOT NULL, day_gap REAL NOT NULL)") ||
         !run(s, "CREATE TABLE IF NOT EXISTS days (tank TEXT NOT NULL, day INTEGER NOT NULL, used REAL NOT NULL,"
                 " whole INTEGER NOT NULL, PRIMARY KEY (tank, day))") ||
         !run(s, "CREATE TABLE IF NOT EXISTS events (tank TEXT NOT NULL, time REAL NOT NULL, delivery INTEGER NOT NULL,"
                 " volume REAL NOT NULL, before REAL NOT NULL, after REAL NOT NULL)") ||
         !run(s, "CREATE TABLE IF NOT EXISTS weather (day INTEGER PRIMARY KEY, sum REAL NOT NULL, count INTEGER NOT NULL)"))) {
        std::string why = fault(s, ("the store '" + path + "'").c_str());
        store_close(s);
        return why;
    }
    // Written to once now: a store that cannot be is found at the start,
    // not at the first reading.
    if (!read_only && (sqlite3_db_readonly(s.db, "main") == 1 || !run(s, "BEGIN IMMEDIATE") || !run(s, "COMMIT"))) {
        // BEGIN IMMEDIATE takes the write lock without changing a row, so this is also reached
        // when another process holds that lock for longer than the busy timeout.
        std::string why = "cannot write the store '" + path + "': " +
                          (sqlite3_db_readonly(s.db, "main") == 1 ? std::string("it is read-only") : sqlite3_errmsg(s.db));
        store_close(s);
        return why;
    }
    return "";
}

std::string store_add(Store &s, const std::string &tank, const Stored &row)
{
    if (!ready(s, s.add, "INSERT INTO readings VALUES (?, ?, ?, ?, ?, ?)"))
        return fault(s, "the store");
    bind_tank(s.add, tank);
    sqlite3_bind_double(s.add, 2, row.time);
    sqlite3_bind_double(s.add, 3, row.raw);
    sqlite3_bind_double(s.add, 4, row.reading);
    sqlite3_bind_double(s.add, 5, row.volume);
    sqlite3_bind_double(s.add, 6, row.percent);
    return step(s, s.add);
}

std::string store_use(Store &s, const std::string &tank, const Use &u)
{
    // The tank is the primary key, so REPLACE overwrites its one row with the new counters.
    if (!ready(s, s.total, "INSERT OR REPLACE INTO uses VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"))
        return fault(s, "the store");
    bind_tank(s.total, tank);
    // k runs on through both loops: used, lost and mark take parameters 2 to 4, day takes 5, and
    // the four day values take 6 to 9.
    int k = 2;
    for (double v : {u.used, u.lost, u.mark})
        sqlite3_bind_double(s.total, k++, v);
    sqlite3_bind_int64(s.total, k++, u.day);
    for (double v : {u.day_used, u.day_first, u.day_last, u.day_gap})
        sqlite3_bind_double(s.total, k++, v);
    return step(s, s.total);
}

std::string store_day(Store &s, const std::string &tank, const Day &d)
{
    // The key is tank and day together, so storing a day again replaces its row instead of adding
    // a second.
    if (!ready(s, s.day, "INSERT OR REPLACE INTO days VALUES (?, ?, ?, ?)"))
        return fault(s, "the store");
    bind_tank(s.day, tank);
    sqlite3_bind_int64(s.day, 2, d.day);
    sqlite3_bind_double(s.day, 3, d.used);
    sqlite3_bind_int(s.day, 4, d.whole);
    return step(s, s.day);
}

std::string store_event(Store &s, const std::string &tank, const Event &e)
{
    // Events have no key: each call adds a row, even for a time already stored.
    if (!ready(s, s.event, "INSERT INTO events VALUES (?, ?, ?, ?, ?, ?)"))
        return fault(s, "the store");
    bind_tank(s.event, tank);
    sqlite3_bind_double(s.event, 2, e.time);
    sqlite3_bind_int(s.event, 3, e.delivery);
    sqlite3_bind_double(s.event, 4, e.volume);
    sqlite3_bind_double(s.event, 5, e.before);
    sqlite3_bind_double(s.event, 6, e.after);
    return step(s, s.event);
}

std::string store_weather(Store &s, long day, double sum, long count)
{
    // The row is replaced, not added to, so sum and count must be the day's whole figures: after
    // 10 and 14 °C that is 24 and 2, not 14 and 1.
    if (!ready(s, s.weather, "INSERT OR REPLACE INTO weather VALUES (?, ?, ?)"))
        return fault(s, "the store");
    sqlite3_bind_int64(s.weather, 1, day);
    sqlite3_bind_double(s.weather, 2, sum);
    sqlite3_bind_int64(s.weather, 3, count);
    return step(s, s.weather);
}

std::string store_commit(Store &s)
{
    if (!s.open)
        return "";
    s.open = false;
    return run(s, "COMMIT") ? "" : fault(s, "the store");
}

void store_close(Store &s)
{
    if (!s.db)
        return;
    // The commit comes first, then the statements go, since sqlite3_close refuses a handle that
    // still has some. The commit's result is dropped here; a caller who needs it calls
    // store_commit beforehand.
    store_commit(s);
    for (sqlite3_stmt *q : {s.add, s.total, s.day, s.event, s.weather})
        sqlite3_finalize(q);
    sqlite3_close(s.db);
    // Clears the pointers, so a second store_close returns at once and the Store can be opened
    // again.
    s = Store{};
}

namespace {

// A query's rows, each handed to take; "" or why not.
template <class Bind, class Take>
std::string query(Store &s, const char *sql, Bind bind, Take take)
{
    sqlite3_stmt *q = nullptr;
    if (sqlite3_prepare_v2(s.db, sql, -1, &q, nullptr) != SQLITE_OK)
        return fault(s, "the store");
    // bind has to fill each parameter: one left out counts as NULL, and a comparison with NULL
    // matches no row.
    bind(q);
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW)
        take(q);
    sqlite3_finalize(q);
    return rc == SQLITE_DONE ? "" : fault(s, "the store");
}


} // namespace

std::string store_rows(Store &s, const std::string &tank, double since, std::vector<Stored> &rows)
{
    // rowid settles equal times, so such readings come in the order they were added. They are
    // appended to what rows already holds.
    return query(
        s, "SELECT time, raw, reading, volume, percent FROM readings WHERE tank = ? AND time >= ? ORDER BY time, rowid",
        [&](sqlite3_stmt *q) {
            bind_tank(q, tank);
            sqlite3_bind_double(q, 2, since);
        },
        [&](sqlite3_stmt *q) {
            rows.push_back(Stored{sqlite3_column_double(q, 0), sqlite3_column_double(q, 1), sqlite3_column_double(q, 2),
                                  sqlite3_column_double(q, 3), sqlite3_column_double(q, 4)});
        });
}

bool store_last(Store &s, const std::string &tank, double until, Stored &row)
{
    bool found = false;
    // Newest first and cut to one row; among readings of the same time the last added wins. When
    // nothing is found, row stays as it was.
    query(s, "SELECT time, raw, reading, volume, percent FROM readings WHERE tank = ? AND time <= ?"
             " ORDER BY time DESC, rowid DESC LIMIT 1",
          [&](sqlite3_stmt *q) {
              bind_tank(q, tank);
              sqlite3_bind_double(q, 2, until);
          },
          [&](sqlite3_stmt *q) {
              row = Stored{sqlite3_column_double(q, 0), sqlite3_column_double(q, 1), sqlite3_column_double(q, 2),
                           sqlite3_column_double(q, 3), sqlite3_column_double(q, 4)};
              found = true;
          });
    return found;
}

bool store_counters(Store &s, const std::string &tank, Use &u, double until)
{
    bool found = false;
    query(s, "SELECT used, lost, mark, day, day_used, day_first, day_last, day_gap FROM uses WHERE tank = ?",
          [&](sqlite3_stmt *q) { bind_tank(q, tank); },
          [&](sqlite3_stmt *q) {
              u.used = sqlite3_column_double(q, 0);
              u.lost = sqlite3_column_double(q, 1);
              u.mark = sqlite3_column_double(q, 2);
              u.day = static_cast<long>(sqlite3_column_int64(q, 3));
              u.day_used = sqlite3_column_double(q, 4);
              u.day_first = sqlite3_column_double(q, 5);
              u.day_last = sqlite3_column_double(q, 6);
              u.day_gap = sqlite3_column_double(q, 7);
              found = true;
          });
    // Day 20000 starts at 20000 * 86400 = 1728000000, so an until of 1727999999 puts it in the
    // future. The day is then forgotten, while used, lost and mark stay. Multiplying as double
    // keeps a stored LONG_MIN from overflowing.
    if (found && (static_cast<double>(u.day) * 86400 > until || u.day_last > until)) {
        u.day = LONG_MIN;
        u.day_last = u.day_first = u.day_gap = 0;
    }
    if (found)
        return true;
    // A store from before the days were kept: its counter alone.
    query(s, "SELECT used, mark FROM totals WHERE tank = ?", [&](sqlite3_stmt *q) { bind_tank(q, tank); },
          [&](sqlite3_stmt *q) {
              u.used = sqlite3_column_double(q, 0);
              found = true;
          });
    return found;
}

std::string store_days(Store &s, const std::string &tank, std::vector<Day> &days, double until)
{
    days.clear();
    std::string why = query(
        s, "SELECT day, used, whole FROM days WHERE tank = ? AND day * 86400.0 <= ? ORDER BY day DESC LIMIT ?",
        [&](sqlite3_stmt *q) {
            bind_tank(q, tank);
            sqlite3_bind_double(q, 2, until);
            sqlite3_bind_int64(q, 3, static_cast<sqlite3_int64>(days_kept));
        },
        [&](sqlite3_stmt *q) {
            Day d;
            d.day = static_cast<long>(sqlite3_column_int64(q, 0));
            d.used = sqlite3_column_double(q, 1);
            d.whole = sqlite3_column_int(q, 2) != 0;
            // The query runs newest first so that its LIMIT keeps the latest days; inserting at
            // the front turns them round, so 12, 11, 10 ends as 10, 11, 12.
            days.insert(days.begin(), d);
        });
    return why;
}

std::string store_events(Store &s, const std::string &tank, double since, bool deliveries, std::vector<Event> &events)
{
    return query(
        s, "SELECT time, delivery, volume, before, after FROM events WHERE tank = ? AND time >= ? AND delivery = ?"
           " ORDER BY time, rowid",
        [&](sqlite3_stmt *q) {
            bind_tank(q, tank);
            sqlite3_bind_double(q, 2, since);
            // Picks one kind per call: true binds 1 and gets deliveries, false binds 0 and gets
            // losses.
            sqlite3_bind_int(q, 3, deliveries);
        },
        [&](sqlite3_stmt *q) {
            Event e;
            e.time = sqlite3_column_double(q, 0);
            e.delivery = sqlite3_column_int(q, 1) != 0;
            e.volume = sqlite3_column_double(q, 2);
            e.before = sqlite3_column_double(q, 3);
            e.after = sqlite3_column_double(q, 4);
            events.push_back(e);
        });
}

std::string store_weathers(Store &s, Weather &w, double until)
{
    // Takes the latest 550 days at most. Each is stored under its day number, so the order of rows
    // does not matter, and a day that w.observed already has is overwritten.
    return query(
        s, "SELECT day, sum, count FROM weather WHERE day * 86400.0 <= ? ORDER BY day DESC LIMIT 550",
        [&](sqlite3_stmt *q) { sqlite3_bind_double(q, 1, until); },
        [&](sqlite3_stmt *q) {
            w.observed[static_cast<long>(sqlite3_column_int64(q, 0))] = {sqlite3_column_double(q, 1),
                                                                         static_cast<long>(sqlite3_column_int64(q, 2))};
        });
}

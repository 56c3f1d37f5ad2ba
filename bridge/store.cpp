#include "store.h"

#include <sqlite3.h>

namespace {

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
    if (!s.open) {
        if (!run(s, "BEGIN"))
            return false;
        s.open = true;
    }
    return stmt || sqlite3_prepare_v2(s.db, sql, -1, &stmt, nullptr) == SQLITE_OK;
}

} // namespace

std::string store_open(const std::string &path, Store &s, bool read_only)
{
    int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &s.db, flags, nullptr) != SQLITE_OK) {
        std::string why = "cannot open the store '" + path + "': " + (s.db ? sqlite3_errmsg(s.db) : "out of memory");
        sqlite3_close(s.db);
        s.db = nullptr;
        return why;
    }
    sqlite3_busy_timeout(s.db, 5000);
    if (!read_only &&
        (!run(s, "PRAGMA journal_mode=WAL") || !run(s, "PRAGMA synchronous=NORMAL") ||
         !run(s, "CREATE TABLE IF NOT EXISTS readings (tank TEXT NOT NULL, time REAL NOT NULL, raw REAL NOT NULL,"
                 " reading REAL NOT NULL, volume REAL NOT NULL, percent REAL NOT NULL)") ||
         !run(s, "CREATE INDEX IF NOT EXISTS readings_by_time ON readings (tank, time)") ||
         !run(s, "CREATE TABLE IF NOT EXISTS totals (tank TEXT PRIMARY KEY, used REAL NOT NULL, mark REAL NOT NULL)"))) {
        std::string why = fault(s, ("the store '" + path + "'").c_str());
        store_close(s);
        return why;
    }
    return "";
}

std::string store_add(Store &s, const std::string &tank, const Stored &row)
{
    if (!ready(s, s.add, "INSERT INTO readings VALUES (?, ?, ?, ?, ?, ?)"))
        return fault(s, "the store");
    sqlite3_bind_text(s.add, 1, tank.c_str(), static_cast<int>(tank.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(s.add, 2, row.time);
    sqlite3_bind_double(s.add, 3, row.raw);
    sqlite3_bind_double(s.add, 4, row.reading);
    sqlite3_bind_double(s.add, 5, row.volume);
    sqlite3_bind_double(s.add, 6, row.percent);
    int rc = sqlite3_step(s.add);
    sqlite3_reset(s.add);
    return rc == SQLITE_DONE ? "" : fault(s, "the store");
}

std::string store_total(Store &s, const std::string &tank, double used, double mark)
{
    if (!ready(s, s.total, "INSERT OR REPLACE INTO totals VALUES (?, ?, ?)"))
        return fault(s, "the store");
    sqlite3_bind_text(s.total, 1, tank.c_str(), static_cast<int>(tank.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(s.total, 2, used);
    sqlite3_bind_double(s.total, 3, mark);
    int rc = sqlite3_step(s.total);
    sqlite3_reset(s.total);
    return rc == SQLITE_DONE ? "" : fault(s, "the store");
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
    store_commit(s);
    sqlite3_finalize(s.add);
    sqlite3_finalize(s.total);
    sqlite3_close(s.db);
    s = Store{};
}

std::string store_rows(Store &s, const std::string &tank, double since, std::vector<Stored> &rows)
{
    sqlite3_stmt *q = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT time, raw, reading, volume, percent FROM readings WHERE tank = ? AND time >= ?"
                                 " ORDER BY time, rowid", -1, &q, nullptr) != SQLITE_OK)
        return fault(s, "the store");
    sqlite3_bind_text(q, 1, tank.c_str(), static_cast<int>(tank.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(q, 2, since);
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW)
        rows.push_back(Stored{sqlite3_column_double(q, 0), sqlite3_column_double(q, 1), sqlite3_column_double(q, 2),
                              sqlite3_column_double(q, 3), sqlite3_column_double(q, 4)});
    sqlite3_finalize(q);
    return rc == SQLITE_DONE ? "" : fault(s, "the store");
}

bool store_counter(Store &s, const std::string &tank, double &used, double &mark)
{
    sqlite3_stmt *q = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT used, mark FROM totals WHERE tank = ?", -1, &q, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(q, 1, tank.c_str(), static_cast<int>(tank.size()), SQLITE_TRANSIENT);
    bool found = sqlite3_step(q) == SQLITE_ROW;
    if (found) {
        used = sqlite3_column_double(q, 0);
        mark = sqlite3_column_double(q, 1);
    }
    sqlite3_finalize(q);
    return found;
}

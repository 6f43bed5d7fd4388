/*
 * Wraps one SQLite connection and its prepared statements so that destructors release both. Either
 * way of opening runs through one shared routine, which leaves a working handle, or none and a
 * remembered result code. A statement is then prepared on that handle, bound by position, stepped
 * row by row and reset for reuse. Failures come back as return values, while SQLite's own text and
 * code are read from the connection.
 */
#include "engine/services/SqliteDatabase.h"

#include <sqlite3.h>

namespace engine {

// A failed prepare leaves _stmt null, which Ok() reports and Step() turns into -1.
SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(_stmt);
        _stmt = nullptr;
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(_stmt); }

void SqliteStatement::BindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view need not live
    // until Step().
    sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::BindInt64(int index, int64_t value) { sqlite3_bind_int64(_stmt, index, value); }

void SqliteStatement::BindDouble(int index, double value) { sqlite3_bind_double(_stmt, index, value); }

int SqliteStatement::Step() {
    if (_stmt == nullptr) {
        return -1;
    }
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) {
        return 1;
    }
    return rc == SQLITE_DONE ? 0 : -1;
}

void SqliteStatement::Reset() {
    // sqlite3_reset alone keeps the old bindings, and a parameter not bound again would reuse its
    // last value.
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
}

int SqliteStatement::ColumnType(int column) const { return sqlite3_column_type(_stmt, column); }

int64_t SqliteStatement::ColumnInt64(int column) const { return sqlite3_column_int64(_stmt, column); }

double SqliteStatement::ColumnDouble(int column) const { return sqlite3_column_double(_stmt, column); }

std::string SqliteStatement::ColumnText(int column) const {
    const unsigned char* text = sqlite3_column_text(_stmt, column);
    // Asked after sqlite3_column_text, which may convert the value and so change its size. The
    // explicit size keeps embedded zero bytes.
    const int size = sqlite3_column_bytes(_stmt, column);
    if (text == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close_v2(_db); }

bool SqliteDatabase::Open(const std::string& path, std::string* error) {
    return OpenWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, error);
}

bool SqliteDatabase::OpenReadOnly(const std::string& path, std::string* error) {
    // Immutable: no lock or journal file is made, so a file on a full disk can still be read.
    std::string uri = "file:";
    for (const char c : path) {
        // These would end the path or start an escape in a URI, so they are encoded: '?' is 0x3F,
        // giving HEX[3] and HEX[15], "%3F".
        if (c == '%' || c == '?' || c == '#') {
            static const char HEX[] = "0123456789ABCDEF";
            uri += '%';
            uri += HEX[static_cast<unsigned char>(c) >> 4];
            uri += HEX[c & 15];
        } else {
            uri += c;
        }
    }
    return OpenWith(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, error);
}

bool SqliteDatabase::OpenWith(const std::string& path, int flags, std::string* error) {
    sqlite3_close_v2(_db);
    _db = nullptr;
    _openCode = SQLITE_OK;
    const int rc = sqlite3_open_v2(path.c_str(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error != nullptr) {
            *error = "cannot open \"" + path + "\": " + LastMessage();
        }
        // A failed open usually still yields a handle; the message and code must be read from it
        // before it is closed.
        _openCode = _db != nullptr ? sqlite3_extended_errcode(_db) : rc;
        sqlite3_close_v2(_db);
        _db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(_db, 2000);
    sqlite3_extended_result_codes(_db, 1);
    return true;
}

bool SqliteDatabase::Exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) == SQLITE_OK) {
        return true;
    }
    if (error != nullptr) {
        *error = message != nullptr ? message : "unknown SQLite error";
    }
    sqlite3_free(message);
    return false;
}

int SqliteDatabase::LastCode() const { return _db != nullptr ? sqlite3_extended_errcode(_db) : _openCode; }

std::string SqliteDatabase::LastMessage() const {
    if (_db == nullptr) {
        return "out of memory";
    }
    return sqlite3_errmsg(_db);
}

} // namespace engine

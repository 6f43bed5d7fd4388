#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// A small owner of one SQLite connection and its prepared statements, shared by the stores.
// Every statement binds its values as parameters; no text is ever spliced into SQL.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool Ok() const { return _stmt != nullptr; }
    void BindText(int index, std::string_view text);
    void BindInt64(int index, int64_t value);
    void BindDouble(int index, double value);
    // Returns 1 for a row, 0 when done, -1 on an error.
    int Step();
    // Ready to bind and step again.
    void Reset();

    int ColumnType(int column) const;
    int64_t ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;

private:
    sqlite3_stmt* _stmt = nullptr;
};

class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (creating if needed) the file; the error text names the file and SQLite's reason.
    bool Open(const std::string& path, std::string* error);
    // Read-only and as it stands on disk (committed pages only), never creating or locking anything.
    bool OpenReadOnly(const std::string& path, std::string* error);
    bool Exec(const char* sql, std::string* error);
    sqlite3* Handle() const { return _db; }
    std::string LastMessage() const;
    // The (extended) result code of the last failure, the open's included.
    int LastCode() const;

private:
    bool OpenWith(const std::string& path, int flags, std::string* error);

    sqlite3* _db = nullptr;
    int _openCode = 0;
};

} // namespace engine

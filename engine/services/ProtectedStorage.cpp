/*
 * Stores secrets as key and value rows in SQLite, with each call running its own statement against
 * the database and no copy cached in the object. Construction settles where they live: the file, a
 * new file after a damaged one is moved aside, or a database in memory. After that _db is never
 * null, so the methods use it unchecked. One mutex serialises them and also covers the last error.
 */
#include "engine/services/ProtectedStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/services/DataDir.h"
#include "engine/services/SqliteDatabase.h"
#include "engine/services/StoreFile.h"

namespace engine {

// Creates the file owner-only before SQLite sees it (SQLite gives its side files the same mode)
// and tightens a file that was made looser.
static bool PrepareOwnerOnlyFile(const std::string& path, std::string* error) {
    // The mode applies only to a file created here, which is why an existing one is checked below.
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = "cannot open \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    // The checks and fchmod() go through the descriptor, so they concern the very file that was
    // opened, even if the path is changed meanwhile. A file with mode 0644 becomes 0600; one owned
    // by another user is refused.
    if (ok && info.st_uid != geteuid()) {
        *error = "\"" + path + "\" belongs to another user";
        ok = false;
    } else if (ok && (info.st_mode & 0777) != 0600 && fchmod(fd, 0600) != 0) {
        *error = "cannot make \"" + path + "\" owner-only: " + std::strerror(errno);
        ok = false;
    }
    close(fd);
    return ok;
}

ProtectedStorage::ProtectedStorage(const std::string& folder, ServiceLog log)
    : _filePath(folder.empty() ? std::string() : folder + "/" + FILE_NAME),
      _log(std::move(log)) {
    std::string error = "no data folder";
    int code = SQLITE_CANTOPEN;
    if (!folder.empty() && Open(folder, &error, &code)) {
        return;
    }
    // An empty folder counts as unwritable, which skips the move aside and leads straight to the
    // database in memory.
    const StoreFile::Fault fault =
        folder.empty() ? StoreFile::Fault::CannotWrite : StoreFile::Classify(_filePath, code);
    if (fault != StoreFile::Fault::CannotWrite) {
        // The connection is closed before its file is renamed.
        _db.reset();
        _movedAsideTo = StoreFile::MoveAside(_filePath, StoreFile::AsideSuffix(fault));
        if (!_movedAsideTo.empty()) {
            _log.Notice("protected storage: \"" + _filePath + "\" " + StoreFile::Describe(fault) +
                        "; moved aside to \"" + _movedAsideTo +
                        "\"; its tokens are lost and the player logs in afresh");
            if (Open(folder, &error, &code)) {
                return;
            }
        }
    }
    // Nothing on disk: the secrets last for this run only.
    _db = std::make_unique<SqliteDatabase>();
    std::string memoryError;
    if (!_db->Open(":memory:", &memoryError) ||
        !_db->Exec("CREATE TABLE secrets (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)", &memoryError)) {
        // With no database at all the object could not work, so this is the one failure that
        // construction reports by throwing.
        throw std::runtime_error("protected storage: " + memoryError);
    }
    _inMemoryOnly = true;
    if (!folder.empty()) {
        _log.Notice("protected storage: " + error + "; the login is kept for this run only");
    }
}

// The order matters: the folder is restricted first, then the file, and only then does SQLite open
// it. Each failure sets both the text for the notice and the code that Classify() uses; problems
// before SQLite is involved are given as SQLITE_CANTOPEN.
bool ProtectedStorage::Open(const std::string& folder, std::string* error, int* code) {
    _db = std::make_unique<SqliteDatabase>();
    std::string reason;
    if (!DataDir::EnsureOwnerOnly(folder, &reason)) {
        *error = "\"" + folder + "\" cannot be used: " + reason;
        *code = SQLITE_CANTOPEN;
        return false;
    }
    if (!PrepareOwnerOnlyFile(_filePath, &reason)) {
        *error = reason;
        *code = SQLITE_CANTOPEN;
        return false;
    }
    if (!_db->Open(_filePath, &reason)) {
        *error = reason;
        *code = _db->LastCode();
        return false;
    }
    // Deleted secrets are overwritten on disk, not left in free pages.
    if (!_db->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;", &reason) ||
        !_db->Exec("CREATE TABLE IF NOT EXISTS secrets (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
                   &reason)) {
        *error = "\"" + _filePath + "\": " + reason;
        *code = _db->LastCode();
        return false;
    }
    // A table of another shape is only found by reading it.
    SqliteStatement probe(_db->Handle(), "SELECT key, value FROM secrets LIMIT 1");
    // An empty table makes Step() return 0, which is fine; only a negative result is a failure.
    if (!probe.Ok() || probe.Step() < 0) {
        *error = "\"" + _filePath + "\": " + _db->LastMessage();
        *code = _db->LastCode();
        return false;
    }
    return true;
}

ProtectedStorage::~ProtectedStorage() = default;

// The caller must hold _mutex, and must call this before another statement replaces the
// connection's last message. It is const, with _lastError mutable, so that Get() can report too. A
// later success does not clear the error.
void ProtectedStorage::Fail(const std::string& what) const {
    // SQLite's messages never carry bound values, so the reason is safe to show.
    _lastError = "protected storage: " + what + ": " + _db->LastMessage();
    _log.Error(_lastError);
}

bool ProtectedStorage::Set(std::string_view key, std::string_view value) {
    std::lock_guard lock(_mutex);
    // Declared after the lock, so the statement is destroyed before the mutex is released. No
    // transaction is opened, so SQLite commits the change by itself as the statement finishes.
    SqliteStatement upsert(_db->Handle(), "INSERT OR REPLACE INTO secrets (key, value) VALUES (?1, ?2)");
    if (!upsert.Ok()) {
        Fail("cannot store \"" + std::string(key) + "\"");
        return false;
    }
    upsert.BindText(1, key);
    upsert.BindText(2, value);
    if (upsert.Step() < 0) {
        Fail("cannot store \"" + std::string(key) + "\"");
        return false;
    }
    return true;
}

// None means either that the key is missing or that the read failed; only a failure is logged and
// kept for LastError().
std::optional<std::string> ProtectedStorage::Get(std::string_view key) const {
    std::lock_guard lock(_mutex);
    SqliteStatement select(_db->Handle(), "SELECT value FROM secrets WHERE key = ?1");
    if (!select.Ok()) {
        Fail("cannot read \"" + std::string(key) + "\"");
        return std::nullopt;
    }
    select.BindText(1, key);
    const int rc = select.Step();
    if (rc < 0) {
        Fail("cannot read \"" + std::string(key) + "\"");
        return std::nullopt;
    }
    if (rc == 0) {
        return std::nullopt;
    }
    return select.ColumnText(0);
}

// Takes no lock of its own, because Get() locks and the mutex is not recursive. A failed read
// counts as absent.
bool ProtectedStorage::Has(std::string_view key) const { return Get(key).has_value(); }

bool ProtectedStorage::Delete(std::string_view key) {
    std::lock_guard lock(_mutex);
    SqliteStatement remove(_db->Handle(), "DELETE FROM secrets WHERE key = ?1");
    if (!remove.Ok()) {
        Fail("cannot delete \"" + std::string(key) + "\"");
        return false;
    }
    remove.BindText(1, key);
    // Deleting a key that does not exist succeeds, as the statement simply matches no row.
    if (remove.Step() < 0) {
        Fail("cannot delete \"" + std::string(key) + "\"");
        return false;
    }
    return true;
}

std::string ProtectedStorage::LastError() const {
    std::lock_guard lock(_mutex);
    return _lastError;
}

} // namespace engine

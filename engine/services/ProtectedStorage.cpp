#include "engine/services/ProtectedStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/services/DataDir.h"
#include "engine/services/SqliteDatabase.h"

namespace engine {

// Creates the file owner-only before SQLite sees it (SQLite gives its side files the same mode)
// and tightens a file that was made looser.
static bool PrepareOwnerOnlyFile(const std::string& path, std::string* error) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = "cannot open \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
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
    : _filePath(folder + "/" + FILE_NAME),
      _log(std::move(log)),
      _db(std::make_unique<SqliteDatabase>()) {
    std::string error;
    if (!DataDir::EnsureOwnerOnly(folder, &error) || !PrepareOwnerOnlyFile(_filePath, &error) ||
        !_db->Open(_filePath, &error)) {
        throw std::runtime_error("protected storage: " + error);
    }
    // Deleted secrets are overwritten on disk, not left in free pages.
    if (!_db->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;", &error) ||
        !_db->Exec("CREATE TABLE IF NOT EXISTS secrets (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)", &error)) {
        throw std::runtime_error("protected storage: \"" + _filePath + "\": " + error);
    }
}

ProtectedStorage::~ProtectedStorage() = default;

void ProtectedStorage::Fail(const std::string& what) const {
    // SQLite's messages never carry bound values, so the reason is safe to show.
    _lastError = "protected storage: " + what + ": " + _db->LastMessage();
    _log.Error(_lastError);
}

bool ProtectedStorage::Set(std::string_view key, std::string_view value) {
    std::lock_guard lock(_mutex);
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

bool ProtectedStorage::Has(std::string_view key) const { return Get(key).has_value(); }

bool ProtectedStorage::Delete(std::string_view key) {
    std::lock_guard lock(_mutex);
    SqliteStatement remove(_db->Handle(), "DELETE FROM secrets WHERE key = ?1");
    if (!remove.Ok()) {
        Fail("cannot delete \"" + std::string(key) + "\"");
        return false;
    }
    remove.BindText(1, key);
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

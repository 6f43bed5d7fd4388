#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/ServiceLog.h"

namespace engine {

class SqliteDatabase;

// The store for secrets (tokens): its own database in an owner-only folder (0700, file 0600),
// written through on every change. Values never appear in a log line or an error text; only
// key names do.
class ProtectedStorage {
public:
    static constexpr const char* FOLDER_NAME = "protected";
    static constexpr const char* FILE_NAME = "secrets.sqlite";

    // Opens or creates <folder>/secrets.sqlite, and never fails: the game always starts. A damaged file (not a
    // database, another shape, a folder in its place) is moved aside as the preferences are, with one notice;
    // its tokens are lost and the player logs in afresh. When no file can be used (a full disk, a folder that
    // is not ours) the secrets live in memory for this run, with one notice; an empty folder means no folder (the
    // owner says why) and gives the same without a line.
    explicit ProtectedStorage(const std::string& folder, ServiceLog log = {});
    ~ProtectedStorage();
    ProtectedStorage(const ProtectedStorage&) = delete;
    ProtectedStorage& operator=(const ProtectedStorage&) = delete;

    bool Set(std::string_view key, std::string_view value);
    std::optional<std::string> Get(std::string_view key) const;
    bool Has(std::string_view key) const;
    bool Delete(std::string_view key);

    std::string LastError() const;
    const std::string& FilePath() const { return _filePath; }
    // Where a damaged file was moved at opening, or empty.
    const std::string& MovedAsideTo() const { return _movedAsideTo; }
    bool InMemoryOnly() const { return _inMemoryOnly; }

private:
    bool Open(const std::string& folder, std::string* error, int* code);
    void Fail(const std::string& what) const;

    std::string _filePath;
    ServiceLog _log;
    std::unique_ptr<SqliteDatabase> _db;
    mutable std::mutex _mutex;
    mutable std::string _lastError;
    std::string _movedAsideTo;
    bool _inMemoryOnly = false;
};

} // namespace engine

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

    // Opens or creates <folder>/secrets.sqlite; throws std::runtime_error (no values in it).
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

private:
    void Fail(const std::string& what) const;

    std::string _filePath;
    ServiceLog _log;
    std::unique_ptr<SqliteDatabase> _db;
    mutable std::mutex _mutex;
    mutable std::string _lastError;
};

} // namespace engine

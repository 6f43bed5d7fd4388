#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/services/ServiceLog.h"

namespace engine {

class SqliteDatabase;

// The persistent key-value store of ints, floats and texts. Reads and writes work on the values
// in memory; Save() writes every change since the last save as one committed transaction, so a
// process killed right after Save() keeps them and one killed before it keeps the previous save.
class PreferencesStore {
public:
    static constexpr const char* FILE_NAME = "preferences.sqlite";

    // Opens or creates the store file, and never fails: the game always starts. A file that cannot be used
    // (not a database, a database of another shape, a folder in its place) is moved aside to
    // "<file>.not-a-database", ".wrong-schema" or ".not-a-file" (or "...-1", "-2" when taken), with one
    // notice, and the store starts empty. A file that cannot be written (a full disk, a read-only folder)
    // is left as it is: the store keeps what it could read, plays on in memory, says once that progress
    // cannot be saved, and every Save() tries the file again. An empty path is a store in memory only, without a
    // line (the owner knows why there is no folder, and says so).
    explicit PreferencesStore(const std::string& filePath, ServiceLog log = {});
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // A key that is missing or holds another type gives the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the pending changes in one transaction. On failure they stay pending for the next try.
    bool Save();
    bool HasUnsavedChanges() const;
    std::string LastError() const;
    const std::string& FilePath() const { return _filePath; }
    // Where an unusable file was moved at opening, or empty.
    const std::string& MovedAsideTo() const { return _movedAsideTo; }
    // True while nothing reaches the file (see the constructor).
    bool InMemoryOnly() const;

private:
    using Value = std::variant<int, float, std::string>;
    void Put(std::string_view key, Value value);
    bool Open(std::string* error);
    bool Load(std::string* error);
    void LoadReadOnly();
    bool Reopen();

    std::string _filePath;
    ServiceLog _log;
    std::unique_ptr<SqliteDatabase> _db;
    mutable std::mutex _mutex;
    std::map<std::string, Value, std::less<>> _values;
    // Changes since the last save: a value to write, or none for a deletion.
    std::map<std::string, std::optional<Value>, std::less<>> _pending;
    bool _pendingDeleteAll = false;
    std::string _lastError;
    int _failureCode = 0;
    std::string _movedAsideTo;
};

} // namespace engine

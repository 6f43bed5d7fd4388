/*
 * Keeps preferences in a map in memory and mirrors them to one SQLite table. Setters and deletions
 * change the map at once and record the change as pending; Save() replays the pending changes in a
 * transaction and forgets them only after the commit. A null _db marks a store that lives in
 * memory, and Save() then tries to open the file again before writing. One mutex guards the maps,
 * the connection and the last error once construction is done.
 */
#include "engine/services/PreferencesStore.h"

#include <sqlite3.h>

#include "engine/services/SqliteDatabase.h"
#include "engine/services/StoreFile.h"

namespace engine {

namespace {
// These numbers are stored in the kind column, so changing one would make existing rows load as
// another type or be ignored.
constexpr int KIND_INT = 0;
constexpr int KIND_FLOAT = 1;
constexpr int KIND_TEXT = 2;
} // namespace

// Tries the file once, and once more after moving an unusable one aside. Every path that ends
// without a usable file leaves _db null, which InMemoryOnly() and Save() rely on. No lock is taken
// because no other thread can hold the object yet.
PreferencesStore::PreferencesStore(const std::string& filePath, ServiceLog log)
    : _filePath(filePath),
      _log(std::move(log)) {
    std::string error;
    if (_filePath.empty()) {
        return; // no folder: the owner said so
    }
    if (Open(&error)) {
        return;
    }
    // Classify() works from the SQLite code that Open() left in _failureCode. The connection is
    // then dropped before MoveAside(), so the file is not renamed while this store still has it
    // open.
    const StoreFile::Fault fault = StoreFile::Classify(_filePath, _failureCode);
    _db.reset();
    if (fault != StoreFile::Fault::CannotWrite) {
        // Nothing is destroyed: the file keeps its bytes under a name that says why.
        _movedAsideTo = StoreFile::MoveAside(_filePath, StoreFile::AsideSuffix(fault));
        if (!_movedAsideTo.empty()) {
            _log.Notice("preferences: \"" + _filePath + "\" " + StoreFile::Describe(fault) + "; moved aside to \"" +
                        _movedAsideTo + "\", starting with the defaults");
            if (Open(&error)) {
                return;
            }
            _db.reset();
        }
    } else {
        LoadReadOnly();
    }
    _log.Notice("preferences: \"" + _filePath + "\" cannot be used (" + error +
                "); playing on, but progress cannot be saved");
}

// Starts from a fresh connection and an empty map, then loads the rows. On failure _db may still
// hold the connection that failed, so callers reset it themselves. _failureCode is taken from that
// connection while it exists.
bool PreferencesStore::Open(std::string* error) {
    if (_filePath.empty()) {
        *error = "preferences: no data folder";
        return false;
    }
    _db = std::make_unique<SqliteDatabase>();
    _values.clear();
    _failureCode = 0;
    std::string reason;
    if (!_db->Open(_filePath, &reason)) {
        _failureCode = _db->LastCode();
        *error = "preferences: " + reason;
        return false;
    }
    // WAL with full syncs: a committed save is on disk before Save() returns.
    if (!_db->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", &reason) ||
        !_db->Exec("CREATE TABLE IF NOT EXISTS preferences ("
                   "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
                   &reason) ||
        !Load(&reason)) {
        _failureCode = _db->LastCode();
        *error = "preferences: \"" + _filePath + "\": " + reason;
        _values.clear();
        return false;
    }
    return true;
}

// The file is sound but cannot be written: what it holds is still this run's progress.
void PreferencesStore::LoadReadOnly() {
    // A read that breaks off halfway is discarded, so the store holds all the readable rows or
    // none. Dropping the connection afterwards keeps the store in its in-memory state, and the
    // next Save() goes through Reopen().
    _db = std::make_unique<SqliteDatabase>();
    std::string reason;
    if (_db->OpenReadOnly(_filePath, &reason) && !Load(&reason)) {
        _values.clear();
    }
    _db.reset();
}

// A store playing in memory tries its file again; once it opens, everything held is written at the next save.
bool PreferencesStore::Reopen() {
    // Called by Save() with _mutex held, so it must not lock. Open() clears and refills _values
    // from the file, so the values in memory are set aside first and put back whether or not it
    // succeeds.
    std::map<std::string, Value, std::less<>> held = std::move(_values);
    std::string error;
    const bool opened = Open(&error);
    _values = std::move(held);
    if (!opened) {
        // Without this reset a half-opened connection would look usable to the next Save().
        // _pending is left untouched for that try.
        _db.reset();
        _lastError = error + "; progress cannot be saved";
        return false;
    }
    // Memory replaces the file's contents: the table is emptied and every held value is written.
    // Earlier pending deletions need no entry of their own, since emptying the table covers them.
    _pendingDeleteAll = true;
    _pending.clear();
    for (const auto& [key, value] : _values) {
        _pending.insert_or_assign(key, value);
    }
    return true;
}

bool PreferencesStore::InMemoryOnly() const {
    std::lock_guard lock(_mutex);
    return _db == nullptr;
}

PreferencesStore::~PreferencesStore() = default;

bool PreferencesStore::Load(std::string* error) {
    SqliteStatement select(_db->Handle(), "SELECT key, kind, value FROM preferences");
    if (!select.Ok()) {
        *error = _db->LastMessage();
        return false;
    }
    int rc = 0;
    // Step() gives 1 for a row, 0 at the end and a negative number on failure, so rc after the
    // loop tells a complete read from a broken one.
    while ((rc = select.Step()) == 1) {
        std::string key = select.ColumnText(0);
        switch (select.ColumnInt64(1)) {
        case KIND_INT:
            _values[key] = static_cast<int>(select.ColumnInt64(2));
            break;
        case KIND_FLOAT:
            _values[key] = static_cast<float>(select.ColumnDouble(2));
            break;
        case KIND_TEXT:
            _values[key] = select.ColumnText(2);
            break;
        default:
            // The row stays in the file. It goes only when its key is set or deleted, or when the
            // whole table is cleared, and a save follows.
            _log.Warning("preferences: key \"" + key + "\" has an unknown type and is ignored");
            break;
        }
    }
    if (rc < 0) {
        *error = _db->LastMessage();
        return false;
    }
    return true;
}

// Both maps change under one lock, so a save cannot see one without the other. Setting a key ten
// times between saves leaves one pending entry, holding the last value.
void PreferencesStore::Put(std::string_view key, Value value) {
    std::lock_guard lock(_mutex);
    _values.insert_or_assign(std::string(key), value);
    _pending.insert_or_assign(std::string(key), std::move(value));
}

void PreferencesStore::SetInt(std::string_view key, int value) { Put(key, value); }

void PreferencesStore::SetFloat(std::string_view key, float value) { Put(key, value); }

void PreferencesStore::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

int PreferencesStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    // Types are not converted: after SetFloat("x", 1.0f), GetInt("x", 5) returns 5.
    if (found == _values.end() || !std::holds_alternative<int>(found->second)) {
        return defaultValue;
    }
    return std::get<int>(found->second);
}

float PreferencesStore::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    if (found == _values.end() || !std::holds_alternative<float>(found->second)) {
        return defaultValue;
    }
    return std::get<float>(found->second);
}

std::string PreferencesStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    if (found == _values.end() || !std::holds_alternative<std::string>(found->second)) {
        return std::string(defaultValue);
    }
    return std::get<std::string>(found->second);
}

bool PreferencesStore::HasKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    return _values.find(key) != _values.end();
}

void PreferencesStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(_mutex);
    const auto found = _values.find(key);
    if (found != _values.end()) {
        _values.erase(found);
    }
    // Recorded even when the key is not in memory, because the file may hold a row that Load()
    // ignored.
    _pending.insert_or_assign(std::string(key), std::nullopt);
}

void PreferencesStore::DeleteAll() {
    std::lock_guard lock(_mutex);
    _values.clear();
    // Earlier changes are moot once the table is emptied. Values set after this call collect in
    // _pending again and are written after the DELETE.
    _pending.clear();
    _pendingDeleteAll = true;
}

bool PreferencesStore::HasUnsavedChanges() const {
    std::lock_guard lock(_mutex);
    return _pendingDeleteAll || !_pending.empty();
}

std::string PreferencesStore::LastError() const {
    std::lock_guard lock(_mutex);
    return _lastError;
}

// Holds the lock through the whole transaction, so other calls wait for the disk. With nothing
// pending it returns true without touching the file, even for a store in memory.
bool PreferencesStore::Save() {
    std::lock_guard lock(_mutex);
    if (!_pendingDeleteAll && _pending.empty()) {
        return true;
    }
    if (_db == nullptr && !Reopen()) {
        return false;
    }
    std::string error;
    // Undoes the transaction and leaves _pending and _pendingDeleteAll alone, so the next Save()
    // repeats the same work.
    auto fail = [&](const std::string& reason) {
        _db->Exec("ROLLBACK", nullptr);
        _lastError = "preferences: save failed: " + reason;
        _log.Error(_lastError);
        return false;
    };
    // IMMEDIATE takes the write lock now rather than at the first write. If that fails no
    // transaction has begun, so there is nothing to roll back.
    if (!_db->Exec("BEGIN IMMEDIATE", &error)) {
        _lastError = "preferences: save failed: " + error;
        _log.Error(_lastError);
        return false;
    }
    // Must run before the upserts, or it would erase the values just written.
    if (_pendingDeleteAll && !_db->Exec("DELETE FROM preferences", &error)) {
        return fail(error);
    }
    SqliteStatement upsert(_db->Handle(), "INSERT OR REPLACE INTO preferences (key, kind, value) VALUES (?1, ?2, ?3)");
    SqliteStatement remove(_db->Handle(), "DELETE FROM preferences WHERE key = ?1");
    if (!upsert.Ok() || !remove.Ok()) {
        return fail(_db->LastMessage());
    }
    for (const auto& [key, value] : _pending) {
        // A pending entry without a value is a deletion. Both statements are prepared once and
        // reset after each key for reuse.
        SqliteStatement& statement = value ? upsert : remove;
        statement.BindText(1, key);
        if (value) {
            if (const int* i = std::get_if<int>(&*value)) {
                statement.BindInt64(2, KIND_INT);
                statement.BindInt64(3, *i);
            } else if (const float* f = std::get_if<float>(&*value)) {
                statement.BindInt64(2, KIND_FLOAT);
                statement.BindDouble(3, *f);
            } else {
                statement.BindInt64(2, KIND_TEXT);
                statement.BindText(3, std::get<std::string>(*value));
            }
        }
        if (statement.Step() < 0) {
            // The message is copied first, since Reset() and ROLLBACK may replace it.
            const std::string reason = _db->LastMessage();
            statement.Reset();
            return fail(reason);
        }
        statement.Reset();
    }
    if (!_db->Exec("COMMIT", &error)) {
        return fail(error);
    }
    // Reached only after the commit; clearing earlier would lose changes if it failed.
    _pending.clear();
    _pendingDeleteAll = false;
    _lastError.clear();
    return true;
}

} // namespace engine

#include "sdk/analytics/AnalyticsQueueStore.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "engine/services/SqliteDatabase.h"

namespace VeyraSDK::Scripts::Analytics {

using Solvo::Platform::VQClient::AnalyticsEvent;

namespace {
constexpr size_t MAX_REPLAY_ID = 64;
constexpr size_t MAX_NAME = 256;

const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS events ("
    "seq INTEGER PRIMARY KEY AUTOINCREMENT, "
    "replay_id TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL, "
    "timestamp INTEGER NOT NULL, "
    "is_offline INTEGER NOT NULL, "
    "data TEXT NOT NULL)";

std::string DataText(const AnalyticsEvent& event) {
    nlohmann::json data = nlohmann::json::object();
    for (const auto& [key, value] : event.Data())
        data[key] = value;
    return data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A row as stored; none when it is not one this store writes.
std::optional<AnalyticsEvent> ReadRow(const engine::SqliteStatement& row) {
    const std::string replayId = row.ColumnText(1);
    const std::string name = row.ColumnText(2);
    if (replayId.empty() || replayId.size() > MAX_REPLAY_ID || name.empty() || name.size() > MAX_NAME) {
        return std::nullopt;
    }
    nlohmann::json data = nlohmann::json::parse(row.ColumnText(5), nullptr, false);
    if (!data.is_object()) return std::nullopt;
    std::map<std::string, std::string> map;
    for (const auto& [key, value] : data.items()) {
        if (!value.is_string()) return std::nullopt;
        map[key] = value.get<std::string>();
    }
    AnalyticsEvent event;
    event.SetName(name);
    event.SetData(std::move(map));
    event.SetTimestamp(row.ColumnInt64(3));
    event.SetReplay_id(replayId);
    event.SetIsOffline(row.ColumnInt64(4) != 0);
    return event;
}
} // namespace

AnalyticsQueueStore::AnalyticsQueueStore(std::string path, size_t capacity, Warn warn)
    : _path(std::move(path)),
      _capacity(capacity > 0 ? capacity : 1),
      _warn(std::move(warn)) {}

AnalyticsQueueStore::~AnalyticsQueueStore() = default;

bool AnalyticsQueueStore::OpenFile(std::string* error) {
    _db = std::make_unique<engine::SqliteDatabase>();
    // WAL with normal syncs: a commit is in the file before it returns, so a killed process keeps it.
    if (!_db->Open(_path, error) || !_db->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error) ||
        !_db->Exec(SCHEMA, error)) {
        _db.reset();
        return false;
    }
    engine::SqliteStatement check(_db->Handle(),
                                  "SELECT seq, replay_id, name, timestamp, is_offline, data "
                                  "FROM events LIMIT 0");
    if (!check.Ok() || check.Step() < 0) {
        *error = "the file does not hold the analytics queue";
        _db.reset();
        return false;
    }
    engine::SqliteStatement count(_db->Handle(), "SELECT COUNT(*) FROM events");
    _count = count.Ok() && count.Step() == 1 ? size_t(count.ColumnInt64(0)) : 0;
    return true;
}

std::unique_ptr<AnalyticsQueueStore> AnalyticsQueueStore::Open(const std::string& path, size_t capacity, Warn warn,
                                                               std::string* error) {
    std::unique_ptr<AnalyticsQueueStore> store(new AnalyticsQueueStore(path, capacity, std::move(warn)));
    std::string why;
    if (store->OpenFile(&why)) return store;
    // Kept for a look, named for why; the queue starts afresh.
    const auto stamp =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string aside = path + ".unreadable-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(path + suffix, ec);
    if (store->_warn)
        store->_warn("analytics queue \"" + path + "\" could not be used (" + why + "); moved to \"" + aside +
                     "\" and started afresh");
    std::string again;
    if (store->OpenFile(&again)) return store;
    if (error) *error = "analytics queue \"" + path + "\": " + again;
    return nullptr;
}

std::vector<std::string> AnalyticsQueueStore::Add(const AnalyticsEvent& event, bool* written) {
    std::lock_guard lock(_lock);
    std::vector<std::string> dropped;
    if (written) *written = false;
    if (!_db) return dropped;
    std::string error;
    if (!_db->Exec("BEGIN IMMEDIATE", &error)) {
        if (_warn) _warn("analytics queue: " + error);
        return dropped;
    }
    engine::SqliteStatement insert(_db->Handle(),
                                   "INSERT OR IGNORE INTO events (replay_id, name, timestamp, is_offline, data) "
                                   "VALUES (?, ?, ?, ?, ?)");
    insert.BindText(1, event.Replay_id());
    insert.BindText(2, event.Name());
    insert.BindInt64(3, event.Timestamp());
    insert.BindInt64(4, event.IsOffline() ? 1 : 0);
    insert.BindText(5, DataText(event));
    bool ok = insert.Ok() && insert.Step() == 0;
    const int added = ok ? sqlite3_changes(_db->Handle()) : 0;
    const int64_t n = int64_t(_count) + added;
    if (ok) {
        if (n > int64_t(_capacity)) {
            engine::SqliteStatement oldest(_db->Handle(), "SELECT replay_id FROM events ORDER BY seq LIMIT ?");
            oldest.BindInt64(1, n - int64_t(_capacity));
            while (oldest.Step() == 1)
                dropped.push_back(oldest.ColumnText(0));
            engine::SqliteStatement drop(_db->Handle(),
                                         "DELETE FROM events WHERE seq IN "
                                         "(SELECT seq FROM events ORDER BY seq LIMIT ?)");
            drop.BindInt64(1, n - int64_t(_capacity));
            ok = drop.Ok() && drop.Step() == 0;
        }
    }
    if (!ok || !_db->Exec("COMMIT", &error)) {
        if (_warn) _warn("analytics queue: " + (error.empty() ? _db->LastMessage() : error));
        _db->Exec("ROLLBACK", &error);
        dropped.clear();
        return dropped;
    }
    _count = size_t(n > int64_t(_capacity) ? int64_t(_capacity) : n);
    if (written) *written = true;
    return dropped;
}

void AnalyticsQueueStore::Remove(const std::vector<std::string>& replayIds) {
    std::lock_guard lock(_lock);
    if (!_db || replayIds.empty()) return;
    std::string error;
    _db->Exec("BEGIN IMMEDIATE", &error);
    engine::SqliteStatement remove(_db->Handle(), "DELETE FROM events WHERE replay_id = ?");
    size_t removed = 0;
    for (const std::string& id : replayIds) {
        remove.BindText(1, id);
        if (remove.Step() == 0) removed += size_t(sqlite3_changes(_db->Handle()));
        remove.Reset();
    }
    if (!_db->Exec("COMMIT", &error)) {
        if (_warn) _warn("analytics queue: " + error);
        return;
    }
    _count = removed > _count ? 0 : _count - removed;
}

std::vector<AnalyticsEvent> AnalyticsQueueStore::LoadAll() {
    std::lock_guard lock(_lock);
    std::vector<AnalyticsEvent> out;
    if (!_db) return out;
    std::vector<int64_t> bad;
    {
        engine::SqliteStatement select(_db->Handle(),
                                       "SELECT seq, replay_id, name, timestamp, is_offline, data "
                                       "FROM events ORDER BY seq");
        while (select.Ok() && select.Step() == 1) {
            if (std::optional<AnalyticsEvent> event = ReadRow(select)) {
                out.push_back(std::move(*event));
            } else {
                bad.push_back(select.ColumnInt64(0));
            }
        }
    }
    if (!bad.empty()) {
        engine::SqliteStatement remove(_db->Handle(), "DELETE FROM events WHERE seq = ?");
        for (int64_t seq : bad) {
            remove.BindInt64(1, seq);
            remove.Step();
            remove.Reset();
        }
        _count = out.size();
        if (_warn) _warn("analytics queue: " + std::to_string(bad.size()) + " unreadable event(s) removed");
    }
    return out;
}

size_t AnalyticsQueueStore::Count() {
    std::lock_guard lock(_lock);
    return _count;
}

} // namespace VeyraSDK::Scripts::Analytics

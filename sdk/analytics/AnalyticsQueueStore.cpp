/*
 * Keeps analytics events in a SQLite table as a bounded queue, oldest first by seq. Open prepares
 * the file, or moves an unusable one aside, starts a new one and copies over the events it can
 * still read. Add then appends and trims to capacity, LoadOldest reads events without taking them
 * out, and Remove deletes them by replay id. These and Count hold _lock, while the helpers behind
 * Open run without it, before the store is handed out. _count follows the table's row count, so
 * each insert or delete must adjust it.
 */
#include "sdk/analytics/AnalyticsQueueStore.h"

#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "engine/services/SqliteDatabase.h"
#include "platform/rpc/Utf8.h"

namespace VeyraSDK::Scripts::Analytics {

using Solvo::Platform::VQClient::AnalyticsEvent;
using Solvo::Platform::VQClient::OrderedTextMap;

namespace {
// Limits in bytes, applied when a row is read back; a row beyond them counts as unreadable.
constexpr size_t MAX_REPLAY_ID = 64;
constexpr size_t MAX_NAME = 256;

// game_session_id 0: made before the run had a session; it takes the session current when it is sent.
const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS events ("
    "seq INTEGER PRIMARY KEY AUTOINCREMENT, "
    "replay_id TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL, "
    "timestamp INTEGER NOT NULL, "
    "is_offline INTEGER NOT NULL, "
    "data TEXT NOT NULL, "
    "game_session_id INTEGER NOT NULL DEFAULT 0)";
// ReadRow and LoadOldest fetch columns by position, from 0 for seq to 6 for the session, so the
// order here must stay in step with them.
const char* COLUMNS = "SELECT seq, replay_id, name, timestamp, is_offline, data, game_session_id FROM events";
// Files written before events kept their session.
const char* ADD_SESSION_COLUMN = "ALTER TABLE events ADD COLUMN game_session_id INTEGER NOT NULL DEFAULT 0";

// A JSON string of the text; malformed UTF-8 becomes U+FFFD, as the reader needs well-formed text.
void AppendJsonText(std::string& out, const std::string& raw) {
    using Solvo::Platform::Thrift::Protocol::Utf8;
    const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
    const std::string fixed = Utf8::IsValid(bytes, raw.size()) ? std::string() : Utf8::Decode(bytes, raw.size());
    // An empty result means that the raw text was already well formed: repairing malformed text
    // yields at least one replacement character, so it is never empty.
    const std::string& text = fixed.empty() ? raw : fixed;
    static const char* HEX = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += HEX[u >> 4];
            out += HEX[u & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

// An object with its keys in the order the event has them. Written by hand: it is on the road of every
// accepted event.
std::string DataText(const AnalyticsEvent& event) {
    std::string text = "{";
    for (const auto& [key, value] : event.Data()) {
        // Longer than the opening brace means that a pair is already there: a=1 and b=2 give
        // {"a":"1","b":"2"}.
        if (text.size() > 1) text += ',';
        AppendJsonText(text, key);
        text += ':';
        AppendJsonText(text, value);
    }
    text += '}';
    return text;
}

// A row as stored (columns as COLUMNS gives them); none when it is not one this store writes.
std::optional<AnalyticsEvent> ReadRow(const engine::SqliteStatement& row, bool withSession) {
    const std::string replayId = row.ColumnText(1);
    const std::string name = row.ColumnText(2);
    if (replayId.empty() || replayId.size() > MAX_REPLAY_ID || name.empty() || name.size() > MAX_NAME) {
        return std::nullopt;
    }
    // Parsing with exceptions off gives a discarded value for bad JSON, which the object test
    // below rejects. The ordered type keeps the keys as they were written.
    const nlohmann::ordered_json data = nlohmann::ordered_json::parse(row.ColumnText(5), nullptr, false);
    if (!data.is_object()) return std::nullopt;
    OrderedTextMap map;
    map.reserve(data.size());
    for (const auto& [key, value] : data.items()) {
        // DataText writes only string values, so anything else marks a row from elsewhere.
        if (!value.is_string()) return std::nullopt;
        map.append_new(key, value.get<std::string>());
    }
    AnalyticsEvent event;
    event.SetName(name);
    event.SetData(std::move(map));
    event.SetTimestamp(row.ColumnInt64(3));
    event.SetReplay_id(replayId);
    event.SetIsOffline(row.ColumnInt64(4) != 0);
    // Without the session column the query has no column 6 to read. Zero leaves the event's
    // session unset, the reverse of what Insert stores.
    const int64_t session = withSession ? row.ColumnInt64(6) : 0;
    if (session != 0) event.SetGameSessionID(session);
    return event;
}

// Binds and runs the shared insert. Success with zero changes means that the row was ignored,
// which Add reports as a duplicate.
bool Insert(engine::SqliteStatement& insert, const AnalyticsEvent& event, int* changes, sqlite3* db) {
    insert.Reset();
    insert.BindText(1, event.Replay_id());
    insert.BindText(2, event.Name());
    insert.BindInt64(3, event.Timestamp());
    insert.BindInt64(4, event.IsOffline() ? 1 : 0);
    insert.BindText(5, DataText(event));
    insert.BindInt64(6, event.isset.gameSessionID ? event.GameSessionID() : 0);
    // The change count belongs to the connection, so it is taken right after this step, before
    // another statement can replace it.
    const bool ok = insert.Step() == 0;
    *changes = ok ? sqlite3_changes(db) : 0;
    insert.Reset();
    return ok;
}

// The placeholders are numbered from 1 in this order, and Insert binds by those numbers.
const char* INSERT_SQL =
    "INSERT OR IGNORE INTO events (replay_id, name, timestamp, is_offline, data, game_session_id) "
    "VALUES (?, ?, ?, ?, ?, ?)";
} // namespace

// Only stores the settings; OpenFile does the work. A capacity of 0 becomes 1, so trimming always
// leaves room for the newest event.
AnalyticsQueueStore::AnalyticsQueueStore(std::string path, size_t capacity, Warn warn)
    : _path(std::move(path)),
      _capacity(capacity > 0 ? capacity : 1),
      _warn(std::move(warn)) {}

AnalyticsQueueStore::~AnalyticsQueueStore() {
    _insert.reset(); // before its connection
}

// Opens or creates the file and proves it usable before anything relies on it: layout first, then
// integrity, then the row count and the prepared insert. Open calls it a second time after moving
// a bad file away.
bool AnalyticsQueueStore::OpenFile(std::string* error) {
    // A statement must go before the connection it was prepared on, which the next line replaces.
    _insert.reset();
    _db = std::make_unique<engine::SqliteDatabase>();
    // WAL with normal syncs: a commit is in the file before it returns, so a killed process keeps it.
    if (!_db->Open(_path, error) || !_db->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error) ||
        !_db->Exec(SCHEMA, error)) {
        _db.reset();
        return false;
    }
    // Names each column but fetches no row, so it fails if one is missing and costs nothing
    // otherwise.
    const std::string probe = std::string(COLUMNS) + " LIMIT 0";
    auto holdsQueue = [&] {
        engine::SqliteStatement check(_db->Handle(), probe.c_str());
        return check.Ok() && check.Step() >= 0;
    };
    std::string ignored;
    // The column is added only when the probe fails, and the probe then runs again: a table that
    // lacks something else still fails and the file is refused.
    if (!holdsQueue() && !(_db->Exec(ADD_SESSION_COLUMN, &ignored) && holdsQueue())) {
        *error = "the file does not hold the analytics queue";
        _db.reset();
        return false;
    }
    {
        // Damage past the first page shows only here, not at open.
        engine::SqliteStatement check(_db->Handle(), "PRAGMA quick_check");
        // SQLite answers with a single row "ok" when it finds no damage; otherwise the first row
        // describes a problem.
        if (!check.Ok() || check.Step() != 1 || check.ColumnText(0) != "ok") {
            *error = "the file is damaged";
            _db.reset();
            return false;
        }
    }
    engine::SqliteStatement count(_db->Handle(), "SELECT COUNT(*) FROM events");
    _count = count.Ok() && count.Step() == 1 ? size_t(count.ColumnInt64(0)) : 0;
    _insert = std::make_unique<engine::SqliteStatement>(_db->Handle(), INSERT_SQL);
    if (!_insert->Ok()) {
        *error = _db->LastMessage();
        _insert.reset();
        _db.reset();
        return false;
    }
    return true;
}

std::unique_ptr<AnalyticsQueueStore> AnalyticsQueueStore::Open(const std::string& path, size_t capacity, Warn warn,
                                                               std::string* error, Warn notice) {
    // The warning callback is moved into the store here, so the recovery message below goes
    // through the store's copy.
    std::unique_ptr<AnalyticsQueueStore> store(new AnalyticsQueueStore(path, capacity, std::move(warn)));
    std::string why;
    if (store->OpenFile(&why)) return store;
    // Kept for a look, named for why; its log goes with it, so what it committed can still be read.
    const auto stamp =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The time stamp keeps files set aside at different moments apart.
    const std::string aside = path + ".unreadable-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    // SQLite looks for a log named after its database, so the log takes the new name plus "-wal".
    // The "-shm" file is only an index of that log and can be rebuilt, so it is removed.
    std::filesystem::rename(path + "-wal", aside + "-wal", ec);
    std::filesystem::remove(path + "-shm", ec);
    std::string again;
    // If the bad file could not be moved, this attempt meets it again and Open gives up with null
    // and the error.
    if (!store->OpenFile(&again)) {
        if (error) *error = "analytics queue \"" + path + "\": " + again;
        return nullptr;
    }
    const std::string line = "analytics queue \"" + path + "\" could not be used (" + why + "); moved to \"" + aside +
                             "\" and started afresh; " + store->RecoverFrom(aside);
    if (store->_warn) store->_warn(line);
    if (notice) notice(line);
    return store;
}

// Copies readable events from the file set aside into the new one and returns a phrase for the log
// line. It needs the insert that OpenFile has just prepared.
std::string AnalyticsQueueStore::RecoverFrom(const std::string& aside) {
    engine::SqliteDatabase old;
    std::string error;
    std::optional<int64_t> total;
    size_t recovered = 0;
    std::error_code ec;
    // The existence test comes first, so opening is tried only on a file that is really there.
    if (std::filesystem::is_regular_file(aside, ec) && old.Open(aside, &error)) {
        {
            // The total is only for the report; if it cannot be read, copying still goes ahead.
            engine::SqliteStatement count(old.Handle(), "SELECT COUNT(*) FROM events");
            if (count.Ok() && count.Step() == 1) total = count.ColumnInt64(0);
        }
        bool withSession = true;
        auto select =
            std::make_unique<engine::SqliteStatement>(old.Handle(), (std::string(COLUMNS) + " ORDER BY seq").c_str());
        // An older file has no session column and the full query fails to prepare, so it is read
        // without that column.
        if (!select->Ok()) {
            withSession = false;
            select = std::make_unique<engine::SqliteStatement>(
                old.Handle(), "SELECT seq, replay_id, name, timestamp, is_offline, data FROM events ORDER BY seq");
        }
        // Row by row until the damage: what was read before it is kept.
        while (select->Ok() && select->Step() == 1) {
            std::optional<AnalyticsEvent> event = ReadRow(*select, withSession);
            int changes = 0;
            // Unreadable rows and repeated replay ids are passed over and not counted.
            if (event && Insert(*_insert, *event, &changes, _db->Handle()) && changes > 0) ++recovered;
        }
    }
    _count += recovered;
    std::vector<std::string> dropped;
    // The old file may hold more than the present capacity; the ids dropped here are not reported.
    TrimLocked(&dropped);
    // With 10 rows counted and 7 copied, the text says 7 of its 10 recovered and 3 set aside.
    // Without a usable total it gives only the number copied.
    if (total && int64_t(recovered) <= *total) {
        return std::to_string(recovered) + " of its " + std::to_string(*total) + " events recovered, " +
               std::to_string(*total - int64_t(recovered)) + " set aside there";
    }
    return std::to_string(recovered) +
           " events recovered from it; any others could not be read and are set aside there";
}

// Deletes the oldest rows beyond capacity and gives their replay ids to the caller. Needs _lock
// held, or a store that no one else can reach yet. Pass an empty list, as a failed delete clears
// it.
size_t AnalyticsQueueStore::TrimLocked(std::vector<std::string>* dropped) {
    if (_count <= _capacity) return 0;
    // With 1003 events and a capacity of 1000 this is 3: the ids of the three lowest seq values
    // are read, then those rows are deleted.
    const int64_t over = int64_t(_count - _capacity);
    {
        // The ids must be read before the delete, because afterwards nothing tells which rows
        // went.
        engine::SqliteStatement oldest(_db->Handle(), "SELECT replay_id FROM events ORDER BY seq LIMIT ?");
        oldest.BindInt64(1, over);
        while (oldest.Step() == 1)
            dropped->push_back(oldest.ColumnText(0));
    }
    engine::SqliteStatement drop(_db->Handle(),
                                 "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?)");
    drop.BindInt64(1, over);
    if (!drop.Ok() || drop.Step() != 0) {
        // Nothing was deleted, so the ids must not be reported as dropped.
        dropped->clear();
        return 0;
    }
    const size_t removed = size_t(sqlite3_changes(_db->Handle()));
    // The count is unsigned; stopping at zero keeps it from wrapping if it had fallen behind the
    // table.
    _count = removed > _count ? 0 : _count - removed;
    return removed;
}

// Reports one of three outcomes: written, duplicate, or neither flag when the insert failed.
// Events pushed out by this one are listed in dropped.
AnalyticsQueueStore::Added AnalyticsQueueStore::Add(const AnalyticsEvent& event) {
    std::lock_guard lock(_lock);
    Added added;
    if (!_db || !_insert) return added;
    // One statement is one commit: the event is in the file when it returns.
    int changes = 0;
    if (!Insert(*_insert, event, &changes, _db->Handle())) {
        // Warns once for a run of failures; the next insert that works, even a duplicate, allows a
        // new warning.
        if (_warn && !_failing) _warn("analytics queue: " + _db->LastMessage());
        _failing = true;
        return added;
    }
    _failing = false;
    if (changes == 0) {
        added.duplicate = true;
        return added;
    }
    added.written = true;
    ++_count;
    // The new row has the highest seq and capacity is at least 1, so the trim takes older events
    // and not this one.
    TrimLocked(&added.dropped);
    return added;
}

// Deletes the listed events in one transaction, so a long list costs one commit. Ids not in the
// table change nothing, and an empty list succeeds without touching the file.
bool AnalyticsQueueStore::Remove(const std::vector<std::string>& replayIds) {
    std::lock_guard lock(_lock);
    if (!_db) return false;
    if (replayIds.empty()) return true;
    std::string error;
    // Takes the write lock at the start, so a busy database shows here and not halfway through the
    // deletes.
    if (!_db->Exec("BEGIN IMMEDIATE", &error)) {
        if (_warn) _warn("analytics queue: " + error);
        return false;
    }
    size_t removed = 0;
    {
        engine::SqliteStatement remove(_db->Handle(), "DELETE FROM events WHERE replay_id = ?");
        for (const std::string& id : replayIds) {
            remove.BindText(1, id);
            if (remove.Step() == 0) removed += size_t(sqlite3_changes(_db->Handle()));
            // A statement must be reset before it can be bound to the next id.
            remove.Reset();
        }
    }
    if (!_db->Exec("COMMIT", &error)) {
        if (_warn) _warn("analytics queue: " + error);
        // Ends the transaction; left open, it would make the next BEGIN fail. The count stays as
        // it was, since the rows are back.
        _db->Exec("ROLLBACK", &error);
        return false;
    }
    _count = removed > _count ? 0 : _count - removed;
    return true;
}

// Returns up to limit events without removing them, and deletes rows that it cannot decode. With
// limit 2, row 1 skipped and row 2 unreadable, it returns rows 3 and 4 and deletes row 2.
std::vector<AnalyticsEvent> AnalyticsQueueStore::LoadOldest(size_t limit,
                                                            const std::function<bool(const std::string&)>& skip) {
    std::lock_guard lock(_lock);
    std::vector<AnalyticsEvent> out;
    if (!_db || limit == 0) return out;
    std::vector<int64_t> bad;
    {
        engine::SqliteStatement select(_db->Handle(), (std::string(COLUMNS) + " ORDER BY seq").c_str());
        while (out.size() < limit && select.Ok() && select.Step() == 1) {
            // Skipped rows do not use up the limit. The callback runs with the lock held.
            if (skip && skip(select.ColumnText(1))) continue;
            if (std::optional<AnalyticsEvent> event = ReadRow(select, true)) {
                out.push_back(std::move(*event));
            } else {
                // Only noted here; the delete waits until the select is finished, so the table
                // does not change under it.
                bad.push_back(select.ColumnInt64(0));
            }
        }
    }
    // Left in place, these rows would be read again at each load and take up capacity.
    if (!bad.empty()) {
        engine::SqliteStatement remove(_db->Handle(), "DELETE FROM events WHERE seq = ?");
        size_t removed = 0;
        for (int64_t seq : bad) {
            remove.BindInt64(1, seq);
            if (remove.Step() == 0) removed += size_t(sqlite3_changes(_db->Handle()));
            remove.Reset();
        }
        _count = removed > _count ? 0 : _count - removed;
        if (_warn) _warn("analytics queue: " + std::to_string(bad.size()) + " unreadable event(s) removed");
    }
    return out;
}

// Takes no lock itself because LoadOldest does; the largest size_t serves as no limit.
std::vector<AnalyticsEvent> AnalyticsQueueStore::LoadAll() { return LoadOldest(std::numeric_limits<size_t>::max()); }

// Gives the tracked number without a query, so its cost does not grow with the queue.
size_t AnalyticsQueueStore::Count() {
    std::lock_guard lock(_lock);
    return _count;
}

} // namespace VeyraSDK::Scripts::Analytics

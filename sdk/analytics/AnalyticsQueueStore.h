#pragma once
// The backend sink's durable queue: every event the SDK accepted and the backend has not acknowledged, in one
// SQLite file of the data folder; the one record of what is pending. An event is committed before Add returns
// (WAL, so a killed process loses nothing it returned from), keeps its replay id and the session it was made in,
// and leaves only through Remove. The queue is bounded: past the capacity the oldest events are dropped. Rows
// read back are checked; a file that cannot be used is moved aside (kept, named for why), the rows that can
// still be read are taken from it once into a fresh file, and a line says how many were recovered and how many
// set aside. Any thread; one lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rpc/AnalyticsEvent.h"

namespace engine {
class SqliteDatabase;
class SqliteStatement;
} // namespace engine

namespace VeyraSDK::Scripts::Analytics {

class AnalyticsQueueStore {
public:
    static constexpr size_t DEFAULT_CAPACITY = 10000;
    static constexpr const char* FILE_NAME = "analytics-queue.sqlite";
    using Warn = std::function<void(const std::string&)>;

    struct Added {
        bool written = false;             // false: the write failed (the reason is warned), or the id was there already
        bool duplicate = false;           // an event of that replay id is stored already
        std::vector<std::string> dropped; // replay ids of the oldest events dropped to stay within the capacity
    };

    // None (with the reason) only when not even a fresh file can be made. `notice` hears the lines a player
    // must always see (a file set aside); `warn` the rest.
    static std::unique_ptr<AnalyticsQueueStore> Open(const std::string& path, size_t capacity, Warn warn,
                                                     std::string* error, Warn notice = {});
    ~AnalyticsQueueStore();

    Added Add(const Solvo::Platform::VQClient::AnalyticsEvent& event);
    // False when the file could not be changed (the events then stay stored).
    bool Remove(const std::vector<std::string>& replayIds);
    // The oldest stored events, at most `limit`, leaving out those `skip` names (they are on their way already).
    std::vector<Solvo::Platform::VQClient::AnalyticsEvent> LoadOldest(
        size_t limit, const std::function<bool(const std::string& replayId)>& skip = {});
    // Every stored event, oldest first.
    std::vector<Solvo::Platform::VQClient::AnalyticsEvent> LoadAll();
    size_t Count();
    size_t Capacity() const { return _capacity; }
    const std::string& Path() const { return _path; }

private:
    AnalyticsQueueStore(std::string path, size_t capacity, Warn warn);
    bool OpenFile(std::string* error);
    // Takes the readable rows of a file moved aside; the line says what came of it.
    std::string RecoverFrom(const std::string& aside);
    size_t TrimLocked(std::vector<std::string>* dropped);

    std::string _path;
    size_t _capacity;
    Warn _warn;
    std::mutex _lock;
    std::unique_ptr<engine::SqliteDatabase> _db;
    std::unique_ptr<engine::SqliteStatement> _insert; // kept prepared: one accepted event is one step
    size_t _count = 0;                                // rows in the file
    bool _failing = false;                            // the last write failed: warned once until one succeeds
};

} // namespace VeyraSDK::Scripts::Analytics

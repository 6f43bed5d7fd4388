#pragma once
// The backend sink's durable queue: every event the SDK accepted and the backend has not acknowledged, in one
// SQLite file of the data folder. An event is committed before Add returns (WAL, so a killed process loses
// nothing it returned from), keeps its replay id and leaves only through Remove. The queue is bounded: past
// the capacity the oldest events are dropped. Rows read back are checked; a file that cannot be used is moved
// aside (kept, named for why) and a fresh one started. Any thread; one lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rpc/AnalyticsEvent.h"

namespace engine {
class SqliteDatabase;
}

namespace VeyraSDK::Scripts::Analytics {

class AnalyticsQueueStore {
public:
    static constexpr size_t DEFAULT_CAPACITY = 10000;
    static constexpr const char* FILE_NAME = "analytics-queue.sqlite";
    using Warn = std::function<void(const std::string&)>;

    // None (with the reason) only when not even a fresh file can be made.
    static std::unique_ptr<AnalyticsQueueStore> Open(const std::string& path, size_t capacity, Warn warn,
                                                     std::string* error);
    ~AnalyticsQueueStore();

    // Commits the event; answers the replay ids of the oldest events dropped to stay within the capacity.
    // False in `written` when the write failed (the event then lives in memory only; the reason is warned).
    std::vector<std::string> Add(const Solvo::Platform::VQClient::AnalyticsEvent& event, bool* written = nullptr);
    void Remove(const std::vector<std::string>& replayIds);
    // Every stored event, oldest first.
    std::vector<Solvo::Platform::VQClient::AnalyticsEvent> LoadAll();
    size_t Count();
    size_t Capacity() const { return _capacity; }
    const std::string& Path() const { return _path; }

private:
    AnalyticsQueueStore(std::string path, size_t capacity, Warn warn);
    bool OpenFile(std::string* error);

    std::string _path;
    size_t _capacity;
    Warn _warn;
    std::mutex _lock;
    std::unique_ptr<engine::SqliteDatabase> _db;
    size_t _count = 0; // rows in the file
};

} // namespace VeyraSDK::Scripts::Analytics

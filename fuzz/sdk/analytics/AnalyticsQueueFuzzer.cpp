// The analytics queue reads back a file of the data folder, which anything may have changed: arbitrary bytes as
// the whole file, or as the parameters text of one stored row. Open must give a store (moving an unusable
// file aside) and LoadAll only events that check out; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <sqlite3.h>
#include <unistd.h>

#include "sdk/analytics/AnalyticsQueueStore.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

using VeyraSDK::Scripts::Analytics::AnalyticsQueueStore;

const std::filesystem::path& Scratch() {
    static const std::filesystem::path dir = [] {
        // Every input writes and commits a small database: on a memory file system its syncs cost nothing.
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base = std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK) == 0
                                               ? shm
                                               : std::filesystem::temp_directory_path();
        auto d = base / ("veyra-fuzz-queue-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void Exercise(const std::string& path) {
    std::string error;
    auto store = AnalyticsQueueStore::Open(path, 4, {}, &error);
    if (!store) return;
    const auto events = store->LoadAll();
    Solvo::Platform::VQClient::AnalyticsEvent event;
    event.SetName("Level_Start");
    event.SetReplay_id("fuzz-replay");
    event.SetTimestamp(1);
    event.SetIsOffline(false);
    event.SetData(std::map<std::string, std::string>{{"level", "1"}});
    store->Add(event);
    std::vector<std::string> ids;
    for (const auto& e : events)
        ids.push_back(e.Replay_id());
    store->Remove(ids);
    (void)store->Count();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path = (Scratch() / AnalyticsQueueStore::FILE_NAME).string();
    std::error_code ec;
    std::filesystem::remove_all(Scratch(), ec);
    std::filesystem::create_directories(Scratch(), ec);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        // A well-formed queue with one row whose parameters are the bytes.
        {
            std::string error;
            auto store = AnalyticsQueueStore::Open(path, 4, {}, &error);
            if (!store) return 0;
        }
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db,
                               "INSERT INTO events (replay_id, name, timestamp, is_offline, data) "
                               "VALUES ('r', 'n', 1, 0, ?)",
                               -1, &insert, nullptr);
            sqlite3_bind_text(insert, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_finalize(insert);
        }
        sqlite3_close(db);
    } else {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return 0;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    Exercise(path);
    return 0;
}

// The SDK's analytics road:
// - events acknowledged per second from VeyraEvent to the dev stack's backend (VEYRA_SETTINGS names it), through
//   the durable queue, the backend sink and the client's request queue, beside the ceiling of the client's fixed
//   polling (a batch of ten per 100 ms poll: 100 events/s);
// - what one accepted event costs (built, committed to the durable queue, handed on) beside a bare SQLite insert
//   and commit of the same row on the same kind of file, random version-4 replay id included (a sequential id
//   would land at the end of the id index every time, which no accepted event does);
// - the memory of 10,000 queued events beside the bytes of their names and parameters: the durable queue holds
//   them and memory only what is in flight, so the heap is SQLite's page cache, bounded whatever the count.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Uuid.h"
#include "platform/client/PlatformClient.h"
#include "platform/client/SolvoServiceClient.h"
#include "sdk/analytics/AnalyticsQueueStore.h"
#include "sdk/analytics/SolvoAnalytic.h"
#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/analytics/VeyraEvent.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraHub.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Analytics;
using namespace Solvo::Platform;

namespace {

constexpr double CEILING_PER_SECOND = 10.0 / 0.1;

struct Stack {
    std::string host, caFile, apiKey;
    static std::optional<Stack> Load() {
        const char* path = std::getenv("VEYRA_SETTINGS");
        if (!path) return std::nullopt;
        std::ifstream in(path);
        nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
        if (!json.is_object() || !json.contains("backendHost")) return std::nullopt;
        return Stack{json.value("backendHost", ""), json.value("caFile", ""), json.value("backendApiKey", "")};
    }
};

std::filesystem::path FreshDir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("veyra-bench-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::shared_ptr<AnalyticsQueueStore> OpenStore(const std::filesystem::path& dir, size_t capacity) {
    std::string error;
    return AnalyticsQueueStore::Open((dir / AnalyticsQueueStore::FILE_NAME).string(), capacity, {}, &error);
}

// The analytics hub with the backend sink only, over the given client and a durable queue; quiet logger.
struct Road {
    engine::Log log{false};
    SdkLogger logger{&log, [] { return std::optional<bool>(false); }};
    VeyraHub hub;
    engine::Event<> loggedIn;
    SolvoAnalytic* sink = nullptr;
    std::unique_ptr<VeyraAnalytics> analytics;

    Road(PlatformClient& client, std::shared_ptr<AnalyticsQueueStore> store) {
        VeyraAnalyticsOptions options;
        options.hub = &hub;
        options.loggedIn = &loggedIn;
        options.serverTimeMs = [&client] { return client.ServerTimeMs(); };
        options.nftContractAddress = [] { return std::string("0x7a3f9c2e5b8d41f0a6c3e9b2d5f8a1c4e7b0d3f6"); };
        options.logger = &logger;
        options.makeSinks = [this, &client, store](VeyraAnalytics& a) {
            std::vector<std::unique_ptr<IAnalytic>> sinks;
            SolvoAnalyticOptions s;
            s.client = &client;
            s.store = store;
            auto solvo = std::make_unique<SolvoAnalytic>(a, s);
            sink = solvo.get();
            sinks.push_back(std::move(solvo));
            return sinks;
        };
        analytics = std::make_unique<VeyraAnalytics>(options);
        analytics->Sinks();
    }
};

std::unique_ptr<PlatformClient> MakeClient(const Stack* stack) {
    PlatformClientOptions options;
    if (stack) {
        SolvoServiceSettings service{stack->host, stack->caFile, 30000, [](const std::string&) {}};
        options.serviceFactory = SolvoServiceClient::Factory(service);
    }
    options.console = [](const std::string&) {};
    return std::make_unique<PlatformClient>(std::move(options));
}

bool LogIn(PlatformClient& client, const Stack& stack) {
    client.Initialize(EnvironmentMode::Live, false);
    client.OpenTransport();
    for (int i = 0; i < 500 && !client.Initialized(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    VQClient::LoginRequest request;
    request.SetApiKey(stack.apiKey);
    request.SetProperties(VQClient::SessionProperties());
    client.Login(request);
    for (int i = 0; i < 500 && !(client.LoggedIn() && client.QueueExecutorRunning()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return client.LoggedIn();
}

void BM_EventsAcknowledgedPerSecondToTheBackend(benchmark::State& state) {
    const std::optional<Stack> stack = Stack::Load();
    if (!stack) {
        state.SkipWithError("VEYRA_SETTINGS does not name a running dev stack");
        return;
    }
    const int events = int(state.range(0));
    const auto dir = FreshDir("throughput");
    std::unique_ptr<PlatformClient> client = MakeClient(&*stack);
    if (!LogIn(*client, *stack)) {
        state.SkipWithError("could not log in");
        return;
    }
    Road road(*client, OpenStore(dir, AnalyticsQueueStore::DEFAULT_CAPACITY));
    road.analytics->Init(); // the session start goes first
    while (road.sink->Acknowledged() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    GameEvents api(*road.analytics);
    double seconds = 0.0;
    size_t acknowledged = 0;
    bool timedOut = false;
    for (auto _ : state) {
        const size_t before = road.sink->Acknowledged();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < events; ++i) {
            if (i % 2 == 0) {
                api.OnLevelStarted(i / 2 + 1, 0);
            } else {
                api.OnLevelCompleted(i / 2 + 1, 0);
            }
        }
        const auto deadline = t0 + std::chrono::seconds(60);
        while (road.sink->Acknowledged() < before + size_t(events) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        acknowledged += road.sink->Acknowledged() - before;
        timedOut = timedOut || road.sink->Acknowledged() < before + size_t(events);
    }
    client->Close();
    std::filesystem::remove_all(dir);
    if (timedOut) state.SkipWithError("the backend did not acknowledge every event within 60 s");
    const double perSecond = double(acknowledged) / seconds;
    state.counters["acked_per_s"] = perSecond;
    state.counters["ceiling_per_s"] = CEILING_PER_SECOND;
    state.counters["of_ceiling"] = perSecond / CEILING_PER_SECOND;
}
BENCHMARK(BM_EventsAcknowledgedPerSecondToTheBackend)->Arg(200)->Iterations(2)->Unit(benchmark::kMillisecond);

// One level event accepted by VeyraEvent with no backend in reach: built, committed, kept in memory.
void BM_AcceptOneEvent(benchmark::State& state) {
    const auto dir = FreshDir("accept");
    std::unique_ptr<PlatformClient> client = MakeClient(nullptr);
    Road road(*client, OpenStore(dir, 1u << 30));
    GameEvents api(*road.analytics);
    int level = 0;
    for (auto _ : state)
        api.OnLevelStarted(++level, 0);
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AcceptOneEvent)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The reference: one insert of such a row and its commit, with the same journal settings, nothing else.
void BM_RawSqliteInsertAndCommit(benchmark::State& state) {
    const auto dir = FreshDir("raw");
    sqlite3* db = nullptr;
    sqlite3_open((dir / "raw.sqlite").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE events (seq INTEGER PRIMARY KEY "
                 "AUTOINCREMENT, replay_id TEXT NOT NULL UNIQUE, name TEXT NOT NULL, timestamp INTEGER NOT NULL, "
                 "is_offline INTEGER NOT NULL, data TEXT NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO events (replay_id, name, timestamp, is_offline, data) VALUES (?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    const std::string data = R"({"level":"1","nft_rewardable":"False","nft_token_address":"0x7a3f9c2e5b8d41f0a6c3e9b2)"
                             R"(d5f8a1c4e7b0d3f6","owner_address":"","play_time":"0","scholar_address":"",)"
                             R"("score":"0","selected_nft_id":""})";
    int64_t n = 0;
    std::mt19937_64 random(1);
    for (auto _ : state) {
        // A random version-4 id, as every accepted event has: the id index takes it at a random place.
        const std::string id = engine::NewUuidV4(random);
        ++n;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(insert, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, "Level_Start", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 3, n);
        sqlite3_bind_int64(insert, 4, 0);
        sqlite3_bind_text(insert, 5, data.c_str(), int(data.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RawSqliteInsertAndCommit)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// 10,000 level events waiting for a backend that is not there: the heap they take, the queue file's size, and
// the bytes of their names and parameters as the reference.
void BM_MemoryOf10000QueuedEvents(benchmark::State& state) {
    constexpr int EVENTS = 10000;
    double heapPerEvent = 0.0, payloadPerEvent = 0.0, fileMb = 0.0, sqliteMb = 0.0;
    for (auto _ : state) {
        const auto dir = FreshDir("memory");
        std::unique_ptr<PlatformClient> client = MakeClient(nullptr);
        {
            Road road(*client, OpenStore(dir, AnalyticsQueueStore::DEFAULT_CAPACITY));
            GameEvents api(*road.analytics);
            const size_t before = mallinfo2().uordblks;
            const sqlite3_int64 sqliteBefore = sqlite3_memory_used();
            for (int i = 0; i < EVENTS; ++i)
                api.OnLevelStarted(i + 1, 0);
            const size_t after = mallinfo2().uordblks;
            heapPerEvent = double(after - before) / EVENTS;
            sqliteMb = double(sqlite3_memory_used() - sqliteBefore) / (1024.0 * 1024.0);
            // Names and parameters as text: what any queue of these events has to keep.
            EventParameters sample{{"level", "10000"}, {"score", "0"}};
            size_t payload = std::string("Level_Start").size() + 36; // name and replay id
            for (const auto& [k, v] : sample.Entries())
                payload += k.size() + v.size();
            payload += std::string("owner_address").size() + std::string("scholar_address").size() +
                       std::string("selected_nft_id").size() + std::string("nft_rewardable").size() + 5 +
                       std::string("nft_token_address").size() + 42 + std::string("play_time").size() + 1;
            payloadPerEvent = double(payload);
            if (road.sink->Pending() != EVENTS) state.SkipWithError("not every event was queued");
        }
        auto sizeOf = [](const std::filesystem::path& p) {
            std::error_code ec;
            const uintmax_t size = std::filesystem::file_size(p, ec);
            return ec ? uintmax_t(0) : size;
        };
        fileMb = double(sizeOf(dir / AnalyticsQueueStore::FILE_NAME) +
                        sizeOf(dir / (std::string(AnalyticsQueueStore::FILE_NAME) + "-wal"))) /
                 (1024.0 * 1024.0);
        std::filesystem::remove_all(dir);
    }
    state.counters["heap_bytes_per_event"] = heapPerEvent;
    state.counters["payload_bytes_per_event"] = payloadPerEvent;
    state.counters["heap_MB_10000"] = heapPerEvent * EVENTS / (1024.0 * 1024.0);
    state.counters["file_MB_10000"] = fileMb;
    state.counters["of_it_sqlite_MB"] = sqliteMb; // its page cache, bounded whatever the count
}
BENCHMARK(BM_MemoryOf10000QueuedEvents)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The client core against the dev stack's backend while the admin endpoint expires sessions, fails calls,
// delays answers and breaks replies: every event must arrive exactly once and the client must end logged in.
#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "engine/services/DeviceInfo.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/ProtectedStorage.h"
#include "platform/client/LoginDriver.h"
#include "platform/client/PlatformClient.h"
#include "platform/client/SolvoServiceClient.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "tests/interop/client/AdminClient.h"

using namespace Solvo::Platform;
using namespace interop_client;
using VeyraSDK::Scripts::MainThreadDispatcher;
using VeyraSDK::Scripts::Platform::LoginDriver;
using VeyraSDK::Scripts::Platform::LoginDriverOptions;

namespace {

// Every wait of the client a hundred times shorter: 1 ms polls, 10..160 ms back-off, 300 ms time-outs.
constexpr double TIME_SCALE = 0.01;
// At most two events leave per frame and a frame sleeps 7 ms, so 1000 events need at least 500
// frames, about 3.5 s. The 27 faults, spaced 150 ms apart, take at least 4 s and so overlap the
// sending.
constexpr int EVENT_COUNT = 1000;

// Counts the entries of /proc/self/task, one for each thread of this process, without "." and
// "..". Gives 0 when the folder cannot be opened.
int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

// A random number followed by the process id, which keeps the folder and the event names of one
// run apart from those of another.
std::string RunTag() {
    std::random_device device;
    return std::to_string(device()) + std::to_string(::getpid());
}

// Owns a folder for the length of a scope. Declare it before whatever keeps files in it: locals
// are destroyed in reverse order, so the stores go first and the folder after them.
class TempDir {
public:
    TempDir() : _path(std::filesystem::temp_directory_path() / ("veyra-soak-" + RunTag())) {
        std::filesystem::create_directories(_path);
    }
    ~TempDir() { std::filesystem::remove_all(_path); }
    std::string Path() const { return _path.string(); }

private:
    std::filesystem::path _path;
};

} // namespace

TEST(ClientSoak, EveryEventArrivesOnceThroughFaults) {
    const std::optional<StackSettings> settings = StackSettings::FromEnvironment();
    if (!settings) GTEST_SKIP() << "VEYRA_SETTINGS does not name a running dev stack";
    AdminClient admin(*settings);
    admin.Post("reset");

    // A first thread makes the runtime start its own helpers (the thread sanitizer has one) before counting.
    std::thread([] {}).join();
    // The baseline for the leak check at the end, so it has to be taken before the client and the
    // driver exist.
    const int threadsBefore = ThreadCount();
    TempDir dir;
    engine::PreferencesStore preferences(dir.Path() + "/preferences.sqlite");
    engine::ProtectedStorage secrets(dir.Path() + "/protected");
    engine::DeviceInfo device(engine::DeviceInfo::Description{engine::RuntimePlatform::LinuxPlayer, "com.veyra.arena",
                                                              "0.1.0", "Soak", "Linux"});
    // Two callbacks add to this, and an atomic keeps the count right whichever thread they run on.
    std::atomic<int> consoleLines{0};

    PlatformClientOptions options;
    options.sleeper = std::make_shared<RealSleeper>(TIME_SCALE);
    SolvoServiceSettings service;
    service.host = settings->backendHost;
    service.caFile = settings->caFile;
    service.timeoutMs = 5000;
    service.console = [&](const std::string&) { consoleLines.fetch_add(1); };
    options.serviceFactory = SolvoServiceClient::Factory(service);
    options.console = [&](const std::string&) { consoleLines.fetch_add(1); };
    auto client = std::make_unique<PlatformClient>(std::move(options));

    // The frame loop of this test: a dispatcher ticked with real time sped up like the client's waits.
    MainThreadDispatcher::PendingList pending;
    // The dispatcher and the driver's post callback share this pending list by address, so the
    // list is declared before both and outlives them.
    MainThreadDispatcher dispatcher(&pending);
    LoginDriverOptions driverOptions;
    driverOptions.client = client.get();
    driverOptions.preferences = &preferences;
    driverOptions.secrets = &secrets;
    driverOptions.device = &device;
    driverOptions.postToMainThread = [&](std::function<void()> work, float delay) {
        pending.Add(std::move(work), delay, false);
    };
    driverOptions.apiKey = [&] { return settings->apiKey; };
    driverOptions.buildVersionCode = [] { return 11; };
    driverOptions.installationTime = [] { return int64_t(1'700'000'000'000); };
    auto driver = std::make_unique<LoginDriver>(std::move(driverOptions));

    // The sink's side: events wait here until the client is ready; a dropped batch comes back here.
    const std::string eventName = "Soak_" + RunTag();
    // Guards the queue, the acknowledgement counts and the handed-back total, which both the frame
    // loop and the owner's callback touch.
    std::mutex sinkLock;
    std::deque<VQClient::AnalyticsEvent> sinkQueue;
    std::map<std::string, int> acked;
    int handedBack = 0;
    for (int i = 0; i < EVENT_COUNT; ++i) {
        VQClient::AnalyticsEvent event;
        event.SetName(eventName);
        event.SetReplay_id(eventName + "-" + std::to_string(i));
        event.SetTimestamp(1'700'000'000'000 + i);
        event.SetData(std::map<std::string, std::string>{{"index", std::to_string(i)}});
        event.SetIsOffline(false);
        sinkQueue.push_back(std::move(event));
    }
    // Success adds one per replay id, so a second acknowledgement shows up as a count of 2. A
    // failed batch marked as kept is left alone, since queuing it again here could send it twice.
    // Any other failed batch returns to the queue and is sent again.
    const TrackOwner owner = MakeTrackOwner([&](const TrackResult& result) {
        std::lock_guard lock(sinkLock);
        if (result.status == RequestStatus::SuccessCompleted) {
            for (const auto& event : result.events)
                ++acked[event.Replay_id()];
            return;
        }
        if (result.kept) return;
        for (const auto& event : result.events)
            sinkQueue.push_back(event);
        handedBack += int(result.events.size());
    });

    // Faults, one after another, while the events flow.
    constexpr int FAULT_ROUNDS = 3, FAULTS_PER_ROUND = 9;
    std::atomic<int> faultsApplied{0};
    std::jthread faults([&](std::stop_token stop) {
        const std::vector<std::pair<std::string, nlohmann::json>> cycle = {
            {"expire-sessions", nlohmann::json::object()},
            {"fail", {{"count", 2}, {"code", 1}, {"message", "soak unknown"}}},
            {"delay", {{"ms", 600}, {"count", 2}}},
            {"http500", {{"count", 2}}},
            {"fail", {{"count", 1}, {"code", 4}, {"message", "soak bad key"}}},
            {"drop", {{"count", 1}}},
            {"exception", {{"count", 1}, {"message", "soak exception"}}},
            {"garbage", {{"count", 1}}},
            {"session-ttl", {{"ms", 250}}}, // from now on every session lasts a quarter second
        };
        for (int round = 0; round < FAULT_ROUNDS && !stop.stop_requested(); ++round) {
            for (const auto& [command, body] : cycle) {
                if (stop.stop_requested()) break;
                // A failed admin call is recorded but not counted. The total then stays below 27,
                // so the frame loop runs on to its deadline.
                try {
                    admin.Post(command, body);
                    faultsApplied.fetch_add(1);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                }
                // Nobody notifies this variable and its predicate is always false, so the wait is
                // a 150 ms sleep that a stop request cuts short.
                std::mutex m;
                std::condition_variable_any cv;
                std::unique_lock lock(m);
                cv.wait_for(lock, stop, std::chrono::milliseconds(150), [] { return false; });
            }
        }
    });

    driver->Init();
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    const auto deadline = start + std::chrono::seconds(50);
    bool done = false;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto now = std::chrono::steady_clock::now();
        const float real = std::chrono::duration<float>(now - last).count();
        last = now;
        // Dividing by 0.01 makes a real frame of 7 ms count as 0.7 s for the dispatcher, the same
        // ratio as the client's waits.
        dispatcher.Tick(real / float(TIME_SCALE), real / float(TIME_SCALE));
        device.Update();
        // Hand over a few events per frame once the transport is open, as the sink does.
        std::vector<VQClient::AnalyticsEvent> batch;
        {
            // The batch is taken under the lock but sent after its release. The owner's callback
            // takes the same non-recursive mutex and would deadlock if it ran inside the send.
            std::lock_guard lock(sinkLock);
            if (client->Initialized())
                for (int i = 0; i < 2 && !sinkQueue.empty(); ++i) {
                    batch.push_back(std::move(sinkQueue.front()));
                    sinkQueue.pop_front();
                }
            // An event in flight is in neither container, so an empty queue alone proves nothing;
            // the count of distinct acknowledged ids must be full as well.
            done = acked.size() == size_t(EVENT_COUNT) && sinkQueue.empty();
        }
        if (!batch.empty()) client->TrackAnalyticsEvent(batch, owner);
        // Keeps ticking after the last acknowledgement until the whole fault cycle has been
        // applied, so the client meets the late faults too.
        if (done && faultsApplied.load() >= FAULT_ROUNDS * FAULTS_PER_ROUND) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    // The fault thread must be finished before the reset; otherwise a fault could still land after
    // it and disturb the final login.
    faults.request_stop();
    faults.join();
    admin.Post("reset");
    EXPECT_TRUE(done) << "acknowledged " << acked.size() << " of " << EVENT_COUNT;
    EXPECT_EQ(faultsApplied.load(), FAULT_ROUNDS * FAULTS_PER_ROUND);

    // It ends logged in.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Both sides must be logged in at the same moment. A tick of 0.3 s per 3 ms sleep keeps the
    // 100 to 1 ratio of the main loop.
    while (!(driver->LoggedIn() && client->LoggedIn()) && std::chrono::steady_clock::now() < settle) {
        dispatcher.Tick(0.3f, 0.3f);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_TRUE(driver->LoggedIn());
    EXPECT_TRUE(client->LoggedIn());

    {
        std::lock_guard lock(sinkLock);
        for (const auto& [id, count] : acked)
            EXPECT_EQ(count, 1) << id << " acknowledged more than once";
        std::cout << "[soak] acknowledged " << acked.size() << ", handed back " << handedBack << ", faults "
                  << faultsApplied.load() << ", console lines " << consoleLines.load() << std::endl;
    }

    const nlohmann::json stats = admin.Get("stats");
    std::cout << "[soak] backend stats " << stats.dump() << std::endl;

    // The backend holds each event exactly once.
    const nlohmann::json stored = admin.Get("events?name=" + eventName);
    std::set<std::string> ids;
    for (const auto& event : stored["events"])
        ids.insert(event["replay_id"].get<std::string>());
    // The total and the number of distinct ids are checked together: one lost event and one stored
    // twice would still total 1000, but leave only 999 ids.
    EXPECT_EQ(stored["count"].get<int>(), EVENT_COUNT);
    EXPECT_EQ(ids.size(), size_t(EVENT_COUNT));
    for (int i = 0; i < EVENT_COUNT; ++i)
        EXPECT_TRUE(ids.count(eventName + "-" + std::to_string(i))) << i;

    // The client's state is read after the driver's Dispose while both objects still exist, so it
    // is Dispose, not a destructor, that must have stopped the loops.
    driver->Dispose();
    EXPECT_FALSE(client->MainLoopRunning());
    EXPECT_FALSE(client->QueueExecutorRunning());
    EXPECT_FALSE(client->HasClient());
    // Gives ended threads up to 100 waits of 10 ms, about a second, to disappear from the task
    // list before the count is compared.
    for (int i = 0; i < 100 && ThreadCount() != threadsBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ThreadCount(), threadsBefore);
    // The driver was given a raw pointer to the client, so it is destroyed first.
    driver.reset();
    client.reset();
}

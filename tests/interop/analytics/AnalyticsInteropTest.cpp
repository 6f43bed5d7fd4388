/*
 * Plays the game headless against a running dev stack and checks that its analytics events are
 * stored once each, at the backend and, in the first test, at the cloud collector too. Both stores
 * may already hold events, so a test notes the size before a run and looks only at what was added
 * after it. The counts the game prints are then held against what arrived. The runs of one test
 * share a data directory, which is how events left unsent by one run reach the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "tests/interop/client/AdminClient.h"

namespace {

using nlohmann::json;

// The game played headless with the settings named in VEYRA_SETTINGS; its standard output.
std::string Play(const std::filesystem::path& dataDir, int levels, uint64_t seed) {
    App::Options options;
    options.headless = true;
    options.levels = levels;
    options.seed = seed;
    options.dataDir = dataDir.string();
    App app;
    std::string error;
    // These checks are EXPECT because an ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(app.Build(options, &error)) << error;
    std::ostringstream out, err;
    EXPECT_EQ(app.Run(out, err), 0) << err.str();
    return out.str();
}

// The counts stay -1 when no analytics line is found, which no printed count can be, so a check
// such as pending == 0 fails on missing output instead of passing.
struct AnalyticsLine {
    long sent = -1, acknowledged = -1, pending = -1;
};

AnalyticsLine ReadAnalyticsLine(const std::string& out) {
    AnalyticsLine line;
    std::smatch m;
    // Takes the first match anywhere in the output: "analytics: 10 sent, 8 acknowledged, 0
    // pending" gives 10, 8 and 0. Being static, the pattern is compiled once for all runs.
    static const std::regex pattern("analytics: (\\d+) sent, (\\d+) acknowledged, (\\d+) pending\n");
    if (std::regex_search(out, m, pattern)) {
        line.sent = std::stol(m[1]);
        line.acknowledged = std::stol(m[2]);
        line.pending = std::stol(m[3]);
    }
    return line;
}

// libcurl may deliver one body in several pieces, so each is appended. Returning a number other
// than size * count would make libcurl fail the transfer.
size_t WriteTo(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The cloud collector's stored events (plain http on loopback).
json CloudEvents(const std::string& url) {
    CURL* curl = curl_easy_init();
    std::string body;
    const std::string full = url + "/events";
    curl_easy_setopt(curl, CURLOPT_URL, full.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // curl_easy_setopt is variadic and reads this option as a long, hence the L suffix.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    const CURLcode code = curl_easy_perform(curl);
    // The handle is freed before the throw below, whose text needs only the code. An HTTP error
    // status still gives CURLE_OK here, so such an answer is noticed only if its body does not
    // parse or has no "events".
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) throw std::runtime_error(std::string("cloud events: ") + curl_easy_strerror(code));
    return json::parse(body).at("events");
}

struct AnalyticsInterop : testing::Test {
    std::optional<interop_client::StackSettings> stack = interop_client::StackSettings::FromEnvironment();
    json settings;
    std::unique_ptr<interop_client::AdminClient> admin;

    void SetUp() override {
        ASSERT_TRUE(stack) << "VEYRA_SETTINGS names no dev stack";
        std::ifstream in(std::getenv("VEYRA_SETTINGS"));
        settings = json::parse(in);
        admin = std::make_unique<interop_client::AdminClient>(*stack);
        admin->Post("reset");
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT in SetUp, when admin is still null.
        if (admin) admin->Post("reset");
    }
    std::filesystem::path Dir(const std::string& name) {
        const auto dir = std::filesystem::path(testing::TempDir()) / ("veyra-analytics-interop-" + name);
        // Clears what an earlier execution of the suite left, but does not create the directory.
        // Call it once per test: a second call with the same name would wipe the events waiting
        // there.
        std::filesystem::remove_all(dir);
        return dir;
    }
    json BackendEvents() { return admin->Get("events").at("events"); }
    std::string CloudUrl() { return settings.value("cloudAnalyticsUrl", ""); }
};

// What a run of N levels reports: one session start and end, and a start and an end for each level.
void ExpectOneRunOfLevels(const std::vector<json>& events, int levels) {
    // A name that never came reads as 0 from operator[], so a missing event fails its check.
    // Completed and failed levels are summed because either ending will do: 3 levels may give 2
    // completed and 1 failed. Events with other names are not looked at.
    std::map<std::string, int> names;
    for (const json& e : events)
        names[e.at("name").get<std::string>()]++;
    EXPECT_EQ(names["SDKSession_Start"], 1);
    EXPECT_EQ(names["SDKSession_End"], 1);
    EXPECT_EQ(names["Level_Start"], levels);
    EXPECT_EQ(names["Level_Completed"] + names["Level_Failed"], levels);
}

int TotalCalls(const json& calls) {
    // Sums over all call names: 2 for login and 5 for trackEvents give 7.
    int total = 0;
    for (const auto& [name, count] : calls.items())
        total += count.get<int>();
    return total;
}

// Sessions expire under the client while it runs: once right after it logged in, once after its first batch.
class SessionExpirer {
public:
    // The thread copies the stack settings and builds its own admin client, so it shares only
    // _stop with the test. It compares the call counts with those it read at its start and posts
    // each expiry at most once, at the first rise it sees.
    explicit SessionExpirer(const interop_client::StackSettings& stack)
        : _thread([this, stack] {
              interop_client::AdminClient own(stack);
              const json start = own.Get("stats").at("calls");
              bool afterLogin = false, afterBatch = false;
              while (!_stop && !(afterLogin && afterBatch)) {
                  const json calls = own.Get("stats").at("calls");
                  if (!afterLogin && calls.at("login").get<int>() > start.at("login").get<int>()) {
                      own.Post("expire-sessions");
                      afterLogin = true;
                  }
                  if (!afterBatch && calls.at("trackEvents").get<int>() > start.at("trackEvents").get<int>()) {
                      own.Post("expire-sessions");
                      afterBatch = true;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~SessionExpirer() {
        // The flag has to be set before the join, which could otherwise wait for a login or a
        // batch that never comes. Destroying a thread that was not joined would end the process.
        _stop = true;
        _thread.join();
    }

private:
    // Declared before _thread: members are initialised in this order, and the thread reads the
    // flag as it runs.
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

TEST_F(AnalyticsInterop, EveryEventOfARunArrivesOnceThroughFailuresAndExpiredSessions) {
    // Duplicates and calls are compared as differences, so the test does not need the counters to
    // start at zero.
    const int duplicatesBefore = admin->Get("stats").at("duplicates").get<int>();
    const int callsBefore = TotalCalls(admin->Get("stats").at("calls"));
    admin->Post("fail-every", {{"every", 7}});
    const auto dir = Dir("faults");
    // Two runs of three levels, so the periodic failure lands inside a run whatever the calls of the first.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const size_t backendBefore = BackendEvents().size();
        const size_t cloudBefore = CloudEvents(CloudUrl()).size();
        std::string out;
        {
            // The inner block ends the expirer, and so joins its thread, before the stores are
            // read.
            SessionExpirer expirer(*stack);
            out = Play(dir, 3, 11 + run);
        }
        EXPECT_NE(out.find("backend: logged in\n"), std::string::npos) << out;
        const AnalyticsLine line = ReadAnalyticsLine(out);
        const json all = BackendEvents();
        // Counts on new events being listed after the old ones: with 8 before and 16 after, the
        // run's own are entries 8 to 15.
        const std::vector<json> events(all.begin() + long(backendBefore), all.end());
        EXPECT_EQ(line.pending, 0) << out;
        // An event acknowledged but not stored, or stored but not acknowledged, makes these counts
        // differ. Sent may be higher, which leaves room for tries that failed.
        EXPECT_EQ(line.acknowledged, long(events.size())) << out;
        EXPECT_GE(line.sent, line.acknowledged);
        ExpectOneRunOfLevels(events, 3);
        std::set<std::string> ids;
        for (const json& e : events)
            ids.insert(e.at("replay_id").get<std::string>());
        // A set drops repeats, so equal sizes mean that no replay_id occurs twice.
        EXPECT_EQ(ids.size(), events.size());

        for (const json& e : events) {
            const std::string name = e.at("name");
            const json& data = e.at("data");
            if (name == "Level_Start" || name == "Level_Completed") {
                for (const char* key : {"level", "score", "owner_address", "scholar_address", "selected_nft_id",
                                        "nft_rewardable", "nft_token_address", "play_time"})
                    EXPECT_TRUE(data.contains(key)) << name << " lacks " << key;
                EXPECT_EQ(data.at("nft_token_address"), settings.value("nftContractAddress", ""));
            }
            if (name == "Level_Failed") {
                // The value is the string "1"; the JSON number 1 would not compare equal.
                EXPECT_EQ(data.at("progression"), "1");
            }
            if (name == "SDKSession_End") {
                EXPECT_EQ(data.at("sdk_active"), "True");
                EXPECT_TRUE(data.contains("session_length"));
            }
            if (name == "SDKSession_Start") {
                EXPECT_TRUE(data.contains("session_start_time"));
            }
            EXPECT_FALSE(e.at("gameSessionID").get<std::string>().empty());
        }

        // The cloud collector got the same events, once each.
        const json cloudAll = CloudEvents(CloudUrl());
        // Multisets ignore order but keep repeats, so 3 Level_Start on one side and 2 on the other
        // differ.
        std::multiset<std::string> cloudNames, backendNames;
        for (size_t i = cloudBefore; i < cloudAll.size(); ++i)
            cloudNames.insert(cloudAll[i].at("name").get<std::string>());
        for (const json& e : events)
            backendNames.insert(e.at("name").get<std::string>());
        EXPECT_EQ(cloudNames, backendNames);
    }
    EXPECT_GE(TotalCalls(admin->Get("stats").at("calls")) - callsBefore, 7) << "the periodic failure was met";
    EXPECT_EQ(admin->Get("stats").at("duplicates").get<int>(), duplicatesBefore) << "nothing was sent twice";
}

TEST_F(AnalyticsInterop, ARunThatNeverReachedTheBackendIsSentByTheNextRunOnce) {
    const auto dir = Dir("down-then-up");
    const size_t backendBefore = BackendEvents().size();

    // The backend is down for the first run: its address answers nothing.
    const char* original = std::getenv("VEYRA_SETTINGS");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string originalPath = original;
    const std::filesystem::path down = std::filesystem::path(testing::TempDir()) / "veyra-settings-backend-down.json";
    json downSettings = settings;
    downSettings["backendHost"] = "127.0.0.1:9";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the game reads it.
    std::ofstream(down) << downSettings.dump();
    // The fixture loaded settings and admin in SetUp, so BackendEvents() still asks the live stack
    // while the game gets the dead address.
    setenv("VEYRA_SETTINGS", down.c_str(), 1);
    const std::string first = Play(dir, 2, 5);
    setenv("VEYRA_SETTINGS", originalPath.c_str(), 1);

    EXPECT_NE(first.find("backend: not logged in\n"), std::string::npos) << first;
    const AnalyticsLine firstLine = ReadAnalyticsLine(first);
    EXPECT_EQ(firstLine.sent, 0) << first;
    EXPECT_EQ(firstLine.pending, 4) << "the two levels' starts and ends wait on disk\n" << first;
    EXPECT_EQ(BackendEvents().size(), backendBefore);

    // The same directory is used again, so this run finds the four events the first one left.
    const std::string second = Play(dir, 2, 6);
    const AnalyticsLine secondLine = ReadAnalyticsLine(second);
    EXPECT_EQ(secondLine.pending, 0) << second;
    const json all = BackendEvents();
    const std::vector<json> events(all.begin() + long(backendBefore), all.end());
    // The four events held over, the four of this run's levels and its session start and end make
    // 10.
    EXPECT_EQ(secondLine.acknowledged, long(events.size())) << second;
    std::map<std::string, int> names;
    std::set<std::string> ids;
    for (const json& e : events) {
        names[e.at("name").get<std::string>()]++;
        ids.insert(e.at("replay_id").get<std::string>());
    }
    EXPECT_EQ(ids.size(), events.size()) << "each event once";
    EXPECT_EQ(names["Level_Start"], 4) << "both runs' levels";
    EXPECT_EQ(names["Level_Completed"] + names["Level_Failed"], 4);
    EXPECT_EQ(names["SDKSession_Start"], 1) << "the first run never had a session";
    EXPECT_EQ(names["SDKSession_End"], 1);

    // A third run finds nothing left to send again.
    const std::string third = Play(dir, 0, 7);
    const size_t afterThird = BackendEvents().size();
    EXPECT_EQ(afterThird, backendBefore + events.size() + 2) << "only its own session start and end\n" << third;
}

} // namespace

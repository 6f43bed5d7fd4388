/*
 * Drives the URL opener and the advertisement service against real but local counterparts. The
 * opener tests start a recorder program as the system or wallet command and read its argument file
 * back, or let a local HTTP server catch the wallet POST; headless mode is checked through the
 * opener's own list. The ad tests have no clock of their own: Initialize, Load and Show only queue
 * work, and Advance feeds fixed time steps to Update, which is when listeners hear of it. Expected
 * results are therefore whole ordered lists of events.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "LocalHttpServer.h"
#include "TestFiles.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/services/AdvertisementService.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/WebClient.h"

using namespace engine;
using engine::testing::HttpExchange;
using engine::testing::HttpResponse;
using engine::testing::LocalHttpServer;
using engine::testing::TempDir;

namespace {

// The argument vectors the recorder saw, one per run.
std::vector<std::vector<std::string>> ReadRecord(const std::string& file) {
    // In the record a NUL byte ends each argument, and one more NUL with nothing before it ends
    // the run. The bytes "a\0b\0\0" are read as follows: i=1 stores "a" and start becomes 2, i=3
    // stores "b" and start becomes 4, and i=4 equals start, so the run {a, b} is closed. An empty
    // argument would look like the end of a run, so the recorder must not be given one.
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string data = buffer.str();
    // One open run always sits at the back, ready to take arguments, so push_back below never
    // meets an empty vector.
    std::vector<std::vector<std::string>> runs(1);
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '\0') {
            continue;
        }
        if (i == start) {
            runs.emplace_back();
        } else {
            runs.back().push_back(data.substr(start, i - start));
        }
        start = i + 1;
    }
    // Drops the run left open after the last terminator. A missing or empty file leaves just that
    // one, so the result is then an empty list rather than one empty run.
    runs.pop_back();
    return runs;
}

// Holds what a shell would act on: a separator, a home shortcut, two forms of command
// substitution, both quotes, a pipe and a redirection. Passed through a shell, it would be split
// or would create /tmp/x; passed as an argument vector, it arrives unchanged.
const char* const NASTY_URL = "https://example.test/a?b=1;rm -rf ~&c=$(touch /tmp/x)`id` 'q' \"d\" | e > f";

} // namespace

TEST(UrlOpenerTest, UrlIsOneArgumentNeverAShell) {
    TempDir temp;
    const std::string record = temp / "argv";
    UrlOpener::Options options;
    options.systemOpener = {ARGV_RECORDER, record};
    UrlOpener opener(options, nullptr);
    ASSERT_TRUE(opener.OpenURL(NASTY_URL));
    // The first child has to finish before the second starts, or the two could write the record in
    // either order and runs[0] would not surely be the first URL.
    ASSERT_TRUE(opener.WaitForChildren(5.0));
    ASSERT_TRUE(opener.OpenURL("mailto:someone@example.test"));
    ASSERT_TRUE(opener.WaitForChildren(5.0));
    const auto runs = ReadRecord(record);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], std::vector<std::string>{NASTY_URL});
    EXPECT_EQ(runs[1], std::vector<std::string>{"mailto:someone@example.test"});
    // An old /tmp/x from something else must not fail the test, so only a file written in the last
    // 10 seconds counts. The existence check comes first because last_write_time throws on a
    // missing path.
    EXPECT_FALSE(std::filesystem::exists("/tmp/x") &&
                 std::filesystem::last_write_time("/tmp/x") >
                     std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));
}

TEST(UrlOpenerTest, RefusesWhatIsNotAUrl) {
    UrlOpener::Options options;
    options.mode = UrlOpener::Mode::Headless;
    UrlOpener opener(options, nullptr);
    // Each entry breaks a different rule: no text at all, a leading dash that a program would take
    // for an option, no scheme, a scheme that starts with a digit, an empty scheme, and control
    // characters (a newline and 0x7f) behind an otherwise good URL.
    for (const char* url : {"", "-rf", "--help", "no scheme here", "1http://x", ":x", "http://x\n", "http://x\x7f"}) {
        EXPECT_FALSE(opener.OpenURL(url)) << url;
    }
    // Headless mode lists what it accepts, so an empty list shows that a refused URL is not
    // recorded either.
    EXPECT_TRUE(opener.OpenedUrls().empty());
}

TEST(UrlOpenerTest, HeadlessRecordsInsteadOfOpening) {
    TempDir temp;
    UrlOpener::Options options;
    options.mode = UrlOpener::Mode::Headless;
    // The recorder is set as the system opener although headless mode must not start it; the
    // absence of its file at the end is the proof.
    options.systemOpener = {ARGV_RECORDER, temp / "argv"};
    UrlOpener opener(options, nullptr);
    ASSERT_TRUE(opener.OpenURL("https://veyra.example/terms"));
    ASSERT_TRUE(opener.OpenURL("wc:abc@1?bridge=x&key=00")); // system wallet route: recorded too
    EXPECT_EQ(opener.OpenedUrls(),
              (std::vector<std::string>{"https://veyra.example/terms", "wc:abc@1?bridge=x&key=00"}));
    // Gives a wrongly started child the time to write its file, so that the check below cannot
    // pass just because it looked too early.
    ASSERT_TRUE(opener.WaitForChildren(1.0));
    EXPECT_FALSE(std::filesystem::exists(temp / "argv"));
}

TEST(UrlOpenerTest, WalletLinksFollowTheWalletOpener) {
    const std::string uri =
        "wc:8a5e5bdc-a0e4@1?bridge=http%3A%2F%2F127.0.0.1%3A9&key="
        "41791102999c339c844880b23950704cc43aa840f3739e365323cda4dfa89e7a";
    // Both openers below log into this one string, so the key check at the end covers the command
    // route and the HTTP route together.
    std::string logged;
    ServiceLog log([&](ServiceLogLevel, const std::string& text) { logged += text + "\n"; });

    // "command": the wallet command runs with the URI as its last argument.
    TempDir temp;
    UrlOpener::Options command;
    command.mode = UrlOpener::Mode::Headless;
    // Headless mode holds back the system opener, but a wallet of kind "command" is still run. The
    // URI is appended after the fixed arguments, so the recorder sees "--open" followed by the
    // URI.
    command.wallet = {"command", "", {ARGV_RECORDER, temp / "argv", "--open"}};
    command.log = log;
    UrlOpener byCommand(command, nullptr);
    ASSERT_TRUE(byCommand.OpenURL(uri));
    ASSERT_TRUE(byCommand.WaitForChildren(5.0)); // one at a time, so the record keeps their order
    ASSERT_TRUE(byCommand.OpenURL("https://metamask.app.link/wc?uri=wc%3Aabc%401")); // a deep link carrying one
    ASSERT_TRUE(byCommand.WaitForChildren(5.0));
    const auto runs = ReadRecord(temp / "argv");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"--open", uri}));

    // "http": the URI is POSTed as {"uri": ...}.
    std::mutex postedLock; // written on the server's thread
    std::string posted;
    LocalHttpServer wallet(
        [&](const HttpExchange& exchange) -> std::optional<std::string> {
            std::lock_guard<std::mutex> guard(postedLock);
            posted = exchange.method + " " + exchange.target + " " + exchange.body;
            return HttpResponse(200, "{}", "application/json");
        },
        false);
    Log frameLog(false);
    MainThreadQueue queue(frameLog);
    WebClient web({.queue = &queue});
    UrlOpener::Options http;
    http.wallet = {"http", wallet.Url("/open"), {}};
    http.log = log;
    UrlOpener byHttp(http, &web);
    ASSERT_TRUE(byHttp.OpenURL(uri));
    // Copies the text while holding the lock, so the comparisons work on a string that the
    // server's thread cannot change under them.
    const auto readPosted = [&] {
        std::lock_guard<std::mutex> guard(postedLock);
        return posted;
    };
    // Polls for at least 4 seconds (2000 rounds of 2 ms) and leaves as soon as a body has arrived.
    // If none comes, posted stays empty and the comparison below fails instead of the test
    // hanging.
    for (int i = 0; i < 2000 && readPosted().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Runs what the web client has queued for this thread so far, so that anything logged from
    // there is in the string before it is searched for the key.
    queue.Drain();
    // dump() without arguments writes no spaces or line breaks, so the body has to match byte for
    // byte, in the form {"uri":"wc:..."}.
    const std::string expected = "POST /open " + nlohmann::json{{"uri", uri}}.dump();
    EXPECT_EQ(readPosted(), expected);
    EXPECT_EQ(logged.find("key="), std::string::npos) << logged; // the session key is never logged
}

namespace {

// Implements all three listener interfaces over one list, so a test can check the order of events
// across initialising, loading and showing, not only within one of them.
struct AdRecorder : IAdInitializationListener, IAdLoadListener, IAdShowListener {
    std::vector<std::string> seen;
    void OnInitializationComplete() override { seen.push_back("init"); }
    void OnInitializationFailed(AdInitializationError error, const std::string&) override {
        seen.push_back(std::string("init-failed ") + AdInitializationErrorName(error));
    }
    void OnAdLoaded(const std::string& id) override { seen.push_back("loaded " + id); }
    void OnAdFailedToLoad(const std::string& id, AdLoadError error, const std::string&) override {
        seen.push_back("load-failed " + id + " " + AdLoadErrorName(error));
    }
    void OnShowFailure(const std::string& id, AdShowError error, const std::string&) override {
        seen.push_back("show-failed " + id + " " + AdShowErrorName(error));
    }
    void OnShowStart(const std::string& id) override { seen.push_back("start " + id); }
    void OnShowClick(const std::string& id) override { seen.push_back("click " + id); }
    void OnShowComplete(const std::string& id, AdShowCompletionState state) override {
        seen.push_back("complete " + id + " " + AdShowCompletionStateName(state));
    }
};

// Uses small steps, as frames would, instead of one large jump. Adding 0.05 repeatedly is inexact,
// so the loop may take one step more than seconds / 0.05; the tests keep their checks well away
// from the exact moment of a change.
void Advance(AdvertisementService& ads, double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
        ads.Update(0.05);
    }
}

} // namespace

TEST(AdvertisementServiceTest, DefaultCycleRunsOnFrameTime) {
    // The load's 0.5 seconds count from the end of the initialisation at 0.1, so it is due at
    // about 0.6. The checks at 0.3 and 0.8 fall on either side of that. The show lasts 2.0
    // seconds, and is checked after 1.0 and after 2.5.
    AdvertisementService ads({.initializeSeconds = 0.1, .loadSeconds = 0.5, .showSeconds = 2.0});
    AdRecorder recorder;
    ads.Initialize("5500101", false, &recorder);
    ads.Load("Android_Rewarded", &recorder); // waits for the initialisation
    EXPECT_TRUE(recorder.seen.empty());      // nothing inside the calls
    Advance(ads, 0.3);
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"init"});
    EXPECT_FALSE(ads.IsLoaded("Android_Rewarded"));
    Advance(ads, 0.5);
    EXPECT_TRUE(ads.IsLoaded("Android_Rewarded"));
    ads.Show("Android_Rewarded", &recorder);
    // Asked for while the first show is still pending. Its failure does not disturb the first
    // show, and it is reported after that show's start, in the order of the calls.
    ads.Show("Android_Rewarded", &recorder);
    Advance(ads, 1.0);
    EXPECT_TRUE(ads.IsShowing());
    Advance(ads, 1.5);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"init", "loaded Android_Rewarded", "start Android_Rewarded",
                                                       "show-failed Android_Rewarded ALREADY_SHOWING",
                                                       "complete Android_Rewarded COMPLETED"}));
    EXPECT_FALSE(ads.IsLoaded("Android_Rewarded")); // used up
}

TEST(AdvertisementServiceTest, ScriptedOutcomes) {
    using Kind = AdvertisementService::ShowOutcome::Kind;
    struct Case {
        const char* name;
        // With nullopt the load succeeds. With an error the show ends in NOT_READY whatever the
        // script for it says, so the show column does not matter in those rows.
        std::optional<AdLoadError> loadError;
        Kind show;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"completed", std::nullopt, Kind::Completed, {"loaded p", "start p", "complete p COMPLETED"}},
        {"skipped", std::nullopt, Kind::Skipped, {"loaded p", "start p", "complete p SKIPPED"}},
        {"unknown", std::nullopt, Kind::Unknown, {"loaded p", "start p", "complete p UNKNOWN"}},
        {"show failed", std::nullopt, Kind::Failed, {"loaded p", "show-failed p VIDEO_PLAYER_ERROR"}},
        {"no fill", AdLoadError::NoFill, Kind::Completed, {"load-failed p NO_FILL", "show-failed p NOT_READY"}},
        {"time-out", AdLoadError::Timeout, Kind::Completed, {"load-failed p TIMEOUT", "show-failed p NOT_READY"}},
    };
    for (const Case& c : cases) {
        // A fresh service for each case keeps scripts and loaded ads from carrying over, since
        // every case uses the same placement "p".
        AdvertisementService ads;
        AdRecorder recorder;
        // No listener is passed here, which is why the expected lists have no "init" entry.
        ads.Initialize("g", true, nullptr);
        Advance(ads, 1.0);
        // Scripts are set before the calls they shape. Their times, 0.2 and 0.5, are shorter than
        // the 0.5 and 1.0 seconds advanced after Load and Show, so each outcome has arrived before
        // the next step.
        ads.ScriptLoad("p", {c.loadError, 0.2});
        ads.ScriptShow("p", {c.show, AdShowError::VideoPlayerError, 0.5, false});
        ads.Load("p", &recorder);
        Advance(ads, 0.5);
        ads.Show("p", &recorder);
        Advance(ads, 1.0);
        EXPECT_EQ(recorder.seen, c.expected) << c.name;
    }
}

TEST(AdvertisementServiceTest, FailuresBeforeAndDuringInitialisation) {
    AdvertisementService ads;
    AdRecorder recorder;
    // Without any Initialize call a load fails rather than waits, unlike a load made while the
    // initialisation is running. Both answers still come only through Update.
    ads.Show("p", &recorder);
    ads.Load("p", &recorder);
    Advance(ads, 0.1);
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"show-failed p NOT_INITIALIZED", "load-failed p INITIALIZE_FAILED"}));

    AdvertisementService empty;
    AdRecorder second;
    // An empty game id is reported to the listener as a failed initialisation, not by the call
    // itself.
    empty.Initialize("", false, &second);
    Advance(empty, 1.0);
    EXPECT_EQ(second.seen, std::vector<std::string>{"init-failed INVALID_ARGUMENT"});

    // A listener that goes away gets nothing more.
    AdvertisementService ads2;
    AdRecorder gone;
    ads2.Initialize("g", false, &gone);
    ads2.Forget(&gone);
    Advance(ads2, 1.0);
    EXPECT_TRUE(gone.seen.empty());
    // Forget silences the listener but does not cancel the work, so the service still becomes
    // ready.
    EXPECT_TRUE(ads2.IsInitialized());
}

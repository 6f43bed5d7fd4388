/*
 * Tests the analytics and remote configuration clients, mostly over real HTTP against a local
 * server, and the parsing and conversion of server values without one. The server calls the test's
 * handler on its own thread, while the clients' callbacks wait in a MainThreadQueue until the test
 * drains it. What the handler shares with the test is therefore locked or atomic, and a test must
 * pump the queue before it looks at the outcome of a request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "LocalHttpServer.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/services/CloudAnalyticsClient.h"
#include "engine/services/RemoteConfigClient.h"
#include "engine/services/WebClient.h"

using namespace engine;
using engine::testing::HttpExchange;
using engine::testing::HttpResponse;
using engine::testing::LocalHttpServer;

namespace {

// Runs the frame loop's share (web callbacks) until the condition holds.
template <typename Condition> bool PumpUntil(MainThreadQueue& queue, Condition condition) {
    // The deadline turns a lost answer into a failed assertion instead of a test that hangs. The
    // condition is tested before the first drain, so one that already holds returns at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        queue.Drain();
    }
    return true;
}

} // namespace

TEST(CloudAnalyticsClientTest, BatchesRetriesAndRefusals) {
    // Guards bodies, which the handler fills on the server's thread and the test reads at the end.
    std::mutex mutex;
    std::vector<nlohmann::json> bodies;
    std::vector<int> answers = {500, 200, 400, 200}; // one per POST, in order
    LocalHttpServer collector(
        [&](const HttpExchange& exchange) -> std::optional<std::string> {
            std::lock_guard lock(mutex);
            bodies.push_back(nlohmann::json::parse(exchange.body));
            // The body was just added, so the first POST has size 1 and takes answers[0], the 500.
            // Requests beyond the fourth would repeat the last answer instead of running past the
            // end.
            const int code = answers[std::min(bodies.size(), answers.size()) - 1];
            return HttpResponse(code, code == 200 ? "{\"accepted\": 1}" : "no", "application/json");
        },
        false);
    Log frameLog(false);
    MainThreadQueue queue(frameLog);
    WebClient web({.queue = &queue});
    // A clock moved by hand makes the time stamps exact. The client's clock reads this variable by
    // reference, so later changes reach it.
    int64_t now = 1700000000000;
    CloudAnalyticsClient::Options options;
    options.analyticsUrl = collector.Url("/analytics");
    options.appInstanceId = "install-1";
    options.clock = [&] { return now; };
    // Two events stay below this batch size, which leaves the interval as the trigger for the
    // first POST.
    options.batchSize = 3;
    options.flushIntervalSeconds = 5.0;
    CloudAnalyticsClient cloud(options, web);
    cloud.SetUserId("user-7");
    cloud.SetUserProperty("veyra_version", "0.1.1");
    cloud.LogEvent("Level_Start", {{"level", std::string("3")}, {"session_length", int64_t{10000}}});
    now += 5;
    cloud.LogEvent("SDKSession_Pause");
    cloud.Update(1.0); // neither a full batch nor the interval
    EXPECT_EQ(collector.Requests(), 0);
    // 1.0 + 4.0 reaches the 5.0 second interval.
    cloud.Update(4.0); // the interval: the first POST, answered 500
    // Both conditions are needed: the server counts a request before it answers, so the count
    // alone can be reached while the client still waits for the reply.
    ASSERT_TRUE(PumpUntil(queue, [&] { return collector.Requests() == 1 && !cloud.InFlight(); }));
    EXPECT_EQ(cloud.Queued(), 2u); // back in the queue
    cloud.Flush();                 // 200
    ASSERT_TRUE(PumpUntil(queue, [&] { return collector.Requests() == 2 && !cloud.InFlight(); }));
    EXPECT_EQ(cloud.Accepted(), 2u);
    EXPECT_EQ(cloud.Queued(), 0u);
    cloud.LogEvent("Bad");
    cloud.Flush(); // 400: refused for good
    ASSERT_TRUE(PumpUntil(queue, [&] { return collector.Requests() == 3 && !cloud.InFlight(); }));
    // Unlike the 500, a 400 doesn't put the event back: the queue is empty although the accepted
    // count stays at 2.
    EXPECT_EQ(cloud.Queued(), 0u);
    EXPECT_EQ(cloud.Accepted(), 2u);

    // The collector's thread is still running here, so the bodies are read under the lock.
    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0], bodies[1]); // the retry sends the same events and time stamps
    // The second event is stamped 5 ms later because now was moved between the two calls. The
    // level stays a string and the session length a number.
    const nlohmann::json expected = nlohmann::json::parse(R"({
        "appInstanceId": "install-1", "userId": "user-7", "userProperties": {"veyra_version": "0.1.1"},
        "events": [
          {"name": "Level_Start", "params": {"level": "3", "session_length": 10000}, "timestampMs": 1700000000000},
          {"name": "SDKSession_Pause", "params": {}, "timestampMs": 1700000000005}]})");
    EXPECT_EQ(bodies[1], expected);
}

TEST(CloudAnalyticsClientTest, DropsEventsOutsideTheLimits) {
    Log frameLog(false);
    MainThreadQueue queue(frameLog);
    WebClient web({.queue = &queue});
    CloudAnalyticsClient::Options options;
    // Nothing calls Update or Flush and the checks look at the queue alone, so no server has to
    // listen here.
    options.analyticsUrl = "http://127.0.0.1:9/analytics";
    options.appInstanceId = "i";
    options.clock = [] { return int64_t{1}; };
    CloudAnalyticsClient cloud(options, web);
    cloud.LogEvent("");
    // One character over the limit for names; the next line does the same for text values, where
    // 1025 is refused and 1024 is accepted below.
    cloud.LogEvent(std::string(101, 'n'));
    cloud.LogEvent("Custom", {{"text", std::string(1025, 't')}});
    cloud.LogEvent("Custom", {{"", int64_t{1}}});
    EXPECT_EQ(cloud.Queued(), 0u);
    cloud.LogEvent("Custom", {{"text", std::string(1024, 't')}, {"big", int64_t{INT64_MAX}}});
    EXPECT_EQ(cloud.Queued(), 1u);
}

TEST(RemoteConfigClientTest, DefaultsFetchAndActivate) {
    // Picks the server's answer. Atomic because the test sets it while the server's thread reads
    // it.
    std::atomic<int> mode{0};
    LocalHttpServer service(
        [&](const HttpExchange&) -> std::optional<std::string> {
            switch (mode.load()) {
            case 0:
                return HttpResponse(
                    200,
                    R"({"version": 4, "parameters": {"veyraActive": false, "NumberPlaysBeforeInterstitials": 5}})");
            case 1:
                return HttpResponse(503, "down");
            default:
                // Valid JSON of the wrong shape. Its version 5 would show up in ActiveVersion() if
                // the answer were taken over.
                return HttpResponse(200, R"({"version": 5, "params": []})");
            }
        },
        false);
    Log frameLog(false);
    MainThreadQueue queue(frameLog);
    WebClient web({.queue = &queue});
    RemoteConfigClient::Options options;
    options.url = service.Url("/remote-config");
    RemoteConfigClient config(options, web);
    EXPECT_EQ(config.CheckDependencies(), RemoteConfigClient::DependencyStatus::Available);
    // The default is the opposite of the server's false, so the value itself tells which of the
    // two is in force.
    config.SetDefaults({{"veyraActive", true}});
    EXPECT_TRUE(config.GetValue("veyraActive").BooleanValue());
    EXPECT_EQ(config.GetValue("veyraActive").Source(), ConfigValueSource::Default);
    EXPECT_EQ(config.GetValue("missing").Source(), ConfigValueSource::Static);

    // Empty until the callback has run, which keeps "no answer yet" apart from a reported failure.
    std::optional<bool> fetched;
    config.Fetch([&](bool ok) { fetched = ok; });
    ASSERT_TRUE(PumpUntil(queue, [&] { return fetched.has_value(); }));
    EXPECT_TRUE(*fetched);
    EXPECT_TRUE(config.GetValue("veyraActive").BooleanValue()); // fetched, not yet active
    EXPECT_TRUE(config.Activate());
    EXPECT_FALSE(config.GetValue("veyraActive").BooleanValue());
    EXPECT_EQ(config.GetValue("veyraActive").Source(), ConfigValueSource::Remote);
    EXPECT_EQ(config.GetValue("NumberPlaysBeforeInterstitials").LongValue(), 5);

    // Failed or malformed fetches keep the active values.
    for (const int failing : {1, 2}) {
        mode = failing;
        // Without the reset, PumpUntil would return at once on the previous round's result.
        fetched.reset();
        config.Fetch([&](bool ok) { fetched = ok; });
        ASSERT_TRUE(PumpUntil(queue, [&] { return fetched.has_value(); }));
        EXPECT_FALSE(*fetched);
        // The failed fetch left nothing new to activate.
        EXPECT_FALSE(config.Activate());
        EXPECT_EQ(config.GetValue("veyraActive").Source(), ConfigValueSource::Remote);
        EXPECT_EQ(config.ActiveVersion(), 4);
    }

    // Options without a URL make the client report itself unavailable.
    RemoteConfigClient offline(RemoteConfigClient::Options{}, web);
    EXPECT_EQ(offline.CheckDependencies(), RemoteConfigClient::DependencyStatus::UnavailableMissing);
}

TEST(ConfigValueTest, ConversionsOfServerValues) {
    struct Case {
        const char* value;
        bool boolean;
        int64_t number;
        double real;
    };
    // Text and numbers convert by different rules: "on" is true yet has no numeric value, while
    // "12" gives a number but isn't a word for true. 2.9 loses its fraction as an integer, and
    // 18446744073709551615, which is 2^64 - 1, is cut down to INT64_MAX.
    const Case cases[] = {
        {"true", true, 1, 1.0},
        {"\"on\"", true, 0, 0.0},
        {"\"12\"", false, 12, 12.0},
        {"2.9", true, 2, 2.9},
        {"-7", true, -7, -7.0},
        {"null", false, 0, 0.0},
        {"1e300", true, INT64_MAX, 1e300}, // saturates instead of leaving the range
        {"-1e300", true, INT64_MIN, -1e300},
        {"18446744073709551615", true, INT64_MAX, 18446744073709551615.0},
    };
    for (const Case& c : cases) {
        const ConfigValue value(nlohmann::json::parse(c.value), ConfigValueSource::Remote);
        EXPECT_EQ(value.BooleanValue(), c.boolean) << c.value;
        EXPECT_EQ(value.LongValue(), c.number) << c.value;
        EXPECT_DOUBLE_EQ(value.DoubleValue(), c.real) << c.value;
    }
}

TEST(RemoteConfigClientTest, ParseAnswer) {
    struct Case {
        const char* text;
        bool ok;
        int64_t version;
        const char* reason;
    };
    // A missing or null version counts as 0. One that is a string or doesn't fit int64_t rejects
    // the whole answer, where ConfigValue would convert or saturate it.
    const Case cases[] = {
        {R"({"version": 4, "parameters": {"veyraActive": false}})", true, 4, ""},
        {R"({"parameters": {}})", true, 0, ""},
        {R"({"version": null, "parameters": {}})", true, 0, ""},
        {R"({"version": 4, "parameters": )", false, 0, "not valid JSON"},
        {"[]", false, 0, "no \"parameters\" object"},
        {R"({"version": 5, "params": {}})", false, 0, "no \"parameters\" object"},
        {R"({"parameters": [1]})", false, 0, "no \"parameters\" object"},
        {R"({"version": "4", "parameters": {}})", false, 0, "\"version\" must be"},
        {R"({"version": 1e300, "parameters": {}})", false, 0, "\"version\" must be"},
        {R"({"version": 18446744073709551615, "parameters": {}})", false, 0, "\"version\" must be"},
    };
    for (const Case& c : cases) {
        nlohmann::json parameters;
        // Starts at a value no case expects, so a version of 0 proves that ParseAnswer wrote it.
        int64_t version = -1;
        std::string reason;
        EXPECT_EQ(RemoteConfigClient::ParseAnswer(c.text, &parameters, &version, &reason), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(version, c.version) << c.text;
            EXPECT_TRUE(parameters.is_object()) << c.text;
        } else {
            // The expected reason is a fragment, so the rest of the message may change freely.
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << " -> " << reason;
        }
    }
}

/*
 * Runs the analytics sinks against a test rig and reads back what the recording cloud or the test
 * backend received. A test sets the rig's switches, calls Build for the hub, then sends events
 * through GameEvents and the hub or straight into a SolvoAnalytic it makes itself. Tests of the
 * second kind set withSolvo to false first, so their own sink is the one whose counters and replay
 * ids they check. Delivery to the backend is asynchronous, so a test polls with WaitFor until the
 * expected count is reached and only then compares order and content. Two tests use a second rig
 * over the same queue file to play a later run of the program.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AnalyticsRig.h"
#include "sdk/analytics/VeyraEvent.h"

using namespace analytics_test;
using client_test::WaitFor;
using Solvo::Platform::VQClient::AnalyticsEvent;
using Solvo::Platform::VQClient::ErrorCode;

namespace {

// Keeps the given order, so one vector comparison checks order, loss and duplicates together: a
// lost event leaves a gap in replay-1, replay-2, replay-3 and one delivered twice repeats its id.
std::vector<std::string> ReplayIds(const std::vector<AnalyticsEvent>& events) {
    std::vector<std::string> out;
    for (const AnalyticsEvent& e : events)
        out.push_back(e.Replay_id());
    return out;
}

// Three level events are made before Init, so the sink has to store them. Init lets them out ahead
// of the session's own start event, which is why SDKSession_Start is last in the expected names.
TEST(CloudAnalyticTest, EventsBeforeInitGoOutInOrderRightAfterIt) {
    AnalyticsRig rig;
    rig.withSolvo = false;
    VeyraAnalytics& analytics = rig.Build();
    GameEvents events(analytics);
    events.OnLevelStarted(1, 0);
    events.OnLevelFailed(1, 1.0f);
    events.OnLevelStarted(2, 0);
    EXPECT_TRUE(rig.cloud.events.empty());
    EXPECT_TRUE(rig.Logged("[VeyraSDK]|[CloudAnalytic] Veyra SDK is not initialized yet, storing events"));
    analytics.Init();
    EXPECT_EQ(rig.cloud.Names(),
              (std::vector<std::string>{"Level_Start", "Level_Failed", "Level_Start", "SDKSession_Start"}));
    // Init also gives the service the user id and the version properties. The whole vector is
    // compared, so an extra property or another order fails as well.
    EXPECT_EQ(rig.cloud.userId, std::optional<std::string>("vq-user"));
    EXPECT_EQ(rig.cloud.properties, (std::vector<std::pair<std::string, std::string>>{{"veyra_version", "0.1.1"},
                                                                                      {"veyra_app_version", "0.1.0"}}));
    EXPECT_TRUE(rig.Logged("[VeyraSDK]|[CloudAnalytic] Initialized"));
}

// Follows one session through both sinks, because they encode the same event differently: the
// cloud sink keeps session_length as an int64_t, the backend gets it as text, and sdk_active goes
// to the backend alone, on the session end.
TEST(SinksTest, SessionLengthAndSdkActiveAsEachSinkSendsThem) {
    AnalyticsRig rig;
    ASSERT_TRUE(rig.client.LogIn());
    // Has to be set before Init, which takes the session start from this clock. The start
    // 1700000000000 plus the 10000 advanced later gives the pause time 1700000010000 and the
    // length 10000.
    rig.client.clock->Set(1'700'000'000'000);
    VeyraAnalytics& analytics = rig.Build();
    analytics.Init();
    rig.client.clock->Advance(10'000);
    analytics.OnAppPause(true);
    // Changed after Build, Init and the pause, so the "False" found in the session end shows that
    // the value is read when that event is made.
    rig.sdkActive = false;
    analytics.OnAppQuit();

    ASSERT_EQ(rig.cloud.Names(), (std::vector<std::string>{"SDKSession_Start", "SDKSession_Pause", "SDKSession_End"}));
    const engine::CloudParameter* length = rig.cloud.Find(1, "session_length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(std::get<int64_t>(length->value), 10'000) << "the cloud sink sends it as a number";
    EXPECT_EQ(rig.cloud.Find(2, "sdk_active"), nullptr);
    EXPECT_EQ(rig.cloud.flushes, 1) << "the end of a session sends what waits";

    // The events may arrive after OnAppQuit has returned. Waiting for exactly three also keeps the
    // indexed reads below in range.
    ASSERT_TRUE(WaitFor([&] { return rig.BackendEvents().size() == 3; }));
    const std::vector<AnalyticsEvent> sent = rig.BackendEvents();
    EXPECT_EQ(sent[0].Name(), "SDKSession_Start");
    EXPECT_EQ(sent[0].Data().at("session_start_time"), "1700000000000");
    EXPECT_EQ(sent[0].Data().count("sdk_active"), 0u);
    EXPECT_EQ(sent[1].Data().at("session_length"), "10000");
    EXPECT_EQ(sent[1].Data().at("session_pause_time"), "1700000010000");
    EXPECT_EQ(sent[1].Data().count("sdk_active"), 0u);
    EXPECT_EQ(sent[2].Name(), "SDKSession_End");
    EXPECT_EQ(sent[2].Data().at("sdk_active"), "False");
    EXPECT_EQ(sent[2].Data().count("nft_token_address"), 1u);
    EXPECT_EQ(sent[2].Data().count("play_time"), 1u);
    for (const AnalyticsEvent& e : sent) {
        EXPECT_EQ(e.GameSessionID(), analytics.CurrentSession()->Id());
        // Only tests that the optional field was filled in; its value is not looked at.
        EXPECT_TRUE(e.isset.isOffline);
    }
}

// Two gates are passed in turn. Before its Init the sink stores events itself; after it, the
// client holds what it was handed until the login, and further events queue in the sink. All three
// must still arrive in the order they were made.
TEST(SolvoAnalyticTest, WaitsForThePlatformAndSendsWhatWaitedWithTheNextEvent) {
    AnalyticsRig rig;
    rig.withSolvo = false;
    VeyraAnalytics& analytics = rig.Build();
    SolvoAnalytic sink(analytics, rig.SolvoOptions());
    EventParameters p{{"level", "1"}};
    sink.SendLevelStartedEvent(p);
    EXPECT_TRUE(rig.Logged("[VeyraSDK]|[SolvoAnalytic] Veyra SDK is not initialized yet"));
    sink.Init(); // hands the stored event to the client, which holds it until it is logged in
    EXPECT_EQ(sink.Sent(), 1u);
    sink.SendLevelFailedEvent(p);
    EXPECT_TRUE(rig.Logged("Solvo Platform not initialized yet, storing events to send when Platform initializes"));
    // The first event counts as sent although the client still holds it, while the second stays in
    // the sink: Sent 1 and Queued 1 add up to the two events made so far.
    EXPECT_EQ(sink.Queued(), 1u);
    EXPECT_EQ(sink.Sent(), 1u);

    ASSERT_TRUE(rig.client.LogIn());
    sink.SendLevelStartedEvent(p);
    ASSERT_TRUE(WaitFor([&] { return sink.Acknowledged() == 3; }));
    EXPECT_EQ(ReplayIds(rig.BackendEvents()), (std::vector<std::string>{"replay-1", "replay-2", "replay-3"}));
    EXPECT_TRUE(rig.Logged("Removing analytic event with name:Level_Start, because event successfully sended"));
}

// The first attempt fails with a service error, the client gives the request up and the sink has
// to take both events back. They then leave with the next event, ahead of it, as one batch of
// three.
TEST(SolvoAnalyticTest, ABatchFailedAsInvalidDataComesBackAheadOfTheNextEvent) {
    AnalyticsRig rig;
    rig.withSolvo = false;
    ASSERT_TRUE(rig.client.LogIn());
    std::atomic<int> calls{0};
    rig.client.backend->onTrack = [&](const std::vector<AnalyticsEvent>&, std::stop_token) -> bool {
        // fetch_add returns the count before the addition, so 0 picks out the first attempt alone.
        if (calls.fetch_add(1) == 0) throw client_test::MakeServiceError(ErrorCode::InvalidCredentials);
        return true;
    };
    VeyraAnalytics& analytics = rig.Build();
    SolvoAnalytic sink(analytics, rig.SolvoOptions());
    EventParameters p{{"level", "1"}};
    // Both events are stored before Init, so they leave in one batch and the single failure hits
    // both. That is what makes Queued reach 2 below.
    sink.SendLevelStartedEvent(p);
    sink.SendLevelFailedEvent(p);
    sink.Init();
    ASSERT_TRUE(WaitFor([&] { return sink.Queued() == 2; })) << "the client dropped the batch: the sink keeps it";
    EXPECT_TRUE(rig.Logged("Analytic event/s Request Failed with Status:FailedInvalidData"));
    sink.SendLevelStartedEvent(p);
    ASSERT_TRUE(WaitFor([&] { return sink.Acknowledged() == 3; }));
    const auto batches = rig.client.backend->Batches();
    // The failed attempt is not among the recorded batches, so one is expected although the hook
    // ran more than once. The assertion also guards batches[0].
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(ReplayIds(batches[0]), (std::vector<std::string>{"replay-1", "replay-2", "replay-3"}));
}

// Unlike a rejected batch, a timed-out request stays with the client, which repeats it. The sink
// must therefore not take the events back, or they would arrive twice.
TEST(SolvoAnalyticTest, ATimedOutBatchIsSentAgainByTheClientAloneAndArrivesOnce) {
    AnalyticsRig rig;
    rig.withSolvo = false;
    ASSERT_TRUE(rig.client.LogIn());
    std::atomic<int> calls{0};
    rig.client.backend->onTrack = [&](const std::vector<AnalyticsEvent>&, std::stop_token stop) -> bool {
        if (calls.fetch_add(1) == 0) {
            // The first answer never comes and the time-out fires; later attempts wait for their answer again.
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            // The predicate is false at each check, so neither a notification nor a spurious
            // wake-up ends this wait, only the stop token. The _any variant is needed because
            // std::condition_variable has no overload taking a stop_token.
            cv.wait(lock, stop, [] { return false; });
            // Cleared before the exception leaves the hook, since the client may repeat the
            // request as soon as it sees the failure.
            rig.client.sleeper->fireTimeouts = false;
            throw Solvo::Platform::Thrift::OperationCanceledException();
        }
        return true;
    };
    VeyraAnalytics& analytics = rig.Build();
    SolvoAnalytic sink(analytics, rig.SolvoOptions());
    EventParameters p{{"level", "1"}};
    sink.SendLevelStartedEvent(p);
    sink.SendLevelFailedEvent(p);
    // Turned on only here, so the login is already over when time-outs begin to fire, and the
    // request sent by Init is the one they hit.
    rig.client.sleeper->fireTimeouts = true;
    sink.Init();
    // The streamed lambda runs only when the assertion fails; it then joins the captured console
    // lines into the message.
    ASSERT_TRUE(WaitFor([&] { return sink.Acknowledged() == 2; })) << [&] {
        std::string all;
        for (const std::string& l : rig.client.console->Lines())
            all += l + "\n";
        return all;
    }();
    EXPECT_TRUE(rig.Logged("Analytic event/s Request Failed with Status:"));
    // A lower bound, as one time-out makes one repeat necessary but does not rule out further
    // attempts.
    EXPECT_GE(calls.load(), 2);
    EXPECT_EQ(sink.Queued(), 0u) << "the client kept the request, so the sink did not take it back";
    // One more event gives a duplicate the chance to show: a copy still kept by the sink would go
    // out with it and repeat an id.
    sink.SendLevelStartedEvent(p);
    ASSERT_TRUE(WaitFor([&] { return sink.Acknowledged() == 3; }));
    std::vector<std::string> ids = ReplayIds(rig.BackendEvents());
    EXPECT_EQ(ids, (std::vector<std::string>{"replay-1", "replay-2", "replay-3"}));
}

} // namespace

namespace {

std::vector<std::string> DataKeys(const AnalyticsEvent& e) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : e.Data())
        keys.push_back(key);
    return keys;
}

// Removes what an earlier run left, so old events cannot add to the counts. Call it once per test,
// with a name no other test uses: a second call between two rigs would delete the queue file the
// later one has to read.
std::filesystem::path FreshQueueDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("veyra-sinks-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::shared_ptr<AnalyticsQueueStore> OpenQueue(const std::filesystem::path& dir) {
    std::string error;
    std::shared_ptr<AnalyticsQueueStore> store =
        AnalyticsQueueStore::Open((dir / AnalyticsQueueStore::FILE_NAME).string(), 100, {}, &error);
    // ASSERT_TRUE cannot be used in a function that returns a value. A failed open is reported
    // here with the store's own text, and the null pointer still goes back to the caller.
    EXPECT_TRUE(store) << error;
    return store;
}

} // namespace

// A later login starts a new session; events made before it keep theirs, and their parameters keep their order.
TEST(SolvoAnalyticTest, AnEventKeepsTheSessionItWasMadeInAndTheOrderOfItsParameters) {
    AnalyticsRig rig;
    rig.withSolvo = false;
    VeyraAnalytics& analytics = rig.Build();
    SolvoAnalytic sink(analytics, rig.SolvoOptions());
    analytics.Init();
    sink.Init();
    const int64_t first = analytics.CurrentSession()->Id();
    // These keys are in no sorted order, so a sorting container anywhere on the way would show: it
    // would deliver alpha, mid, zeta.
    sink.SendCustomEvent("Custom", EventParameters{{"zeta", "1"}, {"alpha", "2"}, {"mid", "3"}});
    // A session id is server milliseconds times 10000 plus a random number. With that number
    // unchanged, 5000 ms put the two ids 50,000,000 apart; without the step they would be equal.
    rig.client.clock->Advance(5000);
    rig.loggedIn.Invoke(); // the session expired and a new login went through
    const int64_t second = analytics.CurrentSession()->Id();
    ASSERT_NE(first, second);
    sink.SendLevelStartedEvent(EventParameters{{"level", "2"}});

    ASSERT_TRUE(rig.client.LogIn());
    sink.SendLevelStartedEvent(EventParameters{{"level", "3"}});
    ASSERT_TRUE(WaitFor([&] { return sink.Acknowledged() == 3; }));
    const std::vector<AnalyticsEvent> sent = rig.BackendEvents();
    ASSERT_EQ(sent.size(), 3u);
    // The first two events waited through the session change and the login, so each has to carry
    // the id that was current when it was made, not when it was sent.
    EXPECT_EQ(sent[0].GameSessionID(), first);
    EXPECT_EQ(DataKeys(sent[0]), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(sent[1].GameSessionID(), second);
    EXPECT_EQ(sent[2].GameSessionID(), second);
}

// Switched off, the sink takes nothing more; what it stored before goes out with a later run, with the session
// it was made in and its parameters in their order.
TEST(SolvoAnalyticTest, SwitchedOffItAcceptsNothingAndALaterRunSendsWhatWasStoredAsItWasMade) {
    const auto dir = FreshQueueDir("switched-off");
    int64_t firstSession = 0;
    {
        // The scope ends the first run: its hub, sinks and hold on the store are gone before the
        // second rig opens the same file.
        AnalyticsRig first; // never reaches the backend
        first.store = OpenQueue(dir);
        VeyraAnalytics& analytics = first.Build();
        analytics.Init(); // the session start is stored
        firstSession = analytics.CurrentSession()->Id();
        GameEvents(analytics).OnLevelStarted(1, 0);
        analytics.Dispose(); // the remote switch turned the SDK off
        GameEvents(analytics).OnLevelFailed(1, 0.5f);
        analytics.OnAppQuit();
        // The two are the session start and Level_Start; the failed level and the session end come
        // after Dispose and must not raise the count.
        EXPECT_EQ(first.store->Count(), 2u) << "nothing is accepted while the SDK is off";
        EXPECT_TRUE(first.Logged("[SolvoAnalytic] Veyra SDK is off, event not accepted: Level_Failed"));
        EXPECT_TRUE(first.Logged("[CloudAnalytic] Veyra SDK is off, event not accepted: SDKSession_End"));
    }
    AnalyticsRig second;
    // The second run gets its own replay numbers, random number and a later time, so its session
    // id cannot equal the stored one.
    second.replayCounter = 100;
    second.randomValue = 7;
    second.client.clock->Advance(60'000);
    second.store = OpenQueue(dir);
    ASSERT_TRUE(second.client.LogIn());
    VeyraAnalytics& analytics = second.Build();
    analytics.Init();
    // Three are the two events from the file plus this run's own session start, which has to come
    // last.
    ASSERT_TRUE(WaitFor([&] { return second.solvoSink->Acknowledged() == 3; }));
    const std::vector<AnalyticsEvent> sent = second.BackendEvents();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].Name(), "SDKSession_Start");
    EXPECT_EQ(sent[1].Name(), "Level_Start");
    EXPECT_EQ(sent[0].GameSessionID(), firstSession);
    EXPECT_EQ(sent[1].GameSessionID(), firstSession);
    EXPECT_EQ(DataKeys(sent[1]),
              (std::vector<std::string>{"level", "score", "owner_address", "scholar_address", "selected_nft_id",
                                        "nft_rewardable", "nft_token_address", "play_time"}));
    EXPECT_EQ(sent[2].Name(), "SDKSession_Start");
    EXPECT_NE(sent[2].GameSessionID(), firstSession);
    EXPECT_EQ(sent[2].GameSessionID(), analytics.CurrentSession()->Id());
}

// A backlog larger than the window goes out in order, the client never holding more than the window at a time.
TEST(SolvoAnalyticTest, ABacklogIsSentInOrderThroughABoundedWindow) {
    const auto dir = FreshQueueDir("window");
    // Must stay above SolvoAnalytic::MAX_IN_FLIGHT, or Init would send everything at once and the
    // window would not be tested.
    constexpr int BACKLOG = 250;
    {
        AnalyticsRig first; // never reaches the backend
        first.withSolvo = false;
        std::string error;
        first.store = AnalyticsQueueStore::Open((dir / AnalyticsQueueStore::FILE_NAME).string(), 1000, {}, &error);
        VeyraAnalytics& analytics = first.Build();
        // This sink is never initialized, so what it is given stays in the store for the second
        // rig.
        SolvoAnalytic sink(analytics, first.SolvoOptions());
        for (int i = 0; i < BACKLOG; ++i)
            sink.SendLevelStartedEvent(EventParameters{{"level", std::to_string(i)}});
    }
    AnalyticsRig rig;
    rig.withSolvo = false;
    // Keeps new replay numbers away from the stored ones. The ids expected below are replay-1 to
    // replay-250, so they must come from the file and not be given anew on sending.
    rig.replayCounter = 1000;
    std::string error;
    rig.store = AnalyticsQueueStore::Open((dir / AnalyticsQueueStore::FILE_NAME).string(), 1000, {}, &error);
    ASSERT_TRUE(rig.store) << error;
    std::atomic<size_t> mostHeld{0};
    // At each batch, adds up the events in all analytics requests the client holds at that moment
    // and keeps the highest sum. The dynamic_cast gives null for other kinds of request, which are
    // skipped.
    rig.client.backend->onTrack = [&](const std::vector<AnalyticsEvent>&, std::stop_token) {
        size_t held = 0;
        for (const auto& handler : rig.client.client->RequestQueueSnapshot())
            if (auto* track = dynamic_cast<Solvo::Platform::TrackAnalyticsEventsRequestHandler*>(handler.get()))
                held += track->AnalyticsEvents().size();
        if (held > mostHeld.load()) mostHeld.store(held);
        return true;
    };
    ASSERT_TRUE(rig.client.LogIn());
    VeyraAnalytics& analytics = rig.Build();
    SolvoAnalytic sink(analytics, rig.SolvoOptions());
    sink.Init();
    EXPECT_EQ(sink.Sent(), SolvoAnalytic::MAX_IN_FLIGHT) << "the rest waits in the file";
    ASSERT_TRUE(WaitFor([&] { return sink.Acknowledged() == size_t(BACKLOG); }));
    EXPECT_LE(mostHeld.load(), SolvoAnalytic::MAX_IN_FLIGHT);
    std::vector<std::string> expected;
    // Replay numbers start at 1 while the levels start at 0: level 0 is replay-1 and level 249 is
    // replay-250.
    for (int i = 1; i <= BACKLOG; ++i)
        expected.push_back("replay-" + std::to_string(i));
    EXPECT_EQ(ReplayIds(rig.BackendEvents()), expected);
    EXPECT_EQ(sink.Pending(), 0u);
}

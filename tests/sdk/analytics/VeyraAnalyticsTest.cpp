/*
 * Checks the hub's rules for sessions, play time, pauses, parameters and wallet events by
 * comparing what a cloud sink recorded. The fixture builds a new hub for each test, which then
 * drives it through GameEvents, the hub itself or a controller. Two time sources are moved by hand
 * and independently: the server clock gives session ids and start times, the monotonic one
 * measures play time. Init sends SDKSession_Start as event 0, so a test's own events are found
 * from index 1 on.
 */
#include <gtest/gtest.h>

#include "AnalyticsRig.h"
#include "sdk/analytics/EventKeys.h"
#include "sdk/analytics/VeyraAnalyticsController.h"
#include "sdk/analytics/VeyraEvent.h"

using namespace analytics_test;

namespace {

// The analytics hub over a recording cloud sink only, so every call can be read back as the sink got it.
struct ControllerTest : testing::Test {
    AnalyticsRig rig;
    // Not owned: SetUp points it at the hub that the rig's Build returns. It is null before that.
    VeyraAnalytics* analytics = nullptr;
    void SetUp() override {
        rig.withSolvo = false;
        analytics = &rig.Build();
    }
    // A new object on each call is enough, because what must last between calls, such as the play
    // data, is kept by the hub.
    GameEvents Events() { return GameEvents(*analytics); }
    // The text parameters of the n-th cloud event, in their order.
    std::vector<std::pair<std::string, std::string>> Params(size_t n) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& p : rig.cloud.events.at(n).parameters) {
            // A value is text or an int64_t; numbers become decimal text so both compare as
            // strings. Another type would make std::get throw, just as at(n) throws when there is
            // no such event.
            out.emplace_back(p.name, std::holds_alternative<std::string>(p.value)
                                         ? std::get<std::string>(p.value)
                                         : std::to_string(std::get<int64_t>(p.value)));
        }
        return out;
    }
    std::string Param(size_t n, const std::string& key) {
        for (const auto& [k, v] : Params(n))
            if (k == key) return v;
        // A marker instead of an empty string, since a parameter can be present and empty, as
        // owner_address is when no NFT is selected.
        return "<absent>";
    }
};

// Multiplying by 10000 leaves the last four digits to the random number: 1700000000123 and 9998
// give 17000000001239998. That is far below the int64_t limit of about 9.2e18.
TEST_F(ControllerTest, ASessionIdIsServerMillisecondsTimesTenThousandPlusARandomNumber) {
    rig.client.clock->Set(1'700'000'000'123);
    rig.randomValue = 9998;
    analytics->Init();
    ASSERT_NE(analytics->CurrentSession(), nullptr);
    EXPECT_EQ(analytics->CurrentSession()->Id(), 1'700'000'000'123LL * 10000 + 9998);
    EXPECT_EQ(analytics->CurrentSession()->SessionStartTime(), 1'700'000'000'123LL);
    EXPECT_TRUE(rig.Logged("New Session Created With Id:17000000001239998:SessionStartTime:1700000000123"));
    EXPECT_EQ(rig.cloud.Names(), (std::vector<std::string>{"SDKSession_Start"}));

    // A later login (after an expired backend session) starts a new session and sends no start event.
    rig.client.clock->Set(1'700'000'050'000);
    rig.randomValue = 0;
    rig.loggedIn.Invoke();
    // With a random number of 0 the id is the bare product, 17000000500000000.
    EXPECT_EQ(analytics->CurrentSession()->Id(), 1'700'000'050'000LL * 10000);
    EXPECT_EQ(rig.cloud.Names(), (std::vector<std::string>{"SDKSession_Start"}));
}

// The first level runs from 0 to 5000 and gives 5000. The second starts at 6000 and is stopped by
// the pause at 7000, adding 1000; the continue at 9000 does not start the clock again, so
// completing at 12000 still reports 6000.
TEST_F(ControllerTest, PlayTimeCountsOnlyTheLevelsPlayed) {
    analytics->Init();
    auto events = Events();
    struct Step {
        // An absolute reading of the monotonic clock in milliseconds, not the gap since the step
        // before.
        int64_t at;
        std::function<void()> call;
        const char* name; // the cloud event it sends, or none
        // Null where the step's play_time is not checked.
        const char* playTime;
    };
    const std::vector<Step> steps = {
        {0, [&] { events.OnLevelStarted(1, 0); }, "Level_Start", "0"},
        {5000, [&] { events.OnLevelFailed(1, 1.0f); }, "Level_Failed", "5000"},
        {6000, [&] { events.OnLevelStarted(1, 0); }, "Level_Start", "5000"}, // excludes the level it starts
        {7000, [&] { analytics->OnAppPause(true); }, "SDKSession_Pause", nullptr},
        {9000, [&] { analytics->OnAppPause(false); }, "SDKSession_Continue", nullptr}, // no restart of the clock
        {12000, [&] { events.OnLevelCompleted(1, 0); }, "Level_Completed", "6000"},
        {13000, [&] { events.OnLevelStarted(2, 0); }, "Level_Start", "6000"},
        {13000, [&] { events.OnLevelFailed(2, 0.5f); }, "Level_Failed", "6000"}, // no time between: the same
    };
    for (const Step& s : steps) {
        rig.monotonic = s.at;
        // Taken before the call, this count is also the index of the event the call adds.
        const size_t before = rig.cloud.events.size();
        s.call();
        // Each step must add exactly one event. The test stops otherwise, as the fixed indexes
        // used after the loop would no longer fit.
        ASSERT_EQ(rig.cloud.events.size(), before + 1) << s.name;
        EXPECT_EQ(rig.cloud.events.back().name, s.name);
        if (s.playTime) {
            EXPECT_EQ(Param(before, "play_time"), s.playTime) << s.name << " at " << s.at;
        }
    }
    EXPECT_TRUE(rig.Logged("Play Data Stop Watch Stopped. ElapsedMs:5000"));
    EXPECT_EQ(Param(rig.cloud.events.size() - 1, "progression"), "0.5");
    // Event 2 is the first Level_Failed, after the session start and Level_Start. Its 1.0f is
    // written as "1", without a decimal part.
    EXPECT_EQ(Param(2, "progression"), "1");
}

// A pause is taken only while the session runs and a continue only while it is paused; out of
// turn, a call after Init leaves a log line and no event. An ad's start and end act as such a pair
// on the same state, so OnAdEnded here ends the app's own pause.
TEST_F(ControllerTest, PausesAndContinuesAreRefusedOutOfTurn) {
    analytics->OnAppPause(true); // before Init: only the play-time step, nothing sent
    analytics->OnAppPause(false);
    EXPECT_TRUE(rig.cloud.events.empty());

    analytics->Init();
    analytics->OnAppPause(false);
    EXPECT_TRUE(rig.Logged("[AnalyticsController] Current Session Is NOT Paused, Cannot Send Continue Event"));
    analytics->OnAppPause(true);
    analytics->OnAppPause(true);
    EXPECT_TRUE(rig.Logged("[AnalyticsController] Current Session Is Already Paused, Cannot Send Pause Event"));
    Events().OnAdEnded();
    Events().OnAdStarted();
    // Five calls follow Init and three send something: the early continue and the second pause
    // leave no event.
    EXPECT_EQ(rig.cloud.Names(), (std::vector<std::string>{"SDKSession_Start", "SDKSession_Pause",
                                                           "SDKSession_Continue", "SDKSession_Pause"}));
}

TEST_F(ControllerTest, CommonParametersFollowTheirOwnKeysInOrder) {
    analytics->Init();
    Events().OnLevelStarted(3, 7, CustomParameters{{"mode", "arena"}});
    // The order is the call's own keys, then the common ones, then the custom ones. Without a
    // wallet or NFT the common keys are still sent, with empty text or "False".
    EXPECT_EQ(Params(1), (std::vector<std::pair<std::string, std::string>>{{"level", "3"},
                                                                           {"score", "7"},
                                                                           {"owner_address", ""},
                                                                           {"scholar_address", ""},
                                                                           {"selected_nft_id", ""},
                                                                           {"nft_rewardable", "False"},
                                                                           {"nft_token_address", "0xC0FFEE"},
                                                                           {"play_time", "0"},
                                                                           {"mode", "arena"}}));

    // Wallet data is read again for each event, so changing it after Init is enough. The connected
    // wallet becomes scholar_address while owner_address comes from the NFT, so the two can
    // differ.
    rig.hub.WalletData().WalletAddress = "0xscholar";
    auto nft = std::make_shared<NftData>();
    nft->NftId = "7";
    nft->OwnerAddress = "0xowner";
    nft->Rewardable = true;
    rig.hub.WalletData().SetSelectedNftData(nft);
    Events().OnLevelFailed(3, 1.0f);
    EXPECT_EQ(Param(2, "owner_address"), "0xowner");
    EXPECT_EQ(Param(2, "scholar_address"), "0xscholar");
    EXPECT_EQ(Param(2, "selected_nft_id"), "7");
    EXPECT_EQ(Param(2, "nft_rewardable"), "True");
}

// The analytics event goes to the sink either way; only the LevelCompleted callback depends on a
// selected NFT. Level 4 is completed without one and level 5 with one, so the list holds 5 alone.
TEST_F(ControllerTest, LevelCompletedIsRaisedOnlyWithAnNftSelected) {
    analytics->Init();
    std::vector<int> completed;
    analytics->LevelCompleted.Add([&](int level) { completed.push_back(level); });
    Events().OnLevelCompleted(4, 0);
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(rig.cloud.events.back().name, "Level_Completed");
    auto nft = std::make_shared<NftData>();
    nft->NftId = "101";
    rig.hub.WalletData().SetSelectedNftData(nft);
    Events().OnLevelCompleted(5, 0);
    EXPECT_EQ(completed, (std::vector<int>{5}));
}

// One repeated key refuses the whole event; no value is dropped or overwritten to save it. The
// comparison covers the call's own, common and custom keys together, and the caller learns of it
// from the false result and an error line.
TEST_F(ControllerTest, RepeatedParameterKeysAreRefusedAndNothingIsSent) {
    analytics->Init();
    const size_t before = rig.cloud.events.size();
    struct Case {
        const char* what;
        std::function<bool()> call;
    };
    const std::vector<Case> cases = {
        {"a custom key equal to a key of the call",
         [&] {
             return Events().OnLevelStarted(1, 0, CustomParameters{{"level", "9"}});
         }},
        {"a custom key equal to a common key",
         [&] {
             return Events().OnLevelFailed(1, 1.0f, CustomParameters{{"play_time", "1"}});
         }},
        {"two custom keys alike",
         [&] {
             return Events().OnLevelCompleted(1, 0, CustomParameters{{"a", "1"}, {"a", "2"}});
         }},
        {"a custom event with two keys alike",
         [&] {
             return Events().SendCustomEvent("Shop_Open", CustomParameters{{"item", "1"}, {"item", "2"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so a "refused" line found below was written by this case and not
        // by an earlier one.
        rig.capture.Clear();
        EXPECT_FALSE(c.call());
        EXPECT_TRUE(rig.capture.Contains("refused", engine::LogLevel::Error));
        EXPECT_EQ(rig.cloud.events.size(), before);
    }
    // The first case is a level start, so the keys have to be checked before the play clock is
    // started.
    EXPECT_FALSE(analytics->GetPlayData().IsPlaying()) << "a refused level start does not start the clock";
    EXPECT_TRUE(Events().SendCustomEvent("Shop_Open", CustomParameters{{"item", "1"}, {"price", "2"}}));
    // The refused calls added nothing, so this event lands at the index noted at the start. A
    // custom event carries its own keys alone, without the common ones.
    EXPECT_EQ(Params(before), (std::vector<std::pair<std::string, std::string>>{{"item", "1"}, {"price", "2"}}));
}

// Both controllers work on one hub, which holds the session: Init through one is seen by the
// other, and a quit through the second ends the session the first began.
TEST_F(ControllerTest, WalletEventsAndTheSessionEndReachTheSinks) {
    VeyraAnalyticsController controller(*analytics);
    VeyraAnalyticsController monoObject(*analytics); // the orchestrator's second object, same session
    controller.Init();
    EXPECT_TRUE(monoObject.IsInitialized());
    rig.hub.WalletConnectedToPolygon.Invoke("0xabc");
    rig.hub.WalletDisconnected.Invoke("0xabc");
    monoObject.OnAppQuit();
    EXPECT_EQ(rig.cloud.Names(), (std::vector<std::string>{"SDKSession_Start", "Wallet_Connected",
                                                           "Wallet_Disconnected", "SDKSession_End"}));
    EXPECT_EQ(Param(1, "wallet_address"), "0xabc");
    controller.Dispose();
    rig.hub.WalletConnectedToPolygon.Invoke("0xabc"); // unsubscribed
    EXPECT_EQ(rig.cloud.events.size(), 4u);
}

} // namespace

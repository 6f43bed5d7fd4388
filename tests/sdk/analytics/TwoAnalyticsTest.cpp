// Two engines in one process run two analytics hubs: each SDK's session, sinks, wallet events, logger and
// LevelCompleted are its own, whichever SDK is current when they are set up, started or called.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnalyticsRig.h"
#include "SdkEngine.h"
#include "sdk/analytics/VeyraAnalyticsController.h"
#include "sdk/analytics/VeyraEvent.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraSdk.h"

using namespace analytics_test;

namespace {

struct Side {
    // What the SDK's analytics uses outlives the engine, which ends its SDK.
    RecordingCloud cloud;
    engine::Event<> loggedIn;
    sdk_test_support::SdkEngine host;
    VeyraSdk& sdk = host.sdk;
    engine::LogCapture& capture = host.capture;
    int random;
    SdkRegistry::Controllers controllers;

    explicit Side(int random) : random(random) {}
    // The analytics hub and its controller as the registry makes it for this SDK. Hub and logger are not
    // given: they are the SDK's.
    void Join() {
        VeyraAnalyticsOptions options;
        options.loggedIn = &loggedIn;
        options.serverTimeMs = [] { return int64_t(1'700'000'000'000); };
        options.monotonicMs = [] { return int64_t(0); };
        options.randomRange = [r = random](int, int) { return r; };
        options.makeSinks = [this](VeyraAnalytics& analytics) {
            std::vector<std::unique_ptr<IAnalytic>> sinks;
            CloudAnalyticOptions c;
            c.service = &cloud;
            sinks.push_back(std::make_unique<CloudAnalytic>(analytics, c));
            return sinks;
        };
        VeyraAnalytics::Configure(sdk, std::move(options));
        VeyraAnalyticsController::JoinSdk(sdk.Registry());
        controllers = sdk.Registry().CreateControllers(sdk);
    }
    VeyraAnalytics& Analytics() { return VeyraAnalytics::Of(sdk); }
    IController& Controller() { return *controllers.owned.at(0); }
    IMono& Mono() { return *controllers.monos.at(0); }
};

TEST(TwoAnalytics, EachSdkKeepsItsOwnSessionSinksAndEvents) {
    Side a(1);
    Side b(2); // made last: current while a is set up and started
    a.Join();
    b.Join();
    ASSERT_NE(&a.Analytics(), &b.Analytics());
    EXPECT_EQ(&a.Analytics().Hub(), &a.sdk.Hub());
    EXPECT_EQ(&a.Analytics().Logger(), &a.sdk.Logger());

    a.Controller().Init();
    EXPECT_TRUE(a.Analytics().IsInitialized());
    EXPECT_FALSE(b.Analytics().IsInitialized());
    EXPECT_FALSE(b.Controller().IsInitialized());
    EXPECT_EQ(a.cloud.Names(), (std::vector<std::string>{"SDKSession_Start"}));
    EXPECT_TRUE(b.cloud.events.empty());
    EXPECT_TRUE(a.capture.Contains("New Session Created With Id:17000000000000001"));
    EXPECT_FALSE(b.capture.Contains("New Session Created")) << "a logs through its own SDK";

    b.Controller().Init();
    ASSERT_NE(b.Analytics().CurrentSession(), nullptr);
    EXPECT_EQ(a.Analytics().CurrentSession()->Id(), 1'700'000'000'000LL * 10000 + 1);
    EXPECT_EQ(b.Analytics().CurrentSession()->Id(), 1'700'000'000'000LL * 10000 + 2);

    // A wallet, a pause and a quit on one SDK reach its sinks only.
    a.sdk.Hub().WalletConnectedToPolygon.Invoke("0xaaaa");
    a.Mono().OnAppPause(true);
    EXPECT_TRUE(a.Analytics().CurrentSession()->IsPaused());
    EXPECT_FALSE(b.Analytics().CurrentSession()->IsPaused());
    b.Mono().OnAppPause(true); // not refused as "already paused"
    b.Mono().OnAppQuit();
    EXPECT_EQ(a.cloud.Names(), (std::vector<std::string>{"SDKSession_Start", "Wallet_Connected", "SDKSession_Pause"}));
    EXPECT_EQ(b.cloud.Names(), (std::vector<std::string>{"SDKSession_Start", "SDKSession_Pause", "SDKSession_End"}));

    // The facade is the current SDK's: a level and its LevelCompleted go to that one alone.
    auto nft = std::make_shared<NftData>();
    nft->NftId = "7";
    a.sdk.Hub().WalletData().SetSelectedNftData(nft);
    b.sdk.Hub().WalletData().SetSelectedNftData(nft);
    std::vector<int> completedA, completedB;
    a.Analytics().LevelCompleted.Add([&](int level) { completedA.push_back(level); });
    b.Analytics().LevelCompleted.Add([&](int level) { completedB.push_back(level); });
    a.sdk.MakeCurrent();
    EXPECT_EQ(&VeyraEvent::LevelCompleted(), &a.Analytics().LevelCompleted);
    EXPECT_TRUE(VeyraEvent::OnLevelCompleted(3, 0));
    b.sdk.MakeCurrent();
    EXPECT_TRUE(VeyraEvent::SendCustomEvent("Only_B", {}));
    EXPECT_EQ(completedA, std::vector<int>{3});
    EXPECT_TRUE(completedB.empty());
    EXPECT_EQ(a.cloud.events.back().name, "Level_Completed");
    EXPECT_EQ(b.cloud.events.back().name, "Only_B");
    EXPECT_EQ(a.cloud.events.size(), 4u);
    EXPECT_EQ(b.cloud.events.size(), 4u);

    // Switched off, one SDK accepts nothing more; the other goes on.
    a.Controller().Dispose();
    GameEvents(a.Analytics()).OnLevelStarted(4, 0);
    GameEvents(b.Analytics()).OnLevelStarted(4, 0);
    EXPECT_EQ(a.cloud.events.size(), 4u);
    EXPECT_EQ(b.cloud.Names().back(), "Level_Start");
}

TEST(TwoAnalytics, ConfiguringOneSdkLeavesTheOtherAsItWas) {
    Side a(1);
    Side b(2);
    a.Join();
    b.Join();
    b.Controller().Init();
    VeyraAnalytics& before = b.Analytics();
    a.sdk.MakeCurrent();
    VeyraAnalytics::Configure({}); // the facade: the current SDK's only
    EXPECT_EQ(&b.Analytics(), &before);
    EXPECT_TRUE(b.Controller().IsInitialized());
    // a's controller acts on its fresh hub, which has no sinks.
    a.Controller().Init();
    EXPECT_TRUE(a.Analytics().IsInitialized());
    EXPECT_TRUE(a.Analytics().Sinks().empty());
    EXPECT_TRUE(a.cloud.events.empty());
}

} // namespace

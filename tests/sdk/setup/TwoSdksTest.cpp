// Two engines in one process run two SDKs: the static API reaches the SDK of the engine that ran last (or was
// made current), and what one SDK holds (wallet, analytics, class-wide events, orchestrator, the dispatcher's
// list) never shows in the other.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RecordingSink.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/services/Resources.h"
#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/analytics/VeyraEvent.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraConfigs.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/setup/VeyraSdkSetup.h"
#include "sdk/wallet/VeyraCallsController.h"

namespace VeyraSDK::Scripts {
namespace {

struct Side {
    engine::Engine engine{[] {
        engine::EngineConfig c;
        c.consoleLog = false;
        return c;
    }()};
    VeyraSdk& sdk = VeyraSdk::Of(engine);
    std::vector<std::pair<std::string, EventParameters>> analytics; // what this side's sink heard
    engine::Event<> loggedIn;

    Side() {
        sdk.MakeCurrent();
        Analytics::VeyraAnalyticsOptions options;
        options.hub = &sdk.Hub();
        options.loggedIn = &loggedIn;
        options.makeSinks = [this](Analytics::VeyraAnalytics&) {
            std::vector<std::unique_ptr<IAnalytic>> sinks;
            sinks.push_back(std::make_unique<sdk_test_support::RecordingSink>(&analytics));
            return sinks;
        };
        Analytics::VeyraAnalytics::Configure(std::move(options));
        engine.Start();
    }
    ~Side() { engine.Quit(); }
    // A dispatcher with no list of its own: it runs this engine's SDK's.
    void AddDispatcher() {
        engine.GetScene().CreateObject("MainThreadDispatcher").AddComponent<MainThreadDispatcher>();
        engine.Frame(1.0 / 60.0); // started: posts from other threads cross through this engine's queue
    }
};

TEST(TwoSdks, EachEngineKeepsItsOwnWalletAnalyticsEventsAndOrchestrator) {
    Side a;
    Side b;

    // The frame loop makes its engine's SDK the static API's.
    a.engine.Frame(1.0 / 60.0);
    EXPECT_EQ(&VeyraSdk::Current(), &a.sdk);
    b.engine.Frame(1.0 / 60.0);
    EXPECT_EQ(&VeyraSdk::Current(), &b.sdk);

    struct Case {
        Side* side;
        const char* address;
        const char* event;
        int nftCount;
    };
    for (const Case& c : {Case{&a, "0xaaaa", "Only_A", 3}, Case{&b, "0xbbbb", "Only_B", 5}}) {
        c.side->engine.Frame(1.0 / 60.0);
        VeyraController::WalletData().WalletAddress = c.address;
        EXPECT_TRUE(Analytics::VeyraEvent::SendCustomEvent(c.event, {}));
        VeyraCallsController::WalletNftCountReceived().Invoke(c.nftCount);
    }
    EXPECT_EQ(a.sdk.Hub().WalletData().WalletAddress, "0xaaaa");
    EXPECT_EQ(b.sdk.Hub().WalletData().WalletAddress, "0xbbbb");
    ASSERT_EQ(a.analytics.size(), 1u);
    EXPECT_EQ(a.analytics[0].first, "Only_A");
    ASSERT_EQ(b.analytics.size(), 1u);
    EXPECT_EQ(b.analytics[0].first, "Only_B");

    // A class-wide event raised in one SDK is heard by that SDK's listeners only.
    std::vector<int> heardA, heardB;
    a.sdk.Part<WalletEvents>().WalletNftCountReceived.Add([&](int n) { heardA.push_back(n); });
    b.sdk.Part<WalletEvents>().WalletNftCountReceived.Add([&](int n) { heardB.push_back(n); });
    a.sdk.MakeCurrent();
    VeyraCallsController::WalletNftCountReceived().Invoke(7);
    EXPECT_EQ(heardA, std::vector<int>{7});
    EXPECT_TRUE(heardB.empty());

    // Each engine's orchestrator sits on its own SDK, whichever is current when it is made.
    VeyraController* orchestrators[2] = {};
    Side* sides[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        b.sdk.MakeCurrent();
        VeyraControllerOptions options;
        options.loggedIn = &sides[i]->loggedIn;
        options.disposePlatform = [] {};
        orchestrators[i] =
            &sides[i]->engine.GetScene().CreateObject("VeyraController").AddComponent<VeyraController>(options);
    }
    EXPECT_EQ(&orchestrators[0]->OwnHub(), &a.sdk.Hub());
    EXPECT_EQ(&orchestrators[1]->OwnHub(), &b.sdk.Hub());
    a.engine.Frame(1.0 / 60.0);
    b.engine.Frame(1.0 / 60.0);
    a.loggedIn.Invoke();
    EXPECT_TRUE(orchestrators[0]->IsInitialized());
    EXPECT_FALSE(orchestrators[1]->IsInitialized()) << "the other engine's login has not come";
    EXPECT_TRUE(a.sdk.Hub().IsInitialized());
    EXPECT_FALSE(b.sdk.Hub().IsInitialized());
}

TEST(TwoSdks, WorkPostedToOneSdkRunsOnlyOnThatEnginesFrameLoop) {
    Side a;
    Side b;
    a.AddDispatcher();
    b.AddDispatcher();
    ASSERT_NE(&a.sdk.Pending(), &b.sdk.Pending());

    std::vector<std::string> ranOn; // frame loop only
    Side* running = nullptr;
    auto frame = [&](Side& side) {
        running = &side;
        side.engine.Frame(1.0 / 60.0);
        running = nullptr;
    };
    // From a backend thread, by the handle it took when it was set up; from the frame loop through the facade.
    std::thread([&, pending = a.sdk.PendingHandle()] {
        pending->Add([&] { ranOn.push_back(running == &a ? "a" : "elsewhere"); }, 0.0f, false);
    }).join();
    b.sdk.MakeCurrent();
    MainThreadDispatcher::AddMainThreadCallback([&] { ranOn.push_back(running == &b ? "b" : "elsewhere"); });
    for (int i = 0; i < 3; ++i)
        frame(b);
    EXPECT_EQ(ranOn, std::vector<std::string>{"b"}) << "b's frames run b's list only";
    frame(a);
    EXPECT_EQ(ranOn, std::vector<std::string>{"b"}) << "the same tick rule as ever: it runs in the second tick";
    frame(a);
    EXPECT_EQ(ranOn, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(a.sdk.Pending().Count(), 0u);
    EXPECT_EQ(b.sdk.Pending().Count(), 0u);
}

TEST(TwoSdks, WorkPostedAfterAnSdkIsGoneIsDroppedAndTheOtherRunsOn) {
    auto a = std::make_unique<Side>();
    Side b;
    a->AddDispatcher();
    b.AddDispatcher();
    std::shared_ptr<MainThreadDispatcher::PendingList> pending = a->sdk.PendingHandle();
    VeyraHub* goneHub = &a->sdk.Hub();
    std::atomic<int> ran{0};
    std::atomic<bool> stop{false};
    std::atomic<int> posts{0};
    // A backend thread posts all along, the work touching the SDK it was posted to, while that SDK's engine goes.
    std::thread poster([&] {
        while (!stop.load()) {
            pending->Add(
                [&, goneHub] {
                    goneHub->SetIsSocketConnected(true);
                    ran.fetch_add(1);
                },
                0.0f, false);
            posts.fetch_add(1);
            std::this_thread::yield();
        }
    });
    while (posts.load() < 50)
        std::this_thread::yield();
    a->engine.Frame(1.0 / 60.0); // some cross now and wait in the active list, some wait in the queue
    const int before = ran.load();
    a.reset();
    EXPECT_TRUE(pending->Closed());
    const int postsAtEnd = posts.load();
    while (posts.load() < postsAtEnd + 50)
        std::this_thread::yield();
    stop.store(true);
    poster.join();
    EXPECT_EQ(pending->Count(), 0u) << "nothing is kept for an SDK that is gone";
    for (int i = 0; i < 3; ++i)
        b.engine.Frame(1.0 / 60.0);
    EXPECT_EQ(ran.load(), before) << "nothing posted to the gone SDK runs, on any frame loop";

    int onB = 0;
    b.sdk.Pending().Add([&] { ++onB; }, 0.0f, false);
    b.engine.Frame(1.0 / 60.0);
    b.engine.Frame(1.0 / 60.0);
    EXPECT_EQ(onB, 1);
}

TEST(TwoSdks, EachSdkReadsItsOwnConfigurationRecords) {
    Side a;
    Side b;
    engine::Resources shipped(std::string(VEYRA_SOURCE_ROOT) + "/app/assets");
    VeyraConfigStore::Options options;
    options.resources = &shipped;
    VeyraConfigs::Configure(a.sdk, options);
    b.sdk.MakeCurrent(); // the facade reaches b's records, which have no services bound
    EXPECT_NE(&VeyraConfigs::Of(a.sdk), &VeyraConfigs::Of(b.sdk));
    EXPECT_EQ(&VeyraConfigs::Instance(), &VeyraConfigs::Of(b.sdk));
    EXPECT_TRUE(VeyraConfigs::Of(a.sdk).BaseConfig().has_value());
    EXPECT_FALSE(VeyraConfigs::BaseConfig().has_value());
    EXPECT_GT(VeyraConfigs::Of(a.sdk).GetBuildVersionCode(), 0);
    EXPECT_EQ(VeyraConfigs::GetBuildVersionCode(), 0);
}

TEST(TwoSdks, TheSetupReportsOnTheEngineItIsGiven) {
    using Setup::VeyraSdkSetup;
    {
        engine::Engine bare(engine::EngineConfig{0x5EED, false});
        EXPECT_FALSE(VeyraSdkSetup::SdkInitialized(bare));
        EXPECT_FALSE(VeyraSdkSetup::Analytics(bare).available);
        VeyraSdkSetup::QuitSdk(bare);
        VeyraSdkSetup::Uninstall(bare);
        EXPECT_EQ(bare.FindModule<VeyraSdk>(), nullptr) << "asking makes no SDK";
    }
    Side a;
    Side b;
    for (Side* side : {&a, &b}) {
        VeyraControllerOptions options;
        options.loggedIn = &side->loggedIn;
        options.disposePlatform = [] {};
        VeyraController::RegisterTemplate(side->engine.GetTemplates(), options);
        VeyraSdkSetup::CreateSdkObject(side->engine);
        ASSERT_NE(side->sdk.Controller(), nullptr);
        side->engine.Frame(1.0 / 60.0);
    }
    a.loggedIn.Invoke();
    b.sdk.MakeCurrent();
    EXPECT_TRUE(VeyraSdkSetup::SdkInitialized(a.engine));
    EXPECT_FALSE(VeyraSdkSetup::SdkInitialized(b.engine));
}

} // namespace
} // namespace VeyraSDK::Scripts

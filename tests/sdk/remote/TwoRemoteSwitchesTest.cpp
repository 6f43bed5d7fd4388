// Two engines in one process run two remote switches: each SDK's configuration, flag, readiness and events
// are its own, whichever SDK is current when they are set up, initialised or read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeRemote.h"
#include "SdkEngine.h"
#include "engine/core/Log.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/remote/VeyraCloudController.h"
#include "sdk/remote/VeyraRemoteConfig.h"
#include "sdk/remote/VeyraRemoteController.h"

namespace VeyraSDK::Scripts::Remote {
namespace {

struct Side {
    remote_test::FakeRemote service; // outlives the engine, which ends its SDK
    sdk_test_support::SdkEngine host;
    VeyraSdk& sdk = host.sdk;
    engine::LogCapture& capture = host.capture;
    SdkRegistry::Controllers controllers;
    int activated = 0;

    VeyraRemoteConfig& Config() { return VeyraRemoteConfig::Of(sdk); }
    // The cloud and remote controllers as the registry makes them for this SDK, with no logger given: the
    // configuration's is the SDK's.
    void Join() {
        VeyraRemoteConfig::Configure(sdk, &service);
        Config().RemoteValuesActivated.Add([this] { ++activated; });
        VeyraCloudController::JoinSdk(sdk.Registry());
        VeyraRemoteController::JoinSdk(sdk.Registry());
        controllers = sdk.Registry().CreateControllers(sdk);
    }
    void Init() {
        for (auto& controller : controllers.owned)
            controller->Init();
    }
};

TEST(TwoRemoteSwitches, EachSdkFetchesActivatesAndReadsItsOwnFlag) {
    Side a;
    Side b; // made last: current while a is set up and started
    a.service.remote = {{"veyraActive", false}};
    a.Join();
    b.Join();
    ASSERT_EQ(a.controllers.owned.size(), 2u);
    ASSERT_NE(&a.Config(), &b.Config());

    // Subscribed through the facade while b is current: waits for b's remote configuration.
    int bReady = 0;
    b.sdk.MakeCurrent();
    VeyraRemoteController::SubscribeToInit([&] { ++bReady; });

    a.Init();
    EXPECT_EQ(a.service.steps, (std::vector<std::string>{"check", "defaults", "fetch", "activate"}));
    EXPECT_TRUE(b.service.steps.empty());
    EXPECT_EQ(a.activated, 1);
    EXPECT_EQ(b.activated, 0);
    EXPECT_TRUE(a.controllers.owned[1]->IsInitialized());
    EXPECT_FALSE(b.controllers.owned[1]->IsInitialized());
    EXPECT_EQ(bReady, 0) << "a's readiness is not b's";
    EXPECT_TRUE(a.capture.Contains("RemoteConfig configured and ready!"));
    EXPECT_FALSE(b.capture.Contains("RemoteConfig configured and ready!")) << "a logs through its own SDK";

    b.Init();
    EXPECT_EQ(bReady, 1);
    EXPECT_EQ(a.activated, 1);
    EXPECT_EQ(b.activated, 1);

    // The flag is each SDK's, read directly or through the facade of whichever is current.
    EXPECT_FALSE(a.Config().IsVeyraActive());
    EXPECT_TRUE(b.Config().IsVeyraActive());
    struct Case {
        Side* current;
        bool active;
    };
    for (const Case& c : {Case{&a, false}, Case{&b, true}, Case{&a, false}}) {
        c.current->sdk.MakeCurrent();
        EXPECT_EQ(VeyraRemoteController::IsVeyraActive(), c.active);
        EXPECT_EQ(&VeyraRemoteController::RemoteValuesActivated(), &c.current->Config().RemoteValuesActivated);
    }

    // Switching one off leaves the other up.
    a.controllers.owned[1]->Dispose();
    a.controllers.owned[0]->Dispose();
    EXPECT_TRUE(a.Config().RemoteIsDisposed());
    EXPECT_FALSE(b.Config().RemoteIsDisposed());
    EXPECT_TRUE(b.controllers.owned[0]->IsInitialized());
    EXPECT_TRUE(b.controllers.owned[1]->IsInitialized());
}

TEST(TwoRemoteSwitches, ConfiguringOneSdkLeavesTheOtherAsItWas) {
    Side a;
    Side b;
    a.Join();
    b.Join();
    b.Init();
    VeyraRemoteConfig& before = b.Config();
    a.sdk.MakeCurrent();
    VeyraRemoteConfig::Configure(nullptr); // the facade: the current SDK's only
    EXPECT_EQ(&b.Config(), &before);
    EXPECT_TRUE(b.controllers.owned[1]->IsInitialized());
    // a's controllers act on its fresh configuration, which has no service.
    a.Init();
    EXPECT_TRUE(a.service.steps.empty());
    EXPECT_FALSE(a.controllers.owned[0]->IsInitialized());
    EXPECT_TRUE(a.capture.Contains("No cloud services app is configured", engine::LogLevel::Error));
}

} // namespace
} // namespace VeyraSDK::Scripts::Remote

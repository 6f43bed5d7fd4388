/*
 * Runs the cloud and remote controllers over one shared configuration and a fake service, then
 * checks which calls reached the service, which events were raised and how the flag reads. The
 * fake completes each call before returning, so the whole chain has run by the time the later Init
 * returns and no test has to wait.
 */
#include <gtest/gtest.h>

#include "FakeRemote.h"
#include "engine/core/Log.h"
#include "sdk/core/VQLogger.h"
#include "sdk/remote/VeyraCloudController.h"
#include "sdk/remote/VeyraRemoteController.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Remote;
using remote_test::FakeRemote;

namespace {

// Declaration order matters: the capture is built on the log, the configuration on the service and
// logger, and both controllers on the configuration, so each must come after what it uses.
struct RemoteTest : testing::Test {
    engine::Log log{false};
    engine::LogCapture capture{log};
    SdkLogger logger{&log, [] { return std::optional<bool>(true); }};
    FakeRemote service;
    VeyraRemoteConfig config{&service, logger};
    VeyraCloudController cloud{config};
    VeyraRemoteController remote{config};
    int activated = 0;

    // The handler is added first because activation happens inside these Init calls.
    void InitBoth() {
        config.RemoteValuesActivated.Add([this] { ++activated; });
        cloud.Init();
        remote.Init();
    }
};

// With no fetched values the fake's active set stays empty, so GetValue falls through to the
// defaults.
TEST_F(RemoteTest, WithoutNetworkTheValuesStillActivateAndTheSdkStaysOn) {
    service.network = false;
    InitBoth();
    EXPECT_EQ(service.steps, (std::vector<std::string>{"check", "defaults", "fetch", "activate"}));
    EXPECT_EQ(activated, 1);
    EXPECT_TRUE(remote.IsInitialized());
    EXPECT_TRUE(capture.Contains("RemoteConfig configured and ready!"));
    EXPECT_TRUE(config.IsVeyraActive());
    EXPECT_TRUE(capture.Contains("Couldn't Fetched From Remote, Using Default Value:True"));
}

TEST_F(RemoteTest, ARemoteFalseSwitchesTheSdkOff) {
    service.remote = {{"veyraActive", false}};
    InitBoth();
    EXPECT_EQ(activated, 1);
    EXPECT_FALSE(config.IsVeyraActive());
    EXPECT_TRUE(capture.Contains("Fetched From Remote With Value:False"));
}

TEST_F(RemoteTest, TheRemoteSetUpWaitsForTheCloudApp) {
    remote.Init(); // before the cloud app: nothing yet
    EXPECT_TRUE(service.steps.empty());
    cloud.Init();
    EXPECT_EQ(service.steps, (std::vector<std::string>{"check", "defaults", "fetch", "activate"}));
    EXPECT_TRUE(cloud.IsInitialized());
}

// Any later step would show in the list, so the single "check" proves that status 2 ends the chain
// before the defaults are set.
TEST_F(RemoteTest, UnavailableDependenciesLeaveRemoteConfigurationOff) {
    service.dependencyStatus = 2;
    InitBoth();
    EXPECT_TRUE(capture.Contains("Could not resolve all cloud services dependencies: 2", engine::LogLevel::Error));
    EXPECT_EQ(service.steps, (std::vector<std::string>{"check"}));
    EXPECT_EQ(activated, 0);
    EXPECT_FALSE(cloud.IsInitialized());
    EXPECT_TRUE(config.IsVeyraActive()) << "the flag is on until values say otherwise";
}

TEST_F(RemoteTest, SubscribeToInitAfterReadinessRunsTheActionOnceAtOnce) {
    InitBoth();
    int runs = 0;
    config.RemoteSubscribeToInit([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    config.RemoteValuesActivated.Invoke();
    config.RemoteInitialized.Invoke();
    EXPECT_EQ(runs, 1) << "not subscribed to later raisings";
    int before = 0;
    // A second configuration on the same service has its own readiness, so the action is held
    // until its own set-up has run.
    VeyraRemoteConfig fresh(&service, logger);
    fresh.RemoteSubscribeToInit([&] { ++before; });
    EXPECT_EQ(before, 0);
    fresh.CloudInit();
    fresh.RemoteInit();
    EXPECT_EQ(before, 1);
}

TEST_F(RemoteTest, DisposeMarksTheControllersDown) {
    InitBoth();
    remote.Dispose();
    cloud.Dispose();
    EXPECT_FALSE(remote.IsInitialized());
    EXPECT_TRUE(config.RemoteIsDisposed());
    EXPECT_FALSE(cloud.IsInitialized());
}

} // namespace

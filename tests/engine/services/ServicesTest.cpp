#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestFiles.h"
#include "engine/core/Engine.h"
#include "engine/services/AdvertisementService.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/ProtectedStorage.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/Services.h"
#include "engine/services/UrlOpener.h"

using namespace engine;
using engine::testing::TempDir;

namespace {

struct Recorder : IAdInitializationListener {
    int completed = 0;
    void OnInitializationComplete() override { ++completed; }
    void OnInitializationFailed(AdInitializationError, const std::string&) override {}
};

} // namespace

TEST(ServicesTest, OpensFromConfigAndRunsOnTheFrameLoop) {
    TempDir temp;
    temp.Write("assets/Settings/deployment.json",
               R"({"adGameIds": {"android": "A"}, "remoteSettings": {"NumberPlaysBeforeInterstitials": 4}})");
    const std::string over = temp.Write("override.json", R"({"walletOpener": {"kind": "system"}})");
    ServicesConfig config;
    config.dataDir = temp / "data/veyra-arena";
    config.assetsRoot = temp / "assets";
    config.settingsOverride = over;
    config.headless = true;
    std::string instanceId;
    {
        Engine engine(EngineConfig{.consoleLog = false});
        Services& services = engine.UseModule<Services>();
        std::string error;
        ASSERT_TRUE(services.Open(config, &error)) << error;
        EXPECT_FALSE(services.Open(config, &error));
        EXPECT_EQ(services.GetSettings().AdGameId("android"), "A");
        EXPECT_EQ(services.GetRemoteSettings().GetInt("NumberPlaysBeforeInterstitials"), 4);
        EXPECT_TRUE(services.GetUrlOpener().OpenURL("https://veyra.example/"));
        EXPECT_EQ(services.GetUrlOpener().OpenedUrls().size(), 1u); // headless: recorded
        ASSERT_TRUE(services.GetProtectedStorage().Set("save-key-auth-token", "t"));
        instanceId = services.GetPreferences().GetString(Services::KEY_APP_INSTANCE_ID);
        EXPECT_EQ(instanceId.size(), 36u);

        Recorder recorder;
        services.GetAdvertisements().Initialize("A", false, &recorder);
        for (int i = 0; i < 30; ++i) {
            engine.Frame(1.0 / 60.0); // the ads' time is the frames' time
        }
        EXPECT_EQ(recorder.completed, 1);
        services.GetPreferences().SetInt("Level", 3); // not saved by the caller
    }
    struct stat info {};
    ASSERT_EQ(stat(config.dataDir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The engine's orderly end saved what was set, and the instance id is kept.
    PreferencesStore store(config.dataDir + "/" + PreferencesStore::FILE_NAME);
    EXPECT_EQ(store.GetInt("Level"), 3);
    EXPECT_EQ(store.GetString(Services::KEY_APP_INSTANCE_ID), instanceId);
}

TEST(ServicesTest, MalformedSettingsStopTheOpening) {
    TempDir temp;
    temp.Write("assets/Settings/deployment.json", "{}");
    ServicesConfig config;
    config.dataDir = temp / "data";
    config.assetsRoot = temp / "assets";
    config.settingsOverride = temp.Write("override.json", R"({"caFile": 12})");
    Engine engine(EngineConfig{.consoleLog = false});
    std::string error;
    EXPECT_FALSE(engine.UseModule<Services>().Open(config, &error));
    EXPECT_NE(error.find("\"caFile\" must be a text"), std::string::npos) << error;
    EXPECT_FALSE(engine.UseModule<Services>().IsOpen());
}

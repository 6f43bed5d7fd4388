/*
 * Opens the whole services module inside a real engine, from a settings file and an override, and
 * checks what survives on disk. The first test follows a full life: open, use, run frames, destroy
 * the engine, then read the preferences back with a separate store. The second goes through broken
 * overrides together with an unusable data folder, and separates what stops Open from what only
 * leaves a notice in the log.
 */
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
    // Declared outside the block so that it can be compared after the engine is gone.
    std::string instanceId;
    {
        // The block ends the engine's life before the files are examined. The preferences are
        // saved at that point, so reading them earlier could miss the Level set last.
        Engine engine(EngineConfig{.consoleLog = false});
        Services& services = engine.UseModule<Services>();
        std::string error;
        ASSERT_TRUE(services.Open(config, &error)) << error;
        // A second Open on an open module is refused, and the checks that follow show that the
        // first one's state still stands.
        EXPECT_FALSE(services.Open(config, &error));
        EXPECT_EQ(services.GetSettings().AdGameId("android"), "A");
        EXPECT_EQ(services.GetRemoteSettings().GetInt("NumberPlaysBeforeInterstitials"), 4);
        EXPECT_TRUE(services.GetUrlOpener().OpenURL("https://veyra.example/"));
        EXPECT_EQ(services.GetUrlOpener().OpenedUrls().size(), 1u); // headless: recorded
        ASSERT_TRUE(services.GetProtectedStorage().Set("save-key-auth-token", "t"));
        instanceId = services.GetPreferences().GetString(Services::KEY_APP_INSTANCE_ID);
        // The length of a UUID as text: 32 hex digits and 4 hyphens.
        EXPECT_EQ(instanceId.size(), 36u);

        Recorder recorder;
        services.GetAdvertisements().Initialize("A", false, &recorder);
        // 30 frames of 1/60 second make half a second of ad time, enough for the initialisation to
        // report.
        for (int i = 0; i < 30; ++i) {
            engine.Frame(1.0 / 60.0); // the ads' time is the frames' time
        }
        EXPECT_EQ(recorder.completed, 1);
        services.GetPreferences().SetInt("Level", 3); // not saved by the caller
    }
    struct stat info {};
    ASSERT_EQ(stat(config.dataDir.c_str(), &info), 0);
    // The mask leaves only the permission bits. The folder holds tokens and saved progress, so its
    // owner alone may enter it.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The engine's orderly end saved what was set, and the instance id is kept.
    PreferencesStore store(config.dataDir + "/" + PreferencesStore::FILE_NAME);
    EXPECT_EQ(store.GetInt("Level"), 3);
    EXPECT_EQ(store.GetString(Services::KEY_APP_INSTANCE_ID), instanceId);
}

// Only settings that no default can serve stop the opening; a key of another type takes its default with a
// notice, as does a data folder that cannot be used (the stores play in memory).
TEST(ServicesTest, OnlySettingsWithoutADefaultStopTheOpening) {
    struct Case {
        // Written to the override file, while the defaults file is an empty object and so offers
        // no value to fall back on.
        const char* override;
        bool opens;
        const char* line; // the error, or a notice
    };
    const Case cases[] = {
        {R"({"caFile": 12})", true, "\"caFile\" must be a text"},
        {R"({"bridgeAddress": 12})", false, "\"bridgeAddress\" must be a text"},
        {R"({"walletOpener": {"kind": "http"}})", false, "needs a \"url\""},
        {"{\"caFile\": ", false, "is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.override);
        TempDir temp;
        temp.Write("assets/Settings/deployment.json", "{}");
        ServicesConfig config;
        // Write returns the path of an ordinary file, so a folder cannot be made there. This holds
        // in every case, so the one that opens must do so without a usable data folder.
        config.dataDir = temp.Write("data", "a file where the data folder should be");
        config.assetsRoot = temp / "assets";
        config.settingsOverride = temp.Write("override.json", c.override);
        Engine engine(EngineConfig{.consoleLog = false});
        // Attached before Open, because the notices looked for below are logged while it runs.
        LogCapture capture(engine.GetLog());
        std::string error;
        EXPECT_EQ(engine.UseModule<Services>().Open(config, &error), c.opens);
        EXPECT_EQ(engine.UseModule<Services>().IsOpen(), c.opens);
        if (!c.opens) {
            EXPECT_NE(error.find(c.line), std::string::npos) << error;
            // The remaining checks read from an open module, so they do not apply to a case that
            // was refused.
            continue;
        }
        EXPECT_TRUE(capture.Contains(c.line, LogLevel::Notice));
        EXPECT_TRUE(capture.Contains("progress cannot be saved", LogLevel::Notice));
        EXPECT_TRUE(engine.UseModule<Services>().GetPreferences().InMemoryOnly());
        EXPECT_TRUE(engine.UseModule<Services>().GetProtectedStorage().InMemoryOnly());
        // The configured path was not usable, so none is reported; an empty string tells callers
        // that there is no folder to write to.
        EXPECT_EQ(engine.UseModule<Services>().DataDirectory(), "");
    }
}

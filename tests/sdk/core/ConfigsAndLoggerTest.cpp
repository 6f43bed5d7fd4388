/*
 * Tests the configuration records, the SDK logger, some helpers and the binding of the SDK to an
 * engine, with real storage classes over temporary directories. JSON assets feed the config store,
 * which takes the build number and app keys from them and keeps the installation time in the
 * preferences. The logger asks a callback whether it may write, and a log capture shows the
 * result. The last test joins the parts: Bind connects the services to one engine's SDK, Init
 * loads the records, and the platform driver builds its login request from them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/ProtectedStorage.h"
#include "engine/services/Resources.h"
#include "platform/client/VQPlatformController.h"
#include "sdk/core/Extentions.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraConfigs.h"
#include "sdk/core/VeyraPlatformBindings.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/VeyraVersion.h"

using namespace VeyraSDK::Scripts;

namespace {

// A temporary directory that exists as long as this object. Process id and counter keep parallel
// processes and several objects in one process apart; leftovers under the same name are removed
// first. Do not copy it, as either destructor would delete the directory the other still uses.
class AssetDir {
public:
    AssetDir() {
        _root = std::filesystem::temp_directory_path() /
                ("veyra-configs-" + std::to_string(::getpid()) + "-" + std::to_string(_counter++));
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root);
    }
    ~AssetDir() { std::filesystem::remove_all(_root); }
    // Takes the asset path without its extension, such as "BaseConfig/BaseConfig". The stream is a
    // temporary, so the file is flushed and closed when the statement ends, before anyone reads
    // it.
    void Write(const std::string& path, const std::string& text) {
        const auto file = _root / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    std::string Root() const { return _root.string(); }

private:
    static inline int _counter = 0;
    std::filesystem::path _root;
};

// A config store with everything it points to. Member order matters: the store comes last and so
// is destroyed first, while the directory comes first and is removed only after the preferences
// file inside it is closed.
struct ConfigRig {
    AssetDir assets;
    engine::Log log{false};
    engine::LogCapture capture{log};
    SdkLogger logger{&log, {}};
    std::unique_ptr<engine::Resources> resources;
    std::unique_ptr<engine::PreferencesStore> preferences;
    int64_t serverTime = 1'700'000'000'000;
    std::unique_ptr<VeyraConfigStore> store;

    explicit ConfigRig(const std::string& baseConfig) {
        // Empty text writes no file at all, which is a different case from a file that lacks a
        // field.
        if (!baseConfig.empty()) assets.Write("BaseConfig/BaseConfig", baseConfig);
        // The two app records hold different keys, so VQApiKey tells which one was chosen.
        assets.Write("AppConfigs/AndroidConfig", R"({"AppId": "a", "VQApiKey": "android-key", "AndroidId": "x"})");
        assets.Write("AppConfigs/IosConfig", R"({"AppId": "i", "VQApiKey": "ios-key", "IosId": "y"})");
        resources = std::make_unique<engine::Resources>(assets.Root());
        preferences = std::make_unique<engine::PreferencesStore>(assets.Root() + "/preferences.sqlite");
        // Without this the logger would write nothing and the checks for log lines could not pass.
        logger.EnableVerboseLogging();
        VeyraConfigStore::Options options;
        options.resources = resources.get();
        options.preferences = preferences.get();
        options.isAndroid = [] { return false; };
        // Reads the member at each call, so a test can move the time after construction. It
        // captures this, so the rig must stay where it was built.
        options.serverTimeMs = [this] { return serverTime; };
        options.logger = &logger;
        store = std::make_unique<VeyraConfigStore>(std::move(options));
    }
};

} // namespace

struct BuildCase {
    const char* name;
    std::string baseConfig; // empty: no asset
    int32_t expected;
    // Must not be null: the test reads its first character, and an empty string means that no line
    // is expected.
    const char* line; // the information line written, if any
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BuildCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

class BuildNumber : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildNumber, DotsAreDroppedAndTheRestParsed) {
    const BuildCase& c = GetParam();
    ConfigRig rig(c.baseConfig);
    EXPECT_EQ(rig.store->GetBuildVersionCode(), c.expected);
    if (c.line[0] != '\0') {
        EXPECT_TRUE(rig.capture.Contains(std::string("[VeyraSDK] ") + c.line, engine::LogLevel::Info));
    } else {
        // A number that parses must leave no line at all, even with verbose logging on.
        EXPECT_TRUE(rig.capture.Lines().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildNumber,
    ::testing::Values(BuildCase{"Three", R"({"BuildNumber": "1.2.3"})", 123, ""},
                      BuildCase{"Twelve", R"({"BuildNumber": "1.0.12"})", 1012, ""},
                      BuildCase{"Letters", R"({"BuildNumber": "abc"})", 0, "Could not parse build number"},
                      BuildCase{"Empty", R"({"BuildNumber": ""})", 0, "Could not parse build number"},
                      BuildCase{"TooLarge", R"({"BuildNumber": "99.999.999.999"})", 0, "Could not parse build number"},
                      BuildCase{"NoBuildNumber", R"({"VerboseLogs": true})", 0, "Could not fetch build number.Error:"},
                      BuildCase{"NoBaseConfig", "", 0, "Could not fetch build number.Error:"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first call stores the server time in the preferences and later calls return the stored
// value. The clock moves on by a minute before the second call, which must give the same result
// and log nothing.
TEST(VeyraConfigs, InstallationTimeIsTheFirstServerTimeAndThenFixed) {
    ConfigRig rig(R"({"BuildNumber": "1"})");
    EXPECT_EQ(rig.store->GetInstallationTime(), 1'700'000'000'000);
    EXPECT_EQ(rig.preferences->GetString(VeyraConfigs::InstallTimeKey), "1700000000000");
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] Installation time is set to: 2023-11-14 22:13:20"));
    rig.capture.Clear();
    rig.serverTime += 60'000;
    EXPECT_EQ(rig.store->GetInstallationTime(), 1'700'000'000'000);
    EXPECT_TRUE(rig.capture.Lines().empty());
}

// The whole text has to be a number, so "12x" is not taken as 12. The stored text is left alone
// and not replaced by the current server time.
TEST(VeyraConfigs, CorruptInstallationTimeGivesMinusOneAndStays) {
    ConfigRig rig(R"({"BuildNumber": "1"})");
    rig.preferences->SetString(VeyraConfigs::InstallTimeKey, "12x");
    EXPECT_EQ(rig.store->GetInstallationTime(), -1);
    EXPECT_TRUE(rig.capture.Contains("\"vq_install_time\" can not be parsed. Current string: 12x. Exception: ",
                                     engine::LogLevel::Error));
    EXPECT_EQ(rig.preferences->GetString(VeyraConfigs::InstallTimeKey), "12x");
}

// A failed load is not remembered. The base config is absent during Init, is written afterwards
// and is then found at the next access, where "2.0" gives build number 20.
TEST(VeyraConfigs, RecordsLoadFromTheirPathsAndAMissingOneIsTriedAgain) {
    ConfigRig rig("");
    rig.store->Init();
    EXPECT_FALSE(rig.store->BaseConfig().has_value());
    ASSERT_TRUE(rig.store->GetCurrentConfig().has_value());
    EXPECT_EQ(rig.store->GetCurrentConfig()->VQApiKey, "ios-key"); // every platform but Android
    // The Android record is available too, although the other platform's record is the current
    // one.
    EXPECT_EQ(rig.store->AndroidAppConfig()->AndroidId, "x");
    rig.assets.Write("BaseConfig/BaseConfig", R"({"BuildNumber": "2.0", "VerboseLogs": true})");
    ASSERT_TRUE(rig.store->BaseConfig().has_value());
    EXPECT_EQ(rig.store->GetBuildVersionCode(), 20);
}

// Reads the assets in the source tree, so editing those files can make it fail. Preferences, clock
// and logger are left out of the options because loading records and parsing a valid build number
// do without them.
TEST(VeyraConfigs, ShippedAssetsCarryTheDevKey) {
    engine::Resources resources(std::string(VEYRA_SOURCE_ROOT) + "/app/assets");
    VeyraConfigStore::Options options;
    options.resources = &resources;
    // Makes the Android record the current one; the iOS record is checked by its own accessor, so
    // both shipped files are covered.
    options.isAndroid = [] { return true; };
    VeyraConfigStore store(options);
    store.Init();
    ASSERT_TRUE(store.BaseConfig().has_value());
    ASSERT_TRUE(store.IosAppConfig().has_value());
    ASSERT_TRUE(store.GetCurrentConfig().has_value());
    EXPECT_EQ(store.GetCurrentConfig()->VQApiKey, "veyra-dev-key");
    EXPECT_EQ(store.IosAppConfig()->VQApiKey, "veyra-dev-key");
    EXPECT_GT(store.GetBuildVersionCode(), 0);
}

// The callback decides about verbosity until a test switches it by hand. Its answer is kept after
// the first use, and the switches do not ask again, so the counter stays at 1 to the end.
TEST(VQLogger, SilentUnlessVerboseThenTagged) {
    engine::Log log(false);
    engine::LogCapture capture(log);
    int asked = 0;
    SdkLogger logger(&log, [&] {
        ++asked;
        return std::optional<bool>(false); // VerboseLogs off
    });
    logger.Log("Trying To Login");
    logger.LogWarning("warning");
    logger.LogError("error");
    logger.LogError("SolvoAnalytic", "error");
    // Errors are held back as well while verbose logging is off.
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(asked, 1); // read once, at the first use

    logger.EnableVerboseLogging();
    logger.Log("Trying To Login");
    logger.LogWarning("VeyraWidget", "shown");
    logger.LogError("SolvoAnalytic", "Analytic event Failed");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "[VeyraSDK] Trying To Login");
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
    EXPECT_EQ(lines[1].text, "[VeyraSDK]|[VeyraWidget] shown");
    EXPECT_EQ(lines[1].level, engine::LogLevel::Warning);
    EXPECT_EQ(lines[2].text, "[VeyraSDK]|[SolvoAnalytic] Analytic event Failed");
    EXPECT_EQ(lines[2].level, engine::LogLevel::Error);

    logger.DisableVerboseLogging();
    logger.Log("quiet");
    EXPECT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(asked, 1);
}

TEST(VQLogger, VerboseFromTheBaseConfig) {
    engine::Log log(false);
    engine::LogCapture capture(log);
    SdkLogger logger(&log, [] { return std::optional<bool>(true); });
    logger.Log("on");
    EXPECT_TRUE(capture.Contains("[VeyraSDK] on"));
}

struct ZeroCase {
    // No value and empty text are separate inputs that both have to give "0".
    std::optional<std::string> in;
    std::string out;
};

TEST(Extentions, ZeroIfEmptyOrNull) {
    // An accepted input comes back as the same text, so "1e3" is not rewritten as 1000. It must be
    // a positive, finite number in full: "12.5abc" has a tail, "1,5" a comma, and "1e999" is too
    // large for a double. "0.000" turns into "0" because its value is zero.
    const ZeroCase cases[] = {{std::nullopt, "0"}, {"", "0"},      {"abc", "0"},   {"0", "0"},       {"-3", "0"},
                              {"12.5", "12.5"},    {"1e3", "1e3"}, {"0.000", "0"}, {"12.5abc", "0"}, {"7", "7"},
                              {"  ", "0"},         {"1,5", "0"},   {"nan", "0"},   {"inf", "0"},     {"-inf", "0"},
                              {"infinity", "0"},   {"1e999", "0"}};
    for (const ZeroCase& c : cases)
        EXPECT_EQ(Extentions::ZeroIfEmptyOrNull(c.in), c.out) << c.in.value_or("<none>");
}

TEST(Extentions, ToDateTimeCountsFromTheEpoch) {
    EXPECT_EQ(Extentions::FormatDateTime(Extentions::ToDateTime(0)), "1970-01-01 00:00:00");
    // The 999 ms are cut off in the text and not rounded up to the next second, while ToDateTime
    // itself keeps milliseconds, as the 1234 below shows.
    EXPECT_EQ(Extentions::FormatDateTime(Extentions::ToDateTime(1'700'000'000'999)), "2023-11-14 22:13:20");
    EXPECT_EQ(Extentions::ToDateTime(1234).time_since_epoch().count(), 1234);
}

namespace {
// Instances are held through this interface, so the destructor has to be virtual for the derived
// object to be destroyed correctly.
struct IThing {
    virtual ~IThing() = default;
    virtual std::string Name() const = 0;
};
struct First : IThing {
    std::string Name() const override { return "First"; }
};
struct Second : IThing {
    std::string Name() const override { return "Second"; }
};
struct Third : IThing {
    std::string Name() const override { return "Third"; }
};
} // namespace

TEST(Extentions, CreateInstancesOfTypeKeepsOrderSkipsExceptionsAndMakesNewObjects) {
    // The registry is shared by the whole process, so it is emptied here and again at the end;
    // types left in it would change the counts.
    TypeRegistry<IThing>::Clear();
    TypeRegistry<IThing>::Register<First>();
    TypeRegistry<IThing>::Register<Second>();
    TypeRegistry<IThing>::Register<Third>();
    TypeRegistry<IThing>::Register<Second>(); // once only
    auto all = Extentions::CreateInstancesOfType<IThing>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->Name(), "First");
    // Registering Second again neither adds a fourth entry nor moves it to the end, so Third keeps
    // index 2.
    EXPECT_EQ(all[2]->Name(), "Third");
    auto some = Extentions::CreateInstancesOfType<IThing>({typeid(Second)});
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0]->Name(), "First");
    EXPECT_EQ(some[1]->Name(), "Third");
    // The first set is still alive here, so different addresses prove that new objects were made
    // and memory was not just reused.
    EXPECT_NE(all[0].get(), some[0].get());
    TypeRegistry<IThing>::Clear();
}

// The login request test and the cloud sink's veyra_version check expect the same text, so a new
// version has to change there too.
TEST(VeyraVersion, IsTheSdkVersion) { EXPECT_STREQ(VeyraVersion::VEYRA_VERSION, "0.1.1"); }

// The foundation, bound to one engine's SDK over real services: the login request it builds comes from the
// shipped data assets and the preferences.
TEST(VeyraPlatformBindings, LoginRequestFromTheShippedAssets) {
    // Declared first so that it is removed last, after the preferences and secrets stored in it
    // are closed.
    AssetDir dir;
    engine::Engine engine(engine::EngineConfig{0x5EED, false});
    VeyraSdk& sdk = VeyraSdk::Of(engine);
    engine::Log& log = engine.GetLog();
    engine::LogCapture capture(log);
    engine::Resources resources(std::string(VEYRA_SOURCE_ROOT) + "/app/assets");
    engine::PreferencesStore preferences(dir.Root() + "/preferences.sqlite");
    engine::ProtectedStorage secrets(dir.Root() + "/protected");
    engine::DeviceInfo device(engine::DeviceInfo::Description{engine::RuntimePlatform::LinuxPlayer, "com.veyra.arena",
                                                              "0.1.0", "Model", "Linux"});
    // Holds pointers to the locals above, so those have to outlive the binding, which Unbind ends
    // at the bottom of the test.
    VeyraPlatformServices services{&log, &resources, &preferences, &secrets, &device, "127.0.0.1:1", "", {}, ""};
    services.engine = &engine;
    VeyraPlatformBindings::Bind(services);
    VeyraConfigStore& configs = VeyraConfigs::Of(sdk);
    configs.Init();
    EXPECT_EQ(&VeyraConfigs::Instance(), &configs) << "the facade reaches the current engine's SDK's records";
    auto* driver = VeyraSDK::Scripts::Platform::VQPlatformController::Instance();
    ASSERT_NE(driver, nullptr);
    const auto request = driver->BuildLoginRequest();
    EXPECT_EQ(request.ApiKey(), "veyra-dev-key");
    // Follows the BuildNumber of the shipped base config with its dots dropped, so it changes when
    // that asset does.
    EXPECT_EQ(request.Properties().Build(), 11);
    // The test supplies no clock, so the time can only be bounded from below. The next check ties
    // it to the preferences, where building the request must have stored it.
    EXPECT_GT(request.Properties().InstallTime(), 1'700'000'000'000);
    EXPECT_EQ(preferences.GetString(VeyraConfigs::InstallTimeKey), std::to_string(request.Properties().InstallTime()));
    EXPECT_EQ(request.Properties().SdkVersion(), "0.1.1");
    // The store's lines go to the SDK's logger, hence to the engine's log (the shipped base config is verbose).
    EXPECT_TRUE(capture.Contains("[VeyraSDK] Installation time is set to: "));
    // Bound again while the client's loops run: the old driver goes before the client it is subscribed to.
    VeyraSDK::Scripts::Platform::VQPlatformController::Init();
    VeyraPlatformBindings::Bind(services);
    VeyraSDK::Scripts::Platform::VQPlatformController::Init();
    // A deployment that names its own key logs in with it; the configuration record keeps the default.
    services.backendApiKey = "deployment-key";
    VeyraPlatformBindings::Bind(services);
    // The store and the driver are asked for again after each Bind. References taken earlier must
    // not be used, since the old driver is gone by then.
    VeyraConfigs::Of(sdk).Init();
    ASSERT_NE(VeyraSDK::Scripts::Platform::VQPlatformController::Instance(), nullptr);
    EXPECT_EQ(VeyraSDK::Scripts::Platform::VQPlatformController::Instance()->BuildLoginRequest().ApiKey(),
              "deployment-key");
    EXPECT_EQ(VeyraConfigs::Of(sdk).GetCurrentConfig()->VQApiKey, "veyra-dev-key");
    // Unbinding comes while the services still exist. Afterwards the facade returns null for the
    // driver, while the SDK still gives a config store, now without records.
    VeyraPlatformBindings::Unbind(engine);
    EXPECT_EQ(VeyraSDK::Scripts::Platform::VQPlatformController::Instance(), nullptr);
    EXPECT_FALSE(VeyraConfigs::Of(sdk).BaseConfig().has_value()) << "unbound: the records are gone with the services";
}

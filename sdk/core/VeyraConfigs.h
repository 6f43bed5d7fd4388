#pragma once
// The three configuration records, cached after their first load, the build version code and the
// installation time. VeyraConfigs is the process-wide face of one VeyraConfigStore; tests build their own.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "sdk/core/VeyraConfigRecords.h"

namespace engine {
class PreferencesStore;
class Resources;
} // namespace engine

namespace VeyraSDK::Scripts {

class SdkLogger;

class VeyraConfigStore {
public:
    static constexpr const char* InstallTimeKey = "vq_install_time";

    struct Options {
        const engine::Resources* resources = nullptr;
        engine::PreferencesStore* preferences = nullptr;
        std::function<bool()> isAndroid;       // the running platform
        std::function<int64_t()> serverTimeMs; // the platform client's server time
        SdkLogger* logger = nullptr;           // default: the process-wide VQLogger
    };

    explicit VeyraConfigStore(Options options);

    // Loads the three records: base config, iOS record, Android record.
    void Init();
    // The cached record, loaded first when the cache is empty; none when it cannot be loaded (tried again next time).
    std::optional<VQAndroidAppConfig> AndroidAppConfig();
    std::optional<VQIosAppConfig> IosAppConfig();
    std::optional<VQBaseConfig> BaseConfig();
    // The Android record on Android, the iOS record everywhere else.
    std::optional<VQAppConfig> GetCurrentConfig();

    int32_t GetBuildVersionCode();
    int64_t GetInstallationTime();

private:
    SdkLogger& Logger();

    Options _options;
    std::recursive_mutex _lock;
    std::optional<VQAndroidAppConfig> _androidAppConfig;
    std::optional<VQIosAppConfig> _iosAppConfig;
    std::optional<VQBaseConfig> _baseConfig;
};

struct VeyraConfigs {
    static constexpr const char* InstallTimeKey = VeyraConfigStore::InstallTimeKey;

    // Binds the process-wide store (the SDK's start-up does this once); before that the records are missing.
    static void Configure(VeyraConfigStore::Options options);
    static VeyraConfigStore& Instance();

    static void Init() { Instance().Init(); }
    static std::optional<VQAndroidAppConfig> AndroidAppConfig() { return Instance().AndroidAppConfig(); }
    static std::optional<VQIosAppConfig> IosAppConfig() { return Instance().IosAppConfig(); }
    static std::optional<VQBaseConfig> BaseConfig() { return Instance().BaseConfig(); }
    static std::optional<VQAppConfig> GetCurrentConfig() { return Instance().GetCurrentConfig(); }
    static int32_t GetBuildVersionCode() { return Instance().GetBuildVersionCode(); }
    static int64_t GetInstallationTime() { return Instance().GetInstallationTime(); }
};

} // namespace VeyraSDK::Scripts

#pragma once
// The three configuration records, cached after their first load, the build version code and the
// installation time. Each engine's SDK holds one VeyraConfigStore (VeyraConfigs::Of); the static API of
// VeyraConfigs is the facade over the current engine's SDK's. Tests build their own.
#include <cstdint>
#include <functional>
#include <memory>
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
class VeyraSdk;

class VeyraConfigStore {
public:
    static constexpr const char* InstallTimeKey = "vq_install_time";

    struct Options {
        const engine::Resources* resources = nullptr;
        engine::PreferencesStore* preferences = nullptr;
        std::function<bool()> isAndroid;       // the running platform
        std::function<int64_t()> serverTimeMs; // the platform client's server time
        SdkLogger* logger = nullptr;           // none: the store's lines go nowhere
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
    std::unique_ptr<SdkLogger> _silent; // when no logger is given
    std::recursive_mutex _lock;
    std::optional<VQAndroidAppConfig> _androidAppConfig;
    std::optional<VQIosAppConfig> _iosAppConfig;
    std::optional<VQBaseConfig> _baseConfig;
};

struct VeyraConfigs {
    static constexpr const char* InstallTimeKey = VeyraConfigStore::InstallTimeKey;

    // The SDK's store: made with no services (the records missing) until Configure binds it; the handle is for
    // a thread that reads it later, and outlives the SDK. Any thread.
    static VeyraConfigStore& Of(VeyraSdk& sdk);
    static std::shared_ptr<VeyraConfigStore> HandleOf(VeyraSdk& sdk);
    // Replaces the SDK's store (start-up does this once); the options' logger defaults to the SDK's.
    static std::shared_ptr<VeyraConfigStore> Configure(VeyraSdk& sdk, VeyraConfigStore::Options options);

    // ---- facade: the current engine's SDK's store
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

#pragma once

#include <memory>
#include <string>

#include "engine/core/EngineModule.h"
#include "engine/services/ServiceLog.h"

namespace engine {

class Engine;
class MainThreadQueue;
class PreferencesStore;
class ProtectedStorage;
class Resources;
class DeploymentSettings;
class RemoteSettings;
class DeviceInfo;
class UrlOpener;
class AdvertisementService;
class WebClient;
class CloudAnalyticsClient;
class RemoteConfigClient;

struct ServicesConfig {
    std::string dataDir;          // empty: $XDG_DATA_HOME/veyra-arena or ~/.local/share/veyra-arena
    std::string assetsRoot;       // empty: $VEYRA_ASSETS or the app/assets above the executable
    std::string settingsOverride; // empty: the file named in $VEYRA_SETTINGS, if any
    bool headless = false;        // record URLs instead of opening them
    std::string applicationId = "com.veyra.arena";
    std::string applicationVersion = "0.1.0";
    int webWorkers = 2;
};

// Every service of the platform layer, owned by one engine and driven by its frame loop:
// device answers, advertisement time, analytics batches and opener processes are handled at the
// start of each frame, web callbacks just before, through the engine's main-thread queue. Open()
// before use.
class Services : public EngineModule {
public:
    static constexpr const char* KEY_APP_INSTANCE_ID = "cloud-app-instance-id";

    explicit Services(Engine& engine);
    ~Services() override;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // False, with the reason, when the settings cannot be loaded. A data folder or store that cannot be used
    // does not stop it: the stores play on in memory and a notice says so.
    bool Open(const ServicesConfig& config, std::string* error);
    bool IsOpen() const { return _preferences != nullptr; }

    PreferencesStore& GetPreferences() { return *_preferences; }
    ProtectedStorage& GetProtectedStorage() { return *_protectedStorage; }
    Resources& GetResources() { return *_resources; }
    const DeploymentSettings& GetSettings() const { return *_settings; }
    RemoteSettings& GetRemoteSettings() { return *_remoteSettings; }
    DeviceInfo& GetDeviceInfo() { return *_deviceInfo; }
    UrlOpener& GetUrlOpener() { return *_urlOpener; }
    AdvertisementService& GetAdvertisements() { return *_advertisements; }
    WebClient& GetWebClient() { return *_webClient; }
    CloudAnalyticsClient& GetCloudAnalytics() { return *_cloudAnalytics; }
    RemoteConfigClient& GetRemoteConfig() { return *_remoteConfig; }
    // Empty when no data folder could be used.
    const std::string& DataDirectory() const { return _dataDir; }
    // The engine's hand-off to the frame loop, for services made outside this module.
    MainThreadQueue& GetMainThreadQueue();
    // A log for the services that writes to the engine's channels.
    const ServiceLog& GetLog() const { return _log; }

    void BeginFrame() override;

private:
    void FetchRemoteSettings();

    Engine& _engine;
    ServiceLog _log;
    std::string _dataDir;
    std::unique_ptr<DeploymentSettings> _settings;
    std::unique_ptr<Resources> _resources;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<ProtectedStorage> _protectedStorage;
    std::unique_ptr<RemoteSettings> _remoteSettings;
    std::unique_ptr<DeviceInfo> _deviceInfo;
    std::unique_ptr<WebClient> _webClient; // before its users below, so it outlives them
    std::unique_ptr<UrlOpener> _urlOpener;
    std::unique_ptr<AdvertisementService> _advertisements;
    std::unique_ptr<CloudAnalyticsClient> _cloudAnalytics;
    std::unique_ptr<RemoteConfigClient> _remoteConfig;
};

} // namespace engine

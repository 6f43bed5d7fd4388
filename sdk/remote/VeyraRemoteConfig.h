#pragma once
// The SDK's remote switch: the cloud app's readiness and the remote configuration chain (defaults, fetch,
// activation) that makes "veyraActive" current. VeyraCloudController and VeyraRemoteController are its two
// controllers; their class-wide API forwards to the process-wide VeyraRemoteConfig (Configure at start-up);
// tests build their own. Frame loop; the events are raised there.
#include <functional>
#include <memory>

#include "engine/core/Event.h"
#include "sdk/remote/RemoteConfigService.h"

namespace VeyraSDK::Scripts {
class SdkLogger;
class VeyraSdk;
} // namespace VeyraSDK::Scripts

namespace VeyraSDK::Scripts::Remote {

class VeyraRemoteConfig {
public:
    static constexpr const char* VEYRA_ACTIVE_KEY = "veyraActive";

    explicit VeyraRemoteConfig(RemoteConfigService* service = nullptr, SdkLogger* logger = nullptr);

    static VeyraRemoteConfig& Shared();
    // That SDK's one.
    static VeyraRemoteConfig& Of(VeyraSdk& sdk);
    // Replaces the process-wide one (at start-up); the service must outlive it.
    static void Configure(RemoteConfigService* service, SdkLogger* logger = nullptr);

    // The cloud app.
    bool CloudIsInitialized() const { return _cloudInitialized; }
    void CloudInit();
    void CloudDispose() { _cloudInitialized = false; }
    void CloudSubscribeToInit(std::function<void()> action);
    engine::Event<> CloudInitialized;

    // The remote configuration.
    bool RemoteIsInitialized() const { return _remoteInitialized; }
    bool RemoteIsDisposed() const { return _remoteDisposed; }
    void RemoteInit();
    void RemoteDispose();
    void RemoteSubscribeToInit(std::function<void()> action);
    // The current "veyraActive": the activated remote value, else the default true.
    bool IsVeyraActive() const;
    engine::Event<> RemoteInitialized;
    engine::Event<> RemoteValuesActivated;

private:
    void SetUpRemote();
    SdkLogger& Logger() const;

    RemoteConfigService* _service;
    SdkLogger* _logger;
    bool _cloudInitialized = false;
    bool _remoteInitialized = false;
    bool _remoteDisposed = false;
    // Alive while this object is: a completion that comes later does nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace VeyraSDK::Scripts::Remote

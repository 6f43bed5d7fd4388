#pragma once
// The SDK's remote switch: the cloud app's readiness and the remote configuration chain (defaults, fetch,
// activation) that makes "veyraActive" current. Each engine's SDK has one (Of, set up by Configure at
// start-up); VeyraCloudController and VeyraRemoteController are its two controllers, and their class-wide API
// is the facade over the current engine's SDK's. Tests build their own. Frame loop; the events are raised
// there.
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

    // No service: the cloud app never comes up and the flag stays on. The service and logger must outlive it.
    VeyraRemoteConfig(RemoteConfigService* service, SdkLogger& logger);

    // The SDK's one: made without a service on first need, replaced by Configure; the logger defaults to the
    // SDK's. Any thread may reach it; what it does is the frame loop's.
    static VeyraRemoteConfig& Of(VeyraSdk& sdk);
    static void Configure(VeyraSdk& sdk, RemoteConfigService* service, SdkLogger* logger = nullptr);
    // Facade: the current engine's SDK's.
    static VeyraRemoteConfig& Shared();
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

    RemoteConfigService* _service;
    SdkLogger& _logger;
    bool _cloudInitialized = false;
    bool _remoteInitialized = false;
    bool _remoteDisposed = false;
    // Alive while this object is: a completion that comes later does nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace VeyraSDK::Scripts::Remote

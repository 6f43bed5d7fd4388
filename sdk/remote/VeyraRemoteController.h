#pragma once
// Sets the remote default, fetches and activates the remote values once the cloud app is ready, then
// announces them; the orchestrator reads the flag when they are. Acts on its SDK's VeyraRemoteConfig, reached
// anew on every call (Configure may replace it), or on the one a test gives. The statics are the facade over
// the current engine's SDK.
#include <functional>

#include "sdk/core/ControllerInterfaces.h"
#include "sdk/remote/VeyraRemoteConfig.h"

namespace VeyraSDK::Scripts {
class SdkRegistry;
class VeyraSdk;
} // namespace VeyraSDK::Scripts

namespace VeyraSDK::Scripts::Remote {

class VeyraRemoteController : public IRemoteController {
public:
    explicit VeyraRemoteController(VeyraSdk& sdk) : _sdk(&sdk) {}
    explicit VeyraRemoteController(VeyraRemoteConfig& config) : _config(&config) {}

    // Joins the SDK: the controller, the remote flag and the orchestrator's handler of RemoteValuesActivated.
    static void JoinSdk(SdkRegistry& registry);

    bool IsInitialized() const override { return Config().RemoteIsInitialized(); }
    void Init() override { Config().RemoteInit(); }
    void Dispose() override { Config().RemoteDispose(); }

    static void SubscribeToInit(std::function<void()> action) {
        VeyraRemoteConfig::Shared().RemoteSubscribeToInit(std::move(action));
    }
    static bool IsVeyraActive() { return VeyraRemoteConfig::Shared().IsVeyraActive(); }
    static engine::Event<>& Initialized() { return VeyraRemoteConfig::Shared().RemoteInitialized; }
    static engine::Event<>& RemoteValuesActivated() { return VeyraRemoteConfig::Shared().RemoteValuesActivated; }

private:
    VeyraRemoteConfig& Config() const { return _config ? *_config : VeyraRemoteConfig::Of(*_sdk); }

    VeyraSdk* _sdk = nullptr;
    VeyraRemoteConfig* _config = nullptr;
};

} // namespace VeyraSDK::Scripts::Remote

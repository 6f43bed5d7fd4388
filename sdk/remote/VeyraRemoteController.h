#pragma once
// Sets the remote default, fetches and activates the remote values once the cloud app is ready, then
// announces them; the orchestrator reads IsVeyraActive when they are.
#include <functional>

#include "sdk/core/ControllerInterfaces.h"
#include "sdk/remote/VeyraRemoteConfig.h"

namespace VeyraSDK::Scripts {
class SdkRegistry;
}

namespace VeyraSDK::Scripts::Remote {

class VeyraRemoteController : public IRemoteController {
public:
    VeyraRemoteController() : _config(VeyraRemoteConfig::Shared()) {}
    explicit VeyraRemoteController(VeyraRemoteConfig& config) : _config(config) {}

    // Joins the SDK: the controller, the remote flag and the orchestrator's handler of RemoteValuesActivated.
    static void JoinSdk(SdkRegistry& registry);

    bool IsInitialized() const override { return _config.RemoteIsInitialized(); }
    void Init() override { _config.RemoteInit(); }
    void Dispose() override { _config.RemoteDispose(); }

    static void SubscribeToInit(std::function<void()> action) {
        VeyraRemoteConfig::Shared().RemoteSubscribeToInit(std::move(action));
    }
    static bool IsVeyraActive() { return VeyraRemoteConfig::Shared().IsVeyraActive(); }
    static engine::Event<>& Initialized() { return VeyraRemoteConfig::Shared().RemoteInitialized; }
    static engine::Event<>& RemoteValuesActivated() { return VeyraRemoteConfig::Shared().RemoteValuesActivated; }

private:
    VeyraRemoteConfig& _config;
};

} // namespace VeyraSDK::Scripts::Remote

#pragma once
// Starts the platform's cloud services app, which remote configuration and cloud analytics need.
#include <functional>

#include "sdk/core/ControllerInterfaces.h"
#include "sdk/remote/VeyraRemoteConfig.h"

namespace VeyraSDK::Scripts {
class SdkRegistry;
}

namespace VeyraSDK::Scripts::Remote {

class VeyraCloudController : public IController {
public:
    VeyraCloudController() : _config(VeyraRemoteConfig::Shared()) {}
    explicit VeyraCloudController(VeyraRemoteConfig& config) : _config(config) {}

    static void JoinSdk(SdkRegistry& registry);

    bool IsInitialized() const override { return _config.CloudIsInitialized(); }
    void Init() override { _config.CloudInit(); }
    void Dispose() override { _config.CloudDispose(); }

    static void SubscribeToInit(std::function<void()> action) {
        VeyraRemoteConfig::Shared().CloudSubscribeToInit(std::move(action));
    }
    static engine::Event<>& Initialized() { return VeyraRemoteConfig::Shared().CloudInitialized; }

private:
    VeyraRemoteConfig& _config;
};

} // namespace VeyraSDK::Scripts::Remote

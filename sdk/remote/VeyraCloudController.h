#pragma once
// Starts the platform's cloud services app, which remote configuration and cloud analytics need. Acts on its
// SDK's VeyraRemoteConfig, reached anew on every call (Configure may replace it), or on the one a test gives.
// The statics are the facade over the current engine's SDK.
#include <functional>

#include "sdk/core/ControllerInterfaces.h"
#include "sdk/remote/VeyraRemoteConfig.h"

namespace VeyraSDK::Scripts {
class SdkRegistry;
class VeyraSdk;
} // namespace VeyraSDK::Scripts

namespace VeyraSDK::Scripts::Remote {

class VeyraCloudController : public IController {
public:
    explicit VeyraCloudController(VeyraSdk& sdk) : _sdk(&sdk) {}
    explicit VeyraCloudController(VeyraRemoteConfig& config) : _config(&config) {}

    static void JoinSdk(SdkRegistry& registry);

    bool IsInitialized() const override { return Config().CloudIsInitialized(); }
    void Init() override { Config().CloudInit(); }
    void Dispose() override { Config().CloudDispose(); }

    static void SubscribeToInit(std::function<void()> action) {
        VeyraRemoteConfig::Shared().CloudSubscribeToInit(std::move(action));
    }
    static engine::Event<>& Initialized() { return VeyraRemoteConfig::Shared().CloudInitialized; }

private:
    VeyraRemoteConfig& Config() const { return _config ? *_config : VeyraRemoteConfig::Of(*_sdk); }

    VeyraSdk* _sdk = nullptr;
    VeyraRemoteConfig* _config = nullptr;
};

} // namespace VeyraSDK::Scripts::Remote

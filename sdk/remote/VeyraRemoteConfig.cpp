#include "sdk/remote/VeyraRemoteConfig.h"

#include "sdk/core/InitSubscription.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::Remote {

namespace {
constexpr const char* CLOUD_TAG = "VeyraCloudController";
constexpr const char* REMOTE_TAG = "VeyraRemoteController";

ReplaceablePart<VeyraRemoteConfig>& Slot(VeyraSdk& sdk) { return sdk.Part<ReplaceablePart<VeyraRemoteConfig>>(); }
} // namespace

VeyraRemoteConfig& VeyraRemoteConfig::Of(VeyraSdk& sdk) {
    return Slot(sdk).Get([&sdk] { return std::make_unique<VeyraRemoteConfig>(nullptr, sdk.Logger()); });
}

void VeyraRemoteConfig::Configure(VeyraSdk& sdk, RemoteConfigService* service, SdkLogger* logger) {
    Slot(sdk).Replace(std::make_unique<VeyraRemoteConfig>(service, logger ? *logger : sdk.Logger()));
}

VeyraRemoteConfig& VeyraRemoteConfig::Shared() { return Of(VeyraSdk::Current()); }

void VeyraRemoteConfig::Configure(RemoteConfigService* service, SdkLogger* logger) {
    Configure(VeyraSdk::Current(), service, logger);
}

VeyraRemoteConfig::VeyraRemoteConfig(RemoteConfigService* service, SdkLogger& logger)
    : _service(service),
      _logger(logger) {}

void VeyraRemoteConfig::CloudInit() {
    if (_service == nullptr) {
        _logger.LogError(CLOUD_TAG, "No cloud services app is configured; remote configuration stays off");
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    _service->CheckAndFixDependencies([this, alive](int status) {
        if (alive.expired()) return;
        if (status != 0) {
            _logger.LogError(CLOUD_TAG, "Could not resolve all cloud services dependencies: " + std::to_string(status));
            return;
        }
        _logger.Log(CLOUD_TAG, "Cloud services SDK initialized");
        _cloudInitialized = true;
        CloudInitialized.Invoke();
    });
}

void VeyraRemoteConfig::CloudSubscribeToInit(std::function<void()> action) {
    RunNowOrOnInit(_cloudInitialized, CloudInitialized, std::move(action));
}

void VeyraRemoteConfig::RemoteInit() {
    _remoteDisposed = false;
    std::weak_ptr<bool> alive = _alive;
    CloudSubscribeToInit([this, alive] {
        if (!alive.expired()) SetUpRemote();
    });
}

void VeyraRemoteConfig::SetUpRemote() {
    std::weak_ptr<bool> alive = _alive;
    _service->SetDefaults({{VEYRA_ACTIVE_KEY, true}}, [this, alive] {
        if (alive.expired()) return;
        _logger.Log(REMOTE_TAG, "RemoteConfig defaults set, fetching remote values");
        _service->Fetch([this, alive](bool success) {
            if (alive.expired()) return;
            _logger.Log(REMOTE_TAG, std::string("RemoteConfig fetch finished") + (success ? "" : " without values") +
                                        ", activating fetched values");
            _service->Activate([this, alive] {
                if (alive.expired()) return;
                _logger.Log(REMOTE_TAG, "RemoteConfig configured and ready!");
                _remoteInitialized = true;
                RemoteInitialized.Invoke();
                RemoteValuesActivated.Invoke();
            });
        });
    });
}

void VeyraRemoteConfig::RemoteDispose() {
    _remoteInitialized = false;
    _remoteDisposed = true;
}

void VeyraRemoteConfig::RemoteSubscribeToInit(std::function<void()> action) {
    RunNowOrOnInit(_remoteInitialized, RemoteInitialized, std::move(action));
}

bool VeyraRemoteConfig::IsVeyraActive() const {
    if (_service == nullptr) return true;
    const engine::ConfigValue value = _service->GetValue(VEYRA_ACTIVE_KEY);
    const bool active = value.Source() == engine::ConfigValueSource::Static ? true : value.BooleanValue();
    const std::string entry = std::string("RemoteConfig[") + VEYRA_ACTIVE_KEY + "]";
    if (value.Source() == engine::ConfigValueSource::Remote) {
        _logger.Log(entry + " Fetched From Remote With Value:" + (active ? "True" : "False"));
    } else {
        _logger.Log(entry + " Couldn't Fetched From Remote, Using Default Value:" + (active ? "True" : "False"));
    }
    return active;
}

} // namespace VeyraSDK::Scripts::Remote

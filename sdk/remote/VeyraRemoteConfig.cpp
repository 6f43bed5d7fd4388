/*
 * Runs the chain behind the remote switch. CloudInit checks the dependencies and raises
 * CloudInitialized; RemoteInit waits for that readiness, then SetUpRemote sets the default,
 * fetches, activates and raises the remote events. A service may complete a step at once or later,
 * so each completion first checks that this object still exists. IsVeyraActive asks the service
 * directly and does not depend on the chain's flags.
 */
#include "sdk/remote/VeyraRemoteConfig.h"

#include <mutex>

#include "sdk/core/InitSubscription.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::Remote {

namespace {
constexpr const char* CLOUD_TAG = "VeyraCloudController";
constexpr const char* REMOTE_TAG = "VeyraRemoteController";

// The current SDK's one, replaced by Configure.
ReplaceablePart<VeyraRemoteConfig>& SharedSlot() {
    return VeyraSdk::Current().Part<ReplaceablePart<VeyraRemoteConfig>>();
}
} // namespace

VeyraRemoteConfig& VeyraRemoteConfig::Shared() { return SharedSlot().Get(); }

VeyraRemoteConfig& VeyraRemoteConfig::Of(VeyraSdk& sdk) { return sdk.Part<ReplaceablePart<VeyraRemoteConfig>>().Get(); }

void VeyraRemoteConfig::Configure(RemoteConfigService* service, SdkLogger* logger) {
    // The new object starts with both parts uninitialized and with its own events, so references
    // taken earlier from Shared or Of do not lead to it.
    SharedSlot().Replace(std::make_unique<VeyraRemoteConfig>(service, logger));
}

VeyraRemoteConfig::VeyraRemoteConfig(RemoteConfigService* service, SdkLogger* logger)
    : _service(service),
      _logger(logger) {}

SdkLogger& VeyraRemoteConfig::Logger() const { return _logger ? *_logger : VQLogger::Instance(); }

void VeyraRemoteConfig::CloudInit() {
    // Without a service the cloud flag stays false, which is what lets SetUpRemote use _service
    // without a null check.
    if (_service == nullptr) {
        Logger().LogError(CLOUD_TAG, "No cloud services app is configured; remote configuration stays off");
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    _service->CheckAndFixDependencies([this, alive](int status) {
        // Must come before any member is used, because the captured this may dangle by now.
        if (alive.expired()) return;
        if (status != 0) {
            Logger().LogError(CLOUD_TAG,
                              "Could not resolve all cloud services dependencies: " + std::to_string(status));
            return;
        }
        Logger().Log(CLOUD_TAG, "Cloud services SDK initialized");
        // Set before the event, so a handler that asks CloudIsInitialized gets true.
        _cloudInitialized = true;
        CloudInitialized.Invoke();
    });
}

void VeyraRemoteConfig::CloudSubscribeToInit(std::function<void()> action) {
    RunNowOrOnInit(_cloudInitialized, CloudInitialized, std::move(action));
}

void VeyraRemoteConfig::RemoteInit() {
    // An Init after a Dispose makes the remote part count as live again.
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
        Logger().Log(REMOTE_TAG, "RemoteConfig defaults set, fetching remote values");
        _service->Fetch([this, alive](bool success) {
            if (alive.expired()) return;
            Logger().Log(REMOTE_TAG, std::string("RemoteConfig fetch finished") + (success ? "" : " without values") +
                                         ", activating fetched values");
            // Runs after a failed fetch too, so those waiting for RemoteInitialized are still
            // released when no new values came.
            _service->Activate([this, alive] {
                if (alive.expired()) return;
                Logger().Log(REMOTE_TAG, "RemoteConfig configured and ready!");
                _remoteInitialized = true;
                RemoteInitialized.Invoke();
                RemoteValuesActivated.Invoke();
            });
        });
    });
}

void VeyraRemoteConfig::RemoteDispose() {
    // Only the flags change; the service keeps its values and IsVeyraActive goes on answering from
    // them.
    _remoteInitialized = false;
    _remoteDisposed = true;
}

void VeyraRemoteConfig::RemoteSubscribeToInit(std::function<void()> action) {
    RunNowOrOnInit(_remoteInitialized, RemoteInitialized, std::move(action));
}

bool VeyraRemoteConfig::IsVeyraActive() const {
    if (_service == nullptr) return true;
    const engine::ConfigValue value = _service->GetValue(VEYRA_ACTIVE_KEY);
    // A Static source counts as true without its value being read. A Remote false gives false, so
    // the switch goes off only on an explicit value.
    const bool active = value.Source() == engine::ConfigValueSource::Static ? true : value.BooleanValue();
    const std::string entry = std::string("RemoteConfig[") + VEYRA_ACTIVE_KEY + "]";
    if (value.Source() == engine::ConfigValueSource::Remote) {
        Logger().Log(entry + " Fetched From Remote With Value:" + (active ? "True" : "False"));
    } else {
        Logger().Log(entry + " Couldn't Fetched From Remote, Using Default Value:" + (active ? "True" : "False"));
    }
    return active;
}

} // namespace VeyraSDK::Scripts::Remote

#include "engine/core/Engine.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/remote/VeyraCloudController.h"
#include "sdk/remote/VeyraRemoteController.h"

namespace VeyraSDK::Scripts::Remote {

namespace {
// The orchestrator's SDK's remote configuration, reached when it subscribes: Configure may replace it after
// joining.
VeyraRemoteConfig& ConfigOf(VeyraController& controller) {
    return VeyraRemoteConfig::Of(VeyraSdk::Of(controller.GetEngine()));
}
} // namespace

void VeyraCloudController::JoinSdk(SdkRegistry& registry) { registry.AddController<VeyraCloudController>(); }

void VeyraRemoteController::JoinSdk(SdkRegistry& registry) {
    registry.AddController<VeyraRemoteController>();
    registry.IsVeyraActive = [](VeyraSdk& sdk) { return VeyraRemoteConfig::Of(sdk).IsVeyraActive(); };
    registry.Link(
        [](VeyraController& c) {
            ConfigOf(c).RemoteValuesActivated.Add(&c, &VeyraController::OnRemoteValuesActivated);
        },
        [](VeyraController& c) {
            ConfigOf(c).RemoteValuesActivated.Remove(&c, &VeyraController::OnRemoteValuesActivated);
        });
}

} // namespace VeyraSDK::Scripts::Remote

/*
 * Adds the cloud and remote controllers to an SDK's registry, and ties the remote flag and the
 * values-activated event to that SDK's VeyraRemoteConfig.
 */
#include "engine/core/Engine.h"
#include "sdk/core/SdkEventLink.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/remote/VeyraCloudController.h"
#include "sdk/remote/VeyraRemoteController.h"

namespace VeyraSDK::Scripts::Remote {

void VeyraCloudController::JoinSdk(SdkRegistry& registry) { registry.AddController<VeyraCloudController>(); }

void VeyraRemoteController::JoinSdk(SdkRegistry& registry) {
    registry.AddController<VeyraRemoteController>();
    // Looks the configuration up on each call, from the SDK that asks, so the answer comes from
    // the one in place at that moment.
    registry.IsVeyraActive = [](VeyraSdk& sdk) { return VeyraRemoteConfig::Of(sdk).IsVeyraActive(); };
    // Found when the orchestrator subscribes: Configure may replace the remote configuration after joining.
    LinkSdkEvent(
        registry, [](VeyraSdk& sdk) -> engine::Event<>& { return VeyraRemoteConfig::Of(sdk).RemoteValuesActivated; },
        &VeyraController::OnRemoteValuesActivated);
}

} // namespace VeyraSDK::Scripts::Remote

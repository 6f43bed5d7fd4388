#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraController.h"
#include "sdk/remote/VeyraCloudController.h"
#include "sdk/remote/VeyraRemoteController.h"

namespace VeyraSDK::Scripts::Remote {

void VeyraCloudController::JoinSdk(SdkRegistry& registry) { registry.AddController<VeyraCloudController>(); }

void VeyraRemoteController::JoinSdk(SdkRegistry& registry) {
    registry.AddController<VeyraRemoteController>();
    registry.IsVeyraActive = [](VeyraSdk&) { return VeyraRemoteController::IsVeyraActive(); };
    // The process-wide event by its accessor: Configure may replace the remote config after joining.
    registry.Link(
        [](VeyraController& c) { RemoteValuesActivated().Add(&c, &VeyraController::OnRemoteValuesActivated); },
        [](VeyraController& c) { RemoteValuesActivated().Remove(&c, &VeyraController::OnRemoteValuesActivated); });
}

} // namespace VeyraSDK::Scripts::Remote

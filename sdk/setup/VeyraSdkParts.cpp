// How a part joins the SDK: its controller class (or part) has a static JoinSdk(SdkRegistry&) that adds its
// controller (registry.AddController<T>()), the lookups it answers and the orchestrator's subscriptions to its
// events (registry.Link(...)); add one line here calling it, in the place of the initialisation order, with
// its include, and list its target in sdk/setup/CMakeLists.txt. The order is the SDK's initialisation order:
// VeyraAnalyticsController, VeyraCallsController, VeyraDataController, VeyraCloudController,
// VeyraRemoteController, VeyraWalletCheckController; the view controller is the panel's object part and is
// initialised last whatever its place here. A part that is not built in is simply not listed.
#include "sdk/setup/VeyraSdkParts.h"

#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/analytics/VeyraAnalyticsController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/remote/VeyraCloudController.h"
#include "sdk/remote/VeyraRemoteConfig.h"
#include "sdk/remote/VeyraRemoteController.h"
#include "sdk/ui/PanelEvents.h"
#include "sdk/ui/VeyraViewController.h"
#include "sdk/ui/VeyraWidgetBase.h"
#include "sdk/wallet/VeyraCallsController.h"
#include "sdk/wallet/VeyraDataController.h"
#include "sdk/wallet/VeyraWalletCheckController.h"

namespace VeyraSDK::Scripts::Setup {

void JoinSdkParts(SdkRegistry& registry) {
    Analytics::VeyraAnalyticsController::JoinSdk(registry);
    VeyraCallsController::JoinSdk(registry);
    VeyraDataController::JoinSdk(
        registry, [](VeyraSdk& sdk) { return &Analytics::VeyraAnalytics::Of(sdk).LevelCompleted; },
        [](VeyraSdk& sdk) { return &sdk.Part<UI::PanelEvents>().NftSelectionPanelClicked; });
    Remote::VeyraCloudController::JoinSdk(registry);
    Remote::VeyraRemoteController::JoinSdk(registry);
    VeyraWalletCheckController::JoinSdk(registry);
    // The panel: the template's object part; its view controller is initialised last. Its widgets go when their
    // SDK is switched off remotely.
    UI::VeyraWidgetBase::RemoteSwitch remote;
    remote.isDisposed = [](VeyraSdk& sdk) { return Remote::VeyraRemoteConfig::Of(sdk).RemoteIsDisposed(); };
    remote.subscribeToInit = [](VeyraSdk& sdk, std::function<void()> action) {
        Remote::VeyraRemoteConfig::Of(sdk).RemoteSubscribeToInit(std::move(action));
    };
    remote.isVeyraActive = [](VeyraSdk& sdk) { return Remote::VeyraRemoteConfig::Of(sdk).IsVeyraActive(); };
    UI::VeyraViewController::JoinSdk(registry, std::move(remote));
}

} // namespace VeyraSDK::Scripts::Setup

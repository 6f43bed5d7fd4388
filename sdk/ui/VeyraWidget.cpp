/*
 * Turns the host's placement requests into events on the current engine's PanelEvents. Each
 * request first passes PlatformReady and holds no state here, so one dropped before the platform
 * is ready is not queued and has to be made again.
 */
#include "sdk/ui/VeyraWidget.h"

#include "platform/client/SolvoPlatformClient.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/ui/PanelEvents.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<bool>& VeyraWidget::ChangeTopSideWidgetStatus() {
    return PanelEvents::Current().ChangeTopSideWidgetStatus;
}

engine::Event<float>& VeyraWidget::LiftVeyraUI() { return PanelEvents::Current().LiftVeyraUI; }

bool VeyraWidget::PlatformReady() {
    if (Solvo::Platform::SolvoPlatformClient::Initialized()) return true;
    VeyraSdk::Current().Logger().Log("VeyraWidget", "Solvo Platform not initialized yet.");
    return false;
}

void VeyraWidget::EnableTopSideWidget() {
    if (PlatformReady()) ChangeTopSideWidgetStatus().Invoke(true);
}

void VeyraWidget::DisableTopSideWidget() {
    if (PlatformReady()) ChangeTopSideWidgetStatus().Invoke(false);
}

void VeyraWidget::AdjustHeightForBanner(float bannerHeight) {
    if (PlatformReady()) LiftVeyraUI().Invoke(bannerHeight);
}

// Shares the event of AdjustHeightForBanner: a height of 0 is the reset, so listeners need no
// separate case.
void VeyraWidget::ResetVeyraUI() {
    if (PlatformReady()) LiftVeyraUI().Invoke(0.0f);
}

} // namespace VeyraSDK::Scripts::UI

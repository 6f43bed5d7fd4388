/*
 * Sets the container's vertical position to the banner height, at once when logged in, otherwise
 * through a stored action that the hub's init callback runs. The callback tests its own reference
 * first, because the widget may be gone by then.
 */
#include "sdk/ui/VeyraCollapsedWidget.h"

#include "platform/client/VQPlatformController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/ui/PanelEvents.h"

namespace VeyraSDK::Scripts::UI {

void VeyraCollapsedWidget::Awake() {
    VeyraWidgetBase::Awake();
    VeyraSdk& sdk = VeyraSdk::Of(GetEngine());
    _events.Add(sdk.Part<PanelEvents>().LiftVeyraUI, this, &VeyraCollapsedWidget::OnLiftVeyraUI);
    engine::Ref<VeyraCollapsedWidget> self(this);
    sdk.Hub().SubscribeToInit([self]() {
        if (self && self->_action) self->_action();
    });
}

void VeyraCollapsedWidget::OnLiftVeyraUI(float bannerHeight) {
    if (Platform::VQPlatformController::LoggedIn()) {
        Move(bannerHeight);
        return;
    }
    // Each early lift replaces the last: 50 and then 80 leaves only 80 to apply.
    _action = [this, bannerHeight]() { Move(bannerHeight); };
}

void VeyraCollapsedWidget::Move(float bannerHeight) {
    if (!_containerRect) return;
    engine::Vector2 position = _containerRect->AnchoredPosition();
    position.y = bannerHeight;
    _containerRect->SetAnchoredPosition(position);
}

} // namespace VeyraSDK::Scripts::UI

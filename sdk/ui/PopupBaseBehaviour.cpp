/*
 * Carries a popup from wiring to teardown: Init hooks the close button, Open and Close switch the
 * object's active state and then announce it, and OnDestroy unhooks the button. Neither Open nor
 * Close looks at the present state, so a repeated call announces again.
 */
#include "sdk/ui/PopupBaseBehaviour.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/ui/PanelEvents.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<PopupBaseBehaviour*>& PopupBaseBehaviour::PopupOpened() { return PanelEvents::Current().PopupOpened; }

engine::Event<PopupBaseBehaviour*>& PopupBaseBehaviour::PopupClosed() { return PanelEvents::Current().PopupClosed; }

VeyraSdk& PopupBaseBehaviour::Sdk() const { return VeyraSdk::Of(GetEngine()); }

void PopupBaseBehaviour::Init() {
    // The flag keeps a second Init from adding the handler twice, which would announce two
    // closings per click.
    if (_closeButton && !_listening) {
        _closeButton->OnClick().Add(this, &PopupBaseBehaviour::OnCloseClicked);
        _listening = true;
    }
    Sdk().Logger().Log("[PopupBaseBehaviour] Popup Initialized:" + GetGameObject().Name() + ", Not Opened");
}

void PopupBaseBehaviour::Open() {
    GetGameObject().SetActive(true);
    VeyraSdk& sdk = Sdk();
    // Raised after the activation, so listeners find the object already set active.
    sdk.Part<PanelEvents>().PopupOpened.Invoke(this);
    sdk.Logger().Log("[PopupBaseBehaviour] Popup Opened:" + GetGameObject().Name());
}

void PopupBaseBehaviour::Close() {
    GetGameObject().SetActive(false);
    VeyraSdk& sdk = Sdk();
    sdk.Part<PanelEvents>().PopupClosed.Invoke(this);
    sdk.Logger().Log("[PopupBaseBehaviour] Popup Closed:" + GetGameObject().Name());
}

void PopupBaseBehaviour::OnDestroy() {
    if (_listening && _closeButton) _closeButton->OnClick().Remove(this, &PopupBaseBehaviour::OnCloseClicked);
}

} // namespace VeyraSDK::Scripts::UI

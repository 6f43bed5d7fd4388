/*
 * Drives two parts of the panel from the hub's ConnectWaiting and ConnectWaitEnded events: a
 * status text and a cancel button. Each also reads AwaitingWallet once in Awake, since a wait may
 * have begun before the object existed.
 */
#include "sdk/ui/ConnectWaitBehaviours.h"

#include "sdk/core/VeyraSdk.h"
#include "sdk/ui/PanelEvents.h"

namespace VeyraSDK::Scripts::UI {

void ConnectStatusBehaviour::Awake() {
    _text = GetGameObject().GetComponent<engine::Text>();
    VeyraHub& hub = VeyraSdk::Of(GetEngine()).Hub();
    _events.Add(hub.ConnectWaiting, this, &ConnectStatusBehaviour::OnConnectWaiting);
    _events.Add(hub.ConnectWaitEnded, this, &ConnectStatusBehaviour::OnConnectWaitEnded);
    Show(hub.AwaitingWallet() ? WAITING : "");
}

void ConnectStatusBehaviour::Show(const char* text) {
    if (_text) _text->SetText(text);
}

void ConnectStatusBehaviour::OnConnectWaitEnded(ConnectWaitEnd end) {
    switch (end) {
    case ConnectWaitEnd::TimedOut:
        Show(TIMED_OUT);
        return;
    case ConnectWaitEnd::Refused:
        Show(REFUSED);
        return;
    // These ends need no message, so they fall through to the empty text.
    case ConnectWaitEnd::Connected:
    case ConnectWaitEnd::Cancelled:
        break;
    }
    Show("");
}

engine::Event<>& CancelConnectBehaviour::CancelConnectClicked() { return PanelEvents::Current().CancelConnectClicked; }

void CancelConnectBehaviour::Awake() {
    ButtonBehaviour::Awake();
    VeyraHub& hub = Sdk().Hub();
    _events.Add(hub.ConnectWaiting, this, &CancelConnectBehaviour::OnConnectWaiting);
    _events.Add(hub.ConnectWaitEnded, this, &CancelConnectBehaviour::OnConnectWaitEnded);
    // The subscriptions last until OnDestroy, not until deactivation, which is how a hidden button
    // still hears the next ConnectWaiting and shows itself.
    GetGameObject().SetActive(hub.AwaitingWallet());
}

void CancelConnectBehaviour::OnClick() { Events().CancelConnectClicked.Invoke(); }

void CancelConnectBehaviour::OnDestroy() {
    _events.Clear();
    // The base removes the click handler, so an override must still call it.
    ButtonBehaviour::OnDestroy();
}

} // namespace VeyraSDK::Scripts::UI

#include "sdk/ui/ConnectWalletBehaviour.h"

#include "sdk/core/VeyraSdk.h"
#include "sdk/ui/PanelEvents.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<>& ConnectWalletBehaviour::ConnectWalletClicked() { return PanelEvents::Current().ConnectWalletClicked; }

void ConnectWalletBehaviour::Awake() {
    ButtonBehaviour::Awake();
    VeyraHub& hub = Sdk().Hub();
    if (_button) _button->SetInteractable(hub.IsSocketConnected() && CanConnect());
    _events.Add(hub.WalletPrepared, this, &ConnectWalletBehaviour::OnWalletPrepared);
    _events.Add(hub.SocketDisconnected, this, &ConnectWalletBehaviour::OnSocketDisconnected);
    _events.Add(hub.ConnectWaitEnded, this, &ConnectWalletBehaviour::OnConnectWaitEnded);
}

void ConnectWalletBehaviour::OnDestroy() {
    // The subscriptions are kept for the button's whole life; a destroyed button must not be called.
    _events.Clear();
    ButtonBehaviour::OnDestroy();
}

void ConnectWalletBehaviour::OnClick() {
    if (_button) _button->SetInteractable(false);
    Events().ConnectWalletClicked.Invoke();
}

void ConnectWalletBehaviour::OnWalletPrepared() {
    // (A press on a stale request waits on the fresh client that is prepared here.)
    if (_button) _button->SetInteractable(CanConnect() && !Sdk().Hub().AwaitingWallet());
}

void ConnectWalletBehaviour::OnConnectWaitEnded(ConnectWaitEnd end) {
    // A refused session was made afresh by the client itself; the other ends reset it and wait for WalletPrepared.
    if (end == ConnectWaitEnd::Refused && _button)
        _button->SetInteractable(Sdk().Hub().IsSocketConnected() && CanConnect());
}

bool ConnectWalletBehaviour::CanConnect() const {
    // A desktop without a wallet app connects the phone's wallet by a code.
    const VeyraHub& hub = Sdk().Hub();
    return hub.AnySupportedWalletInstalled() || hub.ConnectsByCode();
}

void ConnectWalletBehaviour::OnSocketDisconnected() {
    if (_button) _button->SetInteractable(false);
}

} // namespace VeyraSDK::Scripts::UI

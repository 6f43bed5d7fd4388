#include "sdk/ui/ConnectWalletBehaviour.h"

#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<>& ConnectWalletBehaviour::ConnectWalletClicked() {
    return ClassWide<&ConnectWalletBehaviour::ConnectWalletClicked>();
}

void ConnectWalletBehaviour::Awake() {
    ButtonBehaviour::Awake();
    if (_button) _button->SetInteractable(VeyraController::IsSocketConnected() && CanConnect());
    _events.Add(VeyraController::WalletPrepared(), this, &ConnectWalletBehaviour::OnWalletPrepared);
    _events.Add(VeyraController::SocketDisconnected(), this, &ConnectWalletBehaviour::OnSocketDisconnected);
    _events.Add(VeyraController::ConnectWaitEnded(), this, &ConnectWalletBehaviour::OnConnectWaitEnded);
}

void ConnectWalletBehaviour::OnDestroy() {
    // The subscriptions are kept for the button's whole life; a destroyed button must not be called.
    _events.Clear();
    ButtonBehaviour::OnDestroy();
}

void ConnectWalletBehaviour::OnClick() {
    if (_button) _button->SetInteractable(false);
    ConnectWalletClicked().Invoke();
}

void ConnectWalletBehaviour::OnWalletPrepared() {
    // (A press on a stale request waits on the fresh client that is prepared here.)
    if (_button) _button->SetInteractable(CanConnect() && !VeyraController::AwaitingWallet());
}

void ConnectWalletBehaviour::OnConnectWaitEnded(ConnectWaitEnd end) {
    // A refused session was made afresh by the client itself; the other ends reset it and wait for WalletPrepared.
    if (end == ConnectWaitEnd::Refused && _button)
        _button->SetInteractable(VeyraController::IsSocketConnected() && CanConnect());
}

bool ConnectWalletBehaviour::CanConnect() {
    // A desktop without a wallet app connects the phone's wallet by a code.
    return VeyraController::AnySupportedWalletInstalled() || VeyraController::ConnectsByCode();
}

void ConnectWalletBehaviour::OnSocketDisconnected() {
    if (_button) _button->SetInteractable(false);
}

} // namespace VeyraSDK::Scripts::UI

#include "sdk/ui/ConnectWaitBehaviours.h"

#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

void ConnectStatusBehaviour::Awake() {
    _text = GetGameObject().GetComponent<engine::Text>();
    _events.Add(VeyraController::ConnectWaiting(), this, &ConnectStatusBehaviour::OnConnectWaiting);
    _events.Add(VeyraController::ConnectWaitEnded(), this, &ConnectStatusBehaviour::OnConnectWaitEnded);
    Show(VeyraController::AwaitingWallet() ? WAITING : "");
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
    case ConnectWaitEnd::Connected:
    case ConnectWaitEnd::Cancelled:
        break;
    }
    Show("");
}

engine::Event<>& CancelConnectBehaviour::CancelConnectClicked() {
    return ClassWide<&CancelConnectBehaviour::CancelConnectClicked>();
}

void CancelConnectBehaviour::Awake() {
    ButtonBehaviour::Awake();
    _events.Add(VeyraController::ConnectWaiting(), this, &CancelConnectBehaviour::OnConnectWaiting);
    _events.Add(VeyraController::ConnectWaitEnded(), this, &CancelConnectBehaviour::OnConnectWaitEnded);
    GetGameObject().SetActive(VeyraController::AwaitingWallet());
}

void CancelConnectBehaviour::OnDestroy() {
    _events.Clear();
    ButtonBehaviour::OnDestroy();
}

} // namespace VeyraSDK::Scripts::UI

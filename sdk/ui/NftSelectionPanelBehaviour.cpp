#include "sdk/ui/NftSelectionPanelBehaviour.h"

#include "sdk/core/VeyraController.h"
#include "sdk/ui/PanelWalletEvents.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<>& NftSelectionPanelBehaviour::NftSelectionPanelClicked() {
    static engine::Event<> event;
    return event;
}

void NftSelectionPanelBehaviour::Awake() {
    ButtonBehaviour::Awake();
    if (_button) _button->SetInteractable(!VeyraController::WalletData().WalletAddress.empty());
    _events.Add(*PanelWalletEvents::Shared().WalletNftCountReceived, this,
                &NftSelectionPanelBehaviour::OnWalletNftCountReceived);
}

void NftSelectionPanelBehaviour::OnDestroy() {
    _events.Clear();
    ButtonBehaviour::OnDestroy();
}

void NftSelectionPanelBehaviour::OnWalletNftCountReceived(int nftCount) {
    if (_button) _button->SetInteractable(nftCount > 0);
}

} // namespace VeyraSDK::Scripts::UI

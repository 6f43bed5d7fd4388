#include "sdk/ui/NftSelectionPanelBehaviour.h"

#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<>& NftSelectionPanelBehaviour::NftSelectionPanelClicked() {
    return ClassWide<&NftSelectionPanelBehaviour::NftSelectionPanelClicked>();
}

void NftSelectionPanelBehaviour::Awake() {
    ButtonBehaviour::Awake();
    if (_button) _button->SetInteractable(!VeyraController::WalletData().WalletAddress.empty());
    _events.Add(VeyraSdk::Of(GetEngine()).Part<WalletEvents>().WalletNftCountReceived, this,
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

/*
 * Awake gives the button a first state from the hub's wallet address, and each NFT count received
 * later overwrites it, so a count of 0 disables a button that a known address had enabled. Clicks
 * go out through the component's own SDK.
 */
#include "sdk/ui/NftSelectionPanelBehaviour.h"

#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/ui/PanelEvents.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<>& NftSelectionPanelBehaviour::NftSelectionPanelClicked() {
    return PanelEvents::Current().NftSelectionPanelClicked;
}

void NftSelectionPanelBehaviour::Awake() {
    ButtonBehaviour::Awake();
    if (_button) _button->SetInteractable(!Sdk().Hub().WalletData().WalletAddress.empty());
    _events.Add(Sdk().Part<WalletEvents>().WalletNftCountReceived, this,
                &NftSelectionPanelBehaviour::OnWalletNftCountReceived);
}

void NftSelectionPanelBehaviour::OnClick() { Events().NftSelectionPanelClicked.Invoke(); }

void NftSelectionPanelBehaviour::OnDestroy() {
    // Ends the count subscription before the base class tears the button down.
    _events.Clear();
    ButtonBehaviour::OnDestroy();
}

void NftSelectionPanelBehaviour::OnWalletNftCountReceived(int nftCount) {
    if (_button) _button->SetInteractable(nftCount > 0);
}

} // namespace VeyraSDK::Scripts::UI

/*
 * Runs one list item from placeholder to selectable picture. Init must come first: it finds the
 * button, subscribes to the hub and shows the loading object; FillNftDetails then swaps in the
 * record. A click only raises NftSelected in PanelEvents, and the mark changes when the hub's own
 * NftSelected comes back to OnNftSelected.
 */
#include "sdk/ui/NftImageBehaviour.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/ui/PanelEvents.h"

namespace VeyraSDK::Scripts::UI {

engine::Event<NftDataPtr>& NftImageBehaviour::NftSelected() { return PanelEvents::Current().NftSelected; }

// For example, 5 gives "5min" and 1 gives "<1min".
std::string NftImageBehaviour::FormatRemainingWindow(int minutes) {
    return (minutes >= 2 ? "" : "<") + std::to_string(minutes) + "min";
}

void NftImageBehaviour::Init() {
    if (_loadingObject) _loadingObject->SetActive(true);
    if (_loadedObject) _loadedObject->SetActive(false);
    // Clearing first keeps a repeated Init from subscribing twice.
    _events.Clear();
    VeyraHub& hub = VeyraSdk::Of(GetEngine()).Hub();
    _events.Add(hub.WalletDisconnected, this, &NftImageBehaviour::OnWalletDisconnected);
    _events.Add(hub.NftSelected, this, &NftImageBehaviour::OnNftSelected);
    _selectButton = GetComponent<engine::Button>();
    // Must be read before FillNftDetails, which turns the image white to show a picture untinted.
    if (_nftRawImage) _noPictureColour = _nftRawImage->GetColor();
}

void NftImageBehaviour::FillNftDetails(NftDataPtr nftData) {
    if (!nftData) return;
    if (_loadingObject) _loadingObject->SetActive(false);
    if (_loadedObject) _loadedObject->SetActive(true);
    _nftData = std::move(nftData);
    // No picture (its download failed): the raw image shows its plain colour and the item stays selectable.
    if (_nftRawImage) {
        _nftRawImage->SetTexture(_nftData->NftTexture);
        _nftRawImage->SetColor(_nftData->NftTexture ? engine::Color::White() : _noPictureColour);
    }
    if (_selectButton) _selectButton->OnClick().Add(this, &NftImageBehaviour::NftSelectedBehaviour);
    if (_nftBalanceText) _nftBalanceText->SetText(_nftData->NftBalance);
    if (_remainingWindowText) _remainingWindowText->SetText(FormatRemainingWindow(_nftData->RemainingRewardWindow));
    // A selection saved earlier, or made before this refresh, moves to the fresh record.
    if (VeyraSdk::Of(GetEngine()).Hub().WalletData().SelectedNftData()->NftId == _nftData->NftId)
        NftSelectedBehaviour();
}

void NftImageBehaviour::NftSelectedBehaviour() {
    // A click on the marked item raises nothing. The flag is set by OnNftSelected, not here.
    if (_selected) return;
    VeyraSdk::Of(GetEngine()).Part<PanelEvents>().NftSelected.Invoke(_nftData);
}

void NftImageBehaviour::OnNftSelected(NftDataPtr nftData) {
    // The null test matters before the item is filled: an empty selection would otherwise equal
    // its empty record and mark it.
    _selected = nftData != nullptr && nftData == _nftData;
    if (_selectionImage) _selectionImage->GetGameObject().SetActive(_selected);
}

void NftImageBehaviour::OnWalletDisconnected(std::string) {
    // Clear drops every handler on this button, not just this item's.
    if (_selectButton) _selectButton->OnClick().Clear();
    UnSubscribeFromEvents();
}

void NftImageBehaviour::UnSubscribeFromEvents() { _events.Clear(); }

void NftImageBehaviour::OnDestroy() { UnSubscribeFromEvents(); }

} // namespace VeyraSDK::Scripts::UI

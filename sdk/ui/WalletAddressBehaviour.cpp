#include "sdk/ui/WalletAddressBehaviour.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VeyraController.h"

namespace VeyraSDK::Scripts::UI {

void WalletAddressBehaviour::Awake() {
    _walletAddressText = GetComponent<engine::Text>();
    if (_walletAddressText) _walletAddressText->SetText(VeyraController::WalletData().WalletAddress);
    _events.Add(VeyraController::WalletConnectedToPolygon(), this, &WalletAddressBehaviour::OnWalletConnectedToPolygon);
}

void WalletAddressBehaviour::OnWalletConnectedToPolygon(std::string walletAddress) {
    if (_walletAddressText) _walletAddressText->SetText(std::move(walletAddress));
}

} // namespace VeyraSDK::Scripts::UI

/*
 * Fills a text on the same object with the wallet address, first from the hub's data and then from
 * each Polygon connection.
 */
#include "sdk/ui/WalletAddressBehaviour.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

void WalletAddressBehaviour::Awake() {
    VeyraHub& hub = VeyraSdk::Of(GetEngine()).Hub();
    _walletAddressText = GetComponent<engine::Text>();
    // Covers a wallet connected before this object woke, whose event has already passed.
    if (_walletAddressText) _walletAddressText->SetText(hub.WalletData().WalletAddress);
    _events.Add(hub.WalletConnectedToPolygon, this, &WalletAddressBehaviour::OnWalletConnectedToPolygon);
}

void WalletAddressBehaviour::OnWalletConnectedToPolygon(std::string walletAddress) {
    if (_walletAddressText) _walletAddressText->SetText(std::move(walletAddress));
}

} // namespace VeyraSDK::Scripts::UI

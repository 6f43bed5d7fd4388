#pragma once
// The button that opens the NFT list: usable once a wallet address is known and, after each NFT count,
// exactly when the wallet holds NFTs (its own SDK's wallet and count). A click raises NftSelectionPanelClicked
// in that SDK; the static accessor is the facade over the current engine's SDK's. Frame loop.
#include "engine/core/Event.h"
#include "sdk/ui/ButtonBehaviour.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts::UI {

class NftSelectionPanelBehaviour : public ButtonBehaviour {
public:
    static engine::Event<>& NftSelectionPanelClicked();

    void Awake() override;
    void OnDestroy() override;

protected:
    void OnClick() override;

private:
    void OnWalletNftCountReceived(int nftCount);

    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI

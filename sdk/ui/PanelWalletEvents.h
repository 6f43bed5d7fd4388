#pragma once
// The wallet part's class-wide events the panel listens to: the NFT count (VeyraCallsController), the
// finished NFT list and the level reward (VeyraDataController). The SDK's setup points these at the wallet
// part's own events; until it does they are idle events of the panel's, so the panel works without a wallet
// part and the wallet part need not know the panel.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "sdk/core/NftData.h"

namespace VeyraSDK::Scripts::UI {

struct PanelWalletEvents {
    engine::Event<int>* WalletNftCountReceived = nullptr;                         // (nftCount)
    engine::Event<std::vector<NftDataPtr>>* AllNftDatasUpdateCompleted = nullptr; // (nftDatas)
    engine::Event<std::string, std::string>* RewardsForLevelReceived = nullptr;   // (currentBalance, earnedBalance)

    // Set before the panel's first object is made; never null.
    static PanelWalletEvents& Shared();
};

} // namespace VeyraSDK::Scripts::UI

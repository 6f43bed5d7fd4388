#pragma once
// The wallet part's class-wide events, held by each engine's SDK (VeyraSdk::Part<WalletEvents>()) so the panel
// hears the NFT count, the finished list and the level reward without linking the wallet part, and the wallet
// part raises them without knowing the panel. VeyraCallsController, VeyraDataController and
// VeyraWalletCheckController's static accessors are the facade over the current SDK's. Frame loop.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "sdk/core/NftData.h"

namespace VeyraSDK::Scripts {

struct WalletEvents {
    // The calls controller's: the finished list, the token count, a failed refresh.
    engine::Event<std::vector<NftDataPtr>> NftDatasRefreshed;
    engine::Event<int> WalletNftCountReceived; // (nftCount)
    engine::Event<> CallsError;
    // The data controller's.
    engine::Event<std::string, std::string> RewardsForLevelReceived; // (currentBalance, earnedBalance)
    engine::Event<NftDataPtr> NftDataUpdated;
    engine::Event<std::vector<NftDataPtr>> AllNftDatasUpdateCompleted; // (nftDatas)
    engine::Event<> SelectedNftGone;
    // The wallet check's.
    engine::Event<bool> AnySupportedWalletInstalled;
};

} // namespace VeyraSDK::Scripts

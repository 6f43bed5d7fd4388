#pragma once
// The wallet and play-time parameters every level event and the backend's session events carry.
#include <string>

#include "sdk/core/EventParameters.h"

namespace VeyraSDK::Scripts::Analytics {

class VeyraAnalytics;

struct CommonParameters {
    // "owner_address", "scholar_address", "selected_nft_id", "nft_rewardable": the selected NFT and the wallet.
    static bool AddWalletKeys(VeyraAnalytics& analytics, EventParameters& parameters);
    static bool AddTokenAddress(VeyraAnalytics& analytics, EventParameters& parameters);
    static bool AddPlayTime(VeyraAnalytics& analytics, EventParameters& parameters);
    // The wallet keys, "nft_token_address" and "play_time", in that order.
    static bool AddAll(VeyraAnalytics& analytics, EventParameters& parameters);
};

} // namespace VeyraSDK::Scripts::Analytics

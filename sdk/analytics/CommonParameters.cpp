/*
 * Adds the wallet, token and play-time values that several events share to a parameter set,
 * reading them from the analytics object at the moment of the call. The result of each method is
 * true only if every Add it made succeeded, and AddAll joins the three groups.
 */
#include "sdk/analytics/CommonParameters.h"

#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/core/VeyraHub.h"

namespace VeyraSDK::Scripts::Analytics {

bool CommonParameters::AddWalletKeys(VeyraAnalytics& analytics, EventParameters& parameters) {
    const WalletData& wallet = analytics.Hub().WalletData();
    const NftData& selected = *wallet.SelectedNftData();
    bool ok = parameters.Add("owner_address", selected.OwnerAddress);
    // Add stands left of "&& ok" so that it runs even after an earlier key was refused; the other
    // way round, one refusal would skip the remaining keys.
    ok = parameters.Add("scholar_address", wallet.WalletAddress) && ok;
    ok = parameters.Add("selected_nft_id", selected.NftId) && ok;
    ok = parameters.Add("nft_rewardable", selected.Rewardable ? "True" : "False") && ok;
    return ok;
}

bool CommonParameters::AddTokenAddress(VeyraAnalytics& analytics, EventParameters& parameters) {
    return parameters.Add("nft_token_address", analytics.NftContractAddress());
}

bool CommonParameters::AddPlayTime(VeyraAnalytics& analytics, EventParameters& parameters) {
    return parameters.Add("play_time", std::to_string(analytics.GetPlayData().CurrentPlaytime()));
}

bool CommonParameters::AddAll(VeyraAnalytics& analytics, EventParameters& parameters) {
    bool ok = AddWalletKeys(analytics, parameters);
    ok = AddTokenAddress(analytics, parameters) && ok;
    return AddPlayTime(analytics, parameters) && ok;
}

} // namespace VeyraSDK::Scripts::Analytics

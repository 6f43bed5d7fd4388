/*
 * Keeps one text in step with the selected NFT's balance: first from the stored selection, then
 * from selection and reward events, all through UpdateBalance.
 */
#include "sdk/ui/NftBalanceBehaviour.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"

namespace VeyraSDK::Scripts::UI {

void NftBalanceBehaviour::Awake() {
    _sdk = &VeyraSdk::Of(GetEngine());
    _nftBalanceText = GetComponent<engine::Text>();
    UpdateBalance(_sdk->Hub().WalletData().SelectedNftData()->NftBalance);
    _events.Add(_sdk->Hub().NftSelected, this, &NftBalanceBehaviour::OnNftSelected);
    _events.Add(_sdk->Part<WalletEvents>().RewardsForLevelReceived, this,
                &NftBalanceBehaviour::OnRewardsForLevelReceived);
}

void NftBalanceBehaviour::OnNftSelected(NftDataPtr nftData) {
    // An empty selection leaves the last balance on show.
    if (nftData) UpdateBalance(nftData->NftBalance);
}

// The second argument, the amount earned, is ignored: the first is already the new total, so
// nothing is added up here.
void NftBalanceBehaviour::OnRewardsForLevelReceived(std::string currentBalance, std::string) {
    UpdateBalance(currentBalance);
}

void NftBalanceBehaviour::UpdateBalance(const std::string& balance) {
    _sdk->Logger().Log("Updating Wallet Balance:" + balance);
    if (_nftBalanceText) _nftBalanceText->SetText(balance);
}

} // namespace VeyraSDK::Scripts::UI

#include "sdk/ui/NftBalanceBehaviour.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraController.h"

namespace VeyraSDK::Scripts::UI {

void NftBalanceBehaviour::Awake() {
    _nftBalanceText = GetComponent<engine::Text>();
    UpdateBalance(VeyraController::WalletData().SelectedNftData()->NftBalance);
    _events.Add(VeyraController::NftSelected(), this, &NftBalanceBehaviour::OnNftSelected);
    _events.Add(VeyraSdk::Of(GetEngine()).Part<WalletEvents>().RewardsForLevelReceived, this,
                &NftBalanceBehaviour::OnRewardsForLevelReceived);
}

void NftBalanceBehaviour::OnNftSelected(NftDataPtr nftData) {
    if (nftData) UpdateBalance(nftData->NftBalance);
}

void NftBalanceBehaviour::OnRewardsForLevelReceived(std::string currentBalance, std::string) {
    UpdateBalance(currentBalance);
}

void NftBalanceBehaviour::UpdateBalance(const std::string& balance) {
    VQLogger::Log("Updating Wallet Balance:" + balance);
    if (_nftBalanceText) _nftBalanceText->SetText(balance);
}

} // namespace VeyraSDK::Scripts::UI

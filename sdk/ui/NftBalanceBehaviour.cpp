#include "sdk/ui/NftBalanceBehaviour.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraController.h"
#include "sdk/ui/PanelWalletEvents.h"

namespace VeyraSDK::Scripts::UI {

void NftBalanceBehaviour::Awake() {
    _nftBalanceText = GetComponent<engine::Text>();
    UpdateBalance(VeyraController::WalletData().SelectedNftData()->NftBalance);
    _events.Add(VeyraController::NftSelected(), this, &NftBalanceBehaviour::OnNftSelected);
    _events.Add(*PanelWalletEvents::Shared().RewardsForLevelReceived, this,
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

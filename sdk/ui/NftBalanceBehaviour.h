#pragma once
// A text showing the selected NFT's KRN balance, updated on each selection and each level reward of its own
// SDK. Frame loop.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "sdk/core/NftData.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts {
class VeyraSdk;
}

namespace VeyraSDK::Scripts::UI {

// Marks the components that show a balance.
class INftBalance {
public:
    virtual ~INftBalance() = default;
};

class NftBalanceBehaviour : public engine::Component, public INftBalance {
public:
    void Awake() override;
    void OnDestroy() override { _events.Clear(); }

private:
    void OnNftSelected(NftDataPtr nftData);
    void OnRewardsForLevelReceived(std::string currentBalance, std::string earnedBalance);
    void UpdateBalance(const std::string& balance);

    engine::Ref<engine::Text> _nftBalanceText;
    VeyraSdk* _sdk = nullptr; // its engine's, from Awake on
    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI

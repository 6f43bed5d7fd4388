#pragma once
// The selected NFT's remaining reward window and balance, kept in step with the selection; the window's
// pair of texts is dimmed when no window remains. Frame loop.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "sdk/core/NftData.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts::UI {

class SelectedNftUpdater : public engine::Component {
public:
    static constexpr float DIMMED_ALPHA = 100.0f / 255.0f;

    void Awake() override;
    void OnDestroy() override { _events.Clear(); }

private:
    friend class VeyraPanelContent;
    void OnNftSelected(NftDataPtr nftData);
    void Show(int remainingRewardWindow, const std::string& nftBalance);

    engine::Ref<engine::Text> _remainingTitleText;
    engine::Ref<engine::Text> _remainingWindowText;
    engine::Ref<engine::Text> _nftBalanceText;
    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI

/*
 * Awake shows the NFT already selected and then subscribes; both routes meet in Show, which writes
 * the three texts. A null selection leaves the last values standing.
 */
#include "sdk/ui/SelectedNftUpdater.h"

#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

void SelectedNftUpdater::Awake() {
    VeyraHub& hub = VeyraSdk::Of(GetEngine()).Hub();
    const NftDataPtr& selected = hub.WalletData().SelectedNftData();
    Show(selected->RemainingRewardWindow, selected->NftBalance);
    _events.Add(hub.NftSelected, this, &SelectedNftUpdater::OnNftSelected);
}

void SelectedNftUpdater::OnNftSelected(NftDataPtr nftData) {
    if (nftData) Show(nftData->RemainingRewardWindow, nftData->NftBalance);
}

void SelectedNftUpdater::Show(int remainingRewardWindow, const std::string& nftBalance) {
    // Starts from the title's own colour so that only its alpha changes; without a title the
    // window text is based on white.
    engine::Color colour = _remainingTitleText ? _remainingTitleText->GetColor() : engine::Color::White();
    // A window of 1 gives alpha 1, while 0 or less gives 100/255, about 0.39.
    colour.a = remainingRewardWindow >= 1 ? 1.0f : DIMMED_ALPHA;
    if (_remainingTitleText) _remainingTitleText->SetColor(colour);
    if (_remainingWindowText) {
        _remainingWindowText->SetColor(colour);
        _remainingWindowText->SetText(std::to_string(remainingRewardWindow) + " min");
    }
    if (_nftBalanceText) _nftBalanceText->SetText(nftBalance);
}

} // namespace VeyraSDK::Scripts::UI

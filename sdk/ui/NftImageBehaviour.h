#pragma once
// One item of the NFT list: a loading placeholder until its record arrives, then the NFT's picture,
// balance and remaining reward window; a click selects the NFT for play. The selection mark follows the
// orchestrator's selection (its own SDK's) by record identity. Frame loop.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "sdk/core/NftData.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts::UI {

class NftImageBehaviour : public engine::Component {
public:
    // Raised in the item's SDK when the player selects the item; that SDK's orchestrator stores the selection.
    // The facade over the current engine's SDK's.
    static engine::Event<NftDataPtr>& NftSelected();

    // "5min" for 2 minutes and more, "<1min" below (the window's own value after the sign).
    static std::string FormatRemainingWindow(int minutes);

    void Init();
    void FillNftDetails(NftDataPtr nftData);
    void UnSubscribeFromEvents();
    void OnDestroy() override;

    const NftDataPtr& Data() const { return _nftData; }
    bool Selected() const { return _selected; }
    engine::Button* SelectButton() const { return _selectButton.Get(); }

private:
    friend class VeyraPanelContent;
    void NftSelectedBehaviour();
    void OnNftSelected(NftDataPtr nftData);
    void OnWalletDisconnected(std::string walletAddress);

    engine::Ref<engine::RawImage> _nftRawImage;
    engine::Ref<engine::Image> _selectionImage;
    engine::Ref<engine::GameObject> _loadedObject;
    engine::Ref<engine::GameObject> _loadingObject;
    engine::Ref<engine::Text> _remainingWindowText;
    engine::Ref<engine::Text> _nftBalanceText;
    engine::Ref<engine::Button> _selectButton;
    engine::Color _noPictureColour; // the picture's own colour, shown while there is no picture
    NftDataPtr _nftData;
    bool _selected = false;
    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI

#pragma once
// The NFT list of the panel: placeholders as soon as the wallet's NFT count is known, the filled items
// once every NFT's balance and reward window are, empty again on disconnection. Every building first
// destroys the previous items. Frame loop.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "sdk/core/NftData.h"
#include "sdk/ui/NftImageBehaviour.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts::UI {

class NftImagesView : public engine::Component {
public:
    void Init();
    void Dispose();
    void OnDestroy() override { Dispose(); }

    // The live items in creation order.
    std::vector<NftImageBehaviour*> Items() const;

private:
    friend class VeyraPanelContent;
    void OnAllNftDatasUpdateCompleted(std::vector<NftDataPtr> nftDatas);
    void OnWalletNftCountReceived(int nftCount);
    void OnWalletDisconnected(std::string walletAddress);
    void ClearAllNftBehaviours();
    void CreatePlaceholders(int count);

    std::string _nftImageBehaviour; // the item template
    engine::Ref<engine::RectTransform> _nftImageBehaviourParent;
    std::vector<engine::Ref<NftImageBehaviour>> _nftImageBehaviours;
    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI

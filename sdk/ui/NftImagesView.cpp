/*
 * Rebuilds the NFT list from wallet events. A count gives that many placeholders; the finished
 * records clear those, create new items and fill them by index; a disconnection only clears. Items
 * are held by weak position in one vector, so record i belongs to item i as long as each build
 * starts from an empty list.
 */
#include "sdk/ui/NftImagesView.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"

namespace VeyraSDK::Scripts::UI {

void NftImagesView::Init() {
    // Live subscriptions mean Init has already run; after Dispose it can subscribe again.
    if (!_events.Empty()) return;
    VeyraSdk& sdk = VeyraSdk::Of(GetEngine());
    WalletEvents& wallet = sdk.Part<WalletEvents>();
    _events.Add(wallet.AllNftDatasUpdateCompleted, this, &NftImagesView::OnAllNftDatasUpdateCompleted);
    _events.Add(wallet.WalletNftCountReceived, this, &NftImagesView::OnWalletNftCountReceived);
    _events.Add(sdk.Hub().WalletDisconnected, this, &NftImagesView::OnWalletDisconnected);
}

void NftImagesView::Dispose() { _events.Clear(); }

std::vector<NftImageBehaviour*> NftImagesView::Items() const {
    std::vector<NftImageBehaviour*> out;
    for (const engine::Ref<NftImageBehaviour>& item : _nftImageBehaviours)
        if (item) out.push_back(item.Get());
    return out;
}

void NftImagesView::ClearAllNftBehaviours() {
    VeyraSdk::Of(GetEngine()).Logger().Log("Clearing all nft behaviours");
    for (engine::Ref<NftImageBehaviour>& item : _nftImageBehaviours) {
        if (!item) continue;
        // The item still exists until the frame ends, so it is unsubscribed now to keep it from
        // reacting to a selection in between.
        item->UnSubscribeFromEvents();
        // Hidden at once, gone at the end of the frame: the list never shows two generations.
        item->GetGameObject().SetActive(false);
        GetScene().Destroy(&item->GetGameObject());
    }
    _nftImageBehaviours.clear();
}

void NftImagesView::CreatePlaceholders(int count) {
    engine::GameObject* parent = _nftImageBehaviourParent ? &_nftImageBehaviourParent->GetGameObject() : nullptr;
    // A list never holds more; a frame never builds more.
    count = std::min(count, MAX_LISTED_NFTS);
    for (int i = 0; i < count; ++i) {
        engine::GameObject* object = GetScene().Instantiate(_nftImageBehaviour, parent);
        NftImageBehaviour* item = object != nullptr ? object->GetComponent<NftImageBehaviour>() : nullptr;
        // One failure stops the whole build, since the same template would fail again for the
        // rest. Items already made stay in the list.
        if (item == nullptr) {
            VeyraSdk::Of(GetEngine())
                .Logger()
                .LogError("NFT item template " + _nftImageBehaviour + " has no NftImageBehaviour");
            if (object != nullptr) GetScene().Destroy(object);
            return;
        }
        // Init runs before activation, so the item first appears with its loading object on.
        item->Init();
        object->SetActive(true);
        _nftImageBehaviours.emplace_back(item);
    }
}

void NftImagesView::OnWalletNftCountReceived(int nftCount) {
    ClearAllNftBehaviours();
    CreatePlaceholders(nftCount);
}

void NftImagesView::OnAllNftDatasUpdateCompleted(std::vector<NftDataPtr> nftDatas) {
    ClearAllNftBehaviours();
    CreatePlaceholders(static_cast<int>(nftDatas.size()));
    // Both bounds are needed: the cap or a failed template can leave fewer items than records, and
    // the records beyond them are not shown.
    for (size_t i = 0; i < nftDatas.size() && i < _nftImageBehaviours.size(); ++i) {
        if (NftImageBehaviour* item = _nftImageBehaviours[i].Get()) {
            // A null record returns at once inside, so that item stays a placeholder.
            item->FillNftDetails(nftDatas[i]);
            item->GetGameObject().SetActive(true);
        }
    }
}

void NftImagesView::OnWalletDisconnected(std::string) { ClearAllNftBehaviours(); }

} // namespace VeyraSDK::Scripts::UI

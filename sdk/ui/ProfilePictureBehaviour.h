#pragma once
// The selected NFT's picture as the player's profile picture; the default picture when the wallet
// disconnects or the NFT has no picture. Frame loop.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "sdk/core/NftData.h"
#include "sdk/ui/Subscriptions.h"

namespace VeyraSDK::Scripts::UI {

class ProfilePictureBehaviour : public engine::Component {
public:
    // The whole texture, pivot at its centre.
    static std::shared_ptr<engine::Sprite> SpriteOf(const std::shared_ptr<engine::Texture>& texture);

    void Awake() override;
    void OnDestroy() override { _events.Clear(); }

private:
    friend class VeyraPanelContent;
    void OnNftSelected(NftDataPtr nftData);
    void OnWalletDisconnected(std::string walletAddress);

    std::shared_ptr<engine::Sprite> _defaultProfilePicture;
    engine::Ref<engine::Image> _profilePictureImage;
    Subscriptions _events;
};

} // namespace VeyraSDK::Scripts::UI

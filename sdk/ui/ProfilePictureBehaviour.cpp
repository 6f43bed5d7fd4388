/*
 * Shows the selected NFT's texture in the Image on the same object. Awake applies the selection
 * that already exists and then subscribes, so a component woken after a selection still shows it;
 * the handlers swap the sprite from then on.
 */
#include "sdk/ui/ProfilePictureBehaviour.h"

#include "engine/core/GameObject.h"
#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts::UI {

std::shared_ptr<engine::Sprite> ProfilePictureBehaviour::SpriteOf(const std::shared_ptr<engine::Texture>& texture) {
    if (!texture) return nullptr;
    return std::make_shared<engine::Sprite>(
        texture, engine::Rect(0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())),
        engine::Vector2(0.5f, 0.5f));
}

void ProfilePictureBehaviour::Awake() {
    _profilePictureImage = GetComponent<engine::Image>();
    VeyraHub& hub = VeyraSdk::Of(GetEngine()).Hub();
    // Relies on the wallet data holding an NFT object, as it is read without a null test.
    const NftDataPtr& selected = hub.WalletData().SelectedNftData();
    // Without a texture the image keeps the sprite it was built with; the fallback to the default
    // picture belongs to the handlers.
    if (selected->NftTexture && _profilePictureImage) _profilePictureImage->SetSprite(SpriteOf(selected->NftTexture));
    _events.Add(hub.NftSelected, this, &ProfilePictureBehaviour::OnNftSelected);
    _events.Add(hub.WalletDisconnected, this, &ProfilePictureBehaviour::OnWalletDisconnected);
}

void ProfilePictureBehaviour::OnNftSelected(NftDataPtr nftData) {
    if (!_profilePictureImage) return;
    // An NFT whose picture could not be had shows the default one.
    std::shared_ptr<engine::Sprite> sprite = nftData ? SpriteOf(nftData->NftTexture) : nullptr;
    _profilePictureImage->SetSprite(sprite ? sprite : _defaultProfilePicture);
}

void ProfilePictureBehaviour::OnWalletDisconnected(std::string) {
    if (_profilePictureImage) _profilePictureImage->SetSprite(_defaultProfilePicture);
}

} // namespace VeyraSDK::Scripts::UI

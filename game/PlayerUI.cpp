/*
 * Records whether a roster slot is filled and swaps its image to match.
 */
#include "game/PlayerUI.h"

#include "engine/ui/Image.h"

namespace game {

void PlayerUI::SetLoadedPlayer(bool loaded) {
    _loaded = loaded;
    if (playerImage) {
        playerImage->SetSprite(loaded ? loadedPlayerSprite : notLoadedPlayerSprite);
    }
}

} // namespace game

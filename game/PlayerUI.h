#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Image;
class Sprite;
} // namespace engine

namespace game {

// One slot of the roster panel shown while the characters of a level arrive.
class PlayerUI : public engine::Component {
public:
    engine::Ref<engine::Image> playerImage;
    std::shared_ptr<engine::Sprite> loadedPlayerSprite;
    std::shared_ptr<engine::Sprite> notLoadedPlayerSprite;

    bool Loaded() const { return _loaded; }
    void SetLoadedPlayer(bool loaded);

private:
    bool _loaded = false;
};

} // namespace game

#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Color.h"

namespace engine {
class Sprite;
}

namespace game {

// A small sprite of one colour (panels, buttons, slots, banners are tinted or plain).
std::shared_ptr<engine::Sprite> PlainSprite(const std::string& name, const engine::Color& colour);
// A flag picture of stripes from its record in Flags.json ({"name", "stripes", "colours"}); throws
// std::runtime_error when it has no colours.
std::shared_ptr<engine::Sprite> FlagSprite(const nlohmann::json& record);

} // namespace game

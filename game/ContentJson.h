#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"

namespace engine {
class Resources;
}

namespace game {

// Reading the game's data assets. Each throws std::runtime_error with the reason on a malformed value, so
// that loading the content fails as a whole.

// [r, g, b] or [r, g, b, a].
engine::Color ColorOf(const nlohmann::json& value);
// [x, y, z].
engine::Vector3 VectorOf(const nlohmann::json& value);
// The data asset at that resource path.
nlohmann::json LoadContentData(const engine::Resources& resources, const std::string& path);

} // namespace game

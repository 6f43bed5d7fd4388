/*
 * Turns parsed JSON into colours and vectors and loads data assets, throwing std::runtime_error
 * when an array has the wrong shape or an asset cannot be loaded.
 */
#include "game/ContentJson.h"

#include <optional>
#include <stdexcept>

#include "engine/services/Resources.h"

namespace game {

using engine::Color;
using engine::Vector3;
using nlohmann::json;

Color ColorOf(const json& value) {
    if (!value.is_array() || value.size() < 3) {
        throw std::runtime_error("a colour is an array of 3 or 4 numbers");
    }
    // A missing fourth number means full alpha, so [1, 0, 0] gives (1, 0, 0, 1); entries past the
    // fourth are ignored.
    return Color(value.at(0).get<float>(), value.at(1).get<float>(), value.at(2).get<float>(),
                 value.size() > 3 ? value.at(3).get<float>() : 1.0f);
}

Vector3 VectorOf(const json& value) {
    if (!value.is_array() || value.size() != 3) {
        throw std::runtime_error("a vector is an array of 3 numbers");
    }
    return Vector3(value.at(0).get<float>(), value.at(1).get<float>(), value.at(2).get<float>());
}

json LoadContentData(const engine::Resources& resources, const std::string& path) {
    std::string error;
    std::optional<json> data = resources.LoadData(path, &error);
    // The path goes in front of the loader's own reason, so the exception names the asset.
    if (!data) {
        throw std::runtime_error("data asset " + path + ": " + error);
    }
    return *data;
}

} // namespace game

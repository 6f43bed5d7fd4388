/*
 * Paints small textures in memory and wraps them in sprites. Both functions fill a byte array with
 * four bytes a pixel, red, green, blue and alpha, row by row, and hand it to a texture of the same
 * size. Flags take their colours from a JSON record through ColorOf, so a malformed colour throws
 * before a texture is made.
 */
#include "game/ContentSprites.h"

#include <stdexcept>
#include <vector>

#include "engine/core/Mathf.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "game/ContentJson.h"

namespace game {

using engine::Color;
using nlohmann::json;
using SpritePtr = std::shared_ptr<engine::Sprite>;

SpritePtr PlainSprite(const std::string& name, const Color& colour) {
    auto texture = std::make_shared<engine::Texture>(name, 4, 4);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16; ++i) {
        // Clamping comes first because converting a float outside the byte's range is undefined.
        // The fraction is cut off: 0.5 becomes 127.
        pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(colour.r) * 255));
        pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(colour.g) * 255));
        pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(colour.b) * 255));
        pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(colour.a) * 255));
    }
    texture->SetPixels(4, 4, std::move(pixels));
    return engine::Sprite::Create(texture, name);
}

// A flag picture of stripes, 24 x 16 pixels; rows go bottom to top.
SpritePtr FlagSprite(const json& record) {
    const std::string name = record.at("name").get<std::string>();
    // Horizontal is the default, and a string other than "horizontal" gives vertical stripes.
    const bool horizontal = record.value("stripes", std::string("horizontal")) == "horizontal";
    std::vector<Color> colours;
    for (const json& c : record.at("colours")) {
        colours.push_back(ColorOf(c));
    }
    // Without this check the stripe lookup below would index an empty vector.
    if (colours.empty()) {
        throw std::runtime_error("flag " + name + " has no colours");
    }
    const int w = 24, h = 16;
    std::vector<uint8_t> pixels;
    pixels.reserve(w * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Integer division shares out the pixels, the index staying below n. With three
            // horizontal colours, y = 15 gives 0 * 3 / 16 = 0, y = 9 gives 18 / 16 = 1 and y = 0
            // gives 45 / 16 = 2, so the stripes are 6, 5 and 5 rows high.
            const int n = static_cast<int>(colours.size());
            // Horizontal stripes are listed top to bottom.
            const int stripe = horizontal ? (h - 1 - y) * n / h : x * n / w;
            const Color& c = colours[stripe];
            pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(c.r) * 255));
            pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(c.g) * 255));
            pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(c.b) * 255));
            pixels.push_back(static_cast<uint8_t>(engine::Mathf::Clamp01(c.a) * 255));
        }
    }
    auto texture = std::make_shared<engine::Texture>(name, w, h);
    texture->SetPixels(w, h, std::move(pixels));
    return engine::Sprite::Create(texture, name);
}

} // namespace game

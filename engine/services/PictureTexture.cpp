#include "engine/services/PictureTexture.h"

#include <cstring>

namespace engine {

std::shared_ptr<Texture> MakeTexture(const DecodedPicture& picture, std::string name) {
    const size_t row = static_cast<size_t>(picture.width) * 4;
    if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() != row * static_cast<size_t>(picture.height)) {
        return nullptr;
    }
    std::vector<uint8_t> flipped(picture.rgba.size());
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(flipped.data() + static_cast<size_t>(picture.height - 1 - y) * row,
                    picture.rgba.data() + static_cast<size_t>(y) * row, row);
    }
    auto texture = std::make_shared<Texture>();
    texture->SetName(std::move(name));
    texture->SetPixels(picture.width, picture.height, std::move(flipped));
    return texture;
}

} // namespace engine

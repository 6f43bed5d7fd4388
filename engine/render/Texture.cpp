/*
 * Creates and replaces pixel buffers so that the byte count stays width x height x 4.
 */
#include "engine/render/Texture.h"

namespace engine {

Texture::Texture(std::string name, int width, int height) : _name(std::move(name)) {
    if (width > 0 && height > 0) {
        _width = width;
        _height = height;
        // Starts as opaque white. Widening before multiplying keeps large sizes from overflowing
        // int; 2 x 2 gives 16 bytes.
        _pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
    }
}

bool Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        return false;
    }
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    ++_version;
    return true;
}

} // namespace engine

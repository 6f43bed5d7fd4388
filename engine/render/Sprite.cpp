/*
 * Builds sprites from a texture, taking the texture's name and, in Create, its full size as
 * defaults.
 */
#include "engine/render/Sprite.h"

namespace engine {

Sprite::Sprite(std::shared_ptr<Texture> texture, const Rect& rect, const Vector2& pivot)
    : _texture(std::move(texture)),
      _rect(rect),
      _pivot(pivot) {
    if (_texture) {
        _name = _texture->Name();
    }
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, std::string name) {
    Rect rect;
    if (texture) {
        // The size is read before the texture is moved away below; a 64 x 32 texture gives Rect(0,
        // 0, 64, 32).
        rect = Rect(0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()));
    }
    auto sprite = std::make_shared<Sprite>(std::move(texture), rect);
    if (!name.empty()) {
        sprite->SetName(std::move(name));
    }
    return sprite;
}

} // namespace engine

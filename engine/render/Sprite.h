/*
 * Describes a piece of a texture to draw, as a shared texture plus a rectangle and pivot that are
 * fixed at construction; only the name can change later.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/render/Texture.h"

namespace engine {

// A rectangle of a texture (pixels), with a pivot in [0, 1] x [0, 1].
class Sprite {
public:
    Sprite() = default;
    Sprite(std::shared_ptr<Texture> texture, const Rect& rect, const Vector2& pivot = {0.5f, 0.5f});
    // The whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, std::string name = {});

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::shared_ptr<Texture>& GetTexture() const { return _texture; }
    Rect GetRect() const { return _rect; }
    Vector2 Pivot() const { return _pivot; }

private:
    std::string _name;
    std::shared_ptr<Texture> _texture;
    // Measured once and not updated when SetPixels gives the texture another size.
    Rect _rect;
    // The default is the centre: 32 pixels across and 16 up in a 64 x 32 rectangle.
    Vector2 _pivot{0.5f, 0.5f};
};

} // namespace engine

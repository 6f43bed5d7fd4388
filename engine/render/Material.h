#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Color.h"
#include "engine/render/Texture.h"

namespace engine {

// A surface description: a name, the main colour, an optional texture, and named colour and
// float properties for anything else a frontend may draw with.
class Material {
public:
    Material() = default;
    explicit Material(std::string name, const Color& color = Color::White());

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Color GetColor() const { return _color; }
    void SetColor(const Color& color) { _color = color; }
    const std::shared_ptr<Texture>& MainTexture() const { return _mainTexture; }
    void SetMainTexture(std::shared_ptr<Texture> texture) { _mainTexture = std::move(texture); }

    bool HasColor(std::string_view property) const;
    Color GetColor(std::string_view property) const;
    void SetColor(std::string_view property, const Color& color);
    float GetFloat(std::string_view property) const;
    void SetFloat(std::string_view property, float value);

    // A copy of this material named "<name> (Instance)".
    std::shared_ptr<Material> Instantiate() const;

private:
    std::string _name;
    Color _color = Color::White();
    std::shared_ptr<Texture> _mainTexture;
    std::map<std::string, Color, std::less<>> _colors;
    std::map<std::string, float, std::less<>> _floats;
};

} // namespace engine

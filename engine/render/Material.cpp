/*
 * Implements a material's named properties as string-keyed maps that answer a missing name with a
 * default, plus the copying a renderer uses to get materials of its own.
 */
#include "engine/render/Material.h"

namespace engine {

Material::Material(std::string name, const Color& color) : _name(std::move(name)), _color(color) {}

bool Material::HasColor(std::string_view property) const { return _colors.find(property) != _colors.end(); }

Color Material::GetColor(std::string_view property) const {
    auto it = _colors.find(property);
    return it == _colors.end() ? Color::Black() : it->second;
}

void Material::SetColor(std::string_view property, const Color& color) { _colors[std::string(property)] = color; }

float Material::GetFloat(std::string_view property) const {
    auto it = _floats.find(property);
    return it == _floats.end() ? 0.0f : it->second;
}

void Material::SetFloat(std::string_view property, float value) { _floats[std::string(property)] = value; }

std::shared_ptr<Material> Material::Instantiate() const {
    // The copy constructor duplicates both property maps but only the pointer to the texture, so
    // recolouring the copy leaves this material alone while new pixels in the texture show in
    // both.
    auto copy = std::make_shared<Material>(*this);
    copy->_name = _name + " (Instance)";
    return copy;
}

} // namespace engine

#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

// A light for the frontend; directional lights shine along the object's forward axis.
class Light : public Component {
public:
    enum class Kind { Directional, Point };

    Kind GetKind() const { return _kind; }
    void SetKind(Kind kind) { _kind = kind; }
    Color GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }
    float Intensity() const { return _intensity; }
    void SetIntensity(float i) { _intensity = i; }
    float Range() const { return _range; }
    void SetRange(float r) { _range = r; }

private:
    Kind _kind = Kind::Directional;
    Color _color = Color::White();
    float _intensity = 1.0f;
    float _range = 10.0f;
};

} // namespace engine

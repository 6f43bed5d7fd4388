#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

class RectTransform;

// Something drawn in a UI rectangle.
class Graphic : public Component {
public:
    Color GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }
    // Takes part in pointer hits.
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool v) { _raycastTarget = v; }

    RectTransform* GetRectTransform() const;
    // Colour alpha times the canvas groups above.
    float EffectiveAlpha() const;

private:
    Color _color = Color::White();
    bool _raycastTarget = true;
};

} // namespace engine

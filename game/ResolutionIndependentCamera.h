#pragma once

#include "engine/core/Component.h"

namespace game {

// Keeps an orthographic camera's visible width that of a reference screen shape.
class ResolutionIndependentCamera : public engine::Component {
public:
    int referenceWidth = 1080;
    int referenceHeight = 1920;
    float referenceSize = 10;

    void Awake() override;
};

} // namespace game

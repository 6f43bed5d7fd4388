#pragma once
#include "engine/core/Component.h"

namespace VeyraSDK::Scripts {

// Turns its object about its own z axis at a steady speed.
class EndlessRotateBehaviour : public engine::Component {
public:
    explicit EndlessRotateBehaviour(float rotationSpeed = 15.0f) : _rotationSpeed(rotationSpeed) {}
    void LateUpdate() override;
    float RotationSpeed() const { return _rotationSpeed; }
    void SetRotationSpeed(float degreesPerSecond) { _rotationSpeed = degreesPerSecond; }

private:
    float _rotationSpeed; // degrees per second
};

} // namespace VeyraSDK::Scripts

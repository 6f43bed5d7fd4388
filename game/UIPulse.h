#pragma once

#include "engine/core/Component.h"
#include "engine/core/Vector3.h"

namespace game {

// Makes a UI element breathe between its size and MaxScale times it; Remove lets it settle back and stop.
class UIPulse : public engine::Component {
public:
    float MaxScale = 1.05f;
    float PulseSpeed = 7; // radians per second
    float FadeOutTime = 0.1f;

    engine::Vector3 DefaultScale() const { return _defaultScale; }
    bool ToBeRemoved() const { return _toBeRemoved; }
    void Remove() { _toBeRemoved = true; }

    void Awake() override;
    void LateUpdate() override;

private:
    engine::Vector3 _defaultScale = engine::Vector3::One();
    bool _toBeRemoved = false;
    float FadeOut = 0;
    float timeCounter = 0;
};

} // namespace game

/*
 * Swings the element's scale along a sine of unscaled time, starting from the scale found in
 * Awake. Once removal is requested, the swing is blended back to that scale and the component
 * destroys itself.
 */
#include "game/UIPulse.h"

#include <cmath>

#include "engine/core/Engine.h"

namespace game {

using engine::Vector3;

void UIPulse::Awake() {
    _defaultScale = GetTransform().LocalScale();
    _toBeRemoved = false;
    timeCounter = 0;
}

void UIPulse::LateUpdate() {
    const float dt = GetEngine().GetTime().UnscaledDeltaTime();
    timeCounter += dt;
    // The quarter-turn shift makes the sine start at -1, which maps to blend 0, so the pulse
    // leaves the default scale without a jump. At speed 7 it peaks after about 0.45 s.
    const float a = std::sin(timeCounter * PulseSpeed - engine::Mathf::PI / 2);
    engine::Transform& transform = GetTransform();
    transform.SetLocalScale(Vector3::Lerp(_defaultScale, _defaultScale * MaxScale, a * 0.5f + 0.5f));
    if (!_toBeRemoved) {
        return;
    }
    FadeOut += dt / FadeOutTime;
    if (FadeOut > 1) {
        // Lands on the exact default scale, since the pulse above has just changed it in this same
        // frame.
        transform.SetLocalScale(_defaultScale);
        GetScene().Destroy(this);
        return;
    }
    transform.SetLocalScale(Vector3::Lerp(transform.LocalScale(), _defaultScale, FadeOut));
}

} // namespace game

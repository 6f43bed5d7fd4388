/*
 * Sets the orthographic size once, in Awake, from the screen's shape.
 */
#include "game/ResolutionIndependentCamera.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"

namespace game {

void ResolutionIndependentCamera::Awake() {
    engine::Camera* camera = GetComponent<engine::Camera>();
    if (camera == nullptr || referenceHeight <= 0) {
        return;
    }
    const engine::Screen& screen = GetEngine().GetScreen();
    const float reference = static_cast<float>(referenceWidth) / static_cast<float>(referenceHeight);
    const float actual = static_cast<float>(screen.Width()) / static_cast<float>(screen.Height());
    // With the defaults, a 1080x2160 screen gives 10 * 0.5625 / 0.5 = 11.25: taller view, same
    // width.
    camera->SetOrthographicSize(referenceSize * reference / actual);
}

} // namespace game

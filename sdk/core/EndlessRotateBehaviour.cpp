/*
 * Turns the object by a negative z step: speed 15 and a 0.02 s frame give -0.3 degrees.
 */
#include "sdk/core/EndlessRotateBehaviour.h"

#include "engine/core/Engine.h"

namespace VeyraSDK::Scripts {

void EndlessRotateBehaviour::LateUpdate() {
    const float step = -_rotationSpeed * GetEngine().GetTime().SmoothDeltaTime();
    GetTransform().Rotate(engine::Vector3(0.0f, 0.0f, step), engine::Space::Self);
}

} // namespace VeyraSDK::Scripts

/*
 * Picks the main camera and converts between world space and screen pixels. Both conversions go
 * through camera-local space and a normalized range of -1 to 1 across the view, and carry depth
 * along the view axis in z, so each undoes the other for points in front of the camera.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"

namespace engine {

// Disabled cameras are skipped. An enabled one tagged MainCamera wins at once, otherwise the first
// enabled one found is used; the result is null when there is none.
Camera* Camera::Main(Scene& scene) {
    Camera* first = nullptr;
    for (Camera* c : scene.FindObjectsOfType<Camera>()) {
        if (!c->IsActiveAndEnabled()) {
            continue;
        }
        if (c->CompareTag("MainCamera")) {
            return c;
        }
        if (first == nullptr) {
            first = c;
        }
    }
    return first;
}

float Camera::Aspect() const {
    const Screen& s = GetEngine().GetScreen();
    return static_cast<float>(s.Width()) / static_cast<float>(s.Height());
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Screen& s = GetEngine().GetScreen();
    const Vector3 v = GetTransform().InverseTransformDirection(world - GetTransform().Position());
    float nx, ny;
    if (_orthographic) {
        nx = v.x / (_orthoSize * Aspect());
        // _orthoSize is half the view height: with size 5, a local y of 2.5 gives 0.5, which lands
        // at three quarters of the screen height.
        ny = v.y / _orthoSize;
    } else {
        const float t = std::tan(_fieldOfView * 0.5f * Mathf::Deg2Rad);
        // Avoids dividing by zero for points level with the camera. Points behind it keep their
        // negative z and come out mirrored, so callers need the returned z to tell them apart.
        const float z = std::fabs(v.z) < 1e-6f ? 1e-6f : v.z;
        nx = v.x / (z * t * Aspect());
        ny = v.y / (z * t);
    }
    return {(nx * 0.5f + 0.5f) * static_cast<float>(s.Width()), (ny * 0.5f + 0.5f) * static_cast<float>(s.Height()),
            v.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const Screen& s = GetEngine().GetScreen();
    const float nx = screen.x / static_cast<float>(s.Width()) * 2.0f - 1.0f;
    const float ny = screen.y / static_cast<float>(s.Height()) * 2.0f - 1.0f;
    Vector3 local;
    if (_orthographic) {
        local = {nx * _orthoSize * Aspect(), ny * _orthoSize, screen.z};
    } else {
        const float t = std::tan(_fieldOfView * 0.5f * Mathf::Deg2Rad);
        // The view widens with depth: at a 90 degree field of view t is 1, so the top edge at
        // depth 10 lies 10 units up.
        local = {nx * t * Aspect() * screen.z, ny * t * screen.z, screen.z};
    }
    return GetTransform().Position() + GetTransform().TransformDirection(local);
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    const Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, _near});
    if (_orthographic) {
        return {nearPoint, GetTransform().Forward()};
    }
    // The direction runs from the camera through the near point, so _near must not be 0 or both
    // points coincide.
    return {nearPoint, (nearPoint - GetTransform().Position()).Normalized()};
}

} // namespace engine

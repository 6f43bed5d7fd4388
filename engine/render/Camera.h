#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

class Scene;

struct Ray {
    Vector3 origin;
    Vector3 direction;
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A perspective (or orthographic) view along the object's forward axis.
class Camera : public Component {
public:
    // The first enabled camera tagged "MainCamera", else the first enabled camera.
    static Camera* Main(Scene& scene);

    float FieldOfView() const { return _fieldOfView; } // vertical, degrees
    void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
    float NearClip() const { return _near; }
    void SetNearClip(float d) { _near = d; }
    float FarClip() const { return _far; }
    void SetFarClip(float d) { _far = d; }
    bool Orthographic() const { return _orthographic; }
    void SetOrthographic(bool ortho) { _orthographic = ortho; }
    float OrthographicSize() const { return _orthoSize; } // half height in world units
    void SetOrthographicSize(float s) { _orthoSize = s; }
    Color BackgroundColor() const { return _background; }
    void SetBackgroundColor(const Color& c) { _background = c; }

    // Screen pixels (origin lower left) and depth along the view axis.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Ray ScreenPointToRay(const Vector2& screen) const;
    float Aspect() const;

private:
    float _fieldOfView = 60.0f;
    float _near = 0.3f;
    float _far = 1000.0f;
    float _orthoSize = 5.0f;
    bool _orthographic = false;
    Color _background{0.19f, 0.3f, 0.47f, 1.0f};
};

} // namespace engine

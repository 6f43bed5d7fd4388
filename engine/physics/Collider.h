#pragma once

#include "engine/core/Component.h"
#include "engine/core/Vector3.h"

class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;

// A collision shape on a GameObject. With a Rigidbody on the same object it moves with that
// body; without one it is static and follows its object's transform when game code moves it.
// A trigger reports entries (OnTriggerEnter / OnTriggerExit) instead of colliding.
class Collider : public Component {
public:
    bool IsTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger);
    // Offset of the shape in the object's local space.
    Vector3 Center() const { return _center; }
    void SetCenter(const Vector3& center);
    float Friction() const { return _friction; }
    void SetFriction(float friction);
    // Restitution, 0 (no bounce) to 1.
    float Bounciness() const { return _bounciness; }
    void SetBounciness(float bounciness);

    // The body this collider moves with, or none.
    Rigidbody* AttachedRigidbody() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // A new Bullet shape for the given world scale; the caller owns it.
    virtual btCollisionShape* CreateShape(const Vector3& scale) const = 0;
    // Concave shapes (triangle meshes) cannot move dynamically.
    virtual bool IsConcave() const { return false; }

protected:
    // Shape parameters changed: the world rebuilds the body before the next step.
    void ShapeChanged();

private:
    bool _isTrigger = false;
    Vector3 _center;
    float _friction = 0.6f;
    float _bounciness = 0.0f;
};

} // namespace engine

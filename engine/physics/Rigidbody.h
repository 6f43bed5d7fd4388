#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {

class PhysicsWorld;

// Force: force x step / mass. Acceleration: force x step. Impulse: force / mass.
// VelocityChange: the force itself. Acceleration and VelocityChange do not depend on mass.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

enum RigidbodyConstraints : uint32_t {
    FreezeNone = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

// A simulated body made of the non-trigger colliders on the same object. Its object's transform
// follows the simulation after each physics step; moving the transform from game code moves the
// body (a teleport).
class Rigidbody : public Component {
public:
    float Mass() const { return _mass; }
    void SetMass(float mass);
    // Linear and angular damping.
    float Drag() const { return _drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool use);
    // Moved only by its transform (or MovePosition); pushes others, is not pushed.
    bool IsKinematic() const { return _kinematic; }
    void SetIsKinematic(bool kinematic);
    uint32_t Constraints() const { return _constraints; }
    void SetConstraints(uint32_t constraints);
    bool FreezeRotation() const { return (_constraints & engine::FreezeRotation) == engine::FreezeRotation; }
    void SetFreezeRotation(bool freeze);

    Vector3 Velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 AngularVelocity() const; // radians per second
    void SetAngularVelocity(const Vector3& w);
    float MaxAngularVelocity() const { return _maxAngularVelocity; }
    void SetMaxAngularVelocity(float w) { _maxAngularVelocity = w; }

    // Applied at the next physics step (accumulated when called outside one).
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    Vector3 Position() const;
    Quaternion Rotation() const;
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;

    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    float _maxAngularVelocity = 7.0f;
    bool _useGravity = true;
    bool _kinematic = false;
    uint32_t _constraints = FreezeNone;
    // Kept here while the body is not in the world, and mirrored from it after each step.
    Vector3 _velocity;
    Vector3 _angularVelocity;
    // Velocity changes waiting for the next step.
    Vector3 _pendingVelocity;
    Vector3 _pendingAngular;
    bool _sleepRequested = false;
    void* _body = nullptr; // the world's record for this body
};

} // namespace engine

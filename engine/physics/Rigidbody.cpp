/*
 * Keeps a body's settings and velocities in the component and passes changes on to the engine's
 * PhysicsWorld. Setters store the value first, so one made while _body is null simply stays in the
 * field. With a body present, mass, gravity, constraint and velocity changes go straight to the
 * world. Switching kinematic mode, enabling and disabling mark the whole object dirty instead.
 * Forces and torques do not touch the world here: they add up as pending velocity changes.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void Rigidbody::SetMass(float mass) {
    // The floor keeps the divisions by _mass in AddForce and AddTorque finite. Zero, negative and
    // NaN input all fail the comparison and become 1e-7.
    _mass = mass > 1e-7f ? mass : 1e-7f;
    if (_body != nullptr) {
        PhysicsWorld::Of(GetEngine()).ApplyProperties(*this);
    }
}

void Rigidbody::SetDrag(float drag) { _drag = drag > 0.0f ? drag : 0.0f; }
void Rigidbody::SetAngularDrag(float drag) { _angularDrag = drag > 0.0f ? drag : 0.0f; }

void Rigidbody::SetUseGravity(bool use) {
    _useGravity = use;
    if (_body != nullptr) {
        PhysicsWorld::Of(GetEngine()).ApplyProperties(*this);
    }
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (_kinematic == kinematic) {
        return;
    }
    _kinematic = kinematic;
    // An object that is inactive or not yet awake needs no mark here, because OnEnable marks it
    // later.
    if (IsActiveAndEnabled() && HasAwoken()) {
        PhysicsWorld::Of(GetEngine()).MarkDirty(GetGameObject());
    }
}

void Rigidbody::SetConstraints(uint32_t constraints) {
    _constraints = constraints;
    if (_body != nullptr) {
        PhysicsWorld::Of(GetEngine()).ApplyProperties(*this);
    }
}

void Rigidbody::SetFreezeRotation(bool freeze) {
    // The engine:: prefix is needed because the member function FreezeRotation() hides the
    // enumerator. Position bits survive both ways: 2 (X position) becomes 114 when frozen and 2
    // again when released. Releasing also clears rotation axes that were frozen one by one.
    SetConstraints(freeze ? (_constraints | engine::FreezeRotation)
                          : (_constraints & ~static_cast<uint32_t>(engine::FreezeRotation)));
}

Vector3 Rigidbody::Velocity() const { return _velocity; }

Vector3 Rigidbody::AngularVelocity() const { return _angularVelocity; }

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    // A force on a kinematic body is dropped, not saved for when it turns dynamic.
    if (_kinematic) {
        return;
    }
    const float dt = GetEngine().GetTime().FixedDeltaTime();
    switch (mode) {
    case ForceMode::Force:
        // Mass is read at the time of the call, so a later SetMass does not rescale what is
        // already pending. With a step of 0.02, mass 2 and force 10, this adds 0.1.
        _pendingVelocity += force * (dt / _mass);
        break;
    case ForceMode::Acceleration:
        _pendingVelocity += force * dt;
        break;
    case ForceMode::Impulse:
        _pendingVelocity += force / _mass;
        break;
    case ForceMode::VelocityChange:
        _pendingVelocity += force;
        break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (_kinematic) {
        return;
    }
    // Torque about a unit inertia: good enough for spins, exact for the mass-independent modes.
    const float dt = GetEngine().GetTime().FixedDeltaTime();
    switch (mode) {
    case ForceMode::Force:
        // Mass takes the place of the moment of inertia, so the collider's shape plays no part.
        _pendingAngular += torque * (dt / _mass);
        break;
    case ForceMode::Acceleration:
        _pendingAngular += torque * dt;
        break;
    case ForceMode::Impulse:
        _pendingAngular += torque / _mass;
        break;
    case ForceMode::VelocityChange:
        _pendingAngular += torque;
        break;
    }
}

Vector3 Rigidbody::Position() const { return GetTransform().Position(); }

Quaternion Rigidbody::Rotation() const { return GetTransform().Rotation(); }

void Rigidbody::MovePosition(const Vector3& p) { GetTransform().SetPosition(p); }

void Rigidbody::MoveRotation(const Quaternion& q) { GetTransform().SetRotation(q); }

bool Rigidbody::IsSleeping() const {
    if (_body == nullptr) {
        return false;
    }
    return PhysicsWorld::Of(GetEngine()).IsSleeping(*this);
}

void Rigidbody::Sleep() { _sleepRequested = true; }

void Rigidbody::WakeUp() {
    // Cancels a Sleep() request that is still waiting.
    _sleepRequested = false;
    if (_body != nullptr) {
        PhysicsWorld::Of(GetEngine()).ApplyProperties(*this);
    }
}

void Rigidbody::SetVelocity(const Vector3& v) {
    _velocity = v;
    if (_body != nullptr) {
        // The world call takes both velocities, so the stored angular one is passed along to leave
        // the spin as it was.
        PhysicsWorld::Of(GetEngine()).SetBodyVelocity(*this, v, _angularVelocity);
    }
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    _angularVelocity = w;
    if (_body != nullptr) {
        PhysicsWorld::Of(GetEngine()).SetBodyVelocity(*this, _velocity, w);
    }
}

void Rigidbody::Awake() {}

void Rigidbody::OnEnable() { PhysicsWorld::Of(GetEngine()).MarkDirty(GetGameObject()); }

void Rigidbody::OnDisable() { PhysicsWorld::Of(GetEngine()).MarkDirty(GetGameObject()); }

void Rigidbody::OnDestroy() { PhysicsWorld::Of(GetEngine()).Forget(*this); }

} // namespace engine

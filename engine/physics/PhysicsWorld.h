#pragma once

#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/core/Vector3.h"

class btCollisionShape;
class btDiscreteDynamicsWorld;
class btPersistentManifold;

namespace engine {

class Collider;
class Component;
class Engine;
class GameObject;
class Rigidbody;
class Transform;

struct PhysicsBody;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;

    // The hit object's tag ("" when nothing was hit).
    const std::string& Tag() const;
    Transform* GetTransform() const;
};

// The Bullet simulation of one engine. Each physics step: pending forces go into the bodies,
// moved transforms are pushed in, the world steps once by the fixed step, transforms are
// written back, then contact and trigger notifications go out (both sides, one after the
// other, in a deterministic order). Same inputs, same results.
class PhysicsWorld : public EngineModule {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    static PhysicsWorld& Of(Engine& engine);

    Vector3 Gravity() const { return _gravity; }
    void SetGravity(const Vector3& gravity);

    // The first collider along the ray. maxDistance infinite means "as far as the world goes".
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = ~0,
                 bool hitTriggers = true);
    // Every collider along the ray, nearest first.
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                       float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = ~0,
                                       bool hitTriggers = true);
    // Whether any of the rays from the origins along the direction (each cast as RaycastAll casts it) hits a
    // collider of an object other than `ignore`. The objects within reach of the rays are picked once for all of
    // them: with none there, no ray is cast.
    bool RaycastAny(std::span<const Vector3> origins, const Vector3& direction, float maxDistance, int layerMask = ~0,
                    bool hitTriggers = true, const GameObject* ignore = nullptr);

    void PhysicsStep(float dt) override;
    // Push transform and body changes made by game code into the simulation now.
    void SyncTransforms();
    int BodyCount() const;
    btDiscreteDynamicsWorld& BulletWorld();

    // Bookkeeping for colliders and bodies.
    void MarkDirty(GameObject& object);
    void Forget(Component& component);
    void ApplyProperties(Rigidbody& rb);
    void SetBodyVelocity(Rigidbody& rb, const Vector3& v, const Vector3& w);
    bool IsSleeping(const Rigidbody& rb) const;

private:
    struct Impl;
    void Forget(GameObject& object);
    void Build(GameObject& object, std::vector<Collider*> colliders, Rigidbody* rb, bool trigger);
    std::shared_ptr<btCollisionShape> SharedShapeFor(const Collider& c, const Vector3& scale, bool dynamic);
    void ApplyConstraints(PhysicsBody& body);
    void RebuildDirty();
    void PushTransforms();
    void DispatchContacts();
    void Deliver(PhysicsBody& a, PhysicsBody& b, const btPersistentManifold* manifold, bool enter);

    Engine& _engine;
    Vector3 _gravity{0.0f, -9.81f, 0.0f};
    std::unique_ptr<Impl> _impl;
};

} // namespace engine

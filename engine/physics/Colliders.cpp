/*
 * Turns collider settings into Bullet shapes and tells the physics world when they change. Setters
 * store a cleaned-up value and call ShapeChanged, which marks the game object dirty in the
 * PhysicsWorld; enabling and disabling mark it directly. CreateShape builds a new shape from the
 * stored values and the given scale, so a change shows only in shapes made afterwards.
 * SmoothInternalEdges is a separate step for an object that already has its triangle-mesh shape.
 */
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {

btVector3 Bt(const Vector3& v) { return {v.x, v.y, v.z}; }

// A triangle-mesh shape that owns its index arrays and keeps the mesh data alive.
class OwnedMeshShape : public btBvhTriangleMeshShape {
public:
    // Bullet reads vertices and indices in place, so the shared pointer must live as long as the
    // shape. The two flags ask for quantized bounds and for the tree to be built at once.
    OwnedMeshShape(std::shared_ptr<const Mesh> mesh, btTriangleIndexVertexArray* arrays)
        : btBvhTriangleMeshShape(arrays, true, true),
          _mesh(std::move(mesh)),
          _arrays(arrays) {}
    ~OwnedMeshShape() override { delete _arrays; }

    // Builds the edge data at most once per shape; later calls return early.
    void SmoothEdges() {
        if (_edges) {
            return;
        }
        _edges = std::make_unique<btTriangleInfoMap>();
        btGenerateInternalEdgeInfo(this, _edges.get());
    }

private:
    std::shared_ptr<const Mesh> _mesh;
    btTriangleIndexVertexArray* _arrays;
    std::unique_ptr<btTriangleInfoMap> _edges; // set on the shape once made
};

} // namespace

void Collider::SetIsTrigger(bool trigger) {
    if (_isTrigger == trigger) {
        return;
    }
    _isTrigger = trigger;
    ShapeChanged();
}

void Collider::SetCenter(const Vector3& center) {
    _center = center;
    ShapeChanged();
}

void Collider::SetFriction(float friction) {
    _friction = friction < 0.0f ? 0.0f : friction;
    ShapeChanged();
}

void Collider::SetBounciness(float bounciness) {
    _bounciness = bounciness < 0.0f ? 0.0f : (bounciness > 1.0f ? 1.0f : bounciness);
    ShapeChanged();
}

// A disabled or inactive Rigidbody counts as none.
Rigidbody* Collider::AttachedRigidbody() const {
    Rigidbody* rb = GetGameObject().GetComponent<Rigidbody>();
    return rb != nullptr && rb->IsActiveAndEnabled() ? rb : nullptr;
}

void Collider::Awake() {}

void Collider::OnEnable() { PhysicsWorld::Of(GetEngine()).MarkDirty(GetGameObject()); }

void Collider::OnDisable() { PhysicsWorld::Of(GetEngine()).MarkDirty(GetGameObject()); }

void Collider::OnDestroy() { PhysicsWorld::Of(GetEngine()).Forget(*this); }

// Does nothing while the collider is disabled or not yet awake; OnEnable marks the object itself,
// so values set earlier are still picked up.
void Collider::ShapeChanged() {
    if (IsActiveAndEnabled() && HasAwoken()) {
        PhysicsWorld::Of(GetEngine()).MarkDirty(GetGameObject());
    }
}

void SphereCollider::SetRadius(float radius) {
    _radius = radius > 0.0f ? radius : 0.0f;
    ShapeChanged();
}

btCollisionShape* SphereCollider::CreateShape(const Vector3& scale) const {
    auto* shape = new btSphereShape(_radius);
    // A sphere cannot stretch per axis, so the largest absolute scale wins: radius 0.5 at scale
    // (1, -3, 2) becomes 1.5.
    const float s = std::fmax(std::fabs(scale.x), std::fmax(std::fabs(scale.y), std::fabs(scale.z)));
    shape->setLocalScaling(btVector3(s, s, s));
    return shape;
}

void BoxCollider::SetSize(const Vector3& size) {
    _size = {std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)};
    ShapeChanged();
}

btCollisionShape* BoxCollider::CreateShape(const Vector3& scale) const {
    // Bullet takes half extents: an edge of 2 is passed as 1.
    auto* shape = new btBoxShape(Bt(_size * 0.5f));
    shape->setLocalScaling(btVector3(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)));
    return shape;
}

void MeshCollider::SetMesh(std::shared_ptr<const Mesh> mesh) {
    _mesh = std::move(mesh);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
    _convex = convex;
    ShapeChanged();
}

btCollisionShape* MeshCollider::CreateShape(const Vector3& scale) const {
    const btVector3 s(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    if (!_mesh || _mesh->vertices.empty() || !_mesh->IsValid()) {
        // An empty shape rather than null, so the caller still gets an object to own.
        return new btEmptyShape();
    }
    if (_convex || _mesh->indices.empty()) {
        auto* hull = new btConvexHullShape();
        for (const Vector3& v : _mesh->vertices) {
            // False postpones the bounds update, which then runs once after the loop instead of
            // per point.
            hull->addPoint(Bt(v), false);
        }
        hull->recalcLocalAabb();
        hull->setLocalScaling(s);
        return hull;
    }
    static_assert(sizeof(Vector3) == 3 * sizeof(btScalar), "mesh vertices are handed to Bullet as they are");
    // Nothing is copied: each triangle is three consecutive ints, and the casts only satisfy
    // Bullet's non-const, signed parameters.
    auto* arrays = new btTriangleIndexVertexArray(
        _mesh->TriangleCount(), reinterpret_cast<int*>(const_cast<uint32_t*>(_mesh->indices.data())), 3 * sizeof(int),
        static_cast<int>(_mesh->vertices.size()), const_cast<btScalar*>(&_mesh->vertices[0].x), sizeof(Vector3));
    auto* shape = new OwnedMeshShape(_mesh, arrays);
    shape->setLocalScaling(s);
    return shape;
}

// Returns false and changes nothing for shapes other than triangle meshes. The flag makes Bullet
// run its contact-added callback for this object. A rebuilt shape starts without edge data, so it
// needs this call again.
bool SmoothInternalEdges(btCollisionObject& object) {
    auto* shape = dynamic_cast<OwnedMeshShape*>(object.getCollisionShape());
    if (shape == nullptr) {
        return false;
    }
    shape->SmoothEdges();
    object.setCollisionFlags(object.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    return true;
}

} // namespace engine

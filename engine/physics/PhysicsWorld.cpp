/*
 * Keeps a Bullet dynamics world in step with the engine's game objects and answers contact events
 * and ray queries from it. MarkDirty takes a changed object's bodies out at once, and RebuildDirty
 * makes them again before the next step or query, ahead of PushTransforms, which carries
 * transforms written by game code into Bullet. PhysicsStep then applies pending forces and drag,
 * simulates, copies the motion back and reports which pairs began or stopped touching. Bodies,
 * dirty objects and touching pairs are shared through Impl. Bodies removed while handlers run are
 * parked in doomed until the outermost dispatch ends, because local lists still point at them.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ExactRayTest.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

btVector3 Bt(const Vector3& v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Vector3 Ev(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion Eq(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// The limit is on the squared distance, so it stands for 0.00001 units: a move of 0.00002 gives
// 4e-10 and counts as a change.
bool Near(const Vector3& a, const Vector3& b) { return (a - b).SqrMagnitude() < 1e-10f; }
// Takes unit quaternions. The absolute value is needed because q and -q are the same rotation, and
// their dot product is -1.
bool Near(const Quaternion& a, const Quaternion& b) { return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-7f; }

// Pairs within this distance count as touching (points Bullet keeps slightly apart included).
constexpr float kContactDistance = 0.01f;
// Bullet lets a body fall asleep only after both its speeds have stayed under these limits for a
// while.
constexpr float kSleepLinear = 0.1f;  // m/s
constexpr float kSleepAngular = 0.1f; // rad/s

} // namespace

// One Bullet object: the solid colliders of an object (with its Rigidbody, if any), or its
// trigger colliders.
struct PhysicsBody {
    // Taken from a rising counter and not reused, so a rebuilt body has a new id and its contacts
    // count as new pairs.
    uint64_t id = 0;
    Ref<GameObject> object;
    Rigidbody* rigidbody = nullptr; // set for the simulated body
    bool trigger = false;
    // At most one of dynamic and kinematic is set. Neither is set for a static solid or for a
    // trigger without a Rigidbody.
    bool dynamic = false;
    bool kinematic = false;
    std::vector<Collider*> colliders; // in compound child order
    bool compound = false;
    // Declared ahead of body, so the rigid body, which only points at its shape, is destroyed
    // first. A compound does not own its children either, which is why they are held here beside
    // it.
    std::vector<std::shared_ptr<btCollisionShape>> shapes; // the last one is the top shape
    std::unique_ptr<btRigidBody> body;
    // The pose and scale the body was last given or left with by a step. PushTransforms compares
    // against them to find what game code has changed.
    Vector3 lastPosition;
    Quaternion lastRotation;
    Vector3 lastScale;
    uint64_t pushedVersion = 0; // the transform's world version when last looked at
    bool removed = false;       // out of the world; memory kept until no notification is running

    // Needs a non-empty list. Build puts in at least one shape, an empty one when there are no
    // colliders.
    btCollisionShape* Shape() const { return shapes.back().get(); }
    // Turns the child index of a Bullet hit or contact into a collider. With three colliders in a
    // compound, child 2 gives the third, while -1 or 7 falls back to the first. Null comes back
    // only when the body has no colliders.
    Collider* ColliderAt(int child) const {
        if (colliders.empty()) {
            return nullptr;
        }
        // Outside a compound the index may be a triangle number of a mesh, so it must not be used
        // to pick a collider.
        if (compound && child >= 0 && child < static_cast<int>(colliders.size())) {
            return colliders[static_cast<size_t>(child)];
        }
        return colliders[0];
    }
};

// Member order matters. The world is built from the addresses of the four members above it, and
// members are destroyed in reverse, so bodies go first, then the world, then what the world points
// at.
struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<PhysicsBody>> bodies; // creation order
    std::vector<std::unique_ptr<PhysicsBody>> doomed; // removed while notifications may hold them
    // A depth and not a flag, so that a dispatch started inside another one does not free bodies
    // the outer one still holds.
    int dispatching = 0;
    // Handles, so an object destroyed while it waits here reads as null and is skipped by the
    // rebuild.
    std::vector<Ref<GameObject>> dirty;
    uint64_t nextId = 1;

    // Plain pointers. They stay valid because Forget strikes out the pairs of a body before that
    // body can be freed.
    struct PairState {
        PhysicsBody* a;
        PhysicsBody* b;
    };
    using PairKey = std::pair<uint64_t, uint64_t>; // the two body ids, smaller first
    struct Pair {
        PairKey key;
        PairState bodies;
    };
    // The pairs in touch after the last step, in key order; and the list the next step's are gathered in, kept
    // so that a step allocates nothing.
    std::vector<Pair> touching;
    std::vector<Pair> touchingNext;
    // A binary search, so the list must be sorted by key. The list being gathered during a
    // dispatch is not sorted yet and has to be scanned instead.
    static std::vector<Pair>::const_iterator Find(const std::vector<Pair>& pairs, const PairKey& key) {
        const auto at = std::lower_bound(pairs.begin(), pairs.end(), key,
                                         [](const Pair& p, const PairKey& k) { return p.key < k; });
        return at != pairs.end() && at->key == key ? at : pairs.end();
    }

    PhysicsBody* Find(btCollisionObject* o) const { return static_cast<PhysicsBody*>(o->getUserPointer()); }

    // Static triangle-mesh shapes kept after their bodies go: an island built again next level from the same
    // mesh data takes its shape (its tree and edge data) back instead of building it again.
    struct KeptMeshShape {
        // Holding the mesh keeps its address from being reused, so an equal pointer means the same
        // Mesh object. The digest then tells whether its data were changed in place.
        std::shared_ptr<const Mesh> mesh;
        uint64_t digest = 0;
        btVector3 scale;
        std::shared_ptr<btCollisionShape> shape;
    };
    std::vector<KeptMeshShape> keptMeshShapes;
    std::shared_ptr<btCollisionShape> MeshShape(const MeshCollider& collider, const Vector3& scale);
    // RaycastAny's objects within reach, kept to spare an allocation per call.
    std::vector<btCollisionObject*> reachable;
};

namespace {

// FNV-1a over the vertex and index bytes: a kept shape is taken back only for the data it was built from.
uint64_t Digest(const Mesh& mesh) {
    uint64_t h = 14695981039346656037ull;
    // Vertices and indices run into one hash, byte by byte. Equal values with different bytes,
    // such as 0.0 and -0.0, give another digest, which costs a new shape but cannot bring back a
    // wrong one.
    const auto add = [&h](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            h = (h ^ bytes[i]) * 1099511628211ull;
        }
    };
    add(mesh.vertices.data(), mesh.vertices.size() * sizeof(Vector3));
    add(mesh.indices.data(), mesh.indices.size() * sizeof(uint32_t));
    return h;
}

} // namespace

// Finds a kept shape or builds and keeps a new one. The collider must have a mesh, which
// SharedShapeFor checks first. The whole mesh is hashed on each call, so the cost grows with its
// size even when a kept shape is found.
std::shared_ptr<btCollisionShape> PhysicsWorld::Impl::MeshShape(const MeshCollider& collider, const Vector3& scale) {
    const std::shared_ptr<const Mesh>& mesh = collider.GetMesh();
    // Magnitudes make the key, so scales (-2, 1, 1) and (2, 1, 1) look for the same entry.
    const btVector3 s(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    const uint64_t digest = Digest(*mesh);
    // The shape's own scaling is compared as well as the entry's, because PushTransforms can
    // rescale a shape while a body holds it and the entry would still carry the old value.
    for (const KeptMeshShape& kept : keptMeshShapes) {
        // Only a shape no body holds: a body may rescale its own.
        if (kept.mesh == mesh && kept.digest == digest && kept.shape.use_count() == 1 && kept.scale == s &&
            kept.shape->getLocalScaling() == s) {
            return kept.shape;
        }
    }
    // Shapes of meshes nobody else holds any more (the entry and its shape do) cannot be asked for again.
    std::erase_if(keptMeshShapes,
                  [](const KeptMeshShape& kept) { return kept.shape.use_count() == 1 && kept.mesh.use_count() <= 2; });
    std::shared_ptr<btCollisionShape> shape(collider.CreateShape(scale));
    // The returned copy raises the use count above one for as long as a body keeps it. Two bodies
    // alive at once with the same mesh therefore get separate shapes.
    keptMeshShapes.push_back({mesh, digest, s, shape});
    return shape;
}

const std::string& RaycastHit::Tag() const {
    // Returned by reference, so the empty tag has to outlive the call.
    static const std::string none;
    return gameObject != nullptr ? gameObject->Tag() : none;
}

Transform* RaycastHit::GetTransform() const { return gameObject != nullptr ? &gameObject->GetTransform() : nullptr; }

PhysicsWorld::PhysicsWorld(Engine& engine) : _engine(engine), _impl(std::make_unique<Impl>()) {
    _impl->world.setGravity(Bt(_gravity));
}

// Rigidbody components may outlive this world, so their back pointers are cleared. Each body
// leaves the Bullet world before it is freed, since that world holds plain pointers to it.
PhysicsWorld::~PhysicsWorld() {
    for (auto& b : _impl->bodies) {
        if (b->rigidbody != nullptr) {
            b->rigidbody->_body = nullptr;
        }
        _impl->world.removeRigidBody(b->body.get());
    }
    _impl->bodies.clear();
}

PhysicsWorld& PhysicsWorld::Of(Engine& engine) { return engine.UseModule<PhysicsWorld>(); }

// Dynamic bodies are flagged in Build to ignore the world's gravity, so the new value has to be
// given to each of them. They are woken too, or a sleeping body would hang where it is.
void PhysicsWorld::SetGravity(const Vector3& gravity) {
    _gravity = gravity;
    _impl->world.setGravity(Bt(gravity));
    for (auto& b : _impl->bodies) {
        if (b->dynamic && b->rigidbody != nullptr) {
            b->body->setGravity(b->rigidbody->UseGravity() ? Bt(gravity) : btVector3(0, 0, 0));
            b->body->activate(true);
        }
    }
}

btDiscreteDynamicsWorld& PhysicsWorld::BulletWorld() { return _impl->world; }

int PhysicsWorld::BodyCount() const { return static_cast<int>(_impl->bodies.size()); }

void PhysicsWorld::MarkDirty(GameObject& object) {
    // Bodies of the object go now, so no record points at a leaving collider; they come back
    // (rebuilt) before the next step or query.
    Forget(object);
    // One entry is enough however many components of the object change before the rebuild.
    for (const Ref<GameObject>& d : _impl->dirty) {
        if (d.Get() == &object) {
            return;
        }
    }
    _impl->dirty.emplace_back(object);
}

void PhysicsWorld::Forget(Component& component) { MarkDirty(component.GetGameObject()); }

// Takes every body of the object out of the world in a fixed order: save its motion, wake its
// neighbours and drop its pairs, remove it from Bullet, then park it in doomed. Calling it for an
// object without bodies changes nothing of that object.
void PhysicsWorld::Forget(GameObject& object) {
    auto& bodies = _impl->bodies;
    for (auto it = bodies.begin(); it != bodies.end();) {
        PhysicsBody& b = **it;
        // A body whose object is already gone is swept out as well, whichever object the call was
        // for.
        if (b.object.Get() != &object && b.object != nullptr) {
            ++it;
            continue;
        }
        if (b.rigidbody != nullptr) {
            // Keep the motion for when the body is rebuilt.
            b.rigidbody->_velocity = Ev(b.body->getLinearVelocity());
            b.rigidbody->_angularVelocity = Ev(b.body->getAngularVelocity());
            // While this is null, ApplyProperties and SetBodyVelocity return at once and
            // IsSleeping answers false.
            b.rigidbody->_body = nullptr;
        }
        for (auto p = _impl->touching.begin(); p != _impl->touching.end();) {
            if (p->bodies.a == &b || p->bodies.b == &b) {
                // What rested on it must not float on asleep.
                PhysicsBody* other = p->bodies.a == &b ? p->bodies.b : p->bodies.a;
                if (other->dynamic && !other->removed) {
                    other->body->activate(true);
                }
                // The pair goes without an exit event. If the object is rebuilt and still touches,
                // the next step reports the pair as begun.
                p = _impl->touching.erase(p);
            } else {
                ++p;
            }
        }
        _impl->world.removeRigidBody(b.body.get());
        // DispatchContacts may hold this body in its local lists and reads this mark before
        // delivering.
        b.removed = true;
        // The PhysicsBody itself does not move in memory, only its ownership, so pointers to it
        // stay good until doomed is cleared.
        _impl->doomed.push_back(std::move(*it));
        it = bodies.erase(it);
    }
    if (_impl->dispatching == 0) {
        _impl->doomed.clear();
    }
}

namespace {

// Returns a new shape that the caller must own. A mesh collider without vertices falls through to
// the collider's own CreateShape.
btCollisionShape* ShapeFor(const Collider& c, const Vector3& scale, bool dynamic) {
    if (dynamic && c.IsConcave()) {
        // A moving triangle mesh collides as its convex hull.
        if (const auto* mc = dynamic_cast<const MeshCollider*>(&c)) {
            if (mc->GetMesh() && !mc->GetMesh()->vertices.empty()) {
                auto* hull = new btConvexHullShape();
                for (const Vector3& v : mc->GetMesh()->vertices) {
                    // Passing false puts off the bounds, so they are worked out once after the
                    // loop and not again for each vertex.
                    hull->addPoint(btVector3(v.x, v.y, v.z), false);
                }
                hull->recalcLocalAabb();
                hull->setLocalScaling(btVector3(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)));
                return hull;
            }
        }
    }
    return c.CreateShape(scale);
}

} // namespace

// Only a concave mesh on a body that is not dynamic goes through the kept shapes, and only with
// valid, non-empty data. Everything else gets a shape of its own.
std::shared_ptr<btCollisionShape> PhysicsWorld::SharedShapeFor(const Collider& c, const Vector3& scale, bool dynamic) {
    if (!dynamic && c.IsConcave()) {
        const auto* mc = dynamic_cast<const MeshCollider*>(&c);
        if (mc != nullptr && mc->GetMesh() && !mc->GetMesh()->vertices.empty() && !mc->GetMesh()->indices.empty() &&
            mc->GetMesh()->IsValid()) {
            return _impl->MeshShape(*mc, scale);
        }
    }
    return std::shared_ptr<btCollisionShape>(ShapeFor(c, scale, dynamic));
}

// Makes one body from colliders that are all solid or all triggers, and adds it to the world. The
// object's earlier bodies must be gone, as this only adds. The new body ends up last in bodies,
// which RebuildDirty relies on.
void PhysicsWorld::Build(GameObject& object, std::vector<Collider*> colliders, Rigidbody* rb, bool trigger) {
    auto b = std::make_unique<PhysicsBody>();
    b->id = _impl->nextId++;
    b->object = Ref<GameObject>(object);
    b->trigger = trigger;
    // A separate trigger volume keeps no link to the Rigidbody, so forces, velocity and the _body
    // pointer belong to the solid body alone.
    b->rigidbody = trigger ? nullptr : rb;
    // A trigger volume beside a solid body is kinematic even when the Rigidbody is not, so it
    // follows the transform and does not fall by itself.
    b->kinematic = rb != nullptr && (rb->IsKinematic() || trigger);
    b->dynamic = rb != nullptr && !b->kinematic;
    b->colliders = colliders;

    const Transform& t = object.GetTransform();
    const Vector3 scale = t.LossyScale();
    if (colliders.empty()) {
        // A Rigidbody without colliders still needs a body to move, and the empty shape collides
        // with nothing.
        b->shapes.emplace_back(new btEmptyShape());
    } else if (colliders.size() == 1 && colliders[0]->Center() == Vector3::Zero()) {
        // One centred collider needs no offset, so it takes the object's scale directly and no
        // compound is made.
        b->shapes.push_back(SharedShapeFor(*colliders[0], scale, b->dynamic));
    } else {
        auto* compound = new btCompoundShape(false, static_cast<int>(colliders.size()));
        for (Collider* c : colliders) {
            // Children are built at unit scale because scaling the compound below multiplies
            // theirs; giving the scale here too would apply it twice.
            b->shapes.push_back(SharedShapeFor(*c, Vector3::One(), b->dynamic));
            btCollisionShape* child = b->shapes.back().get();
            btTransform offset;
            offset.setIdentity();
            offset.setOrigin(Bt(c->Center()));
            compound->addChildShape(offset, child);
        }
        // Scaling the compound scales the offsets as well: a centre of (1, 0, 0) at scale 2 puts
        // the child at (2, 0, 0).
        compound->setLocalScaling(Bt(Vector3(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z))));
        b->shapes.emplace_back(compound);
        b->compound = true;
    }

    // Bullet takes a mass of zero as immovable, so a dynamic body is held to at least 0.0001.
    const float mass = b->dynamic ? std::fmax(rb->Mass(), 1e-4f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (b->dynamic) {
        if (colliders.empty()) {
            // There is no shape to work from, so the inertia is that of a solid sphere of radius
            // 1, two fifths of the mass: mass 5 gives 2 on each axis.
            inertia = btVector3(mass, mass, mass) * 0.4f;
        } else {
            b->Shape()->calculateLocalInertia(mass, inertia);
        }
    }
    // No motion state is given, as PushTransforms and PhysicsStep copy the transforms themselves.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b->Shape(), inertia);
    // A body has one friction and one bounciness, so with several colliders the first one decides.
    info.m_friction = colliders.empty() ? 0.6f : colliders[0]->Friction();
    info.m_restitution = colliders.empty() ? 0.0f : colliders[0]->Bounciness();
    // Bullet's damping stays off because PhysicsStep applies drag itself, and both together would
    // slow the body twice.
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    b->body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b->body;
    btTransform xf;
    xf.setIdentity();
    xf.setOrigin(Bt(t.Position()));
    xf.setRotation(Bt(t.Rotation()));
    body.setWorldTransform(xf);
    // Without this the interpolation transform would stay at the identity that the construction
    // info starts with.
    body.setInterpolationWorldTransform(xf);
    // The way back from a Bullet object to its PhysicsBody, used by contacts, ray filters and hit
    // results.
    body.setUserPointer(b.get());
    body.setRollingFriction(0.0f);

    int flags = body.getCollisionFlags();
    if (trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    int group = btBroadphaseProxy::DefaultFilter;
    int mask = btBroadphaseProxy::AllFilter;
    if (b->dynamic) {
        // Must be set before addRigidBody, which otherwise gives the body the world's gravity and
        // overrides UseGravity.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(rb->UseGravity() ? Bt(_gravity) : btVector3(0, 0, 0));
        // Picks up the motion Forget saved, so a rebuild does not stop a moving body.
        body.setLinearVelocity(Bt(rb->_velocity));
        body.setAngularVelocity(Bt(rb->_angularVelocity));
        // Comes after the velocities, because it also strips them of their frozen axes.
        ApplyConstraints(*b);
        // Sleep only when nearly still, as slow rolls are part of the game.
        body.setSleepingThresholds(kSleepLinear, kSleepAngular);
        // Fast dashes must not tunnel through thin ground.
        btVector3 center;
        btScalar radius;
        b->Shape()->getBoundingSphere(center, radius);
        // With a bounding radius of 0.5, a step that moves the body more than 0.25 is swept with a
        // sphere of radius 0.2.
        body.setCcdMotionThreshold(radius * 0.5f);
        body.setCcdSweptSphereRadius(radius * 0.4f);
    } else if (b->kinematic || trigger) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setActivationState(DISABLE_DEACTIVATION);
        // Pairs as a conventional engine reports them: something must carry a body. Static
        // triggers meet bodies (and body-borne triggers) only; kinematic bodies meet no static
        // or kinematic solids.
        if (trigger && rb == nullptr) {
            group = btBroadphaseProxy::SensorTrigger;
            mask = btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::KinematicFilter |
                   btBroadphaseProxy::CharacterFilter;
        } else if (trigger) {
            // Keeps the AllFilter mask, so unlike a static trigger it also meets static solids.
            group = btBroadphaseProxy::CharacterFilter;
        } else {
            group = btBroadphaseProxy::KinematicFilter;
            mask = btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::SensorTrigger |
                   btBroadphaseProxy::CharacterFilter;
        }
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        group = btBroadphaseProxy::StaticFilter;
        // Bullet takes a pair only when each side's mask has the other's group. This mask leaves
        // out only other statics; kinematic solids and static triggers turn statics down on their
        // side.
        mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    }
    // The flags must be in place before the body is added, as Bullet reads static and kinematic
    // from them at that point.
    body.setCollisionFlags(flags);
    _impl->world.addRigidBody(&body, group, mask);

    // Recorded as already pushed, so the next PushTransforms finds nothing to do for this body.
    b->lastPosition = t.Position();
    b->lastRotation = t.Rotation();
    b->lastScale = scale;
    b->pushedVersion = t.WorldVersion();
    if (b->rigidbody != nullptr) {
        b->rigidbody->_body = b.get();
    }
    _impl->bodies.push_back(std::move(b));
}

void PhysicsWorld::ApplyConstraints(PhysicsBody& b) {
    if (b.rigidbody == nullptr || !b.dynamic) {
        return;
    }
    const uint32_t c = b.rigidbody->Constraints();
    b.body->setLinearFactor(btVector3((c & FreezePositionX) ? 0.0f : 1.0f, (c & FreezePositionY) ? 0.0f : 1.0f,
                                      (c & FreezePositionZ) ? 0.0f : 1.0f));
    b.body->setAngularFactor(btVector3((c & FreezeRotationX) ? 0.0f : 1.0f, (c & FreezeRotationY) ? 0.0f : 1.0f,
                                       (c & FreezeRotationZ) ? 0.0f : 1.0f));
    // The factors only scale later forces and impulses, so motion the body already has must be
    // masked too. A velocity of (3, -2, 1) with FreezePositionY becomes (3, 0, 1).
    b.body->setLinearVelocity(b.body->getLinearVelocity() * b.body->getLinearFactor());
    b.body->setAngularVelocity(b.body->getAngularVelocity() * b.body->getAngularFactor());
}

// Brings a live body up to date after its mass, gravity use, constraints or scale change. Without
// a body there is nothing to do, since Build reads the same properties when it makes one.
void PhysicsWorld::ApplyProperties(Rigidbody& rb) {
    auto* b = static_cast<PhysicsBody*>(rb._body);
    if (b == nullptr) {
        return;
    }
    if (!b->dynamic) {
        return;
    }
    const float mass = std::fmax(rb.Mass(), 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (b->colliders.empty()) {
        inertia = btVector3(mass, mass, mass) * 0.4f;
    } else {
        b->Shape()->calculateLocalInertia(mass, inertia);
    }
    b->body->setMassProps(mass, inertia);
    // Setting the mass changes only the local inertia; the world-space tensor has to be refreshed
    // from it.
    b->body->updateInertiaTensor();
    // Bullet keeps gravity as a force worked out from the mass, so it is set after the new mass.
    b->body->setGravity(rb.UseGravity() ? Bt(_gravity) : btVector3(0, 0, 0));
    ApplyConstraints(*b);
    b->body->activate(true);
}

// Frozen axes are masked out here, and the body is woken so that the new velocity takes effect.
void PhysicsWorld::SetBodyVelocity(Rigidbody& rb, const Vector3& v, const Vector3& w) {
    auto* b = static_cast<PhysicsBody*>(rb._body);
    if (b == nullptr || !b->dynamic) {
        return;
    }
    b->body->setLinearVelocity(Bt(v) * b->body->getLinearFactor());
    b->body->setAngularVelocity(Bt(w) * b->body->getAngularFactor());
    b->body->activate(true);
}

bool PhysicsWorld::IsSleeping(const Rigidbody& rb) const {
    const auto* b = static_cast<const PhysicsBody*>(rb._body);
    return b != nullptr && b->body->getActivationState() == ISLAND_SLEEPING;
}

// Makes the bodies of marked objects again from their present components. One object can end up
// with two: a dynamic Rigidbody with a solid and a trigger collider gives a dynamic solid body and
// a kinematic trigger body.
void PhysicsWorld::RebuildDirty() {
    if (_impl->dirty.empty()) {
        return;
    }
    std::vector<Ref<GameObject>> dirty;
    // Swapped out first, so an object marked during the loop waits in the fresh list and does not
    // disturb the one being walked.
    dirty.swap(_impl->dirty);
    for (const Ref<GameObject>& ref : dirty) {
        GameObject* o = ref.Get();
        // An inactive object lost its bodies when it was marked and stays without them until it is
        // marked again.
        if (o == nullptr || !o->ActiveInHierarchy()) {
            continue;
        }
        Forget(*o);
        Rigidbody* rb = o->GetComponent<Rigidbody>();
        // A Rigidbody that is disabled or not yet awake counts as absent, so the object's solid
        // colliders become static.
        if (rb != nullptr && !(rb->IsActiveAndEnabled() && rb->HasAwoken())) {
            rb = nullptr;
        }
        std::vector<Collider*> solid;
        std::vector<Collider*> triggers;
        for (Collider* c : o->GetComponents<Collider>()) {
            if (!c->IsActiveAndEnabled() || !c->HasAwoken()) {
                continue;
            }
            (c->IsTrigger() ? triggers : solid).push_back(c);
        }
        // A Rigidbody with no colliders at all gets a body here; one with only triggers is left to
        // the branch below.
        if (!solid.empty() || (rb != nullptr && triggers.empty())) {
            Build(*o, solid, rb, false);
        }
        if (!triggers.empty()) {
            // A body with only trigger colliders still falls, as a sensor.
            if (rb != nullptr && solid.empty() && !rb->IsKinematic()) {
                // Passing false makes the body dynamic and ties it to the Rigidbody. The trigger
                // mark and the no-response flag follow afterwards, so it falls through things
                // while its overlaps are still reported.
                Build(*o, triggers, rb, false);
                PhysicsBody& b = *_impl->bodies.back();
                b.trigger = true;
                b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            } else {
                Build(*o, triggers, rb, true);
            }
        }
    }
}

void PhysicsWorld::PushTransforms() {
    for (auto& bp : _impl->bodies) {
        PhysicsBody& b = *bp;
        GameObject* o = b.object.Get();
        if (o == nullptr) {
            continue;
        }
        const Transform& t = o->GetTransform();
        // Nothing up the hierarchy written since the last look: nothing to push.
        const uint64_t version = t.WorldVersion();
        if (version == b.pushedVersion) {
            continue;
        }
        b.pushedVersion = version;
        const Vector3 p = t.Position();
        const Quaternion q = t.Rotation();
        const Vector3 s = t.LossyScale();
        if (!Near(s, b.lastScale)) {
            b.Shape()->setLocalScaling(Bt(Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z))));
            if (b.compound) {
                static_cast<btCompoundShape*>(b.Shape())->recalculateLocalAabb();
            }
            b.lastScale = s;
            if (b.dynamic && b.rigidbody != nullptr) {
                // Inertia depends on the size of the shape, so a dynamic body needs it worked out
                // again.
                ApplyProperties(*b.rigidbody);
            }
            _impl->world.updateSingleAabb(b.body.get());
        }
        // Changes too small to push leave the last values alone, so a slow drift adds up against
        // them until it passes the limit.
        if (Near(p, b.lastPosition) && Near(q, b.lastRotation)) {
            continue;
        }
        // Moved by game code: the body goes where the transform says.
        btTransform xf;
        xf.setIdentity();
        xf.setOrigin(Bt(p));
        xf.setRotation(Bt(q));
        b.body->setWorldTransform(xf);
        if (b.dynamic) {
            // Only dynamic bodies get this. A kinematic one keeps its previous interpolation
            // transform, and Bullet works out its velocity from the difference between the two
            // when it steps.
            b.body->setInterpolationWorldTransform(xf);
            b.body->activate(true);
        }
        // Ray queries look at broadphase boxes without waiting for a step, so a stale box would
        // make them miss the moved body.
        _impl->world.updateSingleAabb(b.body.get());
        b.lastPosition = p;
        b.lastRotation = q;
    }
}

// Run before each query. Rebuilding comes first so that objects marked since the last step have a
// body to be found.
void PhysicsWorld::SyncTransforms() {
    RebuildDirty();
    PushTransforms();
}

void PhysicsWorld::PhysicsStep(float dt) {
    RebuildDirty();
    PushTransforms();

    // Forces asked for since the last step, then drag.
    for (auto& bp : _impl->bodies) {
        PhysicsBody& b = *bp;
        Rigidbody* rb = b.rigidbody;
        if (rb == nullptr || !b.dynamic) {
            continue;
        }
        btRigidBody& body = *b.body;
        btVector3 v = body.getLinearVelocity();
        btVector3 w = body.getAngularVelocity();
        // Pending changes are plain velocity amounts, not scaled by dt here, and they are cleared
        // so that they act once.
        if (rb->_pendingVelocity != Vector3::Zero() || rb->_pendingAngular != Vector3::Zero()) {
            v += Bt(rb->_pendingVelocity) * body.getLinearFactor();
            w += Bt(rb->_pendingAngular) * body.getAngularFactor();
            rb->_pendingVelocity = Vector3::Zero();
            rb->_pendingAngular = Vector3::Zero();
            body.activate(true);
        }
        if (rb->Drag() > 0.0f) {
            // Dividing, and not subtracting a share, keeps the speed from turning round however
            // large the drag: drag 50 over 0.02 s halves it.
            v *= 1.0f / (1.0f + rb->Drag() * dt);
        }
        if (rb->AngularDrag() > 0.0f) {
            w *= 1.0f / (1.0f + rb->AngularDrag() * dt);
        }
        const float maxW = rb->MaxAngularVelocity();
        // Shortens the spin without turning its axis: a limit of 7 makes (0, 14, 0) into (0, 7,
        // 0). A limit of zero or less means none.
        if (maxW > 0.0f && w.length() > maxW) {
            w *= maxW / w.length();
        }
        // Frozen axes stay frozen whatever game code set.
        body.setLinearVelocity(v * body.getLinearFactor());
        body.setAngularVelocity(w * body.getAngularFactor());
        // Comes last, so a sleep request wins over the waking that pending forces caused above.
        if (rb->_sleepRequested) {
            rb->_sleepRequested = false;
            body.setActivationState(ISLAND_SLEEPING);
        }
    }

    // With no substeps allowed, Bullet takes a single step of exactly dt and neither saves up time
    // nor interpolates.
    _impl->world.stepSimulation(dt, 0, dt);

    // Transforms follow the simulation.
    for (auto& bp : _impl->bodies) {
        PhysicsBody& b = *bp;
        // Static and kinematic bodies are led by their transforms, so there is nothing to copy
        // back.
        if (!b.dynamic) {
            continue;
        }
        GameObject* o = b.object.Get();
        if (o == nullptr) {
            continue;
        }
        const btTransform& xf = b.body->getWorldTransform();
        Transform& t = o->GetTransform();
        t.SetPosition(Ev(xf.getOrigin()));
        t.SetRotation(Eq(xf.getRotation()));
        // Read back from the transform and not taken from Bullet, so any rounding in the transform
        // is not mistaken for a move by game code. The version is taken after the writes for the
        // same reason.
        b.lastPosition = t.Position();
        b.lastRotation = t.Rotation();
        b.pushedVersion = t.WorldVersion();
        if (b.rigidbody != nullptr) {
            b.rigidbody->_velocity = Ev(b.body->getLinearVelocity());
            b.rigidbody->_angularVelocity = Ev(b.body->getAngularVelocity());
        }
    }

    // Runs after the copy back, so handlers find the transforms of the finished step.
    DispatchContacts();
}

// Gathers the pairs in touch now, compares them with those of the last step, and delivers an enter
// event for each new pair and an exit event for each one gone.
void PhysicsWorld::DispatchContacts() {
    struct Began {
        PhysicsBody* a;
        PhysicsBody* b;
        const btPersistentManifold* manifold;
    };
    std::vector<Impl::Pair>& now = _impl->touchingNext;
    now.clear();
    std::vector<Began> began;
    const int count = _impl->dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = _impl->dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Bullet can keep a manifold for two objects whose boxes overlap before they have any
        // contact point.
        if (points == 0) {
            continue;
        }
        auto* a = static_cast<PhysicsBody*>(m->getBody0()->getUserPointer());
        auto* b = static_cast<PhysicsBody*>(m->getBody1()->getUserPointer());
        // An object's trigger volume against its own body is no contact.
        if (a == nullptr || b == nullptr || a == b || a->object == b->object) {
            continue;
        }
        const bool sensor = a->trigger || b->trigger;
        // Distance is negative when shapes overlap. A gap of 0.005 therefore counts as touching
        // between solids, but not with a trigger, which needs real contact.
        const float limit = sensor ? 0.0f : kContactDistance;
        bool touching = false;
        for (int p = 0; p < points; ++p) {
            if (m->getContactPoint(p).getDistance() <= limit) {
                touching = true;
                break;
            }
        }
        // Ordering the ids gives bodies 7 and 3 the key (3, 7) whichever way round the manifold
        // names them.
        const Impl::PairKey key = a->id < b->id ? std::make_pair(a->id, b->id) : std::make_pair(b->id, a->id);
        const bool wasTouching = Impl::Find(_impl->touching, key) != _impl->touching.end();
        // Points kept within the breaking distance keep a contact alive once it has begun.
        if (!touching && !wasTouching) {
            continue;
        }
        // A pair's first manifold speaks for it.
        if (std::any_of(now.begin(), now.end(), [&key](const Impl::Pair& p) { return p.key == key; })) {
            continue;
        }
        // The bodies stay in manifold order, body 0 first, since Deliver works out normals and
        // child indices from that.
        now.push_back({key, {a, b}});
        if (!wasTouching) {
            began.push_back({a, b, m});
        }
    }
    // Sorted for the search for ended pairs just below and for the lookups of the next step.
    std::sort(now.begin(), now.end(), [](const Impl::Pair& x, const Impl::Pair& y) { return x.key < y.key; });
    std::vector<Impl::PairState> ended;
    for (const Impl::Pair& pair : _impl->touching) {
        if (Impl::Find(now, pair.key) == now.end()) {
            ended.push_back(pair.bodies);
        }
    }
    // Must come before any handler runs: a handler that removes a body reaches Forget, which has
    // to strike its pairs from the new list.
    _impl->touching.swap(now);

    // Handlers may disable or destroy bodies (and so free manifolds): what is gone is skipped.
    ++_impl->dispatching;
    for (const Began& e : began) {
        if (!e.a->removed && !e.b->removed) {
            Deliver(*e.a, *e.b, e.manifold, true);
        }
    }
    for (const Impl::PairState& e : ended) {
        if (!e.a->removed && !e.b->removed) {
            Deliver(*e.a, *e.b, nullptr, false);
        }
    }
    --_impl->dispatching;
    if (_impl->dispatching == 0) {
        _impl->doomed.clear();
    }
}

namespace {

// Describes one contact as self sees it. The relative velocity is the other's minus its own: self
// at 3 and other at -1 along x gives -4.
Collision MakeCollision(const PhysicsBody& self, const PhysicsBody& other, const btPersistentManifold* m,
                        bool selfIsBody0) {
    Collision c;
    c.gameObject = other.object.Get();
    c.collider = other.ColliderAt(0);
    c.rigidbody = other.rigidbody;
    const Vector3 vs = self.rigidbody != nullptr ? self.rigidbody->Velocity() : Vector3::Zero();
    const Vector3 vo = other.rigidbody != nullptr ? other.rigidbody->Velocity() : Vector3::Zero();
    c.relativeVelocity = vo - vs;
    // An exit has no manifold, so it carries no contacts and no impulse, and names the other
    // body's first collider.
    if (m == nullptr) {
        return c;
    }
    Vector3 impulse;
    for (int p = 0; p < m->getNumContacts(); ++p) {
        const btManifoldPoint& mp = m->getContactPoint(p);
        ContactPoint cp;
        // Bullet's normal on body 1 points from body 1 toward body 0.
        const Vector3 n = Ev(mp.m_normalWorldOnB);
        // In both views the normal ends up pointing from the other body toward self.
        cp.normal = selfIsBody0 ? n : -n;
        cp.point = (Ev(mp.getPositionWorldOnA()) + Ev(mp.getPositionWorldOnB())) * 0.5f;
        cp.separation = mp.getDistance();
        const int selfChild = selfIsBody0 ? mp.m_index0 : mp.m_index1;
        const int otherChild = selfIsBody0 ? mp.m_index1 : mp.m_index0;
        cp.thisCollider = self.ColliderAt(selfChild);
        cp.otherCollider = other.ColliderAt(otherChild);
        if (p == 0) {
            c.collider = cp.otherCollider;
        }
        // Adds up the impulses along the normals only; friction is not part of the sum.
        impulse += cp.normal * mp.getAppliedImpulse();
        c.contacts.push_back(cp);
    }
    c.impulse = impulse;
    return c;
}

// Both checks are repeated for each component, because an earlier handler may have disabled the
// next one or destroyed the object.
void Notify(GameObject* target, const std::function<void(Component&)>& fn) {
    if (target == nullptr) {
        return;
    }
    for (Component* comp : target->AllComponents()) {
        if (comp->IsActiveAndEnabled() && target->IsAlive()) {
            fn(*comp);
        }
    }
}

} // namespace

void PhysicsWorld::Deliver(PhysicsBody& a, PhysicsBody& b, const btPersistentManifold* m, bool enter) {
    // Handlers may destroy either side: hold both by handle and re-check.
    Ref<GameObject> oa = a.object;
    Ref<GameObject> ob = b.object;
    if (!oa || !ob) {
        return;
    }
    if (a.trigger || b.trigger) {
        // Trigger events name only the first collider of the other body, held by handle so that
        // the event is skipped once that collider is destroyed.
        Ref<Collider> ca(a.ColliderAt(0));
        Ref<Collider> cb(b.ColliderAt(0));
        Notify(oa.Get(), [&](Component& c) {
            if (Collider* other = cb.Get()) {
                enter ? c.OnTriggerEnter(*other) : c.OnTriggerExit(*other);
            }
        });
        Notify(ob.Get(), [&](Component& c) {
            if (Collider* other = ca.Get()) {
                enter ? c.OnTriggerEnter(*other) : c.OnTriggerExit(*other);
            }
        });
        return;
    }
    // Both views are built before any handler runs, because a handler for the first side may
    // remove a body and free the manifold.
    const Collision forA = MakeCollision(a, b, m, true);
    const Collision forB = MakeCollision(b, a, m, false);
    Notify(oa.Get(), [&](Component& c) {
        if (ob) {
            enter ? c.OnCollisionEnter(forA) : c.OnCollisionExit(forA);
        }
    });
    Notify(ob.Get(), [&](Component& c) {
        if (oa) {
            enter ? c.OnCollisionEnter(forB) : c.OnCollisionExit(forB);
        }
    });
}

namespace {

struct Filter {
    int layerMask;
    bool hitTriggers;
    bool Accept(const btCollisionObject* o) const {
        const auto* b = static_cast<const PhysicsBody*>(o->getUserPointer());
        // Refuses bodies whose game object is gone, so the queries can read the object of a hit
        // without checking again.
        if (b == nullptr || !b->object) {
            return false;
        }
        if (b->trigger && !hitTriggers) {
            return false;
        }
        // Each layer is one bit: layer 3 is 8, so a mask of 8 accepts it and a mask of 4 does not.
        return (layerMask & (1 << b->object->Layer())) != 0;
    }
};

struct ClosestFiltered : btCollisionWorld::ClosestRayResultCallback {
    Filter filter;
    ClosestFiltered(const btVector3& from, const btVector3& to, Filter f)
        : ClosestRayResultCallback(from, to),
          filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Remembers which child gave the latest accepted hit, which by the end of the test is the
        // nearest. Without shape info it is 0, and ColliderAt gives the first collider.
        child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : 0;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    int child = 0;
};

// Leaves m_closestHitFraction at its starting value, so a near hit does not hide the objects
// behind it.
struct AllFiltered : btCollisionWorld::RayResultCallback {
    Filter filter;
    btVector3 from, to;
    struct Hit {
        float fraction;
        const btCollisionObject* object;
        btVector3 normal;
        int child;
    };
    std::vector<Hit> hits;
    AllFiltered(const btVector3& f, const btVector3& t, Filter fl) : filter(fl), from(f), to(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // One hit per object: the nearest.
        for (Hit& h : hits) {
            if (h.object == r.m_collisionObject) {
                // A compound can report several children: hits at 0.6 and then 0.3 leave the one
                // at 0.3.
                if (r.m_hitFraction < h.fraction) {
                    h = {r.m_hitFraction, r.m_collisionObject, n,
                         r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0};
                }
                return m_closestHitFraction;
            }
        }
        hits.push_back(
            {r.m_hitFraction, r.m_collisionObject, n, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0});
        return m_closestHitFraction;
    }
};

// Takes the first hit an accepted object gives and stops the test there.
struct AnyFiltered : btCollisionWorld::RayResultCallback {
    Filter filter;
    const GameObject* ignore;
    AnyFiltered(Filter f, const GameObject* i) : filter(f), ignore(i) {}
    bool Accept(const btCollisionObject* o) const {
        // The filter goes first, as it makes sure that the user pointer and the object exist. A
        // null ignore excludes nothing.
        return filter.Accept(o) && static_cast<const PhysicsBody*>(o->getUserPointer())->object.Get() != ignore;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_collisionObject = r.m_collisionObject;
        // Nothing can be nearer than fraction 0, and the ray walk stops testing objects once it
        // sees this value.
        m_closestHitFraction = 0;
        return 0;
    }
};

// The accepted objects whose broadphase box meets a box.
struct Reachable : btBroadphaseAabbCallback {
    const AnyFiltered& filter;
    std::vector<btCollisionObject*>& objects;
    Reachable(const AnyFiltered& f, std::vector<btCollisionObject*>& o) : filter(f), objects(o) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (filter.Accept(object)) {
            objects.push_back(object);
        }
        // True keeps the search going, so that all objects in the box are collected.
        return true;
    }
};

// Caps an endless distance. An infinite length times a zero direction component would give NaN for
// the end of the ray.
constexpr float kMaxRay = 1.0e5f;

} // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           int layerMask, bool hitTriggers) {
    hit = RaycastHit{};
    const Vector3 dir = direction.Normalized();
    // Written as a negated comparison so that a NaN distance is turned away along with zero and
    // negative ones.
    if (dir == Vector3::Zero() || !(maxDistance > 0.0f)) {
        return false;
    }
    SyncTransforms();
    const float length = std::fmin(maxDistance, kMaxRay);
    const btVector3 from = Bt(origin);
    const btVector3 to = Bt(origin + dir * length);
    ClosestFiltered cb(from, to, Filter{layerMask, hitTriggers});
    ExactRayTest(_impl->world, from, to, cb);
    if (!cb.hasHit()) {
        return false;
    }
    const auto* b = static_cast<const PhysicsBody*>(cb.m_collisionObject->getUserPointer());
    hit.point = Ev(cb.m_hitPointWorld);
    hit.normal = Ev(cb.m_hitNormalWorld).Normalized();
    // The fraction runs along the capped segment, not the distance asked for: 0.25 of a length of
    // 20 is 5.
    hit.distance = cb.m_closestHitFraction * length;
    hit.gameObject = b->object.Get();
    hit.collider = b->ColliderAt(cb.child);
    hit.rigidbody = b->rigidbody;
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 int layerMask, bool hitTriggers) {
    std::vector<RaycastHit> out;
    const Vector3 dir = direction.Normalized();
    if (dir == Vector3::Zero() || !(maxDistance > 0.0f)) {
        return out;
    }
    SyncTransforms();
    const float length = std::fmin(maxDistance, kMaxRay);
    const btVector3 from = Bt(origin);
    const btVector3 to = Bt(origin + dir * length);
    AllFiltered cb(from, to, Filter{layerMask, hitTriggers});
    ExactRayTest(_impl->world, from, to, cb);
    // Objects come from the broadphase in no order of distance, so the hits are sorted nearest
    // first.
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const AllFiltered::Hit& x, const AllFiltered::Hit& y) { return x.fraction < y.fraction; });
    for (const AllFiltered::Hit& h : cb.hits) {
        const auto* b = static_cast<const PhysicsBody*>(h.object->getUserPointer());
        RaycastHit r;
        r.point = origin + dir * (h.fraction * length);
        r.normal = Ev(h.normal).Normalized();
        r.distance = h.fraction * length;
        r.gameObject = b->object.Get();
        r.collider = b->ColliderAt(h.child);
        r.rigidbody = b->rigidbody;
        out.push_back(r);
    }
    return out;
}

// Tells whether any of several parallel rays hits something, but not which or where. The
// broadphase is asked once for all of them, and each ray then tests only the objects found.
bool PhysicsWorld::RaycastAny(std::span<const Vector3> origins, const Vector3& direction, float maxDistance,
                              int layerMask, bool hitTriggers, const GameObject* ignore) {
    const Vector3 dir = direction.Normalized();
    if (origins.empty() || dir == Vector3::Zero() || !(maxDistance > 0.0f)) {
        return false;
    }
    SyncTransforms();
    const float length = std::fmin(maxDistance, kMaxRay);
    // Every ray lies in the box around all of their ends: an object whose broadphase box misses it (that box holds
    // the object's shape with room to spare) cannot be hit by any of them.
    btVector3 low = Bt(origins[0]), high = low;
    // Origins (0, 0, 0) and (0, 2, 0) with a direction of +x and a length of 5 give the box from
    // (0, 0, 0) to (5, 2, 0).
    for (const Vector3& origin : origins) {
        for (const btVector3& end : {Bt(origin), Bt(origin + dir * length)}) {
            low.setMin(end);
            high.setMax(end);
        }
    }
    // One callback can serve all the rays because the loop ends at the first hit, so each new ray
    // starts with the fraction untouched.
    AnyFiltered cb(Filter{layerMask, hitTriggers}, ignore);
    std::vector<btCollisionObject*>& reachable = _impl->reachable;
    reachable.clear();
    Reachable pick(cb, reachable);
    _impl->world.getBroadphase()->aabbTest(low, high, pick);
    for (size_t i = 0; i < origins.size() && !reachable.empty() && !cb.hasHit(); ++i) {
        ExactRayTest(reachable, Bt(origins[i]), Bt(origins[i] + dir * length), cb);
    }
    return cb.hasHit();
}

} // namespace engine

#include "game/SmoothContacts.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Engine.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"

namespace game {

namespace {

bool AdjustContact(btManifoldPoint& cp, const btCollisionObjectWrapper* colObj0Wrap, int partId0, int index0,
                   const btCollisionObjectWrapper* colObj1Wrap, int partId1, int index1) {
    btAdjustInternalEdgeContacts(cp, colObj1Wrap, colObj0Wrap, partId1, index1);
    return true;
}

} // namespace

void SmoothContacts::Apply(engine::Engine& engine) {
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(engine);
    physics.SyncTransforms();
    btDiscreteDynamicsWorld& world = physics.BulletWorld();
    gContactAddedCallback = AdjustContact;
    // Every penetration is undone by moving the bodies apart, never by giving them speed: a ball pressed
    // a little into the ground (or grown into it) must not pop up and then drop, which reads as a fall.
    world.getSolverInfo().m_splitImpulse = true;
    world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
        engine::SmoothInternalEdges(*world.getCollisionObjectArray()[i]);
    }
}

} // namespace game

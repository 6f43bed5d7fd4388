#include "game/SmoothContacts.h"

#include <map>
#include <memory>
#include <set>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace game {

namespace {

bool AdjustContact(btManifoldPoint& cp, const btCollisionObjectWrapper* colObj0Wrap, int partId0, int index0,
                   const btCollisionObjectWrapper* colObj1Wrap, int partId1, int index1) {
    btAdjustInternalEdgeContacts(cp, colObj1Wrap, colObj0Wrap, partId1, index1);
    return true;
}

// The edge infos live as long as their shapes are in a world; the shapes only point at them.
std::map<const btCollisionShape*, std::unique_ptr<btTriangleInfoMap>>& EdgeInfos() {
    static std::map<const btCollisionShape*, std::unique_ptr<btTriangleInfoMap>> infos;
    return infos;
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
    std::set<const btCollisionShape*> live;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
        live.insert(world.getCollisionObjectArray()[i]->getCollisionShape());
    }
    auto& infos = EdgeInfos();
    for (auto it = infos.begin(); it != infos.end();) {
        it = live.count(it->first) == 0 ? infos.erase(it) : std::next(it);
    }
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
        btCollisionObject* object = world.getCollisionObjectArray()[i];
        btCollisionShape* shape = object->getCollisionShape();
        if (shape == nullptr || shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            continue;
        }
        auto* mesh = static_cast<btBvhTriangleMeshShape*>(shape);
        if (mesh->getTriangleInfoMap() != nullptr) {
            continue;
        }
        auto info = std::make_unique<btTriangleInfoMap>();
        btGenerateInternalEdgeInfo(mesh, info.get());
        infos[shape] = std::move(info);
        object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    }
}

} // namespace game

#pragma once
// Ray tests against a Bullet world that are exact for spheres and boxes (compound children too): Bullet's own test
// casts a point with an iterative solver, many times the cost, and rays are what the bots think with. Other
// shapes go through Bullet's test. Results reach the callback as from Bullet's rayTest.
#include <btBulletCollisionCommon.h>

#include <span>

namespace engine {

void ExactRayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result);
// The same tests against the given objects only, in their order, the broadphase left out: for a caller that has
// already picked the objects a ray can reach.
void ExactRayTest(std::span<btCollisionObject* const> objects, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result);

} // namespace engine

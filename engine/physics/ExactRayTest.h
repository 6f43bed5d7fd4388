#pragma once
// Ray tests against a Bullet world that are exact for spheres and boxes (compound children too): Bullet's own test
// casts a point with an iterative solver, many times the cost, and rays are what the bots think with. Other
// shapes go through Bullet's test. Results reach the callback as from Bullet's rayTest.
#include <btBulletCollisionCommon.h>

namespace engine {

void ExactRayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result);

} // namespace engine

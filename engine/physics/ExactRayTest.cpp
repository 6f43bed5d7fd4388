#include "engine/physics/ExactRayTest.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Hands a hit to the result callback as Bullet's own ray test would: only when it is nearer, and with
// the child's index for a compound.
void Report(btCollisionWorld::RayResultCallback& result, const btCollisionObject* object, float fraction,
            const btVector3& worldNormal, int child) {
    if (!(fraction < result.m_closestHitFraction)) {
        return;
    }
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult local(object, child >= 0 ? &info : nullptr, worldNormal, fraction);
    result.addSingleResult(local, true);
}

// The first crossing of the segment with a sphere; none when the segment starts inside (as for Bullet).
void RaySphere(const btVector3& from, const btVector3& to, const btCollisionObject* object, const btTransform& xf,
               float radius, int child, btCollisionWorld::RayResultCallback& result) {
    const btVector3 centre = xf.getOrigin();
    const btVector3 d = to - from;
    const btVector3 f = from - centre;
    const float a = d.length2();
    const float b = f.dot(d);
    const float c = f.length2() - radius * radius;
    if (!(radius > 0.0f) || c <= 0.0f || b >= 0.0f || a <= 0.0f) {
        return;
    }
    const float disc = b * b - a * c;
    if (disc < 0.0f) {
        return;
    }
    const float t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0f || t > 1.0f) {
        return;
    }
    Report(result, object, t, (f + d * t) / radius, child);
}

// The slab test in the box's own frame; none when the segment starts inside.
void RayBox(const btVector3& from, const btVector3& to, const btCollisionObject* object, const btTransform& xf,
            const btVector3& half, int child, btCollisionWorld::RayResultCallback& result) {
    const btVector3 o = xf.invXform(from);
    const btVector3 d = xf.invXform(to) - o;
    float enter = 0.0f;
    float leave = 1.0f;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -half[i] || o[i] > half[i]) {
                return;
            }
            continue;
        }
        float t0 = (-half[i] - o[i]) / d[i];
        float t1 = (half[i] - o[i]) / d[i];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        leave = std::fmin(leave, t1);
        if (enter > leave) {
            return;
        }
    }
    if (axis < 0) {
        return; // inside at the start
    }
    btVector3 n(0, 0, 0);
    n[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    Report(result, object, enter, xf.getBasis() * n, child);
}

// Bullet's broadphase walk, with the exact tests above where the shape allows.
struct RayWalk : btBroadphaseRayCallback {
    btVector3 from, to;
    btTransform fromXf, toXf;
    btCollisionWorld::RayResultCallback& result;
    RayWalk(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& r)
        : from(f),
          to(t),
          result(r) {
        fromXf.setIdentity();
        fromXf.setOrigin(from);
        toXf.setIdentity();
        toXf.setOrigin(to);
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = dir.dot(to - from);
    }
    // True when the segment a-b passes farther than radius from centre; the radius is widened a little, so a
    // grazing ray still reaches the exact test.
    static bool Misses(const btVector3& a, const btVector3& b, const btVector3& centre, float radius) {
        const btVector3 d = b - a;
        const btVector3 f = a - centre;
        const float length2 = d.length2();
        const float t = length2 > 0.0f ? std::clamp(-f.dot(d) / length2, 0.0f, 1.0f) : 0.0f;
        const float r = radius * 1.001f + 1e-4f;
        return (f + d * t).length2() > r * r;
    }
    static float BoundingRadius(const btCollisionShape& shape) {
        if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            return static_cast<const btSphereShape&>(shape).getRadius();
        }
        return static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin().length();
    }
    // False when the shape (or a compound's child) needs Bullet's own test.
    bool Exact(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& xf, int child) {
        switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            RaySphere(from, to, object, xf, static_cast<const btSphereShape*>(shape)->getRadius(), child, result);
            return true;
        case BOX_SHAPE_PROXYTYPE:
            RayBox(from, to, object, xf, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), child,
                   result);
            return true;
        case COMPOUND_SHAPE_PROXYTYPE: {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                const int type = compound->getChildShape(i)->getShapeType();
                if (type != SPHERE_SHAPE_PROXYTYPE && type != BOX_SHAPE_PROXYTYPE) {
                    return false;
                }
            }
            // Many children under one broadphase box (every hole volume of an island): the ones whose bounding
            // sphere the segment misses, looked at in the compound's frame, cannot be hit and skip their transform.
            const btVector3 localFrom = xf.invXform(from), localTo = xf.invXform(to);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                const btCollisionShape* child = compound->getChildShape(i);
                if (Misses(localFrom, localTo, compound->getChildTransform(i).getOrigin(), BoundingRadius(*child))) {
                    continue;
                }
                Exact(object, child, xf * compound->getChildTransform(i), i);
            }
            return true;
        }
        default:
            return false;
        }
    }
    // One object the result callback takes; false once the callback wants no more.
    bool Test(btCollisionObject* object) {
        if (result.m_closestHitFraction == 0.0f) {
            return false;
        }
        if (!result.needsCollision(object->getBroadphaseHandle())) {
            return true;
        }
        const btCollisionShape* shape = object->getCollisionShape();
        if (!Exact(object, shape, object->getWorldTransform(), -1)) {
            btCollisionWorld::rayTestSingle(fromXf, toXf, object, shape, object->getWorldTransform(), result);
        }
        return true;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        return Test(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
};

} // namespace

void ExactRayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result) {
    RayWalk walk(from, to, result);
    world.getBroadphase()->rayTest(from, to, walk, btVector3(0, 0, 0), btVector3(0, 0, 0));
}

void ExactRayTest(std::span<btCollisionObject* const> objects, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result) {
    RayWalk walk(from, to, result);
    for (btCollisionObject* object : objects) {
        if (!walk.Test(object)) {
            return;
        }
    }
}

} // namespace engine

/*
 * A collider shaped as a sphere: it stores a radius and overrides CreateShape for a given scale.
 */
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    float Radius() const { return _radius; }
    void SetRadius(float radius);

    btCollisionShape* CreateShape(const Vector3& scale) const override;

private:
    float _radius = 0.5f;
};

} // namespace engine

#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    // Full edge lengths in local space.
    Vector3 Size() const { return _size; }
    void SetSize(const Vector3& size);

    btCollisionShape* CreateShape(const Vector3& scale) const override;

private:
    Vector3 _size = Vector3::One();
};

} // namespace engine

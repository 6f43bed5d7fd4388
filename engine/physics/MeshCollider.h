#pragma once

#include <memory>

#include "engine/core/Mesh.h"
#include "engine/physics/Collider.h"

namespace engine {

// A triangle mesh. Static (or kinematic) as a triangle mesh; on a dynamic body it collides as
// the convex hull of its vertices.
class MeshCollider : public Collider {
public:
    const std::shared_ptr<const Mesh>& GetMesh() const { return _mesh; }
    void SetMesh(std::shared_ptr<const Mesh> mesh);
    // Treat as the convex hull even without a dynamic body.
    bool Convex() const { return _convex; }
    void SetConvex(bool convex);

    btCollisionShape* CreateShape(const Vector3& scale) const override;
    bool IsConcave() const override { return !_convex; }

private:
    std::shared_ptr<const Mesh> _mesh;
    bool _convex = false;
};

} // namespace engine

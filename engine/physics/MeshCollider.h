#pragma once

#include <memory>

#include "engine/core/Mesh.h"
#include "engine/physics/Collider.h"

class btCollisionObject;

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

// Marks a static triangle-mesh body made from a MeshCollider for Bullet's internal-edge contact fix-up (the
// contact-added callback does the rest): the edge data are made once per shape and live with it, so a shape kept
// across levels keeps them. False, and nothing done, for any other body.
bool SmoothInternalEdges(btCollisionObject& object);

} // namespace engine

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

// Triangle mesh data, shared by renderers (drawing) and mesh colliders (physics).
class Mesh {
public:
    struct SubMesh {
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
    };

    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;  // empty or one per vertex
    std::vector<Vector2> uv;       // empty or one per vertex
    std::vector<uint32_t> indices; // three per triangle
    // One range of indices per material slot; empty means one slot covering every index.
    std::vector<SubMesh> subMeshes;

    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
    // Indices in range and a whole number of triangles.
    bool IsValid() const;
    // Area-weighted vertex normals.
    void RecalculateNormals();
    void Bounds(Vector3& min, Vector3& max) const;

    // Simple shapes, centred on the origin.
    static std::shared_ptr<Mesh> Box(const Vector3& size);
    static std::shared_ptr<Mesh> Sphere(float radius, int segments = 16, int rings = 12);
    // A flat square in the x-z plane facing up.
    static std::shared_ptr<Mesh> Plane(float size);
};

} // namespace engine

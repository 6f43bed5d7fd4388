/*
 * Checks and measures indexed triangle meshes and builds box, sphere and plane shapes. The
 * builders fill positions, normals, texture coordinates and indices together and leave subMeshes
 * empty. Their winding matches RecalculateNormals: the cross product of a triangle's edges, taken
 * in index order, points out of the visible side.
 */
#include "engine/core/Mesh.h"

#include <cmath>

#include "engine/core/Mathf.h"

namespace engine {

bool Mesh::IsValid() const {
    if (indices.size() % 3 != 0) {
        return false;
    }
    for (uint32_t i : indices) {
        if (i >= vertices.size()) {
            return false;
        }
    }
    for (const SubMesh& s : subMeshes) {
        // Summed in 64 bits, because a 32-bit sum could wrap round to a small number and pass the
        // test.
        if (static_cast<uint64_t>(s.firstIndex) + s.indexCount > indices.size()) {
            return false;
        }
    }
    return true;
}

void Mesh::RecalculateNormals() {
    // Old normals are cleared first, so an invalid mesh ends up with one zero normal per vertex.
    // IsValid must pass before the loop below, which indexes without checks.
    normals.assign(vertices.size(), Vector3::Zero());
    if (!IsValid()) {
        return;
    }
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vector3& a = vertices[indices[t]];
        const Vector3& b = vertices[indices[t + 1]];
        const Vector3& c = vertices[indices[t + 2]];
        // Clockwise winding faces the viewer (left-handed).
        const Vector3 n = Vector3::Cross(b - a, c - a);
        // The cross product's length is twice the triangle's area, so adding it unnormalized gives
        // larger triangles more weight.
        normals[indices[t]] += n;
        normals[indices[t + 1]] += n;
        normals[indices[t + 2]] += n;
    }
    for (Vector3& n : normals) {
        n = n.Normalized();
    }
}

void Mesh::Bounds(Vector3& min, Vector3& max) const {
    if (vertices.empty()) {
        min = max = Vector3::Zero();
        return;
    }
    // Starting from a real vertex keeps the box from stretching to the origin when the mesh lies
    // away from it.
    min = max = vertices[0];
    for (const Vector3& v : vertices) {
        min = {std::fmin(min.x, v.x), std::fmin(min.y, v.y), std::fmin(min.z, v.z)};
        max = {std::fmax(max.x, v.x), std::fmax(max.y, v.y), std::fmax(max.z, v.z)};
    }
}

std::shared_ptr<Mesh> Mesh::Box(const Vector3& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    const Vector3 h = size * 0.5f;
    // Six faces, four vertices each, so every face has its own normal.
    const Vector3 normals[6] = {Vector3::Right(), Vector3::Left(),    Vector3::Up(),
                                Vector3::Down(),  Vector3::Forward(), Vector3::Back()};
    for (const Vector3& n : normals) {
        // Any axis at right angles to n will do. The up and down faces need Right, since Up would
        // be parallel to n and make the cross product zero.
        const Vector3 u = std::fabs(n.y) > 0.5f ? Vector3::Right() : Vector3::Up();
        const Vector3 v = Vector3::Cross(n, u);
        const uint32_t base = static_cast<uint32_t>(m->vertices.size());
        const Vector3 corners[4] = {n - u - v, n + u - v, n + u + v, n - u + v};
        for (const Vector3& c : corners) {
            m->vertices.push_back(Vector3::Scale(c, h));
            m->normals.push_back(n);
            m->uv.push_back({0.0f, 0.0f});
        }
        // The first triangle's edges are 2u and 2u + 2v, whose cross product is 4n, so the face
        // looks outwards.
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    segments = segments < 3 ? 3 : segments;
    rings = rings < 2 ? 2 : rings;
    for (int r = 0; r <= rings; ++r) {
        const float phi = Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
        // One extra column repeats the first position at the seam, so the texture coordinate can
        // run to 1 instead of jumping back to 0. The defaults of 16 and 12 give 17 * 13 = 221
        // vertices.
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            const Vector3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            m->vertices.push_back(n * radius);
            m->normals.push_back(n);
            m->uv.push_back({static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings});
        }
    }
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
            const uint32_t b = a + stride;
            // Each grid cell becomes two outward-facing triangles. In the rows touching the poles,
            // one of the two shrinks to practically no area.
            m->indices.insert(m->indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::Plane(float size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    const float h = size * 0.5f;
    m->vertices = {{-h, 0.0f, -h}, {h, 0.0f, -h}, {h, 0.0f, h}, {-h, 0.0f, h}};
    m->normals.assign(4, Vector3::Up());
    m->uv = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // The order 0, 2, 1 makes the cross product point up; 0, 1, 2 would turn the square face down.
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

} // namespace engine

/*
 * Builds the island and character meshes in code, with no model files. Both builders sort
 * triangles into separate index lists, then join the lists into one index buffer and describe each
 * stretch as a sub-mesh. The order of the sub-meshes therefore decides which material slot a
 * triangle is drawn with. The island is made of quads placed cell by cell from the map; the
 * character is a ready sphere whose triangles are only regrouped.
 */
#include "game/ContentMeshes.h"

#include <cmath>
#include <vector>

#include "engine/core/Mesh.h"
#include "game/ArenaMap.h"

namespace game {

using engine::Vector3;

namespace {

// Each quad gets four vertices of its own, because neighbouring faces need different normals at a
// shared corner. The indices go to the caller's list, not to the mesh, so that tops and sides can
// be collected apart while sharing one vertex array. The corners must come in clockwise order seen
// from the normal's side.
void AddQuad(engine::Mesh& mesh, std::vector<uint32_t>& indices, const Vector3& a, const Vector3& b, const Vector3& c,
             const Vector3& d, const Vector3& normal) {
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    for (const Vector3& v : {a, b, c, d}) {
        mesh.vertices.push_back(v);
        mesh.normals.push_back(normal);
    }
    // Clockwise seen from the normal's side, as a left-handed engine draws front faces.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        indices.push_back(base + i);
    }
}

// The collider takes the top alone: a character is either on it or falling, and the cliffs' convex edges
// would only bump balls rolling close to a hole.
} // namespace

std::shared_ptr<engine::Mesh> IslandMesh(const ArenaMap& map, bool withCliffs) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = map.name + " Island";
    std::vector<uint32_t> top, sides;
    const float h = map.cellSize * 0.5f;
    // Negative, as it is added to y: a thickness of 2 puts the foot of the cliff at -2 from the
    // top.
    const float depth = -map.thickness;
    for (int r = 0; r < map.Rows(); ++r) {
        for (int c = 0; c < map.Columns(); ++c) {
            if (!ArenaMap::Ground(map.At(r, c))) {
                continue;
            }
            const Vector3 o = map.CellCentre(r, c);
            AddQuad(*mesh, top, o + Vector3(-h, 0, -h), o + Vector3(-h, 0, h), o + Vector3(h, 0, h),
                    o + Vector3(h, 0, -h), Vector3::Up());
            struct Side {
                int dr, dc;
                Vector3 n;
            };
            const Side around[] = {{-1, 0, Vector3::Forward()},
                                   {1, 0, Vector3::Back()},
                                   {0, -1, Vector3::Left()},
                                   {0, 1, Vector3::Right()}};
            for (const Side& s : around) {
                // On the border this asks for cells outside the grid, such as row -1 when r is 0,
                // so At has to accept them and answer with something that is not ground for the
                // outer cliffs to appear.
                if (!withCliffs || ArenaMap::Ground(map.At(r + s.dr, c + s.dc))) {
                    continue;
                }
                const Vector3 centre = o + s.n * h;
                // Half the edge's length, sideways along the cliff. For the Forward side it is (h,
                // 0, 0), and the corners run top, bottom, bottom, top, which is clockwise seen
                // from outside.
                const Vector3 along = Vector3::Cross(Vector3::Up(), s.n) * h;
                AddQuad(*mesh, sides, centre - along, centre - along + Vector3(0, depth, 0),
                        centre + along + Vector3(0, depth, 0), centre + along, s.n);
            }
        }
    }
    // Ranges in the joined buffer, where the sides follow the tops. Two adjoining cells alone in
    // the air have 2 tops and 6 sides, giving grass {0, 12} and cliff {12, 36}.
    engine::Mesh::SubMesh grass{0, static_cast<uint32_t>(top.size())};
    engine::Mesh::SubMesh cliff{static_cast<uint32_t>(top.size()), static_cast<uint32_t>(sides.size())};
    mesh->indices = top;
    mesh->indices.insert(mesh->indices.end(), sides.begin(), sides.end());
    mesh->subMeshes = {grass, cliff};
    if (!withCliffs) {
        mesh->name = map.name + " Ground";
        mesh->subMeshes = {grass};
    }
    return mesh;
}

// The character's ball split into four material slots: 0 feet band, 1 body, 2 face, 3 armour cap.
std::shared_ptr<engine::Mesh> CharacterMesh(float radius) {
    std::shared_ptr<engine::Mesh> sphere = engine::Mesh::Sphere(radius, 20, 14);
    std::vector<uint32_t> slots[4];
    // A triangle goes whole to the slot its centroid falls in, so the borders between slots follow
    // the sphere's own edges.
    for (size_t i = 0; i + 2 < sphere->indices.size(); i += 3) {
        const Vector3 c = (sphere->vertices[sphere->indices[i]] + sphere->vertices[sphere->indices[i + 1]] +
                           sphere->vertices[sphere->indices[i + 2]]) /
                          3.0f;
        int slot = 1;
        // The cap is tested before the face, which limits the face from above. With radius 0.5 the
        // cap starts over y = 0.225, the feet end under -0.3, and the face needs z over 0.275, |x|
        // under 0.25 and y over -0.05.
        if (c.y > radius * 0.45f) {
            slot = 3;
        } else if (c.y < -radius * 0.6f) {
            slot = 0;
        } else if (c.z > radius * 0.55f && std::fabs(c.x) < radius * 0.5f && c.y > -radius * 0.1f) {
            slot = 2;
        }
        slots[slot].insert(slots[slot].end(), sphere->indices.begin() + i, sphere->indices.begin() + i + 3);
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "Character";
    mesh->vertices = sphere->vertices;
    mesh->normals = sphere->normals;
    mesh->uv = sphere->uv;
    // A sub-mesh is added even for an empty slot, so that sub-mesh numbers keep matching slot
    // numbers.
    for (const std::vector<uint32_t>& slot : slots) {
        engine::Mesh::SubMesh sub;
        sub.firstIndex = static_cast<uint32_t>(mesh->indices.size());
        sub.indexCount = static_cast<uint32_t>(slot.size());
        mesh->indices.insert(mesh->indices.end(), slot.begin(), slot.end());
        mesh->subMeshes.push_back(sub);
    }
    return mesh;
}

} // namespace game

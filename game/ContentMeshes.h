#pragma once

#include <memory>

namespace engine {
class Mesh;
}

namespace game {

struct ArenaMap;

// The character's ball split into four material slots: 0 feet band, 1 body, 2 face, 3 armour cap.
std::shared_ptr<engine::Mesh> CharacterMesh(float radius);

// The island of a map: a grass top (sub-mesh 0) and, with cliffs, the cliff sides (sub-mesh 1) wherever
// ground meets air, a hole or a gap. Without cliffs it is the ground collider's mesh: the top alone.
std::shared_ptr<engine::Mesh> IslandMesh(const ArenaMap& map, bool withCliffs);

} // namespace game

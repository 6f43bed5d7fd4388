#pragma once

namespace engine {
class Engine;
}

namespace game {

// Smooths contacts on the static triangle meshes of the world (the islands): without it a ball rolling
// over the inner edges between triangles is bumped up and down, which the game reads as falling.
// Bullet's own remedy (internal edge info), applied to every concave mesh in the world that lacks it, and
// penetrations resolved by position only.
class SmoothContacts {
public:
    static void Apply(engine::Engine& engine);
};

} // namespace game

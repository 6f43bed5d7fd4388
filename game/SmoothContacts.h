#pragma once

namespace engine {
class Engine;
}

namespace game {

// Smooths contacts on the static triangle meshes of the world (the islands): without it a ball rolling
// over the inner edges between triangles is bumped up and down, which the game reads as falling.
// Bullet's own remedy (internal edge info, made once per mesh shape and kept with it), applied to every mesh
// collider's body in the world, and penetrations resolved by position only.
class SmoothContacts {
public:
    static void Apply(engine::Engine& engine);
};

} // namespace game

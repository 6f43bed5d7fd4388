#pragma once

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/frontend/desktop/GlRenderer.h"

#include <map>
#include <memory>
#include <vector>

namespace engine {
class ParticleSystem;
}

namespace engine::desktop {

// The visible particles of the scene's particle systems. The engine keeps only their state (playing,
// play count, description); the frontend emits and moves the particles it shows. Particles live in
// world space, so they outlast a system that is destroyed while they fly.
class ParticleField {
public:
    ParticleField();

    // Emits for the systems seen this frame and moves every particle by the game delta.
    void Update(const std::vector<ParticleSystem*>& systems, float deltaTime, float worldGravity);
    void Collect(std::vector<ParticleInstance>* out) const;
    // Soft additive halos around the particles of fast bursts (fireworks, sparks), so they glow.
    void CollectGlow(std::vector<ParticleInstance>* out) const;
    size_t Count() const { return _particles.size(); }

private:
    struct Particle {
        Vec3f position;
        Vec3f velocity;
        float age = 0;
        float lifetime = 1;
        float size = 0.2f;
        float gravity = 0;
        bool glow = false;
        Rgba colour;
    };
    struct Emitter {
        std::shared_ptr<Lifetime> alive;
        int playCount = 0;
        float pending = 0; // fractional particles owed by the emission rate
        bool seen = false;
    };
    void Emit(const ParticleSystem& system, int count);

    std::map<const ParticleSystem*, Emitter> _emitters;
    std::vector<Particle> _particles;
    Random _random; // the frontend's own: the game's random sequence stays the same with or without a window
};

} // namespace engine::desktop

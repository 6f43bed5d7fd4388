#pragma once

#include <cstdint>

#include "engine/core/Random.h"
#include "engine/core/Vector2.h"

namespace engine {
class Engine;
}

namespace game {

// Plays the player's character without a person: it steers toward the nearest bot with the virtual
// stick, charges, and dashes when it faces the bot from close by. Feeds the engine's pointer input
// before each frame; its own random source is seeded, so a run repeats.
class Autopilot {
public:
    explicit Autopilot(uint64_t seed);

    // Call before every frame.
    void Step(engine::Engine& engine);
    bool Holding() const { return _holding; }

private:
    void Press(engine::Engine& engine, const engine::Vector2& at);
    void Release(engine::Engine& engine);

    engine::Random _random;
    bool _holding = false;
    double _releaseAt = 0;
    double _giveUpAt = 0;
    double _nextPressAt = 0;
    engine::Vector2 _centre;
    static constexpr int LOOK_EVERY_FRAMES = 6;
    int _framesSinceLook = LOOK_EVERY_FRAMES;
    bool _clear = false;
};

} // namespace game

#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {
class Engine;
class GameObject;
} // namespace engine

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
    // What a ray down from above the path meets first, characters looked past: the arena's ground, or a fall (a
    // hole's volume, anything else, nothing).
    enum class Under { Character, Ground, Other };

    void Press(engine::Engine& engine, const engine::Vector2& at);
    void Release(engine::Engine& engine);
    // Whether there is island under the point.
    bool GroundAt(engine::Engine& engine, const engine::Vector3& point);
    // Clear ground all the way along the direction.
    bool ClearAhead(engine::Engine& engine, const engine::Vector3& from, const engine::Vector3& direction,
                    float distance);
    // Kept for as long as the object lives: the island's pieces and the characters keep their parents, tags
    // and components through a level.
    Under KindOf(engine::GameObject& object);

    engine::Random _random;
    bool _holding = false;
    double _releaseAt = 0;
    double _giveUpAt = 0;
    double _nextPressAt = 0;
    engine::Vector2 _centre;
    static constexpr int LOOK_EVERY_FRAMES = 6;
    int _framesSinceLook = LOOK_EVERY_FRAMES;
    bool _clear = false;
    std::vector<std::pair<engine::Ref<engine::GameObject>, Under>> _kinds;
};

} // namespace game

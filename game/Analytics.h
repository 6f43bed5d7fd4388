#pragma once

#include <functional>

#include "engine/core/EngineModule.h"
#include "game/Singleton.h"

namespace engine {
class Engine;
}

namespace game {

// Where the game's analytics calls go, set once per engine by whoever wires the SDK in (the app): it
// outlives scene loads, so every Analytics door of that engine reaches the SDK. Unset: the calls go nowhere.
class AnalyticsHooks : public engine::EngineModule {
public:
    explicit AnalyticsHooks(engine::Engine&) {}
    static AnalyticsHooks& Of(engine::Engine& engine);

    std::function<void(int level)> onLevelStarted;
    std::function<void(int level, float progression)> onLevelFailed;
    std::function<void(int level)> onLevelCompleted;
};

// The game's one door to the SDK's analytics. Its own forwarders, when set, take the place of the engine's
// hooks (tests set them).
class Analytics : public Singleton {
public:
    std::function<void(int level)> onLevelStarted;
    std::function<void(int level, float progression)> onLevelFailed;
    std::function<void(int level)> onLevelCompleted;

    void Awake() override;

    void OnLevelStart(int level);
    // A loss counts as a progression of 1.0.
    void OnLose(int level);
    void OnLevelComplete(int level);

private:
    AnalyticsHooks* Hooks() const;
};

} // namespace game

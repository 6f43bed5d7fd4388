#pragma once

#include <functional>

#include "game/Singleton.h"

namespace game {

// The game's one door to the SDK's analytics. Whoever wires the SDK in sets the three forwarders
// (to the level started, failed and completed events); without them the calls go nowhere.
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
};

} // namespace game

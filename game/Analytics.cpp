#include "game/Analytics.h"

#include "engine/core/Engine.h"

namespace game {

void Analytics::Awake() { Singleton::Awake(); }

void Analytics::OnLevelStart(int level) {
    if (onLevelStarted) {
        onLevelStarted(level);
    }
}

void Analytics::OnLose(int level) {
    if (onLevelFailed) {
        onLevelFailed(level, 1.0f);
    }
}

void Analytics::OnLevelComplete(int level) {
    if (onLevelCompleted) {
        onLevelCompleted(level);
    }
}

} // namespace game

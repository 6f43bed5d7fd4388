/*
 * Passes level starts, losses and completions to a callback: the component's own if set, otherwise
 * the one in the engine's hooks module, otherwise nowhere.
 */
#include "game/Analytics.h"

#include "engine/core/Engine.h"

namespace game {

AnalyticsHooks& AnalyticsHooks::Of(engine::Engine& engine) { return engine.UseModule<AnalyticsHooks>(); }

void Analytics::Awake() { Singleton::Awake(); }

// May be null; looked up at each event, so hooks added after Awake still count.
AnalyticsHooks* Analytics::Hooks() const { return GetEngine().FindModule<AnalyticsHooks>(); }

void Analytics::OnLevelStart(int level) {
    if (onLevelStarted) {
        onLevelStarted(level);
    } else if (AnalyticsHooks* hooks = Hooks(); hooks && hooks->onLevelStarted) {
        hooks->onLevelStarted(level);
    }
}

void Analytics::OnLose(int level) {
    // Chosen per event: a component with only onLevelStarted set still sends losses to the
    // engine's hook.
    if (onLevelFailed) {
        onLevelFailed(level, 1.0f);
    } else if (AnalyticsHooks* hooks = Hooks(); hooks && hooks->onLevelFailed) {
        hooks->onLevelFailed(level, 1.0f);
    }
}

void Analytics::OnLevelComplete(int level) {
    if (onLevelCompleted) {
        onLevelCompleted(level);
    } else if (AnalyticsHooks* hooks = Hooks(); hooks && hooks->onLevelCompleted) {
        hooks->onLevelCompleted(level);
    }
}

} // namespace game

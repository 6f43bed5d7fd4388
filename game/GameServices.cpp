/*
 * Hands out the engine's one GameServices module through UseModule.
 */
#include "game/GameServices.h"

#include "engine/core/Engine.h"

namespace game {

GameServices& GameServices::Of(engine::Engine& engine) { return engine.UseModule<GameServices>(); }

} // namespace game

/*
 * Sends "lose" when a collider tagged "Player" enters the trigger and reports other colliders'
 * objects as killed enemies; without a Game it does nothing.
 */
#include "game/Destructor.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/Game.h"

namespace game {

void Destructor::OnTriggerEnter(engine::Collider& other) {
    Game* game = Singleton::Get<Game>(GetEngine());
    if (game == nullptr) {
        return;
    }
    if (other.CompareTag("Player")) {
        game->SendEvent("lose");
        return;
    }
    game->OnEnemyKilled(&other.GetGameObject());
}

} // namespace game

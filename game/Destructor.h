#pragma once

#include "engine/core/Component.h"

namespace game {

// The trigger volume below the arena: a fall through it is a kill (bots) or the end of the level (the player).
class Destructor : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};

} // namespace game

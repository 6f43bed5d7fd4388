#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Vector3.h"

namespace engine {
class GameObject;
}

namespace game {

// The camera rig: follows the player at a fixed offset (it never turns) and holds the area where the
// win fireworks go off.
class GameCamera : public engine::Component {
public:
    // An object with a mesh renderer (its mesh bounds frame the fireworks).
    engine::Ref<engine::GameObject> fireworksArea;
    // Zero: the first follow captures the scene's framing.
    engine::Vector3 offset;

    engine::GameObject* ObjectToFollow() const { return objectToFollow.Get(); }
    void StartFollowingObject(engine::GameObject* obj);
    void StopFollowingObject();
    // The size of the fireworks area's mesh bounds (local units).
    engine::Vector3 GetFireworksArenaBounds() const;

    void LateUpdate() override;

private:
    engine::Ref<engine::GameObject> objectToFollow;
};

} // namespace game

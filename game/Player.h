#pragma once

#include "engine/core/Object.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "game/CharacterController.h"

namespace engine {
class Image;
}

namespace game {

// The player's character: the touch is a virtual stick centred where it went down; holding charges,
// releasing dashes.
class Player : public CharacterController {
public:
    // The charge gauge inside the player's uiObject.
    engine::Ref<engine::Image> chargeFill;

    engine::Vector3 InitialJoystickPosition() const { return initialJoystickPosition; }

    void MouseDown() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

protected:
    void OnLanded() override;

private:
    // MouseDown with the stick centred where the press happened.
    void Press(const engine::Vector2& at);

    engine::Vector3 initialJoystickPosition;
};

} // namespace game

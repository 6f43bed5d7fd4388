/*
 * Turns pointer input into steering and charging for the player's character. Update replays the
 * frame's press and release edges into the base controller and refreshes the charge gauge;
 * FixedUpdate turns the body toward the drag before the base step runs. Falling and landing are
 * passed on to Game and its camera.
 */
#include "game/Player.h"

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "game/Game.h"
#include "game/GameCamera.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

// Uses the current pointer position, whereas Update passes the position recorded with each edge.
void Player::MouseDown() { Press(GetEngine().GetInput().PointerPosition()); }

void Player::Press(const engine::Vector2& at) {
    initialJoystickPosition = Vector3(at.x, at.y, 0);
    CharacterController::MouseDown();
}

void Player::Start() {
    CharacterController::Start();
    dragging = false;
}

void Player::FixedUpdate() {
    if (dragging && rb) {
        const engine::Vector2 p = GetEngine().GetInput().PointerPosition();
        // Pressed at (100, 100) and now at (100, 300), the direction is (0, 1), which faces world
        // +Z.
        const Vector3 d = Vector3(p.x, p.y, 0) - initialJoystickPosition;
        const Vector3 n = d.Normalized();
        // Screen up is world forward.
        Quaternion look = Quaternion::LookRotation(Vector3(n.x, 0, n.y), GetTransform().Up());
        // Dropping x and z leaves only the turn about the vertical axis, so the body stays
        // upright; the result must be normalized again.
        look.x = 0;
        look.z = 0;
        rb->MoveRotation(look.Normalized());
    }
    CharacterController::FixedUpdate();
}

void Player::Update() {
    CharacterController::Update();
    const engine::Input& input = GetEngine().GetInput();
    // Every edge of the frame, in order: a click shorter than a frame must not leave the charge held.
    for (const engine::Input::PointerEdge& edge : input.PointerEdges()) {
        if (edge.down) {
            Press(edge.position);
        } else {
            MouseUp();
        }
    }
    if (uiObject) {
        uiObject->SetActive(charge > 0 && addForce);
    }
    if (chargeFill) {
        chargeFill->SetFillAmount(charge);
    }
    if (IsFalling() && !addForce) {
        if (Game* game = Singleton::Get<Game>(GetEngine())) {
            game->OnPlayerFalling();
        }
    }
}

void Player::OnLanded() {
    // The camera let go when the fall began.
    if (Game* game = Singleton::Get<Game>(GetEngine()); game != nullptr && game->gameCamera) {
        game->gameCamera->StartFollowingObject(&GetGameObject());
    }
}

} // namespace game

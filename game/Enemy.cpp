/*
 * Steers a bot by choosing an aim, turning the body towards it and pressing or releasing a
 * simulated mouse at random moments. Update times the presses, while FixedUpdate checks the aim,
 * turns the bot and then hands its position to PhysicsStep. An aim is a character or a waypoint,
 * and followingPlayer tells which of the two references counts. Ray casts against holes serve both
 * the choice of an aim and the decision to drop it.
 */
#include "game/Enemy.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "game/Arena.h"
#include "game/Game.h"
#include "game/Player.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

void Enemy::Start() {
    CharacterController::Start();
    if (uiObject) {
        if (engine::Text* text = uiObject->GetComponentInChildren<engine::Text>(true)) {
            text->SetText(_characterName);
        }
    }
    GetTransform().SetRotation(Quaternion::Identity());
    // A first aim also stamps followTimestamp, so the time limit runs from now and not from 0.
    FindNextLocationToFollow();
}

bool Enemy::WillFallFollowingLocation(const Vector3& location) {
    return WillFallFollowingLocation(GetTransform().Position(), location);
}

// The first reported hit that is not the bot itself decides: anything there without the hole tag
// gives false, and so does a ray that meets nothing.
bool Enemy::WillFallFollowingLocation(const Vector3& origin, const Vector3& location) {
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(GetEngine());
    engine::RaycastHit hit;
    if (!physics.Raycast(origin, location - origin, hit)) {
        return false;
    }
    if (hit.gameObject != &GetGameObject()) {
        return hit.Tag() == HOLE_TAG;
    }
    // The ray starts inside the bot's own collider, which does not count (Bullet does not report it for
    // a ball; this covers any other shape).
    for (const engine::RaycastHit& next : physics.RaycastAll(origin, location - origin)) {
        if (next.gameObject != &GetGameObject()) {
            return next.Tag() == HOLE_TAG;
        }
    }
    return false;
}

void Enemy::FindNextLocationToFollow() {
    engine::Random& random = GetEngine().GetRandom();
    const int r = random.Range(0, 100);
    Game* game = Singleton::Get<Game>(GetEngine());
    std::vector<CharacterController*> candidates;
    if (game != nullptr) {
        for (CharacterController* c : game->AliveCharacters()) {
            if (c != this) {
                candidates.push_back(c);
            }
        }
    }
    // While two or more others stand, bots leave the player alone.
    if (candidates.size() > 1) {
        // With one other bot and the player standing, the list holds two entries and the player is
        // struck out, so the bot goes for its rival. The loop must stop after erase, which
        // invalidates the iterator.
        for (auto it = candidates.begin(); it != candidates.end(); ++it) {
            if (dynamic_cast<Player*>(*it) != nullptr) {
                candidates.erase(it);
                break;
            }
        }
    }
    // Draws 81 to 99 send the bot to a waypoint even when there is someone to chase, 19 times in
    // 100.
    if (r > 80 || candidates.empty()) {
        FindNextTargetWayPoint();
    } else {
        for (;;) {
            if (candidates.empty()) {
                FindNextTargetWayPoint();
                break;
            }
            const int index = random.Range(0, static_cast<int>(candidates.size()));
            CharacterController* candidate = candidates[index];
            // Each pass either takes a candidate or removes one, so the loop ends. The hole test
            // applies just to the character already being followed.
            if (candidate == playerToFollow.Get() && WillFallFollowingLocation(candidate->GetTransform().Position())) {
                candidates.erase(candidates.begin() + index);
                continue;
            }
            followingPlayer = true;
            playerToFollow = candidate;
            break;
        }
    }
    followTimestamp = Now();
}

void Enemy::FindNextTargetWayPoint() {
    playerToFollow = nullptr;
    followingPlayer = false;
    std::vector<engine::GameObject*> candidates;
    Game* game = Singleton::Get<Game>(GetEngine());
    if (Arena* arena = game != nullptr ? game->GetArena() : nullptr) {
        for (const engine::Ref<engine::GameObject>& location : arena->spawnLocations) {
            // The current waypoint is left out so that the bot moves on; it is remembered even
            // during a chase.
            if (location && location.Get() != targetWayPoint.Get()) {
                candidates.push_back(location.Get());
            }
        }
    }
    engine::Random& random = GetEngine().GetRandom();
    const Vector3 position = GetTransform().Position();
    while (!candidates.empty()) {
        const int index = random.Range(0, static_cast<int>(candidates.size()));
        engine::GameObject* candidate = candidates[index];
        const Vector3 at = candidate->GetTransform().Position();
        if (Vector3::Distance(at, position) < 1 && WillFallFollowingLocation(at)) {
            candidates.erase(candidates.begin() + index);
            continue;
        }
        targetWayPoint = candidate;
        return;
    }
    targetWayPoint = nullptr;
}

bool Enemy::ShouldFindNextLocationToFollow() { return ShouldFindNextLocationToFollow(GetTransform().Position()); }

bool Enemy::ShouldFindNextLocationToFollow(const Vector3& position) {
    if (Now() - followTimestamp >= maxTimeFollowingTarget) {
        return true;
    }
    if (followingPlayer) {
        CharacterController* target = playerToFollow.Get();
        // A lost target does not force a new choice; the bot heads for the zero point until the
        // time limit or a bump.
        if (target == nullptr) {
            return false;
        }
        if (target->IsFalling()) {
            return true;
        }
        return WillFallFollowingLocation(position, target->GetTransform().Position());
    }
    engine::GameObject* waypoint = targetWayPoint.Get();
    if (waypoint == nullptr) {
        return false;
    }
    const Vector3 at = waypoint->GetTransform().Position();
    if (Vector3::Distance(position, at) < 1) {
        return true;
    }
    return WillFallFollowingLocation(position, at);
}

Vector3 Enemy::GetCurrentLocationToFollow() const {
    if (followingPlayer) {
        CharacterController* target = playerToFollow.Get();
        return target != nullptr ? target->GetTransform().Position() : Vector3::Zero();
    }
    engine::GameObject* waypoint = targetWayPoint.Get();
    return waypoint != nullptr ? waypoint->GetTransform().Position() : Vector3::Zero();
}

void Enemy::FixedUpdate() {
    engine::Transform& transform = GetTransform();
    // Rays, aims and turns leave the bot where it is: its position is worked out once.
    const Vector3 position = transform.Position();
    if (addForce && rb) {
        if (ShouldFindNextLocationToFollow(position)) {
            FindNextLocationToFollow();
        }
        const Quaternion rotation = transform.Rotation();
        Quaternion look = Quaternion::LookRotation(GetCurrentLocationToFollow() - position, rotation * Vector3::Up());
        // Only the turn about the y axis is kept, so the bot does not tilt. Clearing x and z
        // shortens the quaternion, hence the normalising: (0.5, 0.5, 0.5, 0.5) becomes (0, 0.71,
        // 0, 0.71), a quarter turn.
        look.x = 0;
        look.z = 0;
        look = look.Normalized();
        const float dt = GetEngine().GetTime().DeltaTime();
        // Covers a share of the remaining angle: with dt at 0.02 it is a fifth per step.
        rb->MoveRotation(Quaternion::Slerp(rotation, look, dt * 10.0f));
    }
    PhysicsStep(position);
}

void Enemy::SimulateMouseUp() {
    if (GetEngine().GetRandom().Range(0, 100) <= 80) {
        MouseUp();
    }
}

void Enemy::SimulateMouseDown() {
    if (GetEngine().GetRandom().Range(0, 100) <= 90) {
        MouseDown();
    }
}

void Enemy::Update() {
    CharacterController::Update();
    const double now = Now();
    if (now - actionTimestamp >= durationMouseAction) {
        if (dragging && followingPlayer) {
            SimulateMouseUp();
        } else {
            SimulateMouseDown();
        }
        // The timer restarts even when the draw refuses the action, so a refusal costs one more
        // random wait of up to timeToCharge seconds.
        actionTimestamp = now;
        durationMouseAction = GetEngine().GetRandom().Range(0.0f, timeToCharge);
    }
}

void Enemy::OnCollisionEnter(const engine::Collision& collision) {
    CharacterController::OnCollisionEnter(collision);
    // Touching something without a character, such as a bare floor, keeps the aim.
    if (collision.gameObject != nullptr &&
        collision.gameObject->GetComponentInChildren<CharacterController>(true) != nullptr) {
        FindNextLocationToFollow();
    }
}

} // namespace game

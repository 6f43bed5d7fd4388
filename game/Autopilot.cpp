/*
 * Plays by feeding mouse input: a press at the screen's centre, pointer moves that steer, and a
 * release that dashes. One hold spans many Steps: the press sets the earliest release and the
 * give-up time, later Steps steer, and the release sets the wait before the next press. Rays cast
 * downward tell whether there is ground ahead, with each hit object's kind remembered between
 * calls.
 */
#include "game/Autopilot.h"

#include <limits>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/Arena.h"
#include "game/Enemy.h"
#include "game/Game.h"
#include "game/Player.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {
// Pixels between the press and the pointer: any distance steers the same, this one is easy to read.
constexpr float STICK_PIXELS = 200.0f;
constexpr float DASH_DISTANCE = 4.5f;
} // namespace

Autopilot::Under Autopilot::KindOf(engine::GameObject& object) {
    // Entries met before the match whose object is gone are erased on the way, so dead references
    // do not pile up.
    for (auto it = _kinds.begin(); it != _kinds.end();) {
        if (it->first.Get() == &object) {
            return it->second;
        }
        it = it->first ? it + 1 : _kinds.erase(it);
    }
    Under kind = Under::Other;
    // Tested before the arena, so a character parented under an arena still counts as a character.
    if (object.GetComponentInParent<CharacterController>() != nullptr) {
        kind = Under::Character;
    } else if (object.GetComponentInParent<Arena>() != nullptr && !object.CompareTag("Hole")) {
        kind = Under::Ground;
    }
    _kinds.emplace_back(&object, kind);
    return kind;
}

bool Autopilot::GroundAt(engine::Engine& engine, const Vector3& point) {
    // The ray runs from y = 3 down to y = -7, whatever the point's own height.
    const Vector3 from(point.x, 3, point.z);
    for (const engine::RaycastHit& hit : engine::PhysicsWorld::Of(engine).RaycastAll(from, Vector3::Down(), 10)) {
        if (hit.gameObject == nullptr) {
            continue;
        }
        const Under kind = KindOf(*hit.gameObject);
        // The first hit that is not a character decides, so the hits have to come nearest first.
        if (kind != Under::Character) {
            return kind == Under::Ground;
        }
    }
    return false;
}

bool Autopilot::ClearAhead(engine::Engine& engine, const Vector3& from, const Vector3& direction, float distance) {
    // Samples every 0.75 units, leaving out the start: a distance of 2.25 tests 0.75, 1.5 and
    // 2.25.
    for (float d = 0.75f; d <= distance; d += 0.75f) {
        if (!GroundAt(engine, from + direction * d)) {
            return false;
        }
    }
    return true;
}

Autopilot::Autopilot(uint64_t seed) : _random(seed) {}

void Autopilot::Press(engine::Engine& engine, const Vector2& at) {
    engine.GetInput().FeedMousePosition(at);
    engine.GetInput().FeedMouseButton(0, true);
    _holding = true;
}

void Autopilot::Release(engine::Engine& engine) {
    engine.GetInput().FeedMouseButton(0, false);
    _holding = false;
}

void Autopilot::Step(engine::Engine& engine) {
    const double now = engine.GetTime().RealtimeSinceStartup();
    Game* game = Singleton::Get<Game>(engine);
    Player* player = game != nullptr && game->CurrentState() == "game" ? game->GetPlayer() : nullptr;
    if (player == nullptr || !player->AddForce()) {
        // Lets go once the round ends or the player loses its drive, so the button does not stay
        // down.
        if (_holding) {
            Release(engine);
        }
        return;
    }
    const Vector3 at = player->GetTransform().Position();
    // Stays null when no other character is alive; the direction is then zero and the player is
    // steered to the middle.
    CharacterController* target = nullptr;
    float best = std::numeric_limits<float>::max();
    for (CharacterController* c : game->AliveCharacters()) {
        if (c == player) {
            continue;
        }
        const float d = Vector3::Distance(c->GetTransform().Position(), at);
        if (d < best) {
            best = d;
            target = c;
        }
    }
    if (!_holding) {
        if (now < _nextPressAt) {
            return;
        }
        const engine::Screen& screen = engine.GetScreen();
        // Fixed for the whole hold, since later pointer positions are offsets from the press.
        _centre = Vector2(screen.Width() * 0.5f, screen.Height() * 0.5f);
        Press(engine, _centre);
        // Half to all of the charging time: with timeToCharge at 2, the hold lasts at least 1 to 2
        // seconds. The give-up time comes 1.5 seconds after that.
        const float hold = _random.Range(0.5f, 1.0f) * player->timeToCharge;
        _releaseAt = now + hold;
        _giveUpAt = now + hold + 1.5;
        return;
    }
    Vector3 toward = target != nullptr ? target->GetTransform().Position() - at : Vector3::Zero();
    toward.y = 0;
    Vector3 direction = toward.Normalized();
    // Going that way would run off the island: back to the middle first. Looked at a few times a second,
    // as a person would.
    if (++_framesSinceLook >= LOOK_EVERY_FRAMES || direction == Vector3::Zero()) {
        _framesSinceLook = 0;
        _clear = direction != Vector3::Zero() && ClearAhead(engine, at, direction, 2.25f);
    }
    const bool clear = _clear;
    if (!clear) {
        Vector3 home = Vector3::Zero() - at;
        home.y = 0;
        direction = home.Normalized();
    }
    // Zero when the player stands exactly at the middle with no clear way; the pointer then keeps
    // its place.
    if (direction != Vector3::Zero()) {
        // Screen up is world forward.
        engine.GetInput().FeedMousePosition(_centre + Vector2(direction.x, direction.z) * STICK_PIXELS);
    }
    if (now < _releaseAt) {
        return;
    }
    // A dot product above 0.9 means within about 26 degrees of the wanted direction.
    const bool facing = Vector3::Dot(player->GetTransform().Forward(), direction) > 0.9f;
    const bool dash = target != nullptr && clear && best < DASH_DISTANCE && facing;
    // Holding on steers; letting go near nobody only drives straight on, so that waits for a clear way.
    if (dash || (now >= _giveUpAt && ClearAhead(engine, at, player->GetTransform().Forward(), 3.0f))) {
        Release(engine);
        _nextPressAt = now + _random.Range(0.1f, 0.3f);
    }
}

} // namespace game

#pragma once

#include "engine/core/Object.h"
#include "engine/core/Vector3.h"
#include "game/CharacterController.h"

namespace engine {
class Image;
class Transform;
} // namespace engine

namespace game {

// A bot: chases another character or walks to a waypoint (the arena's spawn locations), re-aims after a
// time limit, on arrival, after a bump or when the way ahead crosses a hole, and charges and dashes at
// random moments.
class Enemy : public CharacterController {
public:
    static constexpr const char* HOLE_TAG = "Hole";

    // Longest time one aim is kept, seconds.
    float maxTimeFollowingTarget = 3;
    // Shows the bot's country flag; the spawn routine sets its picture.
    engine::Ref<engine::Image> countryFlag;

    CharacterController* PlayerToFollow() const { return playerToFollow.Get(); }
    engine::GameObject* TargetWayPoint() const { return targetWayPoint.Get(); }
    bool FollowingPlayer() const { return followingPlayer; }

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    double FollowTimestamp() const { return followTimestamp; }

    // Public for tests: the aim choices and the hole test.
    void FindNextLocationToFollow();
    void FindNextTargetWayPoint();
    bool WillFallFollowingLocation(const engine::Vector3& location);
    bool ShouldFindNextLocationToFollow();

private:
    // The same two, from the bot's position known already (nothing in a physics step moves it before the step).
    bool WillFallFollowingLocation(const engine::Vector3& origin, const engine::Vector3& location);
    bool ShouldFindNextLocationToFollow(const engine::Vector3& position);
    engine::Vector3 GetCurrentLocationToFollow() const;
    void SimulateMouseDown();
    void SimulateMouseUp();

    engine::Ref<CharacterController> playerToFollow;
    engine::Ref<engine::GameObject> targetWayPoint;
    bool followingPlayer = false;
    float durationMouseAction = 0;
    double actionTimestamp = 0;
    double followTimestamp = 0;
};

} // namespace game

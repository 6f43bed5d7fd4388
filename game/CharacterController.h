#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Vector3.h"
#include "game/CachedComponent.h"
#include "game/GameColours.h"

namespace engine {
class Animator;
class GameObject;
class Material;
class Renderer;
class Rigidbody;
class SphereCollider;
} // namespace engine

namespace game {

// Moves a character on the arena: drives it forward, turns a press-and-hold into a charge and a release
// into a dash, pushes others on contact, remembers who touched it last, notices a fall and grows with
// every kill. Player and Enemy decide the presses and the steering.
class CharacterController : public engine::Component {
public:
    static constexpr const char* RUN = "Run";
    static constexpr const char* FALL = "Fall";
    static constexpr const char* CHARGE = "Charge";
    static constexpr const char* WIN = "Win";
    static constexpr const char* TO_RUN = "ToRun";
    // A character that started to fall and then lay still on the island this long runs again.
    static constexpr double RECOVERY_SECONDS = 0.5;
    // How far below its bottom the ground may be for a character that moves down to be still on it.
    static constexpr float GROUND_PROBE = 0.25f;
    // How far from under its centre (in radii) ground still carries a character: one whose centre has just
    // passed a rim is still on it.
    static constexpr float GROUND_FOOTPRINT = 0.4f;
    // The roll (m/s) that sends a fallen character found hanging at rest on a rim off it.
    static constexpr float RIM_NUDGE = 1.5f;
    // Vertical speed (m/s) below which a fallen character counts as settled again.
    static constexpr float SETTLED_SPEED = 0.05f;
    // The frame time the dash's velocity change is set for (the game's 60 frames a second).
    static constexpr float DASH_FRAME_TIME = 1.0f / 60.0f;

    CharacterController();

    // Tunables, set by the character templates.
    float acceleration = 0.6f;
    float bumpingImpulse = 9;
    float softBumpingImpulse = 2.5f;
    float maxChargeImpulse = 9;
    float maxChargeExtraBump = 7;
    float timeToCharge = 1;
    engine::Ref<engine::GameObject> uiObject;
    engine::Ref<engine::Animator> anim;
    float maxChargeAnimationDuration = 0.6f;
    std::string footprintsFXTemplate;
    engine::Ref<engine::GameObject> footprintsFXLocation;
    float scaleIncreasePerKill = 0.12f;
    float uiOffsetIncreasePerKill = 0.12f;
    std::string fallingFXTemplate;
    engine::Ref<engine::GameObject> fallingFXLocation;
    engine::Ref<engine::GameObject> flag;
    std::string chargeFXTemplate;
    engine::Ref<engine::GameObject> chargeFXLocation;
    std::string collisionFXTemplate;

    const std::string& CharacterName() const { return _characterName; }
    void SetCharacterName(std::string name) { _characterName = std::move(name); }
    CharacterController* LastCollided() const { return _lastCollided.Get(); }
    void SetLastCollided(CharacterController* other) { _lastCollided = other; }
    bool AddForce() const { return addForce; }
    // True also plays "Run".
    void SetAddForce(bool value);
    // The body's vertical velocity, rounded to two decimals (half to even), is below -0.16, and no solid
    // ground lies within GROUND_PROBE under the character's footprint.
    bool IsFalling() const;
    // A solid collider other than its own lies within GROUND_PROBE below the character's bottom, under its
    // centre or within GROUND_FOOTPRINT radii of it.
    bool GroundBelow() const;
    // The velocity change a release at that charge gives: maxChargeImpulse x charge x 100 per 60 Hz frame,
    // whatever the frame rate.
    float DashSpeed(float atCharge) const;
    float GetCharge() const { return charge; }
    bool IsCharging() const { return isCharging; }
    bool Dragging() const { return dragging; }
    engine::Rigidbody* Body() const;
    engine::Vector3 TargetScale() const { return newScale; }
    engine::Vector3 TargetUiOffset() const { return newUiOffset; }

    virtual void MouseDown();
    virtual void MouseUp();
    void SetColours(const CharacterColours& colours);
    // This character killed one: it grows one step.
    void OnEnemyKilled();
    void OnWinning();
    void ShowChargeParticleEffect();
    void HideChargeParticleEffect();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    void OnDestroy() override;

protected:
    // The physics step, from the character's position known already.
    void PhysicsStep(const engine::Vector3& position);
    double Now() const;
    // Back on its feet after a fall that ended on the island.
    virtual void OnLanded() {}
    bool Recovered();
    // The ball's radius as it has grown.
    float ScaledRadius() const;
    // The horizontal way off: away from the ground around the character (its facing when there is none).
    engine::Vector3 OpenSide() const;
    // Stops every particle system under the object.
    static void StopParticles(engine::GameObject* object);

    std::string _characterName;
    engine::Ref<CharacterController> _lastCollided;
    bool addForce = false;
    engine::Ref<engine::Rigidbody> rb;
    bool collisionProcessed = false;
    float charge = 0;
    double chargingTimestamp = 0;
    bool dragging = false;
    engine::Vector3 uiObjectOffset;
    std::vector<std::shared_ptr<engine::Material>> characterMaterials;
    engine::Ref<engine::Renderer> characterRenderer;
    int toRunHash = 0;
    double chargeStartedTimestamp = 0;
    float chargeAnimationDuration = 0;
    bool isCharging = false;
    // Speed going into the current physics step (the hitter rule compares the speeds before the contact).
    float speedBeforeStep = 0;
    // Its drive was turned off by a fall (not by a win or the level's start).
    bool fell = false;
    double restingSince = -1;
    engine::Ref<engine::GameObject> footprintsFX;
    engine::Ref<engine::GameObject> chargeFX;
    engine::Vector3 newScale = engine::Vector3::One();
    engine::Vector3 newUiOffset;

private:
    // The last ground check: bodies move only in the simulation, so within one physics step's time (before it,
    // or after it until the next) and at the same place the answer stands. A falling character is asked many
    // times a frame (its own tick, the player's, the bots', the level's count of who stands).
    struct GroundCheck {
        double fixedTime = -1;
        bool inStep = false;
        engine::Vector3 position;
        float radius = 0;
        bool ground = false;
    };
    mutable GroundCheck _groundCheck;
    // The ball's collider, for its radius.
    mutable CachedComponent<engine::SphereCollider> _sphere;
};

} // namespace game

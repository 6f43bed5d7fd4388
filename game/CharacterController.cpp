#include "game/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/Future.h"
#include "game/Game.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

namespace {
constexpr float SAME_SPEED = 0.01f;
}

CharacterController::CharacterController() : toRunHash(engine::Animator::StringToHash(TO_RUN)) {}

double CharacterController::Now() const { return GetEngine().GetTime().RealtimeSinceStartup(); }

engine::Rigidbody* CharacterController::Body() const { return rb ? rb.Get() : GetComponent<engine::Rigidbody>(); }

void CharacterController::SetAddForce(bool value) {
    addForce = value;
    if (value && anim) {
        anim->Play(RUN);
    }
}

bool CharacterController::IsFalling() const {
    const engine::Rigidbody* body = Body();
    if (body == nullptr) {
        return false;
    }
    // Rounded to hundredths, half to even: -0.165 and above count as -0.16, which is not falling.
    const double hundredths = std::nearbyint(static_cast<double>(body->Velocity().y) * 100.0);
    return hundredths < -16.0 && !GroundBelow();
}

float CharacterController::ScaledRadius() const {
    float radius = 0.5f;
    if (const engine::SphereCollider* sphere = _sphere.On(GetGameObject())) {
        radius = sphere->Radius();
    }
    const Vector3 scale = GetTransform().LossyScale();
    return radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
}

bool CharacterController::GroundBelow() const {
    // A bump on flat ground can move a character down for a step or two, and one skimming a hole's rim has its
    // centre over the hole for a moment: neither is a fall while the ground is right under it. Only solid
    // colliders count: a hole's volume is no ground.
    const float radius = ScaledRadius();
    const engine::Transform& transform = GetTransform();
    const Vector3 centre = transform.Position();
    const engine::Time& time = GetEngine().GetTime();
    GroundCheck& last = _groundCheck;
    // Exact comparisons: any move at all asks the world again.
    if (last.fixedTime == time.FixedTime() && last.inStep == time.InPhysicsStep() && last.radius == radius &&
        last.position.x == centre.x && last.position.y == centre.y && last.position.z == centre.z) {
        return last.ground;
    }
    last = {time.FixedTime(), time.InPhysicsStep(), centre, radius, false};
    const float foot = radius * GROUND_FOOTPRINT;
    const Vector3 feet[] = {centre, centre + Vector3(foot, 0, 0), centre + Vector3(-foot, 0, 0),
                            centre + Vector3(0, 0, foot), centre + Vector3(0, 0, -foot)};
    last.ground = engine::PhysicsWorld::Of(GetEngine())
                      .RaycastAny(feet, Vector3::Down(), radius + GROUND_PROBE, ~0, false, &GetGameObject());
    return last.ground;
}

void CharacterController::Awake() {
    engine::GameObject& self = GetGameObject();
    if (uiObject) {
        uiObjectOffset = uiObject->GetTransform().Position() - self.GetTransform().Position();
    }
    addForce = false;
    _lastCollided = nullptr;
    characterRenderer = self.GetComponentInChildren<engine::Renderer>(true);
    if (characterRenderer) {
        characterMaterials = characterRenderer->Materials();
    }
    newScale = self.GetTransform().LocalScale();
    newUiOffset = uiObjectOffset;
    if (flag) {
        flag->SetActive(false);
    }
    if (uiObject) {
        uiObject->SetActive(false);
    }
}

void CharacterController::Start() {
    rb = GetComponent<engine::Rigidbody>();
    collisionProcessed = false;
    if (!footprintsFXTemplate.empty()) {
        engine::GameObject* parent = footprintsFXLocation ? footprintsFXLocation.Get() : &GetGameObject();
        footprintsFX = GetScene().Instantiate(footprintsFXTemplate, parent, false);
    }
}

void CharacterController::FixedUpdate() { PhysicsStep(GetTransform().Position()); }

void CharacterController::PhysicsStep(const Vector3& position) {
    const float dt = GetEngine().GetTime().DeltaTime();
    engine::Transform& transform = GetTransform();
    if (addForce && rb) {
        rb->AddForce(transform.Forward() * (acceleration * dt * 100.0f), engine::ForceMode::Acceleration);
    }
    const double now = Now();
    if (dragging) {
        charge = engine::Mathf::Clamp01(static_cast<float>((now - chargingTimestamp) / timeToCharge));
        chargeAnimationDuration = charge * maxChargeAnimationDuration;
    }
    if (isCharging && now - chargeStartedTimestamp >= chargeAnimationDuration) {
        isCharging = false;
        if (anim) {
            anim->SetTrigger(toRunHash);
        }
    }
    if (uiObject) {
        uiObject->GetTransform().SetPosition(position + uiObjectOffset);
        // A fallen character's label would hang over the island while the body drops out of sight below it.
        if (fell) {
            uiObject->SetActive(false);
        } else if (!uiObject->ActiveInHierarchy()) {
            uiObject->SetActive(true);
        }
    }
    if (rb) {
        Vector3 v = rb->Velocity();
        speedBeforeStep = v.Magnitude();
        if (v.y > 0) {
            v.y = 0;
            rb->SetVelocity(v);
        }
    }
}

void CharacterController::StopParticles(engine::GameObject* object) {
    if (object == nullptr) {
        return;
    }
    for (engine::ParticleSystem* ps : object->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        ps->Stop();
    }
}

void CharacterController::Update() {
    if (IsFalling()) {
        restingSince = -1;
        if (!addForce) {
            return;
        }
        addForce = false;
        fell = true;
        StopParticles(footprintsFX.Get());
        if (anim) {
            anim->Play(FALL);
        }
        if (!fallingFXTemplate.empty()) {
            engine::GameObject* parent = fallingFXLocation ? fallingFXLocation.Get() : &GetGameObject();
            GetScene().Instantiate(fallingFXTemplate, parent, false);
        }
    }
    if (fell && !addForce && Recovered()) {
        // It started to fall but came to rest on the island again (a ball skimming a hole's corner):
        // left stopped, it would stand there for good and the level could never end.
        fell = false;
        GetEngine().GetLog().Info(_characterName + " landed back on the island");
        SetAddForce(true);
        if (footprintsFX) {
            for (engine::ParticleSystem* ps : footprintsFX->GetComponentsInChildren<engine::ParticleSystem>(true)) {
                ps->Play();
            }
        }
        OnLanded();
    }
    if (addForce) {
        const float factor = GetEngine().GetTime().DeltaTime() * 10.0f;
        engine::Transform& transform = GetTransform();
        // Only while growing: a scale change rebuilds the body's shape.
        if (transform.LocalScale() != newScale) {
            transform.SetLocalScale(Vector3::Lerp(transform.LocalScale(), newScale, factor));
        }
        uiObjectOffset = Vector3::Lerp(uiObjectOffset, newUiOffset, factor);
    }
}

bool CharacterController::Recovered() {
    engine::Rigidbody* body = Body();
    // Settled: no longer moving down like a fall (a ball in a contact's jitter never comes to a dead stop).
    if (body == nullptr || std::fabs(body->Velocity().y) > SETTLED_SPEED) {
        restingSince = -1;
        return false;
    }
    const double now = Now();
    if (restingSince < 0) {
        restingSince = now;
    }
    if (now - restingSince < RECOVERY_SECONDS) {
        return false;
    }
    if (GroundBelow()) {
        return true;
    }
    // At rest with no ground under it: hanging on a rim. Given the drive back it would press into the island's
    // side for good (characters never climb); it rolls off toward the open side instead.
    const Vector3 open = OpenSide();
    if (open != Vector3::Zero()) {
        // It may have gone to sleep where it hung.
        body->WakeUp();
        body->AddForce(open * RIM_NUDGE, engine::ForceMode::VelocityChange);
    }
    restingSince = -1;
    return false;
}

Vector3 CharacterController::OpenSide() const {
    const engine::Transform& transform = GetTransform();
    const float radius = ScaledRadius();
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(GetEngine());
    // Away from the ground around it; with ground nowhere near, on the way it faces.
    Vector3 closed;
    for (int i = 0; i < 8; ++i) {
        const float angle = i * engine::Mathf::PI / 4;
        const Vector3 direction(std::cos(angle), 0, std::sin(angle));
        for (const engine::RaycastHit& hit :
             physics.RaycastAll(transform.Position() + direction * radius + Vector3(0, radius, 0), Vector3::Down(),
                                2 * radius + GROUND_PROBE, ~0, false)) {
            if (hit.gameObject != &GetGameObject()) {
                closed += direction;
                break;
            }
        }
    }
    Vector3 away = closed == Vector3::Zero() ? transform.Forward() : -closed;
    away.y = 0;
    return away.Normalized();
}

void CharacterController::MouseDown() {
    dragging = true;
    charge = 0;
    chargingTimestamp = Now();
    isCharging = false;
    if (anim) {
        anim->SetTrigger(toRunHash);
    }
}

void CharacterController::MouseUp() {
    dragging = false;
    if (charge > 0 && addForce) {
        if (anim) {
            anim->ResetTrigger(toRunHash);
            anim->Play(CHARGE);
        }
        if (rb) {
            // The dash's strength was set for a 60 Hz frame; the frame the release lands in (a stutter, a
            // 144 Hz display) must not change it.
            rb->AddForce(GetTransform().Forward() * DashSpeed(charge), engine::ForceMode::VelocityChange);
        }
        isCharging = true;
        chargeStartedTimestamp = Now();
    }
    charge = 0;
}

float CharacterController::DashSpeed(float atCharge) const {
    return maxChargeImpulse * atCharge * DASH_FRAME_TIME * 100.0f;
}

void CharacterController::SetColours(const CharacterColours& colours) {
    if (characterMaterials.empty()) {
        return;
    }
    if (characterMaterials.size() > 1) {
        characterMaterials[1]->SetColor(colours.baseColour);
    }
    if (characterMaterials.size() > 3) {
        characterMaterials[3]->SetColor(colours.armourColour);
    }
    if (characterRenderer) {
        characterRenderer->SetMaterials(characterMaterials);
    }
}

void CharacterController::OnEnemyKilled() {
    newScale += Vector3(scaleIncreasePerKill, scaleIncreasePerKill, scaleIncreasePerKill);
    newUiOffset.y += uiOffsetIncreasePerKill;
}

void CharacterController::OnWinning() {
    addForce = false;
    fell = false;
    if (anim) {
        anim->Play(WIN);
    }
    if (flag) {
        flag->SetActive(true);
    }
}

void CharacterController::ShowChargeParticleEffect() {
    if (!chargeFX && !chargeFXTemplate.empty()) {
        engine::GameObject* parent = chargeFXLocation ? chargeFXLocation.Get() : &GetGameObject();
        chargeFX = GetScene().Instantiate(chargeFXTemplate, parent, false);
    }
    if (chargeFX) {
        if (engine::ParticleSystem* ps = chargeFX->GetComponentInChildren<engine::ParticleSystem>(true)) {
            ps->Play();
        }
    }
}

void CharacterController::HideChargeParticleEffect() {
    if (chargeFX) {
        if (engine::ParticleSystem* ps = chargeFX->GetComponentInChildren<engine::ParticleSystem>(true)) {
            ps->Stop();
        }
    }
}

void CharacterController::OnCollisionEnter(const engine::Collision& collision) {
    if (anim) {
        anim->SetTrigger(toRunHash);
    }
    if (collision.gameObject == nullptr) {
        return;
    }
    CharacterController* other = collision.gameObject->GetComponentInChildren<CharacterController>(true);
    if (other == nullptr) {
        return;
    }
    _lastCollided = other;
    if (collision.contacts.empty()) {
        return;
    }
    const engine::ContactPoint& contact = collision.contacts[0];
    const Vector3 n = contact.normal;
    const float d1 = Vector3::Dot(GetTransform().Forward().Normalized(), -n);
    const float d2 = Vector3::Dot(other->GetTransform().Forward().Normalized(), n);
    bool hitter;
    if (d1 > 0 && d2 > 0 && std::fabs(d1 - d2) <= 0.1f) {
        if (isCharging != other->isCharging) {
            hitter = isCharging;
        } else {
            // The speeds they met with: by now the contact has already evened them out.
            // Speeds within a centimetre per second count as equal: the solver never makes them exact.
            hitter = speedBeforeStep > other->speedBeforeStep + SAME_SPEED;
        }
    } else {
        hitter = d1 > d2;
    }
    GetEngine().GetLog().Info(_characterName + " collided with " + other->_characterName);
    if (!other->addForce) {
        return;
    }
    const double now = Now();
    float impulse = softBumpingImpulse;
    if (hitter) {
        impulse = bumpingImpulse;
        if (isCharging) {
            const float left = chargeAnimationDuration > 0
                                   ? static_cast<float>((chargeAnimationDuration - (now - chargeStartedTimestamp)) /
                                                        chargeAnimationDuration)
                                   : 0.0f;
            impulse += engine::Mathf::Clamp01(left) * maxChargeExtraBump;
        }
    }
    if (hitter && isCharging && !collisionProcessed && !collisionFXTemplate.empty()) {
        if (engine::GameObject* fx = GetScene().Instantiate(collisionFXTemplate, nullptr, false)) {
            fx->GetTransform().SetPosition(contact.point);
            Quaternion look = Quaternion::LookRotation(GetTransform().Position() - contact.point, Vector3::Up());
            look.x = 0;
            look.z = 0;
            fx->GetTransform().SetRotation(look.Normalized());
            float duration = 1;
            if (engine::ParticleSystem* ps = fx->GetComponentInChildren<engine::ParticleSystem>(true)) {
                duration = ps->Duration();
            }
            if (Game* game = Singleton::Get<Game>(GetEngine())) {
                engine::Ref<engine::GameObject> doomed(fx);
                engine::Scene* scene = &GetScene();
                Future(*game, duration * 2, [doomed, scene]() {
                    if (doomed) {
                        scene->Destroy(doomed.Get());
                    }
                });
            }
            other->collisionProcessed = true;
        }
    }
    if (engine::Rigidbody* otherBody = other->Body()) {
        // The push stays level: a tilted contact (one character grown taller, or a few millimetres lower
        // in the ground) must not throw anyone up or press them down, which would read as a fall.
        Vector3 push = -n * impulse;
        push.y = 0;
        otherBody->AddForce(push, engine::ForceMode::VelocityChange);
    }
}

void CharacterController::OnCollisionExit(const engine::Collision& collision) {
    if (collision.gameObject != nullptr && collision.gameObject->GetComponentInChildren<CharacterController>(true)) {
        collisionProcessed = false;
    }
}

void CharacterController::OnDestroy() {
    // The copies belong to this character; the renderer drops its references with the object.
    characterMaterials.clear();
}

} // namespace game

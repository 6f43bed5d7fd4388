#include "game/CharacterController.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Bare characters on a flat floor, without bots' steering: the contact rules on real Bullet contacts.
class CharacterWorld {
public:
    CharacterWorld() {
        engine::EngineConfig config;
        config.consoleLog = false;
        engine = std::make_unique<engine::Engine>(config);
        engine->Start();
        engine::GameObject& floor = engine->GetScene().CreateObject("Floor");
        floor.GetTransform().SetPosition(Vector3(0, -0.5f, 0));
        floor.AddComponent<engine::BoxCollider>().SetSize(Vector3(100, 1, 100));
    }
    ~CharacterWorld() { engine->Quit(); }

    CharacterController& Add(const std::string& name, const Vector3& at, float yawDegrees) {
        engine::GameObject& object = engine->GetScene().CreateObject(name);
        object.GetTransform().SetPosition(at);
        object.GetTransform().SetRotation(Quaternion::Euler(0, yawDegrees, 0));
        engine::Rigidbody& body = object.AddComponent<engine::Rigidbody>();
        body.SetConstraints(engine::FreezeRotation);
        object.AddComponent<engine::SphereCollider>().SetRadius(0.5f);
        engine::Renderer& renderer = object.AddComponent<engine::Renderer>();
        std::vector<std::shared_ptr<engine::Material>> slots;
        for (const char* slot : {"Feet", "Base", "Face", "Armour"}) {
            slots.push_back(std::make_shared<engine::Material>(slot));
        }
        renderer.SetSharedMaterials(slots);
        engine::Animator& animator = object.AddComponent<engine::Animator>();
        CharacterController& c = object.AddComponent<CharacterController>();
        c.anim = &animator;
        c.acceleration = 0;
        c.bumpingImpulse = 10;
        c.softBumpingImpulse = 1;
        c.maxChargeImpulse = 3;
        c.maxChargeExtraBump = 4;
        c.timeToCharge = 1;
        c.maxChargeAnimationDuration = 2;
        c.SetCharacterName(name);
        return c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Frame(0.02);
        }
    }

    std::unique_ptr<engine::Engine> engine;
};

// Two characters 3 units apart on the x axis, facing each other, meeting at equal speed.
struct HeadOn {
    CharacterWorld world;
    CharacterController* left;
    CharacterController* right;
    HeadOn() {
        left = &world.Add("Left", Vector3(-1.5f, 0.5f, 0), 90);
        right = &world.Add("Right", Vector3(1.5f, 0.5f, 0), -90);
        world.Frames(2);
        left->SetAddForce(true);
        right->SetAddForce(true);
    }
    // Runs until the two have bumped and parted; returns their x velocities afterward.
    std::pair<float, float> Meet(float leftSpeed, float rightSpeed) {
        left->Body()->SetVelocity(Vector3(leftSpeed, 0, 0));
        right->Body()->SetVelocity(Vector3(-rightSpeed, 0, 0));
        for (int i = 0; i < 200 && left->LastCollided() == nullptr; ++i) {
            world.Frames(1);
        }
        world.Frames(2);
        return {left->Body()->Velocity().x, right->Body()->Velocity().x};
    }
};

TEST(CharacterControllerTest, HeadOnAtEqualSpeedBothGiveTheSoftImpulse) {
    HeadOn h;
    const auto [left, right] = h.Meet(3, 3);
    ASSERT_EQ(h.left->LastCollided(), h.right);
    ASSERT_EQ(h.right->LastCollided(), h.left);
    // The contact itself stops both; each pushes the other back by the soft impulse only.
    EXPECT_LT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_NEAR(left, -1, 0.5f);
    EXPECT_NEAR(right, 1, 0.5f);
}

TEST(CharacterControllerTest, HeadOnTheFasterOneIsTheHitter) {
    HeadOn h;
    const auto [left, right] = h.Meet(4, 2);
    // Left hits: right gets the full bump, left only the soft one.
    EXPECT_GT(right, 8);
    EXPECT_GT(left, -3);
}

TEST(CharacterControllerTest, HeadOnTheDashingOneWinsEvenWhenSlower) {
    HeadOn h;
    h.right->MouseDown();
    h.world.Frames(60);
    ASSERT_FLOAT_EQ(h.right->GetCharge(), 1);
    h.right->MouseUp();
    ASSERT_TRUE(h.right->IsCharging());
    const auto [left, right] = h.Meet(4, 2);
    // The dasher hits at the start of its dash: bump plus most of the extra.
    EXPECT_LT(left, -10);
    EXPECT_LT(right, 4);
}

TEST(CharacterControllerTest, ACharacterThatMayNotMoveIsNotPushedButRemembersTheContact) {
    HeadOn h;
    h.right->SetAddForce(false);
    const auto [left, right] = h.Meet(4, 0);
    EXPECT_EQ(h.right->LastCollided(), h.left);
    EXPECT_EQ(h.left->LastCollided(), h.right);
    // Only Bullet's own contact response moved it, no bump of 10.
    EXPECT_LT(right, 5);
}

TEST(CharacterControllerTest, FallingIsAVerticalSpeedBelowPoint16RoundedToHundredths) {
    CharacterWorld world;
    CharacterController& c = world.Add("Faller", Vector3(0, 20, 0), 0);
    world.Frames(1);
    struct Row {
        float vy;
        bool falling;
    };
    for (const Row& row : {Row{-0.16f, false}, Row{-0.17f, true}, Row{-0.1649f, false}, Row{0, false}, Row{-3, true}}) {
        c.Body()->SetVelocity(Vector3(0, row.vy, 0));
        EXPECT_EQ(c.IsFalling(), row.falling) << row.vy;
    }
}

TEST(CharacterControllerTest, AFallTurnsTheDriveOffForGoodAndPlaysFall) {
    CharacterWorld world;
    CharacterController& c = world.Add("Faller", Vector3(50, 5, 200), 0);
    world.Frames(1);
    c.SetAddForce(true);
    world.Frames(30);
    EXPECT_TRUE(c.IsFalling());
    EXPECT_FALSE(c.AddForce());
    EXPECT_EQ(c.anim->CurrentState(), CharacterController::FALL);
}

TEST(CharacterControllerTest, AFallThatEndsOnTheIslandGivesTheDriveBackButAWinDoesNot) {
    CharacterWorld world;
    CharacterController& c = world.Add("Skimmer", Vector3(0, 1.5f, 0), 0);
    world.Frames(1);
    c.SetAddForce(true);
    // A short drop back onto the floor.
    world.Frames(3);
    EXPECT_FALSE(c.AddForce());
    EXPECT_EQ(c.anim->CurrentState(), CharacterController::FALL);
    world.Frames(20);
    EXPECT_FALSE(c.AddForce()) << "lying still for less than the recovery time";
    world.Frames(30);
    EXPECT_TRUE(c.AddForce());
    EXPECT_EQ(c.anim->CurrentState(), CharacterController::RUN);

    c.OnWinning();
    world.Frames(60);
    EXPECT_FALSE(c.AddForce());
    EXPECT_EQ(c.anim->CurrentState(), CharacterController::WIN);
}

TEST(CharacterControllerTest, ChargeAndDashEdgeCases) {
    CharacterWorld world;
    CharacterController& c = world.Add("Dasher", Vector3(0, 0.5f, 0), 0);
    world.Frames(2);
    c.SetAddForce(true);

    // A tap within one step: no charge, no dash, no "Charge".
    c.MouseDown();
    c.MouseUp();
    EXPECT_FALSE(c.IsCharging());
    EXPECT_NE(c.anim->CurrentState(), CharacterController::CHARGE);

    // Holding past the full charge time gives charge 1.
    c.MouseDown();
    world.Frames(75);
    EXPECT_FLOAT_EQ(c.GetCharge(), 1);
    const float before = c.Body()->Velocity().z;
    c.MouseUp();
    EXPECT_TRUE(c.IsCharging());
    EXPECT_EQ(c.anim->CurrentState(), CharacterController::CHARGE);
    world.Frames(1);
    EXPECT_GT(c.Body()->Velocity().z, before + 2);

    // A press during the dash ends it at once.
    c.MouseDown();
    EXPECT_FALSE(c.IsCharging());
    c.MouseUp();

    // A release after the character was stopped does not dash.
    c.SetAddForce(false);
    c.MouseDown();
    world.Frames(20);
    c.MouseUp();
    EXPECT_FALSE(c.IsCharging());
}

TEST(CharacterControllerTest, DashEndsAfterItsDurationWithTheRunTrigger) {
    CharacterWorld world;
    CharacterController& c = world.Add("Dasher", Vector3(0, 0.5f, 0), 0);
    world.Frames(2);
    c.SetAddForce(true);
    c.MouseDown();
    world.Frames(25); // half a charge: a dash of about half the longest
    c.MouseUp();
    EXPECT_TRUE(c.IsCharging());
    world.Frames(60);
    EXPECT_FALSE(c.IsCharging());
    EXPECT_EQ(c.anim->CurrentState(), CharacterController::CHARGE) << "ToRun is consumed by the animator's graph";
}

TEST(CharacterControllerTest, GrowsOneStepPerKill) {
    CharacterWorld world;
    CharacterController& c = world.Add("Killer", Vector3(0, 0.5f, 0), 0);
    c.scaleIncreasePerKill = 0.1f;
    c.uiOffsetIncreasePerKill = 0.2f;
    world.Frames(1);
    const Vector3 start = c.TargetScale();
    for (int i = 0; i < 3; ++i) {
        c.OnEnemyKilled();
    }
    EXPECT_EQ(c.TargetScale(), start + Vector3(0.3f, 0.3f, 0.3f));
    EXPECT_NEAR(c.TargetUiOffset().y, 0.6f, 1e-5f);
    c.SetAddForce(true);
    world.Frames(60);
    EXPECT_NEAR(c.GetTransform().LocalScale().x, start.x + 0.3f, 0.01f);
}

TEST(CharacterControllerTest, ColoursGoToSlotsOneAndThreeOfTheOwnCopies) {
    CharacterWorld world;
    CharacterController& c = world.Add("Painted", Vector3(0, 0.5f, 0), 0);
    engine::Renderer* renderer = c.GetComponent<engine::Renderer>();
    c.SetColours(CharacterColours{engine::Color::Red(), engine::Color::Blue()});
    const auto& materials = renderer->Materials();
    ASSERT_EQ(materials.size(), 4u);
    EXPECT_EQ(materials[1]->Name(), "Base (Instance)");
    EXPECT_EQ(materials[1]->GetColor(), engine::Color::Red());
    EXPECT_EQ(materials[3]->GetColor(), engine::Color::Blue());
    EXPECT_EQ(materials[0]->GetColor(), engine::Color::White());
    EXPECT_EQ(renderer->SharedMaterials()[1]->GetColor(), engine::Color::Red()) << "the copies are the renderer's";
}

} // namespace
} // namespace game

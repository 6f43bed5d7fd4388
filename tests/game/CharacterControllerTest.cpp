#include "game/CharacterController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/services/Resources.h"
#include "game/ArenaMap.h"
#include "game/ContentMeshes.h"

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

// A moving character running into a still one that faces across its way or away from it.
struct Hit {
    CharacterWorld world;
    CharacterController* mover;
    CharacterController* struck;
    explicit Hit(float struckYaw) {
        mover = &world.Add("Mover", Vector3(-2, 0.5f, 0), 90);
        struck = &world.Add("Struck", Vector3(0, 0.5f, 0), struckYaw);
        world.Frames(2);
        mover->SetAddForce(true);
        struck->SetAddForce(true);
    }
    // Sends the mover in at that speed; the x velocities of both once they have parted.
    std::pair<float, float> Run(float speed) {
        mover->Body()->SetVelocity(Vector3(speed, 0, 0));
        for (int i = 0; i < 200 && mover->LastCollided() == nullptr; ++i) {
            world.Frames(1);
        }
        world.Frames(2);
        return {mover->Body()->Velocity().x, struck->Body()->Velocity().x};
    }
};

TEST(CharacterControllerTest, SideAndRearHitsBumpTheOneHit) {
    // Struck facing across the way (+z), or the same way as the mover (+x, a hit from behind).
    for (float yaw : {0.0f, 90.0f, 180.0f}) {
        Hit h(yaw);
        const auto [mover, struck] = h.Run(3);
        ASSERT_EQ(h.struck->LastCollided(), h.mover) << yaw;
        // The struck one takes the full bump of 10, the mover only the soft 1 back.
        EXPECT_GT(struck, 8) << "struck facing " << yaw;
        EXPECT_LT(mover, 1.5f) << "struck facing " << yaw;
    }
}

TEST(CharacterControllerTest, TheExtraBumpFadesOverTheDash) {
    auto struckSpeedAfter = [](int framesIntoTheDash) {
        Hit h(0);
        h.mover->MouseDown();
        h.world.Frames(60);
        h.mover->MouseUp();
        h.world.Frames(framesIntoTheDash);
        EXPECT_TRUE(h.mover->IsCharging());
        // The dash itself is all but spent on the floor's drag; the meeting speed is set here.
        h.mover->GetTransform().SetPosition(Vector3(-1.1f, 0.5f, 0));
        return h.Run(2).second;
    };
    // A dash of 2 s (full charge): the extra 4 at its start, about a tenth of it near the end.
    const float early = struckSpeedAfter(1), late = struckSpeedAfter(88);
    EXPECT_GT(early, late + 2.5f) << early << " vs " << late;
    EXPECT_GT(late, 9.5f) << "still the full bump";
}

TEST(CharacterControllerTest, ADashHitMakesOneEffectPerContact) {
    Hit h(0);
    int effects = 0;
    h.world.engine->GetTemplates().Register("FX/TestHit", [&effects](engine::GameObject&) { ++effects; });
    h.mover->collisionFXTemplate = "FX/TestHit";
    h.struck->collisionFXTemplate = "FX/TestHit";
    h.mover->MouseDown();
    h.world.Frames(60);
    h.mover->MouseUp();
    h.Run(3);
    EXPECT_EQ(effects, 1) << "both sides of the contact ran, one effect";
    // Without a dash no effect at all.
    Hit plain(0);
    plain.world.engine->GetTemplates().Register("FX/TestHit", [&effects](engine::GameObject&) { ++effects; });
    plain.mover->collisionFXTemplate = "FX/TestHit";
    plain.Run(3);
    EXPECT_EQ(effects, 1);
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

TEST(CharacterControllerTest, MovingDownWithTheGroundRightBelowIsNoFall) {
    CharacterWorld world;
    CharacterController& standing = world.Add("Standing", Vector3(0, 0.5f, 0), 0);
    CharacterController& sunk = world.Add("Pressed", Vector3(3, 0.4f, 0), 0);
    CharacterController& above = world.Add("Above", Vector3(6, 0.5f + CharacterController::GROUND_PROBE + 0.1f, 0), 0);
    world.Frames(1);
    for (CharacterController* c : {&standing, &sunk}) {
        c->Body()->SetVelocity(Vector3(2, -1.5f, 0));
        EXPECT_FALSE(c->IsFalling()) << c->CharacterName();
    }
    // Just beyond the probe: in the air.
    above.Body()->SetVelocity(Vector3(0, -1.5f, 0));
    EXPECT_TRUE(above.IsFalling());
}

// Flat ground as the game builds it (a top-only triangle mesh of one-unit cells) or as one box.
enum class Floor { Box, ArenaMesh };

std::unique_ptr<CharacterWorld> FlatWorld(Floor floor) {
    auto world = std::make_unique<CharacterWorld>();
    world->engine->GetTime().SetFixedDeltaTime(1.0f / 60);
    if (floor == Floor::ArenaMesh) {
        engine::GameObject& box = *world->engine->GetScene().Find("Floor");
        world->engine->GetScene().DestroyImmediate(&box);
        nlohmann::json data = {{"name", "Flat"}, {"map", nlohmann::json::array()}};
        for (int r = 0; r < 24; ++r) {
            data["map"].push_back(std::string(24, '#'));
        }
        engine::GameObject& ground = world->engine->GetScene().CreateObject("Ground");
        ground.AddComponent<engine::MeshCollider>().SetMesh(IslandMesh(ArenaMap::Parse(data), false));
    }
    return world;
}

TEST(CharacterControllerTest, RepeatedBumpsOnFlatGroundAreNeverTakenForAFall) {
    for (Floor floor : {Floor::Box, Floor::ArenaMesh}) {
        std::unique_ptr<CharacterWorld> world = FlatWorld(floor);
        std::vector<CharacterController*> crowd;
        for (int i = 0; i < 6; ++i) {
            const float angle = i * 1.047f;
            CharacterController& c =
                world->Add("C" + std::to_string(i), Vector3(std::cos(angle) * 3, 0.5f, std::sin(angle) * 3), 0);
            c.bumpingImpulse = 6;
            c.softBumpingImpulse = 2;
            crowd.push_back(&c);
        }
        world->Frames(2);
        for (CharacterController* c : crowd) {
            c->SetAddForce(true);
        }
        engine::Random random(7);
        int falls = 0, bumps = 0;
        for (int frame = 0; frame < 1200; ++frame) {
            // Every half second each one is sent at the middle again, hard: many bumps from every side.
            if (frame % 30 == 0) {
                for (CharacterController* c : crowd) {
                    Vector3 toward =
                        Vector3(random.Range(-1.0f, 1.0f), 0, random.Range(-1.0f, 1.0f)) - c->GetTransform().Position();
                    toward.y = 0;
                    c->Body()->SetVelocity(toward.Normalized() * random.Range(3.0f, 8.0f));
                }
            }
            world->engine->Frame(1.0 / 60);
            for (CharacterController* c : crowd) {
                falls += c->AddForce() ? 0 : 1;
                bumps += c->LastCollided() != nullptr ? 1 : 0;
            }
        }
        EXPECT_GT(bumps, 0);
        EXPECT_EQ(falls, 0) << (floor == Floor::Box ? "box floor" : "arena mesh");
    }
}

// The velocity a full dash adds, released in a frame of that length, with the shipped tunables.
float FullDashSpeedAt(double frameRate) {
    engine::Resources resources(engine::Resources::FindDefaultRoot());
    const std::optional<nlohmann::json> tunables = resources.LoadData("Game/Character");
    EXPECT_TRUE(tunables.has_value());
    std::unique_ptr<CharacterWorld> world = FlatWorld(Floor::Box);
    CharacterController& c = world->Add("Dasher", Vector3(0, 0.5f, 0), 0);
    c.maxChargeImpulse = tunables->at("maxChargeImpulse").get<float>();
    c.timeToCharge = tunables->at("timeToCharge").get<float>();
    c.acceleration = 0;
    world->Frames(2);
    c.SetAddForce(true);
    c.MouseDown();
    const int hold = static_cast<int>(std::ceil((c.timeToCharge + 0.2) * frameRate));
    for (int i = 0; i < hold; ++i) {
        world->engine->Frame(1.0 / frameRate);
    }
    EXPECT_FLOAT_EQ(c.GetCharge(), 1);
    const float before = c.Body()->Velocity().z;
    world->engine->Frame(1.0 / frameRate);
    c.MouseUp();
    // The next physics step takes the velocity change.
    for (int i = 0; i < 3 && c.Body()->Velocity().z <= before + 0.01f; ++i) {
        world->engine->Frame(1.0 / frameRate);
    }
    return c.Body()->Velocity().z - before;
}

TEST(CharacterControllerTest, TheSameDashAtEveryFrameRate) {
    const float reference = FullDashSpeedAt(60);
    EXPECT_GT(reference, 1.0f);
    for (double fps : {30.0, 60.0, 144.0, 20.0}) {
        // One physics step of drag at most between the release and the measure.
        EXPECT_NEAR(FullDashSpeedAt(fps), reference, reference * 0.05f) << fps << " frames a second";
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

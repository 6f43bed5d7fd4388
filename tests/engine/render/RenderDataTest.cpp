/*
 * Drives rendering components through an Engine built inside each test, so no state passes from
 * one test to the next. Components are added to scene objects, engine frames move time forward
 * where time matters, and the results are read back through the components' getters. Materials are
 * checked for sharing against per-renderer copies, the animator for triggers and states, the
 * particle system for its playing time, and the camera for its projections.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

EngineConfig Quiet() {
    EngineConfig c;
    c.consoleLog = false;
    return c;
}

} // namespace

TEST(Materials, ReadingARenderersMaterialsGivesItsOwnNamedCopiesOnce) {
    Engine engine(Quiet());
    auto grass = std::make_shared<Material>("Grass", Color::Green());
    auto cliff = std::make_shared<Material>("Cliff", Color::Gray());
    engine.GetTemplates().Register("Arena", [&](GameObject& root) {
        root.AddComponent<Renderer>().SetSharedMaterials({grass, cliff});
    });
    // Both objects come from one template and start with the same two shared materials, so a
    // change leaking out of a's copies would show through b.
    Renderer* a = engine.GetScene().Instantiate("Arena")->GetComponent<Renderer>();
    Renderer* b = engine.GetScene().Instantiate("Arena")->GetComponent<Renderer>();

    const auto copies = a->Materials();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->Name(), "Grass (Instance)");
    EXPECT_EQ(copies[1]->Name(), "Cliff (Instance)");
    copies[0]->SetColor(Color::Red());
    // A second read gives the same copies, not copies of copies.
    EXPECT_EQ(a->Materials()[0], copies[0]);
    EXPECT_EQ(a->Materials()[0]->Name(), "Grass (Instance)");
    // The template's material and the other object's are untouched.
    EXPECT_EQ(grass->GetColor(), Color::Green());
    EXPECT_EQ(b->SharedMaterials()[0], grass);
    EXPECT_EQ(b->GetMaterial()->GetColor(), Color::Green());
    EXPECT_NE(b->GetMaterial(), copies[0]);

    // Assigning a list back keeps it as this renderer's own.
    auto list = a->Materials();
    // After the swap the former second copy comes first. Its name must still carry a single
    // "(Instance)", which shows that an assigned list isn't copied again.
    std::swap(list[0], list[1]);
    a->SetMaterials(list);
    EXPECT_EQ(a->Materials()[0]->Name(), "Cliff (Instance)");

    Renderer& empty = engine.GetScene().CreateObject("e").AddComponent<Renderer>();
    EXPECT_TRUE(empty.Materials().empty());
    EXPECT_EQ(empty.GetMaterial(), nullptr);
}

TEST(Animator, StatesTriggersAndHashes) {
    // The second string is put together at run time, so equal hashes mean that the characters
    // count and not the address of a literal.
    EXPECT_EQ(Animator::StringToHash("ToRun"), Animator::StringToHash(std::string("To") + "Run"));
    EXPECT_NE(Animator::StringToHash("ToRun"), Animator::StringToHash("Run"));

    Engine engine(Quiet());
    Animator& anim = engine.GetScene().CreateObject("c").AddComponent<Animator>();
    // The arguments are the trigger, the state to enter and the state it must start from.
    anim.AddTriggerTransition("ToRun", "Run", "Charge");
    anim.Play("Charge");
    const int toRun = Animator::StringToHash("ToRun");
    anim.SetTrigger(toRun);
    EXPECT_TRUE(anim.IsTriggerSet(toRun));
    // Set by hash and reset by name: both forms must reach the same trigger.
    anim.ResetTrigger("ToRun");
    EXPECT_FALSE(anim.IsTriggerSet(toRun));
    anim.SetTrigger("ToRun");
    engine.Frame(0.02);
    EXPECT_EQ(anim.CurrentState(), "Run");
    EXPECT_FALSE(anim.IsTriggerSet(toRun)); // consumed by the transition

    // Without a matching transition the trigger waits.
    anim.Play("Win");
    anim.SetTrigger(toRun);
    engine.Frame(0.02);
    EXPECT_EQ(anim.CurrentState(), "Win");
    EXPECT_TRUE(anim.IsTriggerSet(toRun));
    const int changes = anim.StateChanges();
    // Playing the state that is already current still counts as a change.
    anim.Play("Win");
    EXPECT_EQ(anim.StateChanges(), changes + 1);
}

TEST(ParticleSystem, PlayStopAndDuration) {
    Engine engine(Quiet());
    ParticleSystem& once = engine.GetScene().CreateObject("once").AddComponent<ParticleSystem>();
    once.SetDuration(0.5f);
    ParticleSystem& looping = engine.GetScene().CreateObject("loop").AddComponent<ParticleSystem>();
    looping.SetLoop(true);
    EXPECT_FALSE(once.IsPlaying());
    once.Play();
    looping.Play();
    // Four frames make 0.4 s, short of the 0.5 s duration. The fifth lands on the limit, where
    // rounding could decide, so the end is checked after the sixth, at 0.6 s.
    for (int i = 0; i < 4; ++i) {
        engine.Frame(0.1);
    }
    EXPECT_TRUE(once.IsPlaying());
    engine.Frame(0.1);
    engine.Frame(0.1);
    EXPECT_FALSE(once.IsPlaying());
    EXPECT_TRUE(once.IsAlive()); // its last particles still fly
    EXPECT_TRUE(looping.IsPlaying());
    looping.Stop();
    EXPECT_FALSE(looping.IsPlaying());
    once.Play();
    EXPECT_EQ(once.PlayCount(), 2);
    EXPECT_FLOAT_EQ(once.PlayTime(), 0.0f);
}

TEST(Camera, ScreenAndWorldPointsRoundTrip) {
    Engine engine(Quiet());
    engine.GetScreen().SetSize(800, 600);
    GameObject& o = engine.GetScene().CreateObject("cam");
    o.SetTag("MainCamera");
    o.GetTransform().SetPosition({0, 10, -10});
    o.GetTransform().LookAt({0, 0, 0});
    Camera& cam = o.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(engine.GetScene()), &cam);
    // The camera looks at the origin, so that point must fall on the screen's centre: 800 / 2 =
    // 400 and 600 / 2 = 300.
    const Vector3 s = cam.WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(s.x, 400.0f, 1e-2f);
    EXPECT_NEAR(s.y, 300.0f, 1e-2f);
    const Vector3 w = cam.ScreenToWorldPoint({123, 456, 7});
    const Vector3 back = cam.WorldToScreenPoint(w);
    EXPECT_NEAR(back.x, 123.0f, 1e-2f);
    EXPECT_NEAR(back.y, 456.0f, 1e-2f);
    // The centre pixel's ray must run from (0, 10, -10) towards the origin, which is (0, -10, 10).
    // Comparing angles leaves the vectors' lengths out of it.
    const Ray r = cam.ScreenPointToRay({400, 300});
    EXPECT_NEAR(Vector3::Angle(r.direction, Vector3(0, -10, 10)), 0.0f, 0.1f);
}

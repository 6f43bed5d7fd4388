/*
 * Steps a ParticleField by hand and counts the particles it holds. The systems say when and how
 * much to emit, while the field keeps the live particles itself, so these go on after their system
 * stops or is destroyed.
 */
#include "engine/core/Engine.h"
#include "engine/frontend/desktop/ParticleField.h"
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::desktop::ParticleField;
using engine::desktop::ParticleInstance;

namespace {

ParticleSystem& MakeSystem(Engine& engine, int burst, float rate, float lifetime) {
    GameObject& o = engine.GetScene().CreateObject("FX");
    o.GetTransform().SetPosition({1, 2, 3});
    ParticleSystem& ps = o.AddComponent<ParticleSystem>();
    ps.EditDescription().burstCount = burst;
    ps.EditDescription().emissionRate = rate;
    ps.EditDescription().startLifetime = lifetime;
    ps.EditDescription().gravity = 0;
    ps.SetDuration(10);
    return ps;
}

} // namespace

TEST(ParticleField, BurstOnPlayThenTheRateWhilePlaying) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, 30, 10, 5);
    ParticleField field;
    field.Update({&ps}, 0.1f, 9.81f);
    EXPECT_EQ(field.Count(), 0u); // not playing yet
    ps.Play();
    field.Update({&ps}, 0.1f, 9.81f);
    EXPECT_EQ(field.Count(), 31u); // the burst and one from the rate
    // Nine more steps of 0.1 s at 10 particles a second add nine: 31 + 9 = 40.
    for (int i = 0; i < 9; ++i)
        field.Update({&ps}, 0.1f, 9.81f);
    EXPECT_EQ(field.Count(), 40u);
    ps.Stop();
    field.Update({&ps}, 0.1f, 9.81f);
    EXPECT_EQ(field.Count(), 40u); // stopped: no new ones, the old ones fly on
    std::vector<ParticleInstance> out;
    field.Collect(&out);
    ASSERT_EQ(out.size(), 40u);
    // The system stands at x = 1, so the distance is measured from there.
    for (const ParticleInstance& p : out)
        EXPECT_LT(std::fabs(p.position.x - 1), 3.0f);
}

TEST(ParticleField, ParticlesDieOfAgeAndOutliveTheirSystem) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, 20, 0, 0.5f);
    ParticleField field;
    ps.Play();
    field.Update({&ps}, 0.016f, 9.81f);
    ASSERT_EQ(field.Count(), 20u);
    engine.GetScene().DestroyImmediate(&ps.GetGameObject());
    // The system is gone, so from here on the field gets an empty list and must manage with what
    // it has stored.
    field.Update({}, 0.2f, 9.81f);
    EXPECT_EQ(field.Count(), 20u); // a firework destroyed mid-flight still shows its sparks
    field.Update({}, 0.2f, 9.81f);
    // After this step at least 0.6 s have passed since the burst, more than the lifetime of 0.5 s.
    field.Update({}, 0.2f, 9.81f);
    EXPECT_EQ(field.Count(), 0u);
}

TEST(ParticleField, ReplayBurstsAgainAndAHugeRateIsCapped) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, 5, 0, 10);
    ParticleField field;
    ps.Play();
    field.Update({&ps}, 0.016f, 9.81f);
    // Playing a system that already plays counts as a new start, so its burst of 5 comes again.
    ps.Play();
    field.Update({&ps}, 0.016f, 9.81f);
    EXPECT_EQ(field.Count(), 10u);

    ParticleSystem& hose = MakeSystem(engine, 0, 1e9f, 10);
    hose.Play();
    // At this rate one step of 0.25 s asks for 250 million particles, so the cap has to hold
    // within a step too.
    for (int i = 0; i < 50; ++i)
        field.Update({&hose}, 0.25f, 9.81f);
    EXPECT_LE(field.Count(), 20000u);
}

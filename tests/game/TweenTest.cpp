/*
 * Runs tweens, delayed calls, pulses, fades and camera fitting on a real engine stepped by hand,
 * so that elapsed time is a known number of frames. A World starts the engine and offers a host
 * component; timed code is started on that host or added to a scene object, then advances as
 * Frames runs. Results are gathered by callbacks or read back from the scene objects. The camera
 * test steps no frame, since activating the object is enough.
 */
#include "game/Tween.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Fader.h"
#include "game/Future.h"
#include "game/ResolutionIndependentCamera.h"
#include "game/UIPulse.h"

namespace game {
namespace {

// An empty component, there to own the routines that the tests start.
class Host : public engine::Component {};

struct World {
    std::unique_ptr<engine::Engine> engine;
    Host* host = nullptr;
    World() {
        engine::EngineConfig config;
        config.consoleLog = false;
        engine = std::make_unique<engine::Engine>(config);
        engine->Start();
        // A plain pointer into the scene: it is not cleared when a test destroys the object.
        host = &engine->GetScene().CreateObject("Host").AddComponent<Host>();
    }
    ~World() { engine->Quit(); }
    // With the default step, n frames last n / 20 seconds.
    void Frames(int n, double dt = 0.05) {
        for (int i = 0; i < n; ++i) {
            engine->Frame(dt);
        }
    }
};

TEST(TweenTest, ZeroDurationEndsDuringStart) {
    World w;
    std::vector<float> values;
    bool finished = false;
    // With a duration of 0 there is no progress to compute: the end value 5 must be reported once,
    // inside Start, with no frame run.
    Tween tween(w.engine->GetTime(), 2, 5, 0);
    tween.Linear()
        .OnUpdate([&](float v) { values.push_back(v); })
        .OnFinished([&]() { finished = true; })
        .Start(*w.host);
    EXPECT_TRUE(tween.Finished());
    EXPECT_TRUE(finished);
    EXPECT_EQ(values, std::vector<float>{5});
}

TEST(TweenTest, LinearHalfWayAndEndValue) {
    World w;
    std::vector<float> values;
    int finishedCalls = 0;
    Tween tween(w.engine->GetTime(), 0, 1, 0.5f);
    tween.Linear().OnUpdate([&](float v) { values.push_back(v); }).OnFinished([&]() { ++finishedCalls; });
    tween.Start(*w.host);
    EXPECT_FLOAT_EQ(tween.b(), 0);
    EXPECT_FLOAT_EQ(tween.c(), 1);
    EXPECT_FLOAT_EQ(tween.d(), 0.5f);
    w.Frames(5); // 0.25 s
    EXPECT_NEAR(values.back(), 0.5f, 1e-4f);
    // This makes 0.75 s in total, past the 0.5 s duration: the value must stop at 1 and the finish
    // callback must have run just once.
    w.Frames(10);
    EXPECT_TRUE(tween.Finished());
    EXPECT_FLOAT_EQ(values.back(), 1);
    EXPECT_EQ(finishedCalls, 1);
}

TEST(TweenTest, TimeCountsFromConstructionAndIgnoresTheTimeScale) {
    World w;
    Tween tween(w.engine->GetTime(), 0, 10, 1);
    // Scaled time now stands still, so progress can only come from real time.
    w.engine->GetTime().SetTimeScale(0);
    w.Frames(10); // 0.5 s real time before the start
    float last = -1;
    tween.QuadIn().OnUpdate([&](float v) { last = v; }).Start(*w.host);
    // The half second before Start counts, so the very first update is taken at 0.5 s of the 1 s
    // duration and not at 0.
    EXPECT_NEAR(last, Quad::In(0.5f, 0, 10, 1), 1e-4f);
    EXPECT_NEAR(tween.t(), 0.5f, 1e-6f);
}

TEST(TweenTest, EveryEasingSelectorReachesTheEnd) {
    World w;
    using Selector = Tween& (Tween::*)();
    const Selector selectors[] = {&Tween::Linear,     &Tween::QuadIn,     &Tween::QuadOut,      &Tween::QuadInOut,
                                  &Tween::BounceIn,   &Tween::BounceOut,  &Tween::BounceInOut,  &Tween::BackIn,
                                  &Tween::BackOut,    &Tween::BackInOut,  &Tween::CircIn,       &Tween::CircOut,
                                  &Tween::CircInOut,  &Tween::CubicIn,    &Tween::CubicOut,     &Tween::CubicInOut,
                                  &Tween::ElasticIn,  &Tween::ElasticOut, &Tween::ElasticInOut, &Tween::ExpoIn,
                                  &Tween::ExpoOut,    &Tween::ExpoInOut,  &Tween::QuartIn,      &Tween::QuartOut,
                                  &Tween::QuartInOut, &Tween::QuintIn,    &Tween::QuintOut,     &Tween::QuintInOut,
                                  &Tween::SineIn,     &Tween::SineOut,    &Tween::SineInOut};
    // Starting from -1 makes a selector that never updates fail the check at the end.
    std::vector<float> last(std::size(selectors), -1);
    for (size_t i = 0; i < std::size(selectors); ++i) {
        // The tween goes out of scope right after Start, so the running routine must not depend on
        // this object. The callback takes i by value because the loop moves on before the updates
        // arrive.
        Tween tween(w.engine->GetTime(), 1, 3, 0.3f);
        (tween.*selectors[i])().OnUpdate([&last, i](float v) { last[i] = v; }).Start(*w.host);
    }
    // Eight frames are 0.4 s, past the 0.3 s duration. Back and elastic curves leave the range on
    // their way, but must still end on 3.
    w.Frames(8);
    for (size_t i = 0; i < last.size(); ++i) {
        EXPECT_FLOAT_EQ(last[i], 3) << i;
    }
}

TEST(TweenTest, ARoutineEndsWithItsHost) {
    World w;
    int updates = 0;
    Tween tween(w.engine->GetTime(), 0, 1, 1);
    tween.Linear().OnUpdate([&](float) { ++updates; }).Start(*w.host);
    w.engine->GetScene().Destroy(&w.host->GetGameObject());
    // 1.5 s would be enough for the 1 s tween to finish, had its host lived on.
    w.Frames(30);
    // Two leaves room for an update during Start and one more before the destruction takes effect.
    EXPECT_LE(updates, 2);
    EXPECT_FALSE(tween.Finished());
}

TEST(FutureTest, FiresOnceInRealTimeAtTheEndOfAFrame) {
    World w;
    int fired = 0;
    Future now(*w.host, 0, [&]() { ++fired; });
    EXPECT_TRUE(now.Finished()) << "a delay of 0 fires inside the constructor";
    EXPECT_EQ(fired, 1);
    w.engine->GetTime().SetTimeScale(0);
    Future later(*w.host, 0.2f, [&]() { ++fired; });
    // Three frames reach 0.15 s and five reach 0.25 s, so neither check falls on the 0.2 s mark
    // itself, where rounding would decide.
    w.Frames(3);
    EXPECT_FALSE(later.Finished());
    w.Frames(2);
    EXPECT_TRUE(later.Finished()) << "real time runs while the game is frozen";
    // More frames must not fire it again: the total stays at one call from each future.
    w.Frames(5);
    EXPECT_EQ(fired, 2);
}

TEST(UIPulseTest, BreathesThenSettlesWithinItsFadeAfterRemove) {
    World w;
    engine::GameObject& button = w.engine->GetScene().CreateObject("Button");
    // A scale other than 1 shows that the pulse multiplies the object's own scale: the peak is 2 *
    // 1.05 = 2.1.
    button.GetTransform().SetLocalScale(engine::Vector3(2, 2, 2));
    UIPulse& pulse = button.AddComponent<UIPulse>();
    // A frame of zero length lets the new component run with no time passed.
    w.Frames(1, 0.0);
    EXPECT_NEAR(button.GetTransform().LocalScale().x, 2, 1e-4f) << "starts at its normal size";
    float biggest = 0;
    // Samples 0.8 s in steps of 0.02 s, because the peak may fall between two frames; the
    // tolerance below covers a near miss.
    for (int i = 0; i < 40; ++i) {
        w.Frames(1, 0.02);
        biggest = std::max(biggest, button.GetTransform().LocalScale().x);
    }
    EXPECT_NEAR(biggest, 2 * 1.05f, 0.01f);
    pulse.Remove();
    // This must be enough for the scale to be back at 2 and the component to be off the object, so
    // the reference to it is not used from here on.
    w.Frames(6, 0.02); // 0.12 s
    EXPECT_EQ(button.GetTransform().LocalScale(), engine::Vector3(2, 2, 2));
    EXPECT_EQ(button.GetComponent<UIPulse>(), nullptr) << "it stops pulsing";
    w.Frames(10, 0.02);
    EXPECT_EQ(button.GetTransform().LocalScale(), engine::Vector3(2, 2, 2));
}

TEST(FaderTest, FadesGraphicsInAndOutAndDeactivatesAtTheEnd) {
    World w;
    engine::GameObject& panel = w.engine->GetScene().CreateObject("Panel");
    engine::Image& image = panel.AddComponent<engine::Image>();
    // The label is a child of the panel, so the fade must reach graphics below the object that
    // holds the Fader.
    engine::Text& text = w.engine->GetScene().CreateObject("Label", &panel).AddComponent<engine::Text>();
    text.SetColor(engine::Color(1, 0, 0, 1));
    Fader& fader = panel.AddComponent<Fader>();
    // Switched off first, so that FadeIn has to activate the panel itself.
    panel.SetActive(false);
    fader.FadeIn(0.5f);
    EXPECT_TRUE(panel.ActiveSelf());
    w.Frames(5); // 0.25 s
    EXPECT_NEAR(image.GetColor().a, 0.5f, 1e-3f);
    EXPECT_NEAR(text.GetColor().a, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(text.GetColor().r, 1) << "the colour stays";
    w.Frames(6);
    EXPECT_FLOAT_EQ(image.GetColor().a, 1);
    fader.FadeOut(0.5f);
    w.Frames(5);
    EXPECT_NEAR(image.GetColor().a, 0.5f, 1e-3f);
    w.Frames(6);
    EXPECT_FALSE(panel.ActiveSelf());
    // After the fade the alpha is back at 1, so a panel activated later without a fade shows in
    // full.
    EXPECT_FLOAT_EQ(image.GetColor().a, 1);
    EXPECT_FLOAT_EQ(text.GetColor().a, 1);
}

TEST(ResolutionIndependentCameraTest, KeepsTheReferenceWidthVisible) {
    struct Row {
        int width, height;
        float size;
    };
    // The expected size is the reference size times the reference aspect over the screen aspect,
    // which keeps size times aspect, the visible half width, constant. For 1080x2340 that is 10 *
    // 0.5625 / 0.4615 = 12.1875; for 1920x1080 it is about 3.16.
    for (const Row& row : {Row{1080, 1920, 10}, Row{1080, 2340, 10 * (1080.0f / 1920) / (1080.0f / 2340)},
                           Row{1920, 1080, 10 * (1080.0f / 1920) / (1920.0f / 1080)}}) {
        World w;
        w.engine->GetScreen().SetSize(row.width, row.height);
        engine::GameObject& eye = w.engine->GetScene().CreateObject("Camera");
        // The object stays inactive while the reference fields are set, because the fit happens on
        // activation; activating it sooner would fit the camera to other values.
        eye.SetActive(false);
        engine::Camera& camera = eye.AddComponent<engine::Camera>();
        camera.SetOrthographic(true);
        ResolutionIndependentCamera& fit = eye.AddComponent<ResolutionIndependentCamera>();
        fit.referenceWidth = 1080;
        fit.referenceHeight = 1920;
        fit.referenceSize = 10;
        eye.SetActive(true);
        EXPECT_NEAR(camera.OrthographicSize(), row.size, 1e-4f) << row.width << "x" << row.height;
    }
}

} // namespace
} // namespace game

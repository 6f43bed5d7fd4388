/*
 * Steps an engine through frames of a fixed length and checks the frame count, game time and
 * pointer input that result. Holds and taps are given to the frontend first and play out in the
 * frames run afterwards. A watching component and a button handler note the frame number in which
 * they saw them.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/frontend/HeadlessFrontend.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

EngineConfig Quiet() {
    EngineConfig c;
    c.consoleLog = false;
    return c;
}

// Writes down in which frame the pointer went down and up.
struct PointerWatch : Component {
    // Stays -1 until the event is seen, so one that never comes cannot match an expected frame.
    int downFrame = -1;
    int upFrame = -1;
    Vector2 downAt;
    void Update() override {
        Input& in = GetEngine().GetInput();
        const int frame = GetEngine().GetTime().FrameCount();
        if (in.PointerDown()) {
            downFrame = frame;
            downAt = in.PointerPosition();
        }
        if (in.PointerUp()) {
            upFrame = frame;
        }
    }
};

} // namespace

TEST(HeadlessFrontend, RunsFasterThanRealTimeAtAFixedDelta) {
    Engine engine(Quiet());
    HeadlessFrontend fe(engine, 0.02f);
    fe.RunSeconds(60.0f); // a minute of game in no time
    // 60 s at 0.02 s a frame makes 3000 frames.
    EXPECT_EQ(fe.FramesRun(), 3000);
    EXPECT_NEAR(engine.GetTime().GameTime(), 60.0, 1e-3);
    EXPECT_TRUE(fe.RunUntil([&] { return engine.GetTime().FrameCount() >= 3010; }));
    EXPECT_EQ(engine.GetTime().FrameCount(), 3010);
    // The condition never holds, so the limit of 5 frames ends the run and the result is false.
    EXPECT_FALSE(fe.RunUntil([] { return false; }, 5));
    EXPECT_EQ(engine.GetTime().FrameCount(), 3015);

    Engine sixty(Quiet());
    sixty.SetTargetFrameRate(30);
    // No delta is given here, so it comes from the engine's target frame rate.
    HeadlessFrontend fe30(sixty);
    EXPECT_FLOAT_EQ(fe30.FrameDelta(), 1.0f / 30.0f);
}

TEST(HeadlessFrontend, ScriptedHoldPressesAndReleases) {
    Engine engine(Quiet());
    auto& watch = engine.GetScene().CreateObject("w").AddComponent<PointerWatch>();
    HeadlessFrontend fe(engine, 0.1f);
    fe.RunFrames(2);
    // Two frames have run, so the press lands in frame 3. Holding for 0.5 s at 0.1 s a frame takes
    // five frames, which puts the release in frame 8.
    fe.Hold({100, 200}, 0.5f);
    fe.RunFrames(10);
    EXPECT_EQ(watch.downFrame, 3);
    EXPECT_EQ(watch.upFrame, 8);
    EXPECT_EQ(watch.downAt, Vector2(100, 200));
}

TEST(HeadlessFrontend, AReleaseOverAButtonClicksIt) {
    Engine engine(Quiet());
    GameObject& canvas = engine.GetScene().CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    GameObject& b = engine.GetScene().CreateObject("play", &canvas);
    b.AddComponent<RectTransform>().SetSizeDelta({200, 100});
    b.AddComponent<Image>();
    int clicks = 0;
    int clickFrame = 0;
    b.AddComponent<Button>().OnClick().Add([&] {
        ++clicks;
        clickFrame = engine.GetTime().FrameCount();
        EXPECT_TRUE(engine.InFrame());
    });
    HeadlessFrontend fe(engine, 0.02f);
    fe.Tap({540, 960});
    // This point lies off the button, so the count stays at 1.
    fe.Tap({5, 5});
    fe.RunFrames(5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clickFrame, 2);

    int autopilotFrames = 0;
    fe.SetAutopilot([&](Engine&, int) { ++autopilotFrames; });
    fe.RunFrames(3);
    EXPECT_EQ(autopilotFrames, 3);
}

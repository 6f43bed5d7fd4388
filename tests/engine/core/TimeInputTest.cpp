/*
 * Checks time, pointer and key input, and the log. The time tests pass frame lengths to Frame and
 * read the clocks back. The input tests feed events between frames; the next Frame makes them
 * visible, as edges that last for that one frame and as a held state that stays. The log test
 * needs no engine: it writes from several threads to a log with its own sinks.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Recorder.h"

using namespace engine;

TEST(Time, ScaleZeroStopsGameTimeOnly) {
    Engine engine(QuietConfig());
    Time& t = engine.GetTime();
    engine.Frame(0.25);
    t.SetTimeScale(0.0f);
    engine.Frame(0.25);
    EXPECT_DOUBLE_EQ(t.GameTime(), 0.25);
    EXPECT_FLOAT_EQ(t.DeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(t.UnscaledDeltaTime(), 0.25f);
    EXPECT_DOUBLE_EQ(t.RealtimeSinceStartup(), 0.5);
    // Negative scales are clamped to 0, so game time cannot run backwards.
    t.SetTimeScale(-3.0f);
    EXPECT_FLOAT_EQ(t.TimeScale(), 0.0f);
    t.SetTimeScale(2.0f);
    engine.Frame(0.25);
    // The first frame gave 0.25, the second nothing and the third 0.25 * 2.
    EXPECT_DOUBLE_EQ(t.GameTime(), 0.75);
    EXPECT_EQ(t.FrameCount(), 3);
}

TEST(Time, LongFramesAreCappedButRealTimeIsNot) {
    Engine engine(QuietConfig());
    engine.Frame(5.0);
    // The 5 s frame gives a delta of only a third of a second, so game code never sees one huge
    // step, while real time takes all of it.
    EXPECT_NEAR(engine.GetTime().DeltaTime(), 1.0f / 3.0f, 1e-6f);
    EXPECT_DOUBLE_EQ(engine.GetTime().RealtimeSinceStartup(), 5.0);
    engine.Frame(-1.0); // a clock going backwards counts as no time
    EXPECT_FLOAT_EQ(engine.GetTime().DeltaTime(), 0.0f);
}

TEST(Time, SmoothedDeltaFollowsTheFrames) {
    Engine engine(QuietConfig());
    for (int i = 0; i < 60; ++i) {
        engine.Frame(i % 2 == 0 ? 0.01 : 0.03);
    }
    // The frames alternate between 0.01 and 0.03, so the mean is 0.02; the tolerance is tight
    // enough that either raw frame time would fail.
    EXPECT_NEAR(engine.GetTime().SmoothDeltaTime(), 0.02f, 0.005f);
}

namespace {

// Writes one three-character entry per Update: D for pressed in this frame, H for held, U for
// released in this frame, and a dash where the answer is no.
struct PointerProbe : Component {
    std::vector<std::string> seen;
    void Update() override {
        Input& in = GetEngine().GetInput();
        std::string s;
        s += in.PointerDown() ? "D" : "-";
        s += in.PointerHeld() ? "H" : "-";
        s += in.PointerUp() ? "U" : "-";
        seen.push_back(s);
    }
};

} // namespace

TEST(Input, EdgesLastExactlyOneFrame) {
    struct Case {
        const char* name;
        bool touch;
    };
    for (const Case c : {Case{"mouse", false}, Case{"touch", true}}) {
        Engine engine(QuietConfig());
        auto& probe = engine.GetScene().CreateObject("p").AddComponent<PointerProbe>();
        Input& in = engine.GetInput();
        auto press = [&](bool down, Vector2 at) {
            if (c.touch) {
                in.FeedTouch(3, down ? TouchPhase::Began : TouchPhase::Ended, at);
            } else {
                // The position goes in before the button, so that the press or release happens at
                // the new place.
                in.FeedMousePosition(at);
                in.FeedMouseButton(0, down);
            }
        };
        engine.Frame(0.02); // starts the probe
        press(true, {10, 20});
        engine.Frame(0.02);
        EXPECT_EQ(in.PointerPosition(), Vector2(10, 20)) << c.name;
        engine.Frame(0.02);
        press(false, {30, 40});
        engine.Frame(0.02);
        engine.Frame(0.02);
        // Pressed and released between the same two frames: both edges are seen.
        press(true, {1, 1});
        press(false, {1, 1});
        engine.Frame(0.02);
        // The last entry has no H: both edges are reported, but held is the state after the last
        // event, which was a release.
        EXPECT_EQ(probe.seen, (std::vector<std::string>{"---", "DH-", "-H-", "--U", "---", "D-U"})) << c.name;
    }
}

// The pointer's presses and releases between two frames reach the frame in order, with where each happened.
TEST(Input, PointerEdgesComeInOrderWithTheirPlaces) {
    struct Case {
        const char* name;
        bool heldBefore;
        std::vector<bool> fed; // true: press, false: release; at x = 1, 2, 3...
        const char* expected;  // D or U with its x
    } cases[] = {
        {"a click", false, {true, false}, "D1U2"},
        {"a release and the next press", true, {false, true}, "U1D2"},
        {"a release, a click", true, {false, true, false}, "U1D2U3"},
        {"a press held", false, {true}, "D1"},
        {"past the bound whole clicks go, the end state stays",
         false,
         {true, false, true, false, true, false, true, false, true, false, true},
         "D1U2D3U4D5U6D11"},
    };
    for (const Case& c : cases) {
        for (bool touch : {false, true}) {
            Engine engine(QuietConfig());
            Input& in = engine.GetInput();
            auto feed = [&](bool down, float x) {
                if (touch) {
                    in.FeedTouch(4, down ? TouchPhase::Began : TouchPhase::Ended, {x, 0});
                } else {
                    in.FeedMousePosition({x, 0});
                    in.FeedMouseButton(0, down);
                }
            };
            // The frame below uses up this press, so the pointer is held from the start without
            // adding an edge to the compared text.
            if (c.heldBefore) {
                feed(true, 0);
            }
            engine.Frame(0.02);
            for (size_t i = 0; i < c.fed.size(); ++i) {
                feed(c.fed[i], static_cast<float>(i + 1));
            }
            engine.Frame(0.02);
            std::string seen;
            for (const Input::PointerEdge& e : in.PointerEdges()) {
                seen += (e.down ? "D" : "U") + std::to_string(static_cast<int>(e.position.x));
            }
            // In the long case eleven edges go in and seven come out. The clicks at 7-8 and 9-10
            // are dropped as pairs, so presses and releases still alternate and the final press at
            // 11 is kept.
            EXPECT_EQ(seen, c.expected) << c.name << (touch ? " (touch)" : " (mouse)");
            EXPECT_EQ(in.PointerHeld(), c.fed.back()) << c.name;
            engine.Frame(0.02);
            EXPECT_TRUE(in.PointerEdges().empty()) << c.name << ": edges last one frame";
        }
    }
}

TEST(Input, FirstTouchIsThePrimaryPointer) {
    Engine engine(QuietConfig());
    Input& in = engine.GetInput();
    in.FeedTouch(1, TouchPhase::Began, {5, 5});
    in.FeedTouch(2, TouchPhase::Began, {9, 9});
    engine.Frame(0.02);
    EXPECT_EQ(in.TouchCount(), 2);
    EXPECT_EQ(in.PointerPosition(), Vector2(5, 5));
    in.FeedTouch(2, TouchPhase::Ended, {9, 9});
    engine.Frame(0.02);
    EXPECT_FALSE(in.PointerUp()); // the second finger is not the pointer
    EXPECT_TRUE(in.PointerHeld());
    in.FeedKey(KeyCode::Space, true);
    engine.Frame(0.02);
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(in.GetKey(KeyCode::Space));
    // With no new event the key stays held, but its down edge is gone.
    engine.Frame(0.02);
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(in.GetKey(KeyCode::Space));
}

TEST(Log, ChannelsSinksAndThreads) {
    Log log(false);
    LogCapture capture(log);
    // A sink that writes to the log again, or throws, neither hangs nor loses the others' lines.
    log.AddSink([&log](LogLevel, std::string_view text) {
        // The nested line has a different text from the one tested for, so it cannot set off this
        // branch again.
        if (text == "echo") {
            log.Warning("echo again");
        }
    });
    log.AddSink([](LogLevel, std::string_view text) {
        if (text == "throw") {
            throw std::runtime_error("sink failed");
        }
    });
    log.Info("echo");
    log.Error("throw");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the threads run; log can be a reference
        // because the threads are joined before it goes away.
        writers.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i) {
                log.Warning("thread " + std::to_string(t));
            }
        });
    }
    // Joining first makes sure that all lines are written before the capture is read.
    for (auto& w : writers) {
        w.join();
    }
    const auto lines = capture.Lines();
    // Two lines come from this thread and 4 * 200 from the writers; neither the nested line nor
    // the failing sink adds one.
    ASSERT_EQ(lines.size(), 802u);
    // The first two lines were written before any thread started, so their places are fixed; the
    // writers' lines may mix in any order.
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[0].text, "echo");
    EXPECT_EQ(lines[1].level, LogLevel::Error);
    EXPECT_FALSE(capture.Contains("echo again"));
    EXPECT_TRUE(capture.Contains("thread 3", LogLevel::Warning));
}

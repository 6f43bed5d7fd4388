/*
 * Drives routines, which are coroutines started on a component, through an engine stepped by hand
 * with fixed frame times. Starting one runs it at once up to its first wait; a later Frame call
 * may then resume it, and the tests observe this through flags, counters and journals the routines
 * write to. Covered are when each kind of wait ends, how nested routines hand control back, and
 * what ends a routine early: its host, an exception or a stop call. Each test, or each case in a
 * table, builds its own engine, so frame counts start from zero.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Recorder.h"

using namespace engine;

namespace {

class Host : public Component {};

// Counts frames until a routine that waited for `wait` resumes.
template <class W> int FramesUntilResumed(Engine& engine, Host& host, W wait, double frameDelta, int limit = 1000) {
    bool resumed = false;
    // The lambda captures nothing and takes all it needs as parameters: a coroutine copies its
    // parameters into its own frame, while captures would live in the lambda object and die with
    // it.
    auto body = [](W w, bool* flag) -> Routine {
        co_await std::move(w);
        *flag = true;
    };
    host.StartRoutine(body(std::move(wait), &resumed));
    // StartRoutine has already run the body up to its wait, so frame 1 is the first that can end
    // it.
    for (int frame = 1; frame <= limit; ++frame) {
        engine.Frame(frameDelta);
        if (resumed) {
            return frame;
        }
    }
    // The routine is still waiting and holds a pointer to the local flag, so the caller must not
    // run more frames on this engine after a -1.
    return -1;
}

} // namespace

TEST(Routines, GameTimeAndRealTimeWaits) {
    struct Case {
        const char* name;
        bool realtime;
        float seconds;
        float timeScale;
        double frameDelta;
        int frames; // -1: never within the limit
    };
    const Case cases[] = {
        {"game 1s at scale 1", false, 1.0f, 1.0f, 0.25, 4},  {"game 1s at scale 0.5", false, 1.0f, 0.5f, 0.25, 8},
        {"game 1s at scale 0", false, 1.0f, 0.0f, 0.25, -1}, {"game 0s waits one frame", false, 0.0f, 1.0f, 0.25, 1},
        {"real 1s at scale 1", true, 1.0f, 1.0f, 0.25, 4},   {"real 1s at scale 0", true, 1.0f, 0.0f, 0.25, 4},
        {"real 1s at scale 2", true, 1.0f, 2.0f, 0.25, 4},
    };
    // At scale 0.5 a 0.25 s frame adds 0.125 s of game time, so one second takes 8 frames; real
    // time ignores the scale and takes 4. These fractions are exact in binary, so no rounding
    // shifts the count.
    for (const Case& c : cases) {
        Engine engine(QuietConfig());
        Host& host = engine.GetScene().CreateObject("h").AddComponent<Host>();
        engine.GetTime().SetTimeScale(c.timeScale);
        // The limit of 40 frames is 10 s of real time, ample for every wait that can end, so only
        // the game wait at scale 0 gives -1.
        const int frames = c.realtime
                               ? FramesUntilResumed(engine, host, WaitForSecondsRealtime{c.seconds}, c.frameDelta, 40)
                               : FramesUntilResumed(engine, host, WaitForSeconds{c.seconds}, c.frameDelta, 40);
        EXPECT_EQ(frames, c.frames) << c.name;
    }
}

TEST(Routines, ConditionWaits) {
    Engine engine(QuietConfig());
    Host& host = engine.GetScene().CreateObject("h").AddComponent<Host>();
    int counter = 0;
    bool until = false;
    bool whileDone = false;
    auto a = [](int* c, bool* done) -> Routine {
        co_await WaitUntil{[c] { return *c >= 3; }};
        *done = true;
    };
    auto b = [](int* c, bool* done) -> Routine {
        co_await WaitWhile{[c] { return *c < 5; }};
        *done = true;
    };
    host.StartRoutine(a(&counter, &until));
    host.StartRoutine(b(&counter, &whileDone));
    // The counter is raised before each frame, so the third frame sees 3: enough for the first
    // condition, while 3 < 5 still holds the second back.
    for (int i = 0; i < 3; ++i) {
        ++counter;
        engine.Frame(0.02);
    }
    EXPECT_TRUE(until);
    EXPECT_FALSE(whileDone);
    counter = 5;
    engine.Frame(0.02);
    EXPECT_TRUE(whileDone);
}

TEST(Routines, AwaitingAnotherRoutineResumesInTheFrameItEnds) {
    Engine engine(QuietConfig());
    Host& host = engine.GetScene().CreateObject("h").AddComponent<Host>();
    std::vector<std::string> order;
    // Tags each entry with the frame count, so that order and timing are checked together.
    auto note = [&engine](std::vector<std::string>* o, const char* what) {
        o->push_back(std::string(what) + "@" + std::to_string(engine.GetTime().FrameCount()));
    };
    auto grandchild = [note](std::vector<std::string>* o) -> Routine {
        // Started at frame count 0, the first wait ends in frame 1 and the second in frame 2,
        // which gives the @2 entries below.
        co_await NextFrame{};
        co_await NextFrame{};
        note(o, "grandchild-end");
    };
    auto child = [note, grandchild](std::vector<std::string>* o) -> Routine {
        note(o, "child-start");
        co_await grandchild(o);
        note(o, "child-end");
    };
    auto parent = [note, child](std::vector<std::string>* o) -> Routine {
        note(o, "parent-start");
        co_await child(o);
        note(o, "parent-end");
    };
    // Runs down through all three levels to the first NextFrame before any frame is stepped, hence
    // the two entries at @0.
    host.StartRoutine(parent(&order));
    for (int i = 0; i < 5; ++i) {
        engine.Frame(0.02);
    }
    // Each level goes on in the frame the level below ended in: a chain of awaits costs no frame per level.
    EXPECT_EQ(order, (std::vector<std::string>{"parent-start@0", "child-start@0", "grandchild-end@2", "child-end@2",
                                               "parent-end@2"}));
}

TEST(Routines, EndWithTheirHost) {
    struct Case {
        const char* name;
        int how; // 0 stop one, 1 stop all, 2 deactivate, 3 destroy object, 4 destroy component
    };
    for (const Case c : {Case{"StopRoutine", 0}, Case{"StopAllRoutines", 1}, Case{"deactivate", 2},
                         Case{"destroy object", 3}, Case{"destroy component", 4}}) {
        Engine engine(QuietConfig());
        GameObject& o = engine.GetScene().CreateObject("h");
        Host& host = o.AddComponent<Host>();
        int ticks = 0;
        auto loop = [](int* t) -> Routine {
            for (;;) {
                ++*t;
                co_await NextFrame{};
            }
        };
        RoutineHandle h = host.StartRoutine(loop(&ticks));
        engine.Frame(0.02);
        // One tick at the start and one in the frame make 2; the count must stay there once the
        // routine has been ended.
        const int before = ticks;
        EXPECT_TRUE(host.IsRoutineRunning(h)) << c.name;
        switch (c.how) {
        case 0:
            host.StopRoutine(h);
            break;
        case 1:
            host.StopAllRoutines();
            break;
        case 2:
            o.SetActive(false);
            break;
        case 3:
            // From here on o and host refer to destroyed objects, so the checks after the switch
            // use only ticks and the engine.
            engine.GetScene().DestroyImmediate(&o);
            break;
        case 4:
            engine.GetScene().DestroyImmediate(&host);
            break;
        }
        engine.Frame(0.02);
        engine.Frame(0.02);
        EXPECT_EQ(ticks, before) << c.name;
        // A count of zero shows that the routine was removed, not just left suspended.
        EXPECT_EQ(engine.GetRoutines().Count(), 0) << c.name;
    }
}

TEST(Routines, RoutineMayDestroyItsOwnHost) {
    Engine engine(QuietConfig());
    GameObject& o = engine.GetScene().CreateObject("h");
    Host& host = o.AddComponent<Host>();
    bool after = false;
    auto selfDestruct = [](GameObject* obj, bool* a) -> Routine {
        co_await NextFrame{};
        // The host dies while its routine is running. A coroutine can be destroyed only while
        // suspended, so this one runs on to its next wait and must not be resumed from it.
        obj->GetScene().DestroyImmediate(obj);
        co_await NextFrame{};
        *a = true;
    };
    host.StartRoutine(selfDestruct(&o, &after));
    for (int i = 0; i < 4; ++i) {
        engine.Frame(0.02);
    }
    EXPECT_FALSE(after);
    EXPECT_EQ(engine.GetRoutines().Count(), 0);
}

TEST(Routines, CannotStartOnInactiveObjectAndExceptionsEndTheRoutine) {
    Engine engine(QuietConfig());
    LogCapture log(engine.GetLog());
    GameObject& o = engine.GetScene().CreateObject("h");
    Host& host = o.AddComponent<Host>();
    auto thrower = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("routine failed");
    };
    host.StartRoutine(thrower());
    engine.Frame(0.02);
    // The first frame resumes the routine and makes it throw; the second shows that the engine can
    // still be stepped afterwards.
    engine.Frame(0.02);
    EXPECT_TRUE(log.Contains("routine failed", LogLevel::Error));
    EXPECT_EQ(engine.GetRoutines().Count(), 0);

    o.SetActive(false);
    // A refused start gives an invalid handle and a warning, not an exception.
    EXPECT_FALSE(host.StartRoutine(thrower()).Valid());
    EXPECT_TRUE(log.Contains("inactive", LogLevel::Warning));
}

TEST(Routines, ConditionsThatStopOrThrowEndOnlyTheirRoutine) {
    Engine engine(QuietConfig());
    LogCapture log(engine.GetLog());
    GameObject& o = engine.GetScene().CreateObject("h");
    Host& host = o.AddComponent<Host>();
    GameObject& other = engine.GetScene().CreateObject("other");
    Host& survivor = other.AddComponent<Host>();
    bool reached = false;
    int ticks = 0;
    auto selfStopping = [](Host* h, bool* r) -> Routine {
        // The condition destroys its own host and then returns true. The routine must still not go
        // on, because the host it belongs to is gone.
        co_await WaitUntil{[h] {
            h->GetScene().DestroyImmediate(&h->GetGameObject());
            return true;
        }};
        *r = true;
    };
    auto throwing = [](bool* r) -> Routine {
        // An exception from a condition is logged and ends this routine alone; the loop started on
        // the same host keeps ticking.
        co_await WaitUntil{[]() -> bool { throw std::runtime_error("bad condition"); }};
        *r = true;
    };
    auto loop = [](int* t) -> Routine {
        for (;;) {
            ++*t;
            co_await NextFrame{};
        }
    };
    host.StartRoutine(selfStopping(&host, &reached));
    survivor.StartRoutine(throwing(&reached));
    survivor.StartRoutine(loop(&ticks));
    for (int i = 0; i < 3; ++i) {
        engine.Frame(0.02);
    }
    EXPECT_FALSE(reached);
    EXPECT_TRUE(log.Contains("bad condition", LogLevel::Error));
    EXPECT_EQ(engine.GetRoutines().Count(), 1);
    // One tick at the start plus one in each of the three frames.
    EXPECT_EQ(ticks, 4);
}

TEST(Routines, WorkWaitsGoOnInTheFrameOrBetweenFramesOnceTheWorkHasEnded) {
    std::vector<std::string> j; // outlives the engine: quitting still writes to it
    Engine engine(QuietConfig());
    auto& r = engine.GetScene().CreateObject("r").AddComponent<Recorder>();
    r.journal = &j;
    r.id = "r";
    Host& host = engine.GetScene().CreateObject("h").AddComponent<Host>();
    // A Ref compares equal to null once its object is destroyed, so it can still be tested after
    // the destroy, where a plain reference could not.
    const Ref<GameObject> doomed = engine.GetScene().CreateObject("doomed");
    bool doneAlready = true, doneA = false, doneB = false;
    std::thread::id resumedOn;
    auto note = [&](const std::string& what) {
        j.push_back(what + "@" + std::to_string(engine.GetTime().FrameCount()));
        resumedOn = std::this_thread::get_id();
    };
    // Nested as a download is: the parent goes on with its child.
    auto work = [&](bool* done, std::string name) -> Routine {
        // The closure copies the pointer, not the flag, so setting the flag outside is seen the
        // next time the wait is looked at.
        co_await WaitForWork{[done] { return *done; }};
        note(name);
    };
    // These lambdas capture by reference, and the coroutine reaches its captures through the
    // lambda object, so the lambdas must stay alive while their routines run.
    auto parent = [&]() -> Routine {
        co_await work(&doneA, "a");
        note("parent of a");
        engine.GetScene().Destroy(doomed.Get());
        co_await NextFrame{};
        note("parent of a, next frame");
    };
    auto untilA = [&]() -> Routine {
        co_await WaitUntil{[&] { return doneA; }};
        note("until a");
    };

    host.StartRoutine(work(&doneAlready, "done already"));
    EXPECT_EQ(j, (std::vector<std::string>{"done already@0"})) << "work that has ended costs no wait";
    host.StartRoutine(parent());
    host.StartRoutine(work(&doneB, "b"));
    host.StartRoutine(untilA());
    engine.Frame(0.02);
    j.clear();

    // Between frames only work that has ended goes on, in starting order; no notification, and time stands still.
    const int frame = engine.GetTime().FrameCount();
    const double realtime = engine.GetTime().RealtimeSinceStartup(), gameTime = engine.GetTime().GameTime();
    const float delta = engine.GetTime().DeltaTime();
    engine.ServeBetweenFrames();
    EXPECT_TRUE(j.empty()) << "nothing has ended yet";
    // Only a and its parent go on: b's work has not ended, and the WaitUntil on the same flag is
    // not looked at between frames.
    doneA = true;
    engine.ServeBetweenFrames();
    EXPECT_EQ(j, (std::vector<std::string>{"a@1", "parent of a@1"}));
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    EXPECT_EQ(engine.GetTime().FrameCount(), frame);
    EXPECT_EQ(engine.GetTime().RealtimeSinceStartup(), realtime);
    EXPECT_EQ(engine.GetTime().GameTime(), gameTime);
    EXPECT_EQ(engine.GetTime().DeltaTime(), delta);
    EXPECT_TRUE(doomed != nullptr) << "a destroy asked for between frames waits for the frame's end";
    EXPECT_FALSE(engine.InFrame());

    // In a frame a work wait is looked at where WaitUntil is, after the frame ticks.
    doneB = true;
    j.clear();
    // The parent's NextFrame, asked for between frames, ends in this frame 2. Routines resume
    // between Update and LateUpdate in starting order: parent, b, until a.
    engine.Frame(0.02);
    EXPECT_EQ(j, (std::vector<std::string>{"r:FixedUpdate", "r:Update", "parent of a, next frame@2", "b@2", "until a@2",
                                           "r:LateUpdate"}));
    EXPECT_TRUE(doomed == nullptr);
    EXPECT_EQ(engine.GetRoutines().Count(), 0);
}

/*
 * Checks that the time between frames is waited out in full while wakes from other threads are
 * still served. The first test replaces both the clock and the wait with a script, so it needs no
 * real time and can compare each requested wait. The second uses the queue's real wait and a
 * second thread, and shows that a routine waiting for work resumes inside the gap, on the thread
 * that runs the frames.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Recorder.h"

using namespace engine;

namespace {

class Host : public Component {};

// A clock that moves only when the gap waits: to the next wake within the wait, else by the whole wait.
struct ScriptedWakes {
    double now = 100.0;
    std::vector<double> wakes; // seconds after the start, in order
    std::vector<double> asked; // every wait's seconds
    size_t next = 0;

    FrameGap::Now Clock() {
        return [this] { return now; };
    }
    FrameGap::WaitForWake Waiter() {
        return [this](double seconds) {
            asked.push_back(seconds);
            // The comparison is strict, so a wake falling exactly on the end of the wait counts as
            // a timeout. A wake beyond the end is not consumed.
            if (next < wakes.size() && 100.0 + wakes[next] < now + seconds) {
                now = 100.0 + wakes[next++];
                return true;
            }
            now += seconds;
            return false;
        };
    }
};

} // namespace

TEST(FrameGap, WaitsOutTheGapServingTheEngineAtEachWake) {
    struct Case {
        const char* name;
        double gap;
        std::vector<double> wakes;
        int served;
        std::vector<double> asked;
    };
    // In the two-wake case the first wait asks for 0.010. The wake at 0.002 leaves 0.008, and the
    // one at 0.005 leaves 0.005, which runs out unbroken.
    const Case cases[] = {
        {"no wake: one wait", 0.010, {}, 0, {0.010}},
        {"two wakes: served twice, then the rest", 0.010, {0.002, 0.005}, 2, {0.010, 0.008, 0.005}},
        {"a wake at once", 0.010, {0.0}, 1, {0.010, 0.010}},
        {"a wake after the gap is the next gap's", 0.010, {0.015}, 0, {0.010}},
        {"no gap", 0.0, {0.0}, 0, {}},
        {"a negative gap", -1.0, {0.0}, 0, {}},
    };
    for (const Case& c : cases) {
        Engine engine(QuietConfig());
        engine.Start();
        ScriptedWakes script;
        script.wakes = c.wakes;
        FrameGap gap(engine, script.Clock(), script.Waiter());
        gap.Wait(c.gap);
        EXPECT_EQ(gap.Served(), c.served) << c.name;
        ASSERT_EQ(script.asked.size(), c.asked.size()) << c.name;
        for (size_t i = 0; i < c.asked.size(); ++i)
            EXPECT_NEAR(script.asked[i], c.asked[i], 1e-9) << c.name << " wait " << i;
        EXPECT_NEAR(script.now, 100.0 + (c.gap > 0 ? c.gap : 0.0), 1e-9) << c.name << ": ends with the gap";
    }
}

TEST(FrameGap, WorkEndedOnAnotherThreadGoesOnInTheGapOnTheFrameLoopsThread) {
    Engine engine(QuietConfig());
    Host& host = engine.GetScene().CreateObject("h").AddComponent<Host>();
    std::atomic<bool> done{false};
    bool resumed = false;
    int resumedInFrame = -1;
    std::thread::id resumedOn;
    auto waiting = [&]() -> Routine {
        co_await WaitForWork{[&] { return done.load(); }};
        resumed = true;
        resumedInFrame = engine.GetTime().FrameCount();
        resumedOn = std::this_thread::get_id();
    };
    host.StartRoutine(waiting());
    engine.Frame(0.02);
    std::thread worker([&] {
        // The flag is set before the wake, so whoever is woken finds the work already done.
        done = true;
        engine.GetMainThreadQueue().Wake();
    });
    // The real queue's wait; a clock that says the gap is over once it has been waited on once.
    int readings = 0;
    // The first reading gives 0 as the start and later ones give 60, which is past the 30-second
    // gap, so the loop ends after one wait.
    FrameGap gap(engine, [&] { return readings++ == 0 ? 0.0 : 60.0; });
    gap.Wait(30.0);
    worker.join();
    EXPECT_TRUE(resumed);
    EXPECT_EQ(gap.Served(), 1);
    EXPECT_EQ(resumedInFrame, 1) << "before the next frame";
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

/*
 * Checks the queue that carries work from other threads to the thread running the frames. Posted
 * work is held until a drain, either at the start of a frame or by a direct call, and then runs in
 * posting order. The same queue lets the frame thread sleep between frames until a wake or a post
 * arrives, without running the work while it waits.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Recorder.h"

using namespace engine;

TEST(MainThreadQueue, WorkFromOtherThreadsRunsAtTheStartOfTheNextFrameInPostingOrder) {
    std::vector<std::string> j; // outlives the engine: quitting still writes to it
    Engine engine(QuietConfig());
    auto& r = engine.GetScene().CreateObject("r").AddComponent<Recorder>();
    r.journal = &j;
    r.id = "r";
    MainThreadQueue& queue = engine.GetMainThreadQueue();
    EXPECT_FALSE(queue.OnFrameLoop()); // nothing drained yet

    std::vector<std::thread::id> ranOn;
    // Each posting thread gets its own list, because the order within one thread is fixed but the
    // interleaving of the two is not.
    std::vector<int> byFirst, bySecond;
    auto post = [&](std::vector<int>& into) {
        for (int i = 0; i < 100; ++i)
            queue.Post([&, i] {
                ranOn.push_back(std::this_thread::get_id());
                into.push_back(i);
            });
    };
    std::thread first(post, std::ref(byFirst));
    std::thread second(post, std::ref(bySecond));
    first.join();
    second.join();
    queue.Post({}); // ignored
    queue.Post([&] {
        j.push_back("posted");
        // Posted while the queue is being drained, so it stays for the next frame. That is why the
        // count is 1 after this frame and not 0.
        queue.Post([&] { j.push_back("posted by posted work"); });
    });
    // Two threads with 100 each plus the last post make 201. The empty one is not counted.
    EXPECT_EQ(queue.Count(), 201u);
    EXPECT_TRUE(byFirst.empty());

    engine.Frame(0.02);
    EXPECT_EQ(std::vector<std::string>(j.begin(), j.begin() + 2), (std::vector<std::string>{"posted", "r:Start"}));
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[i] = i;
    EXPECT_EQ(byFirst, expected);
    EXPECT_EQ(bySecond, expected);
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(200, std::this_thread::get_id()));
    EXPECT_TRUE(queue.OnFrameLoop());
    EXPECT_EQ(queue.Count(), 1u);

    j.clear();
    engine.Frame(0.02);
    EXPECT_EQ(j.front(), "posted by posted work");
    EXPECT_EQ(queue.Count(), 0u);

    bool otherThreadIsFrameLoop = true;
    std::thread([&] { otherThreadIsFrameLoop = queue.OnFrameLoop(); }).join();
    EXPECT_FALSE(otherThreadIsFrameLoop);
}

TEST(MainThreadQueue, WorkThatThrowsIsLoggedAndTheRestRuns) {
    Log log(false);
    LogCapture capture(log);
    MainThreadQueue queue(log);
    int ran = 0;
    queue.Post([] { throw std::runtime_error("boom"); });
    // Something that is not a std::exception has no message to log, so it must take the path with
    // the fixed text.
    queue.Post([] { throw 7; });
    queue.Post([&] { ++ran; });
    queue.Drain();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(capture.Contains("Main-thread work threw: boom", LogLevel::Error));
    EXPECT_TRUE(capture.Contains("Main-thread work threw an unknown exception", LogLevel::Error));
    queue.Drain(); // nothing is run twice
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadQueue, WakesAndPostsEndTheWaitBetweenFramesOnceEach) {
    Log log(false);
    MainThreadQueue queue(log);
    EXPECT_FALSE(queue.WaitForWake(0.001)) << "nothing woke it";
    queue.Post({});
    EXPECT_FALSE(queue.WaitForWake(0.0)) << "empty work is no wake";

    // A wake that comes before the wait is not lost, and two wakes before one wait are one.
    std::thread([&] {
        queue.Wake();
        queue.Wake();
    }).join();
    EXPECT_TRUE(queue.WaitForWake(0.0));
    EXPECT_FALSE(queue.WaitForWake(0.0));

    // One that comes during the wait ends it; the time given is only the longest it may take.
    for (const bool post : {false, true}) {
        // The thread may act before or during the wait, and both must end it with true. The 60
        // seconds would pass only if the wake were lost.
        std::thread other([&] {
            if (post) {
                queue.Post([] {});
            } else {
                queue.Wake();
            }
        });
        EXPECT_TRUE(queue.WaitForWake(60.0)) << (post ? "post" : "wake");
        other.join();
    }
    // Only the second round posted work, and it is still queued, as nothing here drains the queue.
    EXPECT_EQ(queue.Count(), 1u) << "waiting runs nothing";
}

/*
 * Drives a main-thread work dispatcher tick by tick, then small scene components on a real engine.
 * Work is added to a PendingList from the test thread or from workers; one tick moves it to the
 * active list and a later tick runs it once its delay has passed. The rig calls Tick by hand with
 * chosen deltas, while the engine-based dispatcher tests let Frame do it and send posts from other
 * threads through the engine's own queue. The component tests attach a component to an object,
 * advance frames by a fixed delta and check the outcome.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/Button.h"
#include "sdk/core/EndlessRotateBehaviour.h"
#include "sdk/core/Extentions.h"
#include "sdk/core/KeepAcrossScenesBehaviour.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "sdk/core/SendToUrlBehaviour.h"
#include "sdk/core/VQLogger.h"

using namespace VeyraSDK::Scripts;

namespace {

// Members are built in declaration order and point at those above them: capture and logger use
// log, and dispatcher holds pointers to pending and logger. Keep that order. No engine is
// involved, so time passes only through Tick.
struct DispatcherRig {
    engine::Log log{false};
    engine::LogCapture capture{log};
    SdkLogger logger{&log, [] { return std::optional<bool>(true); }};
    MainThreadDispatcher::PendingList pending;
    MainThreadDispatcher dispatcher{&pending, &logger};
    void Tick(float scaled = 0.016f, float unscaled = 0.016f) { dispatcher.Tick(scaled, unscaled); }
};

} // namespace

TEST(MainThreadDispatcher, PostedWorkRunsInTheSecondTickAfterPosting) {
    DispatcherRig rig;
    std::atomic<int> ran{0};
    // The worker is joined before the first tick, so its post is certain to be in the list by then
    // and the tick counts below are exact.
    std::thread worker([&] { rig.pending.Add([&] { ran.fetch_add(1); }, 0.0f, false); });
    worker.join();
    rig.Tick(); // moves it to the active list
    EXPECT_EQ(ran.load(), 0);
    rig.Tick();
    EXPECT_EQ(ran.load(), 1);
    rig.Tick();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(rig.dispatcher.ActiveCount(), 0u);
}

TEST(MainThreadDispatcher, WorkPostedByACallbackNeverRunsInTheSameTick) {
    DispatcherRig rig;
    std::vector<std::string> order;
    rig.pending.Add(
        [&] {
            order.push_back("a");
            rig.pending.Add([&] { order.push_back("inner"); }, 0.0f, false);
        },
        0.0f, false);
    rig.pending.Add([&] { order.push_back("b"); }, 0.0f, false);
    rig.Tick();
    rig.Tick();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    // A tick runs its active list before it takes in the pending one. "inner" is posted while the
    // second tick runs "a", is taken in at the end of that tick and runs in the third, so a
    // callback that reposts itself cannot keep one tick going forever.
    rig.Tick();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "inner"}));
}

TEST(MainThreadDispatcher, ScaledDelayWaitsForGameTime) {
    DispatcherRig rig;
    int ran = 0;
    // The last argument picks the clock: true counts the scaled delta, false the unscaled one.
    rig.pending.Add([&] { ++ran; }, 1.0f, true);
    rig.Tick();
    for (int i = 0; i < 100; ++i)
        rig.Tick(0.0f, 0.1f); // time scale 0: ten real seconds, no game time
    EXPECT_EQ(ran, 0);
    // Nine ticks of 0.1 give 0.9 s of game time, short of the 1.0 s delay. Even with the 0.016 of
    // the first tick added it would be 0.916.
    for (int i = 0; i < 9; ++i)
        rig.Tick(0.1f, 0.1f);
    EXPECT_EQ(ran, 0);
    // This brings the sum to 1.01. The extra hundredth keeps the test clear of float rounding, as
    // ten steps of 0.1 need not add up to exactly 1.
    rig.Tick(0.11f, 0.11f);
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadDispatcher, UnscaledDelayCountsRealFrameTime) {
    DispatcherRig rig;
    int ran = 0;
    rig.pending.Add([&] { ++ran; }, 0.5f, false);
    rig.Tick();
    // Game time stands still here, so just the unscaled delta can move the delay on: 0.4 s after
    // this loop, 0.51 s after the next tick, against a delay of 0.5 s.
    for (int i = 0; i < 4; ++i)
        rig.Tick(0.0f, 0.1f);
    EXPECT_EQ(ran, 0);
    rig.Tick(0.0f, 0.11f);
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadDispatcher, ThrowingCallbackIsLoggedAndRetriedNullIgnored) {
    DispatcherRig rig;
    int calls = 0;
    int after = 0;
    rig.pending.Add(nullptr, 0.0f, false);
    rig.pending.Add(
        [&] {
            ++calls;
            // Fails on the first two calls and succeeds on the third, so the record has to stay on
            // the active list after a throw and leave it after a normal return.
            if (calls < 3) throw std::runtime_error("boom");
        },
        0.0f, false);
    rig.pending.Add([&] { ++after; }, 0.0f, false);
    // Three posts were made but two are counted: the null callback is dropped on Add, not when its
    // turn comes.
    EXPECT_EQ(rig.pending.Count(), 2u);
    rig.Tick();
    rig.Tick();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(after, 1); // the others of the tick still run
    // The retries come one per tick: calls is 1 after the second tick, 2 after the third and 3
    // after the fourth. The fifth tick below shows that the successful call was the last.
    rig.Tick();
    rig.Tick();
    EXPECT_EQ(calls, 3);
    rig.Tick();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(after, 1);
    // The logged line holds the exception's message first, then its type and message again in the
    // trace part.
    EXPECT_TRUE(rig.capture.Contains("[VeyraSDK] [VEYRA-ERROR] boom, Stack Trace: \nstd::runtime_error: boom",
                                     engine::LogLevel::Error));
}

TEST(MainThreadDispatcher, ManyThreadsPostWhileTheFrameLoopTicks) {
    DispatcherRig rig;
    std::atomic<int> ran{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                rig.pending.Add([&] { ran.fetch_add(1); }, 0.0f, false);
        });
    // These ticks race with the workers, so how many callbacks they run differs from one run to
    // the next. Nothing is checked until the threads are joined.
    for (int i = 0; i < 50; ++i)
        rig.Tick();
    for (auto& w : workers)
        w.join();
    // One tick takes in whatever was posted after the loop's last tick and the next runs it. The
    // total must be 4 threads times 200 posts, 800, with none lost or run twice.
    rig.Tick();
    rig.Tick();
    EXPECT_EQ(ran.load(), 800);
}

TEST(MainThreadDispatcher, OnAnEngineOtherThreadsPostThroughTheEnginesQueueWithTheSameTicks) {
    engine::Engine engine(engine::EngineConfig{0x5EED, false});
    MainThreadDispatcher::PendingList pending;
    engine.GetScene().CreateObject("dispatcher").AddComponent<MainThreadDispatcher>(&pending);
    engine.Frame(0.016); // starts the dispatcher
    std::vector<std::string> order;
    std::thread([&] { pending.Add([&] { order.push_back("worker"); }, 0.0f, false); }).join();
    // With a dispatcher running on an engine, a post from another thread waits in the engine's
    // queue and not in the list until the next frame.
    EXPECT_EQ(engine.GetMainThreadQueue().Count(), 1u);
    EXPECT_EQ(pending.Count(), 0u);
    pending.Add(
        [&] {
            order.push_back("frame loop");
            pending.Add([&] { order.push_back("inner"); }, 0.0f, false);
        },
        0.0f, false);
    EXPECT_EQ(engine.GetMainThreadQueue().Count(), 1u); // posted on the frame loop: no hop
    engine.Frame(0.016);                                // both move to the active list
    EXPECT_TRUE(order.empty());
    engine.Frame(0.016);
    // The order of posting holds although the two posts took different roads, one through the
    // engine's queue and one straight into the list.
    EXPECT_EQ(order, (std::vector<std::string>{"worker", "frame loop"}));
    engine.Frame(0.016);
    EXPECT_EQ(order, (std::vector<std::string>{"worker", "frame loop", "inner"}));

    // Once the engine's objects are gone the list holds posts again, for the next dispatcher.
    engine.Quit();
    std::thread([&] { pending.Add([] {}, 0.0f, false); }).join();
    EXPECT_EQ(pending.Count(), 1u);
}

TEST(MainThreadDispatcher, AClosedListDropsWhatWaitsWhatIsOnItsWayAndEveryLaterPost) {
    engine::Engine engine(engine::EngineConfig{0x5EED, false});
    MainThreadDispatcher::PendingList pending;
    engine.GetScene().CreateObject("dispatcher").AddComponent<MainThreadDispatcher>(&pending);
    engine.Frame(0.016);
    int ran = 0;
    pending.Add([&] { ++ran; }, 0.0f, false); // waits in the list
    std::thread([&] { pending.Add([&] { ++ran; }, 0.0f, false); }).join();
    EXPECT_EQ(engine.GetMainThreadQueue().Count(), 1u); // on its way through the engine's queue
    // A record that posts as it goes (its captures' destructors) does not come back into a held lock.
    struct PostsWhenGone {
        MainThreadDispatcher::PendingList* list;
        // Runs when the last owner of the posted callback lets go, which happens inside Close. If
        // Close destroyed its records while holding the list's lock, this Add would wait for that
        // same lock.
        ~PostsWhenGone() {
            list->Add([] {}, 0.0f, false);
        }
    };
    // The temporary handed to make_shared is destroyed at the end of this statement and posts once
    // itself. That empty post waits in the list and is dropped by Close with the others.
    auto poster = std::make_shared<PostsWhenGone>(PostsWhenGone{&pending});
    pending.Add([poster] {}, 0.0f, false);
    // Leaves the posted callback as the sole owner, so the destructor runs when the record is
    // dropped and not at the end of the test.
    poster.reset();
    pending.Close();
    EXPECT_TRUE(pending.Closed());
    EXPECT_EQ(pending.Count(), 0u);
    std::thread([&] { pending.Add([&] { ++ran; }, 0.0f, false); }).join();
    pending.Add([&] { ++ran; }, 0.0f, false);
    EXPECT_EQ(pending.Count(), 0u);
    EXPECT_EQ(engine.GetMainThreadQueue().Count(), 1u) << "only the post made before the close";
    // An ordinary post would have run by the second frame. The third leaves room for a late one to
    // show up in ran.
    for (int i = 0; i < 3; ++i)
        engine.Frame(0.016);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(pending.Count(), 0u);
}

// ---- components on a real engine

namespace {

// Gives StartTimeOut a component to run on and has no behaviour of its own.
class Host : public engine::Component {};

// A plain interface that is no component, so the search below has to find objects by what their
// components implement.
struct Marker {
    virtual ~Marker() = default;
};
class Marked : public engine::Component, public Marker {};

// root and host are references to objects in the engine's scene, so engine must be declared first
// and they are not to be used once it is gone.
struct EngineRig {
    engine::Engine engine{engine::EngineConfig{0x5EED, false}};
    engine::GameObject& root = engine.GetScene().CreateObject("root");
    Host& host = root.AddComponent<Host>();
    void Frames(int count, double delta) {
        for (int i = 0; i < count; ++i)
            engine.Frame(delta);
    }
};

} // namespace

TEST(Extentions, StartTimeOutGivesUpAfterTheAttemptsThenActs) {
    EngineRig rig;
    int evaluations = 0;
    int actions = 0;
    double actedAt = -1;
    // Two attempts 1000 ms apart mean three evaluations, at 0, 1 and 2 s, before it gives up and
    // acts. The comma in the condition counts the call and then yields false.
    Extentions::StartTimeOut(
        rig.host, 2, 1000, [&] { return ++evaluations, false; },
        [&] {
            ++actions;
            actedAt = rig.engine.GetTime().RealtimeSinceStartup();
        });
    EXPECT_EQ(evaluations, 1); // returned at the first wait
    // Forty frames of 0.1 s are 4 s, twice what the timeout needs, so a further evaluation or a
    // second action would be noticed.
    rig.Frames(40, 0.1);
    EXPECT_EQ(evaluations, 3);
    EXPECT_EQ(actions, 1);
    EXPECT_NEAR(actedAt, 2.0, 0.15);
}

TEST(Extentions, StartTimeOutActsAtOnceWhenTheConditionHolds) {
    EngineRig rig;
    int actions = 0;
    Extentions::StartTimeOut(
        rig.host, 2, 1000, [] { return true; }, [&] { ++actions; });
    // No frame has run, so the action must have been called inside StartTimeOut itself.
    EXPECT_EQ(actions, 1);
}

TEST(Extentions, StartTimeOutStopsPollingOnceTheConditionHolds) {
    EngineRig rig;
    bool ready = false;
    int evaluations = 0;
    int actions = 0;
    Extentions::StartTimeOut(
        rig.host, 5, 500, [&] { return ++evaluations, ready; }, [&] { ++actions; });
    // At 0.6 s the checks at 0 and 0.5 s have failed. The one at 1.0 s then sees ready, and the
    // frames up to 1.6 s show that polling has ended.
    rig.Frames(6, 0.1);
    ready = true;
    rig.Frames(10, 0.1);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(evaluations, 3); // at 0, 0.5 and 1.0 s
}

TEST(Extentions, GetAllInstancesOfMonoWalksChildrenDepthFirst) {
    EngineRig rig;
    auto& scene = rig.engine.GetScene();
    engine::GameObject& parent = scene.CreateObject("parent");
    parent.AddComponent<Marked>(); // the object's own: not included
    EXPECT_TRUE(Extentions::GetAllInstancesOfMono<Marker>(parent).empty());

    engine::GameObject& a = scene.CreateObject("a", &parent);
    engine::GameObject& a1 = scene.CreateObject("a1", &a);
    engine::GameObject& b = scene.CreateObject("b", &parent);
    Marked& ma = a.AddComponent<Marked>();
    Marked& ma1 = a1.AddComponent<Marked>();
    Marked& mb = b.AddComponent<Marked>();
    // Inactive objects are included in the search, so b is still expected in the result.
    b.SetActive(false);
    const auto found = Extentions::GetAllInstancesOfMono<Marker>(parent);
    ASSERT_EQ(found.size(), 3u);
    // Marker is the second base of Marked, so the addresses are compared after conversion to
    // Marker.
    EXPECT_EQ(found[0], static_cast<Marker*>(&ma));
    EXPECT_EQ(found[1], static_cast<Marker*>(&ma1));
    EXPECT_EQ(found[2], static_cast<Marker*>(&mb));
}

TEST(KeepAcrossScenesBehaviour, OnlyTheFirstSurvives) {
    EngineRig rig;
    auto& scene = rig.engine.GetScene();
    engine::GameObject& first = scene.CreateObject("first");
    auto& keep = first.AddComponent<KeepAcrossScenesBehaviour>();
    engine::GameObject& second = scene.CreateObject("second");
    second.AddComponent<KeepAcrossScenesBehaviour>();
    // The frame below destroys the second object, so the test keeps a Ref, which then tests false,
    // where a plain reference would dangle.
    engine::Ref<engine::GameObject> secondRef(second);
    rig.Frames(1, 0.016);
    EXPECT_EQ(KeepAcrossScenesBehaviour::Instance(), &keep);
    EXPECT_TRUE(first.KeptAcrossLoads());
    EXPECT_FALSE(secondRef);
}

TEST(EndlessRotateBehaviour, TurnsBackwardsAboutZ) {
    EngineRig rig;
    engine::GameObject& spinner = rig.engine.GetScene().CreateObject("spinner");
    spinner.AddComponent<EndlessRotateBehaviour>(90.0f);
    // Half a second at 90 degrees a second is a turn of 45 degrees. One frame is worth 4.5
    // degrees, so the tolerance of 5 allows for a turn that begins a frame late.
    rig.Frames(10, 0.05);
    const float z = spinner.GetTransform().LocalEulerAngles().z;
    // About 45 degrees backwards, whichever way the angle is written.
    EXPECT_TRUE(std::abs(z - 315.0f) < 5.0f || std::abs(z + 45.0f) < 5.0f) << z;
}

TEST(SendToUrlBehaviour, OpensThePlatformsLinkOnClick) {
    struct Case {
        engine::RuntimePlatform platform;
        const char* expected;
    };
    // The Linux case shows that the first link is the fallback for platforms other than Android,
    // not just for iPhones.
    for (const Case& c : {Case{engine::RuntimePlatform::Android, "https://example.org/android"},
                          Case{engine::RuntimePlatform::IPhonePlayer, "https://example.org/ios"},
                          Case{engine::RuntimePlatform::LinuxPlayer, "https://example.org/ios"}}) {
        EngineRig rig;
        engine::UrlOpener::Options options;
        options.mode = engine::UrlOpener::Mode::Headless;
        engine::UrlOpener opener(options, nullptr);
        engine::GameObject& object = rig.engine.GetScene().CreateObject("link");
        engine::Button& button = object.AddComponent<engine::Button>();
        object.AddComponent<SendToUrlBehaviour>("https://example.org/ios", "https://example.org/android", &opener,
                                                c.platform);
        // No frame has run since the component was added, so it has to be listening to the button
        // from that moment on.
        button.Click();
        ASSERT_EQ(opener.OpenedUrls().size(), 1u);
        EXPECT_EQ(opener.OpenedUrls()[0], c.expected);
    }
}

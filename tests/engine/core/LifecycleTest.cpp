/*
 * Drives an engine by hand, one Frame call at a time, and checks which notifications reach
 * components, in which order and in which frame. Recorder components write into a journal of
 * strings, and Strip empties it between steps so that each comparison covers one step only. A
 * journal wired inside a template builder also catches Awake and OnEnable, while one wired after
 * AddComponent on a live object misses them. Small helper components provoke the special cases:
 * destroying, spawning, throwing and looping.
 */
#include <gtest/gtest.h>

#include "Recorder.h"

using namespace engine;

namespace {

// Writes the routine phases into the journal too.
class PhaseProbe : public Recorder {
public:
    void Start() override {
        // The base call comes first so that the journal shows Start before the routine's first
        // entry.
        Recorder::Start();
        StartRoutine(Phases());
    }
    Routine Phases() {
        Note("routine-begin");
        co_await NextFrame{};
        Note("after-next-frame");
        co_await WaitForEndOfFrame{};
        Note("end-of-frame");
    }
};

// Swapping hands over the entries and leaves the journal empty, while components keep their
// pointer to the same vector.
std::vector<std::string> Strip(std::vector<std::string>& journal) {
    std::vector<std::string> out;
    out.swap(journal);
    return out;
}

} // namespace

TEST(Lifecycle, NotificationsComeInTheFrameOrder) {
    std::vector<std::string> j; // outlives the engine: quitting still writes to it
    Engine engine(QuietConfig());
    engine.GetTemplates().Register("Probe", [&j](GameObject& root) {
        auto& p = root.AddComponent<PhaseProbe>();
        p.journal = &j;
        p.id = "p";
        // Nothing may arrive while the template is being built.
        j.push_back("built");
    });

    GameObject* o = engine.GetScene().Instantiate("Probe");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Strip(j), (std::vector<std::string>{"built", "p:Awake", "p:OnEnable"}));

    auto draw = [&j] { j.push_back("draw"); };
    engine.Frame(0.02, draw); // exactly one physics step
    EXPECT_EQ(Strip(j), (std::vector<std::string>{"p:Start", "p:routine-begin", "p:FixedUpdate", "p:Update",
                                                  "p:LateUpdate", "draw"}));
    // The routine began in the first frame, so its NextFrame wait ends here, between Update and
    // LateUpdate. Its end-of-frame wait then ends in this same frame, after drawing.
    engine.Frame(0.02, draw);
    EXPECT_EQ(Strip(j), (std::vector<std::string>{"p:FixedUpdate", "p:Update", "p:after-next-frame", "p:LateUpdate",
                                                  "draw", "p:end-of-frame"}));

    engine.SetPaused(true);
    engine.SetPaused(false);
    EXPECT_EQ(Strip(j), (std::vector<std::string>{"p:Pause", "p:Resume"}));

    engine.Quit();
    EXPECT_EQ(Strip(j), (std::vector<std::string>{"p:Quit", "p:OnDisable", "p:OnDestroy"}));
}

TEST(Lifecycle, PhysicsStepsFollowGameTimeWithACap) {
    struct Case {
        double frameDelta;
        float timeScale;
        int frames;
        int expectedSteps;
    };
    // The expected counts follow from one step per 0.02 seconds of scaled time. At 0.05 a frame,
    // the first frame takes 2 steps and carries 0.01 over, so the second has 0.06 and takes 3. The
    // 10-second stall would need 500 steps and gets 8.
    const Case cases[] = {
        {0.02, 1.0f, 5, 5},  // one step a frame
        {0.01, 1.0f, 6, 3},  // every other frame
        {0.05, 1.0f, 2, 5},  // 2.5 steps a frame: 2 then 3
        {0.02, 0.0f, 10, 0}, // frozen time: no simulation
        {0.02, 0.5f, 10, 5}, // half speed
        {10.0, 1.0f, 1, 8},  // a long stall is capped
    };
    for (const Case& c : cases) {
        std::vector<std::string> j; // outlives the engine: quitting still writes to it
        Engine engine(QuietConfig());
        auto& r = engine.GetScene().CreateObject("r").AddComponent<Recorder>();
        r.journal = &j;
        engine.GetTime().SetTimeScale(c.timeScale);
        for (int i = 0; i < c.frames; ++i) {
            engine.Frame(c.frameDelta);
        }
        // No id is given to this recorder, so its entries are matched with nothing before the
        // colon.
        EXPECT_EQ(std::count(j.begin(), j.end(), ":FixedUpdate"), c.expectedSteps)
            << "delta " << c.frameDelta << " scale " << c.timeScale;
    }
}

TEST(Lifecycle, InactiveObjectsWakeWhenActivated) {
    std::vector<std::string> j; // outlives the engine: quitting still writes to it
    Engine engine(QuietConfig());
    engine.GetTemplates().Register("Sleeper", [&j](GameObject& root) {
        GameObject& child = root.GetScene().CreateObject("child", &root);
        auto& r = child.AddComponent<Recorder>();
        r.journal = &j;
        r.id = "c";
        // Switched off while still being built, so the child gets no Awake when the template is
        // finished.
        child.SetActive(false);
    });
    GameObject* root = engine.GetScene().Instantiate("Sleeper");
    engine.Frame(0.02);
    EXPECT_TRUE(j.empty());

    GameObject* child = root->Find("child");
    ASSERT_NE(child, nullptr);
    child->SetActive(true);
    // Awake and OnEnable come inside SetActive itself, without a frame. Start does not, because it
    // waits for the next frame.
    EXPECT_EQ(Strip(j), (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
    root->SetActive(false);
    EXPECT_EQ(Strip(j), (std::vector<std::string>{"c:OnDisable"}));
    // Switching off the parent makes the child inactive in the hierarchy but leaves the child's
    // own flag set, which is why switching the parent back on is enough to revive it.
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    root->SetActive(true);
    engine.Frame(0.02);
    // Awake is not repeated on reactivation. Start appears only now because no frame ran while the
    // child was active before.
    EXPECT_EQ(Strip(j),
              (std::vector<std::string>{"c:OnEnable", "c:Start", "c:FixedUpdate", "c:Update", "c:LateUpdate"}));
}

TEST(Lifecycle, DisabledComponentGetsNoTicksButStartsWhenEnabled) {
    std::vector<std::string> j; // outlives the engine: quitting still writes to it
    Engine engine(QuietConfig());
    auto& r = engine.GetScene().CreateObject("o").AddComponent<Recorder>();
    r.journal = &j;
    r.SetEnabled(false);
    // Drops whatever disabling wrote, so the check after the frame sees only what the frame itself
    // sent.
    Strip(j);
    engine.Frame(0.02);
    EXPECT_TRUE(j.empty());
    r.SetEnabled(true);
    engine.Frame(0.02);
    EXPECT_EQ(Strip(j), (std::vector<std::string>{":OnEnable", ":Start", ":FixedUpdate", ":Update", ":LateUpdate"}));
}

namespace {

// Destroys a target from its frame tick, the way game code does.
class Killer : public Component {
public:
    GameObject* target = nullptr;
    bool immediate = false;
    int runs = 0;
    void Update() override {
        // The null test comes first, so frames without a target do not use up the single run. The
        // counter then prevents a second destroy through a pointer whose object is already gone.
        if (target != nullptr && runs++ == 0) {
            immediate ? GetScene().DestroyImmediate(target) : GetScene().Destroy(target);
        }
    }
};

// Its routine never ends by itself, so a routine count that falls to 0 shows that destroying the
// object ended it.
class Looper : public Recorder {
public:
    int loops = 0;
    void Start() override {
        Recorder::Start();
        StartRoutine(Loop());
    }
    Routine Loop() {
        for (;;) {
            ++loops;
            co_await NextFrame{};
        }
    }
};

} // namespace

TEST(Lifecycle, DestroyTiming) {
    struct Case {
        bool immediate;
        bool updatedInSameFrame; // the victim ticks after the killer
    };
    // The killer is created first and so ticks first. A plain Destroy lets the victim still get
    // its Update in that frame and removes it before Frame returns, while DestroyImmediate removes
    // it before its turn comes.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        std::vector<std::string> j; // outlives the engine: quitting still writes to it
        Engine engine(QuietConfig());
        auto& killer = engine.GetScene().CreateObject("killer").AddComponent<Killer>();
        GameObject& victim = engine.GetScene().CreateObject("victim");
        auto& looper = victim.AddComponent<Looper>();
        looper.journal = &j;
        Ref<GameObject> victimRef(victim);
        Ref<Looper> looperRef(looper);

        // A frame with no target set lets the victim start and its routine settle, so the next
        // frame shows only the destruction.
        engine.Frame(0.02);
        ASSERT_TRUE(victimRef);
        EXPECT_EQ(engine.GetRoutines().Count(), 1);
        Strip(j);

        killer.immediate = c.immediate;
        killer.target = &victim;
        engine.Frame(0.02);
        std::vector<std::string> frame = Strip(j);
        const bool ticked = std::find(frame.begin(), frame.end(), ":Update") != frame.end();
        EXPECT_EQ(ticked, c.updatedInSameFrame)
            << "immediate " << c.immediate << " " << ::testing::PrintToString(frame);
        // Guards the index below: with fewer than two entries, the unsigned size minus 2 would
        // wrap around.
        ASSERT_GE(frame.size(), 2u);
        // Checked from the end because the entries before these differ between the two cases.
        // Teardown comes last in both.
        EXPECT_EQ(frame[frame.size() - 2], ":OnDisable");
        EXPECT_EQ(frame.back(), ":OnDestroy");

        // Both references must read as null once their targets are destroyed, for the object as
        // well as for the component on it.
        EXPECT_TRUE(victimRef == nullptr);
        EXPECT_FALSE(looperRef);
        EXPECT_EQ(engine.GetScene().Find("victim"), nullptr);
        EXPECT_EQ(engine.GetRoutines().Count(), 0);

        engine.Frame(0.02);
        engine.Frame(0.02);
        EXPECT_TRUE(j.empty()) << "a destroyed object's components got more notifications";
    }
}

TEST(Lifecycle, DestroyOutsideAFrameIsImmediate) {
    Engine engine(QuietConfig());
    GameObject& o = engine.GetScene().CreateObject("o");
    Ref<GameObject> ref(o);
    // No frame is running, so the object is gone when the call returns and no Frame is needed
    // before the check.
    engine.GetScene().Destroy(&o);
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, DestroyedComponentLeavesItsObject) {
    std::vector<std::string> j; // outlives the engine: quitting still writes to it
    Engine engine(QuietConfig());
    GameObject& o = engine.GetScene().CreateObject("o");
    auto& r = o.AddComponent<Recorder>();
    r.journal = &j;
    Ref<Recorder> ref(r);
    engine.Frame(0.02);
    Strip(j);
    // Given a component instead of an object, the call removes only that component. The object
    // stays and can still be asked for its components.
    engine.GetScene().DestroyImmediate(&r);
    EXPECT_EQ(Strip(j), (std::vector<std::string>{":OnDisable", ":OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
    engine.Frame(0.02);
    EXPECT_TRUE(j.empty());
}

TEST(Lifecycle, DelayedDestroyCountsGameTime) {
    Engine engine(QuietConfig());
    GameObject& o = engine.GetScene().CreateObject("o");
    Ref<GameObject> ref(o);
    engine.GetScene().Destroy(&o, 1.0f);
    // Three frames make 0.75 seconds, short of the 1.0 delay, and the fourth reaches it exactly.
    // 0.25 has an exact binary form, so no rounding can shift the result.
    for (int i = 0; i < 3; ++i) {
        engine.Frame(0.25);
    }
    EXPECT_TRUE(ref);
    engine.Frame(0.25);
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, ThrowingComponentIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    std::vector<std::string> j;
    Engine engine(QuietConfig());
    LogCapture log(engine.GetLog());
    // The throwing component is created before the recorder, so the recorder's Update must come
    // after the exception in the same tick.
    engine.GetScene().CreateObject("a").AddComponent<Thrower>();
    auto& r = engine.GetScene().CreateObject("b").AddComponent<Recorder>();
    r.journal = &j;
    engine.Frame(0.02);
    EXPECT_TRUE(log.Contains("boom", LogLevel::Error));
    EXPECT_NE(std::find(j.begin(), j.end(), ":Update"), j.end());
}

TEST(Lifecycle, NestedTemplatesWakeTogetherAfterTheOuterBuilder) {
    std::vector<std::string> j;
    Engine engine(QuietConfig());
    engine.GetTemplates().Register("Inner", [&j](GameObject& root) {
        auto& r = root.AddComponent<Recorder>();
        r.journal = &j;
        r.id = "inner";
    });
    engine.GetTemplates().Register("Outer", [&j](GameObject& root) {
        auto& r = root.AddComponent<Recorder>();
        r.journal = &j;
        r.id = "outer";
        // Instantiated while the outer builder is still running, so the inner object stays under
        // construction although its own builder has returned. Both wake after the outer builder
        // ends, parent first.
        GameObject* inner = root.GetScene().Instantiate("Inner", &root);
        j.push_back(inner->UnderConstruction() ? "inner-not-awake-yet" : "inner-awake");
    });
    engine.GetScene().Instantiate("Outer");
    EXPECT_EQ(j, (std::vector<std::string>{"inner-not-awake-yet", "outer:Awake", "outer:OnEnable", "inner:Awake",
                                           "inner:OnEnable"}));
}

TEST(Lifecycle, ObjectsCreatedDuringATickStartInTheNextFrame) {
    struct Spawner : Component {
        std::vector<std::string>* journal = nullptr;
        bool spawned = false;
        void Update() override {
            // The flag limits spawning to one object, so the second frame's journal holds the
            // entries of a single recorder.
            if (spawned) {
                return;
            }
            spawned = true;
            auto& r = GetScene().CreateObject("late").AddComponent<Recorder>();
            r.journal = journal;
            r.id = "late";
        }
    };
    std::vector<std::string> j;
    Engine engine(QuietConfig());
    engine.GetScene().CreateObject("s").AddComponent<Spawner>().journal = &j;
    // The new recorder appears during Update and still gets no LateUpdate in this frame. Its first
    // entry is the Start of the next frame.
    engine.Frame(0.02);
    // (Its Awake and OnEnable came inside AddComponent, before the journal was wired.)
    EXPECT_TRUE(j.empty());
    engine.Frame(0.02);
    EXPECT_EQ(j, (std::vector<std::string>{"late:Start", "late:FixedUpdate", "late:Update", "late:LateUpdate"}));
}

namespace {

// Only Update, declared where the engine cannot see it.
class PrivateTicker : public engine::Component {
public:
    std::vector<std::string>* journal = nullptr;

private:
    void Update() override { journal->push_back("private:Update"); }
};

// Inherits its ticks from a base that overrides them.
class InheritedTicker : public Recorder {};

// Ticks nothing; only starts.
class Starter : public engine::Component {
public:
    std::vector<std::string>* journal = nullptr;
    void Start() override { journal->push_back("starter:Start"); }
};

} // namespace

// Ticks go only to the types that override them, in creation order across types.
TEST(Lifecycle, TicksReachOverridesWhereverTheyAreDeclared) {
    // The masks are worked out from the type at compile time, so a wrong one stops the build.
    // Starter overrides Start alone, which is not a tick, and its mask is therefore 0.
    static_assert(TickMask<Starter>() == 0);
    static_assert(TickMask<PrivateTicker>() == kTickUpdate);
    static_assert(TickMask<InheritedTicker>() == (kTickFixed | kTickUpdate | kTickLate));
    std::vector<std::string> j;
    Engine engine(QuietConfig());
    GameObject& o = engine.GetScene().CreateObject("o");
    auto& a = o.AddComponent<InheritedTicker>();
    a.journal = &j;
    a.id = "a";
    o.AddComponent<Starter>().journal = &j;
    o.AddComponent<PrivateTicker>().journal = &j;
    auto& b = o.AddComponent<Recorder>();
    b.journal = &j;
    b.id = "b";
    engine.Frame(0.02);
    // The phases go one after another over the whole set: the starts of a, the starter and b come
    // before any FixedUpdate. Within a phase the order is that of creation, so the private
    // ticker's Update falls between a's and b's.
    EXPECT_EQ(Strip(j),
              (std::vector<std::string>{"a:Start", "starter:Start", "b:Start", "a:FixedUpdate", "b:FixedUpdate",
                                        "a:Update", "private:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
    engine.GetScene().Destroy(&a);
    EXPECT_EQ(Strip(j), (std::vector<std::string>{"a:OnDisable", "a:OnDestroy"}));
    // Removing a must not disturb the order or the ticks of the remaining components, and those
    // already started get no second Start.
    engine.Frame(0.02);
    EXPECT_EQ(Strip(j), (std::vector<std::string>{"b:FixedUpdate", "private:Update", "b:Update", "b:LateUpdate"}));
}

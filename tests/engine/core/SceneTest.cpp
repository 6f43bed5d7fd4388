/*
 * Exercises the scene: creating objects from templates, moving them in the hierarchy, looking them
 * up, loading scenes and quitting. The tests build small hierarchies on an engine of their own and
 * read back poses, lookup results, journals and log lines. Scenes are built by callbacks
 * registered by name, which has to happen before they are loaded. A load asked for during a frame
 * takes effect at its end, so the result is checked after the frame.
 */
#include <gtest/gtest.h>

#include "Recorder.h"

using namespace engine;

namespace {

// The value tells which object's marker a lookup has found.
struct Marker : Component {
    int value = 0;
};

} // namespace

TEST(Scene, InstantiateUnderAParentKeepingOrNotKeepingWorldPosition) {
    Engine engine(QuietConfig());
    engine.GetTemplates().Register("Thing", [](GameObject& root) { root.GetTransform().SetLocalPosition({1, 0, 0}); });
    GameObject& parent = engine.GetScene().CreateObject("parent");
    parent.GetTransform().SetPosition({10, 0, 0});
    parent.GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    parent.GetTransform().SetLocalScale({2, 2, 2});

    GameObject* local = engine.GetScene().Instantiate("Thing", &parent, false);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->Parent(), &parent);
    EXPECT_EQ(local->GetTransform().LocalPosition(), Vector3(1, 0, 0));
    // One unit along the parent's x (which points along world -z), doubled.
    EXPECT_EQ(local->GetTransform().Position(), Vector3(10, 0, -2));

    GameObject* world = engine.GetScene().Instantiate("Thing", &parent, true);
    // Keeping the world pose means the template's offset counts as a world position, and the
    // parent's doubling is cancelled by a local scale of 0.5.
    EXPECT_EQ(world->GetTransform().Position(), Vector3(1, 0, 0));
    EXPECT_EQ(world->GetTransform().LossyScale(), Vector3(1, 1, 1));

    // The given position is in world space even with a parent, and it replaces the template's own
    // (1, 0, 0).
    GameObject* placed = engine.GetScene().Instantiate("Thing", Vector3(0, 5, 0), Quaternion::Identity(), &parent);
    EXPECT_EQ(placed->GetTransform().Position(), Vector3(0, 5, 0));

    LogCapture log(engine.GetLog());
    EXPECT_EQ(engine.GetScene().Instantiate("Missing"), nullptr);
    EXPECT_TRUE(log.Contains("Missing", LogLevel::Error));
}

TEST(Scene, ReparentingKeepsTheWorldPoseAndRefusesCycles) {
    Engine engine(QuietConfig());
    LogCapture log(engine.GetLog());
    Scene& s = engine.GetScene();
    GameObject& a = s.CreateObject("a");
    GameObject& b = s.CreateObject("b", &a);
    a.GetTransform().SetPosition({0, 3, 0});
    // With a at y = 3, b's local position becomes (4, -3, 0). Moving b under the turned c must
    // change the local position again to hold the world one.
    b.GetTransform().SetPosition({4, 0, 0});
    GameObject& c = s.CreateObject("c");
    c.GetTransform().SetRotation(Quaternion::Euler(0, 45, 0));
    b.SetParent(&c);
    EXPECT_EQ(b.GetTransform().Position(), Vector3(4, 0, 0));
    // This makes the chain c, b, a. Putting c under a would close a loop, so that call is refused
    // and c stays a root.
    a.SetParent(&b);
    c.SetParent(&a); // c is a's ancestor now
    EXPECT_EQ(c.Parent(), nullptr);
    EXPECT_TRUE(log.Contains("descendant", LogLevel::Error));
    EXPECT_EQ(c.Find("b/a"), &a);
}

TEST(Scene, FindingComponentsAndObjects) {
    Engine engine(QuietConfig());
    Scene& s = engine.GetScene();
    GameObject& root = s.CreateObject("root");
    GameObject& child = s.CreateObject("child", &root);
    GameObject& grandchild = s.CreateObject("grandchild", &child);
    child.AddComponent<Marker>().value = 1;
    grandchild.AddComponent<Marker>().value = 2;
    grandchild.SetTag("Hole");

    EXPECT_EQ(root.GetComponent<Marker>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Marker>()->value, 1);
    EXPECT_EQ(root.GetComponentsInChildren<Marker>().size(), 2u);
    // The search upwards starts at the object itself, so it gives 2 and not the child's 1.
    EXPECT_EQ(grandchild.GetComponentInParent<Marker>()->value, 2);
    EXPECT_EQ(s.FindWithTag("Hole"), &grandchild);
    // A bare name matches at any depth; a name with slashes is a full path from a root.
    EXPECT_EQ(s.Find("grandchild"), &grandchild);
    EXPECT_EQ(s.Find("root/child/grandchild"), &grandchild);
    EXPECT_EQ(s.Find("child/grandchild"), nullptr); // paths start at a root
    EXPECT_EQ(s.Find("root//grandchild"), nullptr);

    // Deactivating the child hides the grandchild too, although its own flag was not touched;
    // passing true to a lookup includes both again.
    child.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root.GetComponentsInChildren<Marker>(true).size(), 2u);
    EXPECT_EQ(s.Find("grandchild"), nullptr);
    EXPECT_EQ(s.FindObjectsOfType<Marker>().size(), 0u);
    EXPECT_EQ(s.FindObjectsOfType<Marker>(true).size(), 2u);
}

TEST(Scene, LoadsKeepOnlyObjectsMarkedToSurvive) {
    std::vector<std::string> order; // outlives the engine: quitting still writes to it
    Engine engine(QuietConfig());
    Scene& s = engine.GetScene();
    s.RegisterScene("A", [](Scene& scene) { scene.CreateObject("fromA"); });
    s.RegisterScene("B", [](Scene& scene) { scene.CreateObject("fromB"); });
    engine.AddStartupHook(StartupPhase::BeforeSceneLoad, [&](Engine& e) {
        order.push_back("before");
        GameObject& kept = e.GetScene().CreateObject("kept");
        // Marked before the first load, this object has to survive that load and the later one of
        // B.
        e.GetScene().DontDestroyOnLoad(kept);
        EXPECT_EQ(e.GetScene().Find("fromA"), nullptr);
    });
    engine.AddStartupHook(StartupPhase::AfterSceneLoad, [&](Engine& e) {
        order.push_back("after");
        EXPECT_NE(e.GetScene().Find("fromA"), nullptr);
    });
    engine.Start("A");
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(s.ActiveSceneName(), "A");

    // Asked during a frame, the load happens at its end.
    struct Loader : Component {
        void Update() override {
            if (!done) {
                done = true;
                // The request returns with the old scene still in place, so the rest of this
                // Update can go on using its objects.
                GetScene().LoadScene("B");
                EXPECT_NE(GetScene().Find("fromA"), nullptr);
            }
        }
        bool done = false;
    };
    s.CreateObject("loader").AddComponent<Loader>();
    engine.Frame(0.02);
    EXPECT_EQ(s.Find("fromA"), nullptr);
    EXPECT_EQ(s.Find("loader"), nullptr);
    EXPECT_NE(s.Find("fromB"), nullptr);
    EXPECT_NE(s.Find("kept"), nullptr);
    EXPECT_FALSE(s.LoadScene("Nope"));
}

TEST(Scene, SceneObjectsWakeTogetherAfterTheLoad) {
    // Every object of a scene exists before the first Awake, so lookups in Awake find the others.
    struct Seeker : Component {
        bool found = false;
        void Awake() override { found = GetScene().Find("second") != nullptr; }
    };
    Engine engine(QuietConfig());
    Seeker* seeker = nullptr;
    engine.GetScene().RegisterScene("S", [&seeker](Scene& s) {
        // The second object does not exist yet here, so an Awake called straight from AddComponent
        // would leave found false.
        seeker = &s.CreateObject("first").AddComponent<Seeker>();
        s.CreateObject("second");
    });
    engine.Start("S");
    ASSERT_NE(seeker, nullptr);
    EXPECT_TRUE(seeker->found);
}

TEST(Scene, QuitRunsOnceAndDestroysEverything) {
    std::vector<std::string> j; // outlives the engine: quitting still writes to it
    Engine engine(QuietConfig());
    auto& r = engine.GetScene().CreateObject("o").AddComponent<Recorder>();
    r.journal = &j;
    engine.Frame(0.02);
    j.clear();
    engine.Quit();
    // The second call must add nothing to the journal. The recorder's id was left empty, so its
    // entries begin with the colon.
    engine.Quit();
    EXPECT_EQ(j, (std::vector<std::string>{":Quit", ":OnDisable", ":OnDestroy"}));
    EXPECT_EQ(engine.GetScene().ObjectCount(), 0);
    // A frame may still be stepped after quitting; there are no objects left to notify.
    engine.Frame(0.02);
}

/*
 * Compares a cached component lookup with a fresh one while the objects change underneath it. A
 * list of named steps moves, adds, disables and destroys components on a small hierarchy, and
 * after each step the same two caches are asked again and must agree with the direct lookups.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Engine.h"
#include "game/CachedComponent.h"

namespace game::test {
namespace {

// Special derives from Marker, so a lookup for Marker must find it too; Other is unrelated and
// must be passed over.
class Marker : public engine::Component {};
class Special : public Marker {};
class Other : public engine::Component {};

// After every change to the objects, the kept answer is the one a fresh lookup gives: components destroyed,
// added, disabled or found on a child that moves away, and another object asked.
TEST(CachedComponentTest, AnswersAsAFreshLookupAfterEveryChange) {
    engine::EngineConfig config;
    config.consoleLog = false;
    engine::Engine engine(config);
    engine::Scene& scene = engine.GetScene();
    engine::GameObject& root = scene.CreateObject("root");
    engine::GameObject& child = scene.CreateObject("child", &root);
    engine::GameObject& elsewhere = scene.CreateObject("elsewhere");
    engine::GameObject& other = scene.CreateObject("other");
    child.AddComponent<Marker>();
    other.AddComponent<Special>();

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The steps build on each other, so their order matters. Until one is added on the object,
    // root has no Marker of its own and On(root) must keep answering null, while the child's can
    // still be found through InChildren.
    const Step steps[] = {
        {"found on a child", [] {}},
        {"the child moves away", [&] { child.SetParent(&elsewhere, false); }},
        {"the child comes back", [&] { child.SetParent(&root, false); }},
        {"one added on the object",
         [&] {
             // Goes on first, so the match is not the first component added to the object.
             root.AddComponent<Other>();
             root.AddComponent<Special>();
         }},
        {"a second one after it", [&] { root.AddComponent<Marker>(); }},
        {"the object turned off", [&] { root.SetActive(false); }},
        {"the first one disabled", [&] { root.GetComponent<Special>()->SetEnabled(false); }},
        {"the first one destroyed", [&] { scene.DestroyImmediate(root.GetComponent<Special>()); }},
        {"the second one destroyed", [&] { scene.DestroyImmediate(root.GetComponent<Marker>()); }},
        {"the child's destroyed", [&] { scene.DestroyImmediate(child.GetComponent<Marker>()); }},
        {"a new one on the object", [&] { root.AddComponent<Marker>(); }},
    };
    // Both caches live through all the steps; fresh ones for each step would have no old answer to
    // get wrong.
    CachedComponent<Marker> inChildren, on;
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(inChildren.InChildren(root), root.GetComponentInChildren<Marker>(true)) << step.name;
        // Nothing changed since the last ask, so this one covers the repeated lookup.
        EXPECT_EQ(inChildren.InChildren(root), root.GetComponentInChildren<Marker>(true)) << step.name << ", again";
        EXPECT_EQ(on.On(root), root.GetComponent<Marker>()) << step.name;
        EXPECT_EQ(on.On(root), root.GetComponent<Marker>()) << step.name << ", again";
        // Asked for another object between two asks for this one.
        EXPECT_EQ(on.On(other), other.GetComponent<Marker>()) << step.name;
        EXPECT_EQ(on.On(root), root.GetComponent<Marker>()) << step.name << ", after another object";
    }
}

} // namespace
} // namespace game::test

/*
 * Exercises two things: recolouring an arena's materials by name, and keeping one singleton per
 * class in each engine. The recolouring is checked first on loose materials, then on arenas built
 * in a running engine beside a Game that holds the same grass and cliff materials. The singleton
 * tests add components to one or two engines and look them up by class as they are duplicated,
 * destroyed or lost with their engine. Each engine is started before its scene is filled, and quit
 * at the end.
 */
#include "game/Arena.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/Game.h"
#include "game/Singleton.h"

namespace game {
namespace {

using engine::Color;
using MaterialPtr = std::shared_ptr<engine::Material>;

// The match is on the whole base name, not a prefix: "Grassy (Instance)" begins with "Grass" yet
// keeps its colour. Repeated suffixes count as one, so "Cliff (Instance) (Instance)" still matches
// "Cliff".
TEST(ArenaTest, MaterialMatchingByBaseName) {
    struct Row {
        const char* name;
        Color expected;
    };
    const Color grass = Color::Green(), cliff = Color::Red(), other = Color::Blue();
    for (const Row& row :
         {Row{"Grass (Instance)", grass}, Row{"Grass", grass}, Row{"Cliff (Instance)", cliff},
          Row{"Cliff (Instance) (Instance)", cliff}, Row{"Grassy (Instance)", other}, Row{"Rock (Instance)", other}}) {
        // Starts in the colour that unmatched rows expect, so for those rows the check proves that
        // nothing was painted.
        MaterialPtr m = std::make_shared<engine::Material>(row.name, other);
        Arena::Recolour({m}, ArenaColours{grass, cliff}, "Grass", "Cliff");
        EXPECT_EQ(m->GetColor(), row.expected) << row.name;
    }
    EXPECT_EQ(Arena::BaseName("Grass (Instance)"), "Grass");
}

TEST(ArenaTest, SetColorRecoloursTheArenaAndItsContainersOnly) {
    engine::EngineConfig config;
    config.consoleLog = false;
    engine::Engine engine(config);
    engine.Start();
    engine::Scene& scene = engine.GetScene();
    MaterialPtr grass = std::make_shared<engine::Material>("Grass");
    MaterialPtr cliff = std::make_shared<engine::Material>("Cliff");
    Game& game = scene.CreateObject("Game").AddComponent<Game>();
    game.grassMaterial = grass;
    game.cliffMaterial = cliff;

    // The container is assigned before EndConstruction, so the arena already has it when
    // construction ends.
    auto arenaWith = [&](bool containers) -> Arena& {
        scene.BeginConstruction();
        engine::GameObject& root = scene.CreateObject("Arena");
        root.AddComponent<engine::Renderer>().SetSharedMaterials({grass, cliff});
        Arena& arena = root.AddComponent<Arena>();
        if (containers) {
            engine::GameObject& tufts = scene.CreateObject("Grass", &root);
            for (int i = 0; i < 2; ++i) {
                scene.CreateObject("Tuft", &tufts).AddComponent<engine::Renderer>().SetSharedMaterials({grass});
            }
            // Third child, without a renderer: it still takes a place in GrassMaterials(), at
            // index 2, so the lists stay in step with the children.
            scene.CreateObject("Bare", &tufts);
            arena.grassContainer = &tufts;
        }
        scene.EndConstruction();
        return arena;
    };
    const ArenaColours colours{Color::Yellow(), Color::Black()};
    Arena& plain = arenaWith(false);
    plain.SetColor(colours);
    const auto& own = plain.GetComponent<engine::Renderer>()->SharedMaterials();
    // The suffix shows that the renderer now holds its own copy, which is why the shared grass
    // material can stay white below.
    EXPECT_EQ(own[0]->Name(), "Grass (Instance)");
    EXPECT_EQ(own[0]->GetColor(), Color::Yellow());
    EXPECT_EQ(own[1]->GetColor(), Color::Black());
    EXPECT_EQ(grass->GetColor(), Color::White()) << "the template's material stays";

    Arena& decorated = arenaWith(true);
    ASSERT_EQ(decorated.GrassMaterials().size(), 3u);
    EXPECT_TRUE(decorated.GrassMaterials()[2].empty()) << "a child without a renderer has no copies";
    decorated.SetColor(colours);
    for (engine::GameObject* tuft : decorated.grassContainer->Children()) {
        if (engine::Renderer* r = tuft->GetComponent<engine::Renderer>()) {
            EXPECT_EQ(r->SharedMaterials()[0]->GetColor(), Color::Yellow());
        }
    }
    engine.Quit();
}

// Two empty classes that differ only in type, so a lookup can tell them apart by nothing else.
class SomeSingleton : public Singleton {};
class OtherSingleton : public Singleton {};

TEST(SingletonTest, OneInstancePerExactClass) {
    engine::EngineConfig config;
    config.consoleLog = false;
    engine::Engine engine(config);
    engine::LogCapture log(engine.GetLog());
    engine.Start();
    engine::Scene& scene = engine.GetScene();
    SomeSingleton& first = scene.CreateObject("A").AddComponent<SomeSingleton>();
    OtherSingleton& other = scene.CreateObject("B").AddComponent<OtherSingleton>();
    EXPECT_EQ(Singleton::Get<SomeSingleton>(engine), &first);
    EXPECT_EQ(Singleton::Get<OtherSingleton>(engine), &other);
    EXPECT_EQ(Singleton::Get<Game>(engine), nullptr);
    EXPECT_EQ(Singleton::GetAll(engine).size(), 2u);

    // A duplicate is still created as a component, but it logs an error and the lookup keeps
    // answering with the first.
    SomeSingleton& second = scene.CreateObject("C").AddComponent<SomeSingleton>();
    EXPECT_TRUE(log.Contains("there is already a singleton for SomeSingleton", engine::LogLevel::Error));
    EXPECT_EQ(Singleton::Get<SomeSingleton>(engine), &first);
    // The refused one going away leaves the first in place.
    scene.DestroyImmediate(&second.GetGameObject());
    EXPECT_EQ(Singleton::Get<SomeSingleton>(engine), &first);
    scene.DestroyImmediate(&first.GetGameObject());
    EXPECT_EQ(Singleton::Get<SomeSingleton>(engine), nullptr);
    engine.Quit();
    // The OtherSingleton was never destroyed by hand, so an empty list here means that quitting
    // the engine removed it.
    EXPECT_TRUE(Singleton::GetAll(engine).empty());
}

TEST(SingletonTest, EachEngineHasItsOwnInstances) {
    engine::EngineConfig config;
    config.consoleLog = false;
    engine::Engine one(config);
    engine::Engine two(config);
    // Listens to the second engine, where a wrongly reported duplicate would be logged.
    engine::LogCapture log(two.GetLog());
    one.Start();
    two.Start();
    SomeSingleton& inOne = one.GetScene().CreateObject("A").AddComponent<SomeSingleton>();
    EXPECT_EQ(Singleton::Get<SomeSingleton>(two), nullptr);
    // The same class in a second engine is no duplicate there.
    SomeSingleton& inTwo = two.GetScene().CreateObject("A").AddComponent<SomeSingleton>();
    EXPECT_FALSE(log.Contains("there is already a singleton", engine::LogLevel::Error));
    EXPECT_EQ(Singleton::Get<SomeSingleton>(one), &inOne);
    EXPECT_EQ(Singleton::Get<SomeSingleton>(two), &inTwo);
    one.Quit();
    // Quitting one engine clears its own entry and leaves the other's alone.
    EXPECT_EQ(Singleton::Get<SomeSingleton>(one), nullptr);
    EXPECT_EQ(Singleton::Get<SomeSingleton>(two), &inTwo);
    two.Quit();
}

} // namespace
} // namespace game

/*
 * Gives each game test a complete engine that runs without a window in steps of 1/60 s. The
 * constructor empties a folder named after the test and calls Open, which builds the services,
 * hands their raw pointers to the engine, registers the content and creates the frontend. Start
 * then loads the scene, and Run advances it. Close takes it all down in reverse but leaves the
 * folder, so Close followed by Open acts as a restart of the game.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/frontend/HeadlessFrontend.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/AdvertisementService.h"
#include "engine/services/PreferencesStore.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/Resources.h"
#include "engine/ui/Button.h"
#include "game/Game.h"
#include "game/GameContent.h"
#include "game/GameServices.h"
#include "game/GameUI.h"

namespace game::test {

// A fresh engine with the game's real content and services of its own (preferences in a temp folder).
class GameWorld {
public:
    // The name picks the folder to wipe, so two worlds alive at the same time need different
    // names.
    explicit GameWorld(const std::string& name, uint64_t seed = 7) {
        dir = std::filesystem::path(testing::TempDir()) / ("veyra-game-" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Open(seed);
    }
    ~GameWorld() { Close(); }

    // Call it on a closed world only: the assignments below would otherwise free services that the
    // old engine still points to.
    void Open(uint64_t seed) {
        resources = std::make_unique<engine::Resources>(engine::Resources::FindDefaultRoot());
        preferences = std::make_unique<engine::PreferencesStore>((dir / "preferences.sqlite").string());
        remote = std::make_unique<engine::RemoteSettings>();
        ads = std::make_unique<engine::AdvertisementService>();
        engine::EngineConfig config;
        config.randomSeed = seed;
        config.consoleLog = false;
        engine = std::make_unique<engine::Engine>(config);
        GameServices& services = GameServices::Of(*engine);
        services.preferences = preferences.get();
        services.resources = resources.get();
        services.remoteSettings = remote.get();
        services.advertisements = ads.get();
        std::string error;
        registered = GameContent::Register(*engine, *resources, {}, &error);
        EXPECT_TRUE(registered) << error;
        frontend = std::make_unique<engine::HeadlessFrontend>(*engine, 1.0f / 60);
        frontend->SetClickUiButtons(false);
    }
    // The frontend refers to the engine and the engine to the services, so they go in that order.
    // Calling it twice is harmless, which lets a test close the world before the destructor does.
    void Close() {
        frontend.reset();
        if (engine) {
            engine->Quit();
        }
        engine.reset();
        ads.reset();
        remote.reset();
        preferences.reset();
        resources.reset();
    }
    // Starts the main scene and runs its first frame.
    void Start() {
        frontend->Start(GameContent::SCENE);
        frontend->RunFrames(1);
    }
    // Dereferences the lookup unchecked, so call it after Start; a reference kept from before
    // Close is dead afterwards.
    Game& GetGame() { return *Singleton::Get<Game>(*engine); }
    GameUI& GetUI() { return *Singleton::Get<GameUI>(*engine); }
    void Run(float seconds) { frontend->RunSeconds(seconds); }

    std::filesystem::path dir;
    std::unique_ptr<engine::Resources> resources;
    std::unique_ptr<engine::PreferencesStore> preferences;
    std::unique_ptr<engine::RemoteSettings> remote;
    std::unique_ptr<engine::AdvertisementService> ads;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::HeadlessFrontend> frontend;
    bool registered = false;
};

} // namespace game::test

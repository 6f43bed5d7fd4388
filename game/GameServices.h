#pragma once

#include <memory>

#include "engine/core/EngineModule.h"

namespace engine {
class Engine;
class PreferencesStore;
class RemoteSettings;
class Resources;
class DeviceInfo;
class AdvertisementService;
} // namespace engine

namespace game {

// The outside services the game core uses, handed in by whoever builds the engine (the app, a test).
// A missing service is simply not used: no progress is saved without a preferences store.
class GameServices : public engine::EngineModule {
public:
    explicit GameServices(engine::Engine& engine) {}

    static GameServices& Of(engine::Engine& engine);

    engine::PreferencesStore* preferences = nullptr;
    engine::Resources* resources = nullptr;
    engine::RemoteSettings* remoteSettings = nullptr;
    engine::DeviceInfo* deviceInfo = nullptr;
    engine::AdvertisementService* advertisements = nullptr;
    // Whether Advertising moves the ad network's clock each frame (off when the engine's services do).
    bool pumpAdvertisements = true;
};

} // namespace game

#pragma once
// Binds the SDK foundation to one engine's services at start-up: that engine's SDK's logger to the engine's log
// and the base config, its configuration records to the resources and preferences, the backend client to the
// deployment's backend host, and the login driver to the SDK's dispatcher list, the stores and the device. The
// backend client and its driver are still one for the process (platform/client): binding another engine moves
// them there. What the client's threads call holds the SDK's parts by handle, so a post or a line after that
// SDK is gone is dropped.
#include <functional>
#include <string>

namespace engine {
class DeviceInfo;
class Engine;
class Log;
class PreferencesStore;
class ProtectedStorage;
class Resources;
} // namespace engine

namespace VeyraSDK::Scripts {

struct VeyraPlatformServices {
    engine::Log* log = nullptr;
    const engine::Resources* resources = nullptr;
    engine::PreferencesStore* preferences = nullptr;
    engine::ProtectedStorage* secrets = nullptr;
    engine::DeviceInfo* device = nullptr;
    std::string backendHost; // deployment setting "backendHost"
    std::string caFile;      // deployment setting "caFile" (may be empty)
    // Where the backend client's and its transport's console lines go; standard output when empty.
    std::function<void(const std::string&)> console;
    // Deployment setting "backendApiKey": when not empty, the key the SDK logs in with instead of the
    // configuration record's (which keeps its default).
    std::string backendApiKey;
    engine::Engine* engine = nullptr; // whose SDK is bound; none: the current SDK
};

struct VeyraPlatformBindings {
    // Every pointer must outlive the SDK. Call once, before VeyraConfigs::Init and VQPlatformController::Init.
    static void Bind(const VeyraPlatformServices& services);
    // Closes the backend client and lets go of every service given to Bind.
    static void Unbind(engine::Engine& engine);
    // Facade: the current engine's SDK.
    static void Unbind();
};

} // namespace VeyraSDK::Scripts

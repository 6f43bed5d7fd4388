#pragma once
// Puts the whole SDK into one engine at start-up: every built-in part joined to the orchestrator's registry,
// the analytics hub with its two sinks over the engine's cloud client and the backend client (its durable
// queue in the data folder), the remote switch over the engine's remote configuration, and the template
// "Veyra/VeyraController", all in that engine's SDK (VeyraSdk), which Install makes the current one: Install
// once per engine, after VeyraPlatformBindings::Bind and before the engine starts; Uninstall after the engine
// quit. The other calls act on the given engine's SDK; an engine without one has no SDK to report on.
#include <cstddef>
#include <string>

namespace engine {
class Engine;
class Services;
} // namespace engine

namespace VeyraSDK::Scripts::Setup {

struct VeyraSdkEnvironment {
    engine::Engine* engine = nullptr;
    engine::Services* services = nullptr; // settings, data folder, device, cloud and remote clients
    std::string applicationVersion;
    bool debugKeys = false; // the orchestrator's C, D and N keys
};

// What the backend sink did in this run; `pending` is what waits in the durable queue for a later run, and
// the events that could not be written to it (`notWritten`) and are not acknowledged yet (`atRisk`).
struct AnalyticsReport {
    bool available = false;
    size_t sent = 0;
    size_t acknowledged = 0;
    size_t pending = 0;
    size_t notWritten = 0;
    size_t atRisk = 0;
};

struct VeyraSdkSetup {
    static bool Install(const VeyraSdkEnvironment& environment, std::string* error);
    // The start-up hook before the first scene: the SDK's object, kept across scene loads.
    static void CreateSdkObject(engine::Engine& engine);
    // Whether the SDK initialised (the first backend login went through and it was not switched off).
    static bool SdkInitialized(engine::Engine& engine);
    // Tells the SDK the application quits (the session end goes out) ahead of the engine's own quit, so a run
    // can wait for it to be sent; the orchestrator forwards a quit once.
    static void QuitSdk(engine::Engine& engine);
    static AnalyticsReport Analytics(engine::Engine& engine);
    static void Uninstall(engine::Engine& engine);
};

} // namespace VeyraSDK::Scripts::Setup

#pragma once
// One engine with a dispatcher and an orchestrator of its own (own hub, registry, login event, logger), for
// tests of the SDK's parts. Fill `registry` and `script` before Build(); Login() raises the login event.
#include <functional>
#include <memory>
#include <string>

#include "ScriptedWalletConnectClient.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraHub.h"

namespace sdk_test_support {

struct SdkRig {
    engine::Engine engine{[] {
        engine::EngineConfig c;
        c.consoleLog = false;
        return c;
    }()};
    engine::LogCapture capture{engine.GetLog()};
    VeyraSDK::Scripts::SdkLogger logger{&engine.GetLog(), [] { return std::optional<bool>(true); }};
    VeyraSDK::Scripts::MainThreadDispatcher::PendingList pending;
    VeyraSDK::Scripts::VeyraHub hub;
    VeyraSDK::Scripts::SdkRegistry registry;
    engine::Event<> loggedIn;
    ScriptedWalletConnectClient::Script script;
    int platformDisposals = 0;
    VeyraSDK::Scripts::VeyraController* controller = nullptr;
    engine::GameObject* sdkObject = nullptr;

    // Every object goes (and says so to the rig's parts) while those parts are still there.
    ~SdkRig() { engine.Quit(); }

    // Options before Build; the defaults point at the rig's own parts.
    VeyraSDK::Scripts::VeyraControllerOptions Options() {
        VeyraSDK::Scripts::VeyraControllerOptions o;
        o.hub = &hub;
        o.registry = &registry;
        o.walletConnectTemplate = ScriptedWalletConnectClient::TEMPLATE;
        o.loggedIn = &loggedIn;
        o.disposePlatform = [this] { ++platformDisposals; };
        o.post = [this](std::function<void()> work) { pending.Add(std::move(work), 0.0f, false); };
        o.logger = &logger;
        o.testWalletAddress = "0x1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e";
        return o;
    }

    void Build(VeyraSDK::Scripts::VeyraControllerOptions options) {
        ScriptedWalletConnectClient::Register(engine.GetTemplates(), script);
        engine.Start();
        engine::GameObject& dispatcher = engine.GetScene().CreateObject("MainThreadDispatcher");
        dispatcher.AddComponent<VeyraSDK::Scripts::MainThreadDispatcher>(&pending, &logger);
        sdkObject = &engine.GetScene().CreateObject("VeyraController");
        controller = &sdkObject->AddComponent<VeyraSDK::Scripts::VeyraController>(std::move(options));
        Frame(); // the orchestrator's Start subscribes to the login
    }
    void Build() { Build(Options()); }

    void Frame(double seconds = 1.0 / 60.0) { engine.Frame(seconds); }
    void Frames(int n, double seconds = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i)
            Frame(seconds);
    }
    void Login() { loggedIn.Invoke(); }
    ScriptedWalletConnectClient* Client() const {
        return controller ? static_cast<ScriptedWalletConnectClient*>(controller->WalletConnectInstance()) : nullptr;
    }
    bool Logged(const std::string& text) const { return capture.Contains(text); }
};

} // namespace sdk_test_support

// The panel's widgets ask the remote switch of the SDK they belong to, as the parts join it: one engine's SDK
// switched off remotely removes its own widgets and leaves another engine's, whichever SDK is current.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/remote/VeyraRemoteConfig.h"
#include "sdk/setup/VeyraSdkParts.h"
#include "sdk/ui/VeyraWidgetBase.h"

namespace VeyraSDK::Scripts {
namespace {

struct Side {
    engine::Event<> loggedIn; // outlives the orchestrator
    engine::Engine engine{[] {
        engine::EngineConfig c;
        c.consoleLog = false;
        return c;
    }()};
    VeyraSdk& sdk = VeyraSdk::Of(engine);

    // The parts joined and the SDK's object made (no panel content here: the panel's part sets the switch and
    // says the panel is missing).
    Side() {
        Setup::JoinSdkParts(sdk.Registry());
        VeyraControllerOptions options;
        options.loggedIn = &loggedIn;
        options.disposePlatform = [] {};
        engine::GameObject& root = engine.GetScene().CreateObject("VeyraController");
        VeyraController& orchestrator = root.AddComponent<VeyraController>(options);
        for (const SdkRegistry::ObjectPart& part : sdk.Registry().ObjectParts())
            part(root, orchestrator);
        engine.Start();
    }
    engine::Ref<engine::GameObject> Widget() {
        engine::GameObject& object = engine.GetScene().CreateObject("Widget");
        object.AddComponent<UI::VeyraTopSideWidget>();
        return engine::Ref<engine::GameObject>(object);
    }
};

TEST(TwoSdks, OneSdkSwitchedOffRemotelyRemovesOnlyItsOwnWidgets) {
    Side off;
    Side on;
    Remote::VeyraRemoteConfig::Of(off.sdk).RemoteDispose();
    for (Side* current : {&off, &on}) {
        current->sdk.MakeCurrent();
        engine::Ref<engine::GameObject> gone = off.Widget();
        engine::Ref<engine::GameObject> kept = on.Widget();
        off.engine.Frame(1.0 / 60.0);
        on.engine.Frame(1.0 / 60.0);
        EXPECT_FALSE(gone) << "the switched-off SDK's widget";
        EXPECT_TRUE(kept) << "the other SDK's widget";
    }
}

} // namespace
} // namespace VeyraSDK::Scripts

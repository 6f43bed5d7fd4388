#pragma once
// An engine and its SDK, for tests that run two side by side: quiet on the console, the SDK's logger verbose
// into the engine's log, and every line captured.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraSdk.h"

namespace sdk_test_support {

struct SdkEngine {
    engine::Engine engine{[] {
        engine::EngineConfig c;
        c.consoleLog = false;
        return c;
    }()};
    VeyraSDK::Scripts::VeyraSdk& sdk = VeyraSDK::Scripts::VeyraSdk::Of(engine);
    engine::LogCapture capture{engine.GetLog()};

    SdkEngine() {
        sdk.Logger().SetTarget(&engine.GetLog());
        sdk.Logger().EnableVerboseLogging();
    }
};

} // namespace sdk_test_support

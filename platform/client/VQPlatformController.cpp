/*
 * Holds the one login driver of the process and passes calls on to it while it exists. Subscribers
 * attach to two events that live here and not in the driver, so their subscriptions survive when
 * Configure replaces or removes it.
 */
#include "platform/client/VQPlatformController.h"

namespace VeyraSDK::Scripts::Platform {

namespace {
std::unique_ptr<LoginDriver>& ProcessDriver() {
    static std::unique_ptr<LoginDriver> driver;
    return driver;
}
// Subscribers may come before the driver does; they wait on these and are moved over at Configure.
engine::Event<> g_unboundLoggedIn;
engine::Event<> g_unboundResetting;
} // namespace

void VQPlatformController::Configure(LoginDriverOptions options) {
    // Without a client or either store the driver is dropped, and Init and Dispose then do
    // nothing.
    if (!options.client || !options.preferences || !options.secrets) {
        ProcessDriver().reset();
        return;
    }
    // The new driver is fully constructed before the assignment destroys the previous one.
    ProcessDriver() = std::make_unique<LoginDriver>(std::move(options));
    // Forward the early subscribers.
    ProcessDriver()->SolvoPlatformLoggedIn.Add(&g_unboundLoggedIn, [] { g_unboundLoggedIn.Invoke(); });
    ProcessDriver()->SolvoResetting.Add(&g_unboundResetting, [] { g_unboundResetting.Invoke(); });
}

LoginDriver* VQPlatformController::Instance() { return ProcessDriver().get(); }

void VQPlatformController::Init() {
    if (LoginDriver* driver = Instance()) driver->Init();
}

void VQPlatformController::Dispose() {
    if (LoginDriver* driver = Instance()) driver->Dispose();
}

engine::Event<>& VQPlatformController::SolvoPlatformLoggedIn() { return g_unboundLoggedIn; }

engine::Event<>& VQPlatformController::SolvoResetting() { return g_unboundResetting; }

} // namespace VeyraSDK::Scripts::Platform

/*
 * Wires one SDK's logger, configuration store and pending list to the host's services, then sets
 * up the process-wide backend client and login driver on top of them. Bind first releases the
 * earlier driver and client, then configures the configuration store, logger, client and driver in
 * that order. The driver's callbacks share one Held object, through which they post work, log and
 * read configuration. Unbind undoes the wiring through Release.
 */
#include "sdk/core/VeyraPlatformBindings.h"

#include <memory>

#include "engine/services/DeviceInfo.h"
#include "platform/client/SolvoPlatformClient.h"
#include "platform/client/SolvoServiceClient.h"
#include "platform/client/VQPlatformController.h"
#include "sdk/core/MainThreadDispatcher.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraConfigs.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/VeyraVersion.h"

namespace VeyraSDK::Scripts {

namespace {
void ReleaseDriverAndClient() {
    Solvo::Platform::SolvoPlatformClient::Close();
    Platform::VQPlatformController::Configure({});
}

// What the backend client's threads use of one SDK, held so that it outlives the SDK.
struct Held {
    std::shared_ptr<SdkLogger> logger;
    std::shared_ptr<VeyraConfigStore> configs; // its lines go to `logger`
    std::shared_ptr<MainThreadDispatcher::PendingList> pending;
};

// The driver and client stop before the configuration and logger are reset, because their
// callbacks use both. The driver and client belong to the process, while the configuration and
// logger reset here are those of the given SDK.
void Release(VeyraSdk& sdk) {
    ReleaseDriverAndClient();
    Solvo::Platform::SolvoPlatformClient::Configure({});
    VeyraConfigs::Configure(sdk, {});
    sdk.Logger().SetTarget(nullptr);
    sdk.Logger().SetVerboseSource({});
}
} // namespace

void VeyraPlatformBindings::Bind(const VeyraPlatformServices& services) {
    // A driver bound earlier holds the old client and is called from its loops: stop them, then let the driver
    // go before its client does.
    ReleaseDriverAndClient();
    VeyraSdk& sdk = services.engine ? VeyraSdk::Of(*services.engine) : VeyraSdk::Current(); // facade without one

    VeyraConfigStore::Options configs;
    configs.resources = services.resources;
    configs.preferences = services.preferences;
    engine::DeviceInfo* device = services.device;
    // A null device counts as not Android.
    configs.isAndroid = [device] { return device && device->Platform() == engine::RuntimePlatform::Android; };
    configs.serverTimeMs = [] { return Solvo::Platform::SolvoPlatformClient::ServerTimeMs(); };
    // Each driver callback below copies this pointer, so the three parts live until the last
    // callback is destroyed.
    auto held = std::make_shared<const Held>(
        Held{sdk.LoggerHandle(), VeyraConfigs::Configure(sdk, std::move(configs)), sdk.PendingHandle()});

    SdkLogger& logger = *held->logger;
    logger.SetTarget(services.log);
    // The logger holds the store weakly, so it does not keep it alive. With the store gone or no
    // base config loaded, the source answers nullopt, which is no answer rather than false.
    logger.SetVerboseSource([configs = std::weak_ptr<VeyraConfigStore>(held->configs)]() -> std::optional<bool> {
        const std::shared_ptr<VeyraConfigStore> store = configs.lock();
        if (!store) return std::nullopt;
        if (auto base = store->BaseConfig()) return base->VerboseLogs;
        return std::nullopt;
    });

    Solvo::Platform::PlatformClientOptions client;
    Solvo::Platform::SolvoServiceSettings backend;
    backend.host = services.backendHost;
    backend.caFile = services.caFile;
    backend.console = services.console;
    client.console = services.console;
    client.serviceFactory = Solvo::Platform::SolvoServiceClient::Factory(backend);
    Solvo::Platform::SolvoPlatformClient::Configure(std::move(client));

    Platform::LoginDriverOptions driver;
    driver.client = &Solvo::Platform::SolvoPlatformClient::Instance();
    driver.preferences = services.preferences;
    driver.secrets = services.secrets;
    driver.device = services.device;
    // The work only joins the pending list here; it does not run on the calling thread.
    driver.postToMainThread = [held](std::function<void()> work, float delay) {
        held->pending->Add(std::move(work), delay, false);
    };
    driver.log = [held](Platform::DriverLogLevel level, const std::string& text) {
        switch (level) {
        case Platform::DriverLogLevel::Info:
            held->logger->Log(text);
            break;
        case Platform::DriverLogLevel::Warning:
            held->logger->LogWarning(text);
            break;
        case Platform::DriverLogLevel::Error:
            held->logger->LogError(text);
            break;
        }
    };
    // The key is chosen at each call: a non-empty deployment key wins, else the current
    // configuration's key. With neither, the result is an empty string, so the caller gets no
    // separate sign that the configuration is absent.
    driver.apiKey = [held, deploymentKey = services.backendApiKey] {
        if (!deploymentKey.empty()) return deploymentKey;
        const std::optional<VQAppConfig> config = held->configs->GetCurrentConfig();
        return config ? config->VQApiKey : std::string();
    };
    driver.buildVersionCode = [held] { return held->configs->GetBuildVersionCode(); };
    driver.installationTime = [held] { return held->configs->GetInstallationTime(); };
    driver.sdkVersion = VeyraVersion::VEYRA_VERSION;
    Platform::VQPlatformController::Configure(std::move(driver));
}

void VeyraPlatformBindings::Unbind(engine::Engine& engine) { Release(VeyraSdk::Of(engine)); }

void VeyraPlatformBindings::Unbind() { Release(VeyraSdk::Current()); }

} // namespace VeyraSDK::Scripts

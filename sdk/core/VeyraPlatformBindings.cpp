#include "sdk/core/VeyraPlatformBindings.h"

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
} // namespace

void VeyraPlatformBindings::Bind(const VeyraPlatformServices& services) {
    // A driver bound earlier holds the old client and is called from its loops: stop them, then let the driver
    // go before its client does.
    ReleaseDriverAndClient();
    SdkLogger& logger = services.engine ? VeyraSdk::Of(*services.engine).Logger() : VQLogger::Instance();
    logger.SetTarget(services.log);
    logger.SetVerboseSource([]() -> std::optional<bool> {
        if (auto base = VeyraConfigs::BaseConfig()) return base->VerboseLogs;
        return std::nullopt;
    });

    VeyraConfigStore::Options configs;
    configs.resources = services.resources;
    configs.preferences = services.preferences;
    engine::DeviceInfo* device = services.device;
    configs.isAndroid = [device] { return device && device->Platform() == engine::RuntimePlatform::Android; };
    configs.serverTimeMs = [] { return Solvo::Platform::SolvoPlatformClient::ServerTimeMs(); };
    VeyraConfigs::Configure(std::move(configs));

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
    driver.postToMainThread = [](std::function<void()> work, float delay) {
        MainThreadDispatcher::AddMainThreadCallback(std::move(work), delay, false);
    };
    driver.log = [](Platform::DriverLogLevel level, const std::string& text) {
        switch (level) {
        case Platform::DriverLogLevel::Info:
            VQLogger::Log(text);
            break;
        case Platform::DriverLogLevel::Warning:
            VQLogger::LogWarning(text);
            break;
        case Platform::DriverLogLevel::Error:
            VQLogger::LogError(text);
            break;
        }
    };
    driver.apiKey = [deploymentKey = services.backendApiKey] {
        if (!deploymentKey.empty()) return deploymentKey;
        const std::optional<VQAppConfig> config = VeyraConfigs::GetCurrentConfig();
        return config ? config->VQApiKey : std::string();
    };
    driver.buildVersionCode = [] { return VeyraConfigs::GetBuildVersionCode(); };
    driver.installationTime = [] { return VeyraConfigs::GetInstallationTime(); };
    driver.sdkVersion = VeyraVersion::VEYRA_VERSION;
    Platform::VQPlatformController::Configure(std::move(driver));
}

void VeyraPlatformBindings::Unbind() {
    ReleaseDriverAndClient();
    Solvo::Platform::SolvoPlatformClient::Configure({});
    VeyraConfigs::Configure({});
    VQLogger::Instance().SetTarget(nullptr);
    VQLogger::Instance().SetVerboseSource({});
}

} // namespace VeyraSDK::Scripts

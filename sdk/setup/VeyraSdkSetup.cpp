#include "sdk/setup/VeyraSdkSetup.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/CloudAnalyticsClient.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/RemoteConfigClient.h"
#include "engine/services/Services.h"
#include "platform/client/SolvoPlatformClient.h"
#include "sdk/analytics/AnalyticsQueueStore.h"
#include "sdk/analytics/CloudAnalytic.h"
#include "sdk/analytics/SolvoAnalytic.h"
#include "sdk/analytics/VeyraAnalytics.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/remote/VeyraRemoteConfig.h"
#include "sdk/setup/VeyraSdkParts.h"
#include "sdk/wallet/VeyraWalletBindings.h"
#include "sdk/wallet/session/VeyraWalletConnect.h"
#include "sdk/wallet/session/v2/WalletSessionClient.h"

namespace VeyraSDK::Scripts::Setup {

using namespace VeyraSDK::Scripts::Analytics;
using namespace VeyraSDK::Scripts::Remote;

namespace {
// The adapters and the queue an engine's SDK uses; they live from Install to Uninstall, or to the engine's end.
struct Installed {
    std::unique_ptr<EngineCloudAnalyticsService> cloud;
    std::unique_ptr<EngineRemoteConfigService> remote;
    std::shared_ptr<AnalyticsQueueStore> store;
    SolvoAnalytic* backendSink = nullptr;
};
struct InstalledSlot {
    std::unique_ptr<Installed> installed;
};

VeyraController* OrchestratorOf(engine::Engine& engine) {
    VeyraSdk* sdk = engine.FindModule<VeyraSdk>();
    return sdk ? sdk->Controller() : nullptr;
}
} // namespace

bool VeyraSdkSetup::Install(const VeyraSdkEnvironment& environment, std::string* error) {
    if (environment.engine == nullptr || environment.services == nullptr || !environment.services->IsOpen()) {
        if (error) *error = "the SDK needs an engine with open services";
        return false;
    }
    engine::Services& services = *environment.services;
    const engine::DeploymentSettings& settings = services.GetSettings();
    // The static API a host game calls reaches the SDK installed last, until a frame loop runs.
    VeyraSdk& sdk = VeyraSdk::Of(*environment.engine);
    sdk.MakeCurrent();
    std::unique_ptr<Installed>& slot = sdk.Part<InstalledSlot>().installed;
    slot = std::make_unique<Installed>();
    Installed& installed = *slot;

    SdkRegistry& registry = sdk.Registry();
    registry.Clear();
    JoinSdkParts(registry);

    installed.cloud = std::make_unique<EngineCloudAnalyticsService>(services.GetCloudAnalytics());
    installed.remote = std::make_unique<EngineRemoteConfigService>(services.GetRemoteConfig());
    VeyraRemoteConfig::Configure(sdk, installed.remote.get());

    std::string storeError = "analytics queue: no data folder";
    const std::string queuePath = services.DataDirectory() + "/" + AnalyticsQueueStore::FILE_NAME;
    // A file set aside or a queue that cannot be written is said whatever the verbosity: events are at stake.
    engine::Log* log = &environment.engine->GetLog();
    auto notice = [log](const std::string& line) { log->Notice(line); };
    if (!services.DataDirectory().empty()) {
        installed.store = AnalyticsQueueStore::Open(
            queuePath, AnalyticsQueueStore::DEFAULT_CAPACITY,
            [logger = sdk.LoggerHandle()](const std::string& warning) { logger->LogWarning("SolvoAnalytic", warning); },
            &storeError, notice);
    }
    if (!installed.store) {
        // The game goes on; events then live in memory only for this run.
        notice(storeError +
               "; analytics events are kept in memory only and are lost if the game quits before "
               "they are sent");
    }

    engine::DeviceInfo* device = &services.GetDeviceInfo();
    const std::string contract = settings.NftContractAddress();
    const std::string appVersion = environment.applicationVersion;
    VeyraAnalyticsOptions analytics;
    // Play time is the frame loop's real time: a headless run that plays fast reports what it simulated.
    engine::Engine* owner = environment.engine;
    analytics.monotonicMs = [owner] { return int64_t(owner->GetTime().RealtimeSinceStartup() * 1000.0); };
    analytics.nftContractAddress = [contract] { return contract; };
    analytics.makeSinks = [&installed, sdk = &sdk, device, appVersion, notice](VeyraAnalytics& hub) {
        std::vector<std::unique_ptr<IAnalytic>> sinks;
        CloudAnalyticOptions cloud;
        cloud.service = installed.cloud.get();
        cloud.userId = [] { return Solvo::Platform::SolvoPlatformClient::LoginResponse().VqUserID(); };
        cloud.appVersion = appVersion;
        sinks.push_back(std::make_unique<CloudAnalytic>(hub, cloud));
        SolvoAnalyticOptions backend;
        backend.store = installed.store;
        backend.isOffline = [device] {
            return device->InternetReachability() == engine::NetworkReachability::NotReachable;
        };
        backend.isVeyraActive = [remote = &VeyraRemoteConfig::Of(*sdk)] { return remote->IsVeyraActive(); };
        backend.notice = notice;
        auto sink = std::make_unique<SolvoAnalytic>(hub, backend);
        installed.backendSink = sink.get();
        sinks.push_back(std::move(sink));
        return sinks;
    };
    VeyraAnalytics::Configure(sdk, std::move(analytics));

    // The wallet part: metadata, pictures and the contract-call gateway over the engine's web client.
    VeyraWalletServices wallet;
    wallet.web = &services.GetWebClient();
    wallet.settings = &settings;
    wallet.preferences = &services.GetPreferences();
    wallet.device = device;
    wallet.log = &environment.engine->GetLog();
    VeyraWalletBindings::Bind(sdk, wallet);
    // The wallet-session client the orchestrator makes afresh on every reset, from the template of the protocol.
    if (settings.WalletProtocol() == "v2") {
        using Wallet::Session::V2::WalletSessionClient;
        WalletSessionClient::RegisterTemplate(environment.engine->GetTemplates(),
                                              WalletSessionClient::SettingsFrom(settings),
                                              WalletSessionClient::PlatformFrom(services));
        registry.WalletConnectTemplate = WalletSessionClient::TEMPLATE_NAME;
    } else {
        Wallet::Session::VeyraWalletConnect::RegisterTemplate(
            environment.engine->GetTemplates(), Wallet::Session::VeyraWalletConnect::SettingsFrom(settings),
            Wallet::Session::VeyraWalletConnect::PlatformFrom(services));
        registry.WalletConnectTemplate = Wallet::Session::VeyraWalletConnect::TEMPLATE_NAME;
    }

    VeyraControllerOptions orchestrator;
    orchestrator.debugKeys = environment.debugKeys;
    orchestrator.testWalletAddress = settings.DebugTestWallet();
    // Phones open their wallet app by deep link; a desktop without one shows a code for the phone's wallet.
    const engine::RuntimePlatform platform = device->Platform();
    orchestrator.connectByCode =
        platform != engine::RuntimePlatform::Android && platform != engine::RuntimePlatform::IPhonePlayer;
    VeyraController::RegisterTemplate(environment.engine->GetTemplates(), orchestrator);
    return true;
}

void VeyraSdkSetup::CreateSdkObject(engine::Engine& engine) { VeyraController::Initialize(engine); }

bool VeyraSdkSetup::SdkInitialized(engine::Engine& engine) {
    VeyraController* orchestrator = OrchestratorOf(engine);
    return orchestrator != nullptr && orchestrator->IsInitialized();
}

void VeyraSdkSetup::QuitSdk(engine::Engine& engine) {
    if (VeyraController* orchestrator = OrchestratorOf(engine)) orchestrator->OnApplicationQuit();
}

AnalyticsReport VeyraSdkSetup::Analytics(engine::Engine& engine) {
    AnalyticsReport report;
    VeyraSdk* sdk = engine.FindModule<VeyraSdk>();
    if (sdk == nullptr) return report;
    const std::unique_ptr<Installed>& installed = sdk->Part<InstalledSlot>().installed;
    if (!installed) return report;
    VeyraAnalytics::Of(*sdk).Sinks(); // made on first need: a run without events still reports its queue
    if (SolvoAnalytic* sink = installed->backendSink) {
        report.available = true;
        report.sent = sink->Sent();
        report.acknowledged = sink->Acknowledged();
        report.pending = sink->Pending();
        report.notWritten = sink->NotWritten();
        report.atRisk = sink->AtRisk();
    }
    return report;
}

void VeyraSdkSetup::Uninstall(engine::Engine& engine) {
    VeyraSdk* found = engine.FindModule<VeyraSdk>();
    if (found == nullptr) return;
    VeyraSdk& sdk = *found;
    // The sinks go before the adapters and the queue they use.
    VeyraAnalytics::Configure(sdk, {});
    VeyraRemoteConfig::Configure(sdk, nullptr);
    VeyraWalletBindings::Unbind(sdk);
    sdk.Registry().Clear();
    sdk.Part<InstalledSlot>().installed.reset();
}

} // namespace VeyraSDK::Scripts::Setup

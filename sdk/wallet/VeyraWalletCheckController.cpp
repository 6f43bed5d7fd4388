#include "sdk/wallet/VeyraWalletCheckController.h"

#include <algorithm>

#include "engine/services/DeviceInfo.h"
#include "sdk/core/SdkRegistry.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraHub.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/wallet/VeyraWalletBindings.h"

namespace VeyraSDK::Scripts {

namespace {

// The identifiers of one wallet app: its Android package and the identifier asked elsewhere.
const std::pair<const char*, const char*> WALLET_IDENTIFIERS[] = {{"io.metamask", "metamask"},
                                                                  {"com.wallet.crypto.trustapp", "com.sixdays.trust"}};

} // namespace

engine::Event<bool>& VeyraWalletCheckController::AnySupportedWalletInstalled() {
    return VeyraSdk::Current().Part<WalletEvents>().AnySupportedWalletInstalled;
}

void VeyraWalletCheckController::JoinSdk(SdkRegistry& registry) {
    registry.AddController<VeyraWalletCheckController>();
    registry.Link(AnySupportedWalletInstalled(), &VeyraController::OnAnySupportedWalletInstalled);
}

bool VeyraWalletCheckController::ListedAsInstalled(const std::vector<std::string>& installedApps,
                                                   const std::string& identifier) {
    auto listed = [&installedApps](const std::string& id) {
        return std::find(installedApps.begin(), installedApps.end(), id) != installedApps.end();
    };
    if (listed(identifier)) return true;
    for (const auto& [android, other] : WALLET_IDENTIFIERS) {
        if (identifier == android) return listed(other);
        if (identifier == other) return listed(android);
    }
    return false;
}

VeyraWalletCheckController::VeyraWalletCheckController(VeyraWalletCheckControllerOptions options)
    : _options(std::move(options)) {
    if (!_options.isAndroid) {
        _options.isAndroid = [] {
            const engine::DeviceInfo* device = VeyraWalletBindings::Current().device;
            return device != nullptr && device->Platform() == engine::RuntimePlatform::Android;
        };
    }
    if (!_options.installed) {
        _options.installed = [](const std::string& identifier) {
            const engine::DeviceInfo* device = VeyraWalletBindings::Current().device;
            return device != nullptr && ListedAsInstalled(device->InstalledApps(), identifier);
        };
    }
}

SdkLogger& VeyraWalletCheckController::Logger() const {
    return _options.logger != nullptr ? *_options.logger : VQLogger::Instance();
}

VeyraHub& VeyraWalletCheckController::Hub() const {
    return _options.hub != nullptr ? *_options.hub : VeyraSdk::Current().Hub();
}

void VeyraWalletCheckController::Init() {
    HandleWalletChecks();
    _isInitialized = true;
}

void VeyraWalletCheckController::OnAppPause(bool pauseStatus) {
    if (pauseStatus) return;
    Logger().Log(TAG, "Application resumed, checking the installed wallets again");
    HandleWalletChecks();
}

void VeyraWalletCheckController::HandleWalletChecks() {
    _appCheck = std::make_unique<GetAppInfo>(_options.installed);
    int count = 0;
    const bool android = _options.isAndroid();
    if (_appCheck->CheckInstalledApp(android ? MetamaskPackageNameAndroid : MetamaskLinkiOS)) {
        Logger().Log("Metamask Installed");
        ++count;
    }
    if (_appCheck->CheckInstalledApp(android ? TrustPackageNameAndroid : TrustLinkiOS)) {
        Logger().Log("Trust Installed");
        ++count;
    }
    SdkLogger* logger = &Logger();
    Hub().SubscribeToInit([logger, count] {
        logger->Log("Firing AnySupportedWalletInstalled Event With Value:" + std::to_string(count));
        AnySupportedWalletInstalled().Invoke(count > 0);
    });
}

} // namespace VeyraSDK::Scripts

/*
 * Asks the device about two wallet apps and turns the number found into one yes-or-no event. Init
 * and each resume run the same check, and its result goes to the hub's SubscribeToInit, whose
 * callback raises the event in the SDK's WalletEvents. The questions to the device pass through
 * two option functions, which the constructor fills with look-ups in the SDK's bound services
 * where the caller gave none.
 */
#include "sdk/wallet/VeyraWalletCheckController.h"

#include <algorithm>
#include <exception>

#include "engine/services/DeviceInfo.h"
#include "sdk/core/SdkEventLink.h"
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
    LinkSdkEvent(registry, &WalletEvents::AnySupportedWalletInstalled, &VeyraController::OnAnySupportedWalletInstalled);
}

bool VeyraWalletCheckController::ListedAsInstalled(const std::vector<std::string>& installedApps,
                                                   const std::string& identifier) {
    auto listed = [&installedApps](const std::string& id) {
        return std::find(installedApps.begin(), installedApps.end(), id) != installedApps.end();
    };
    if (listed(identifier)) return true;
    // Reached only when the identifier itself is not listed. Asked for "metamask" with only
    // "io.metamask" installed, the first row matches on its second column and its first column is
    // looked up, giving true. An identifier in neither column ends as false.
    for (const auto& [android, other] : WALLET_IDENTIFIERS) {
        if (identifier == android) return listed(other);
        if (identifier == other) return listed(android);
    }
    return false;
}

VeyraWalletCheckController::VeyraWalletCheckController(VeyraSdk& sdk, VeyraWalletCheckControllerOptions options)
    : _sdk(sdk),
      _options(std::move(options)) {
    // The device is looked up at each check: the SDK's services may be bound after the controller is made.
    if (!_options.isAndroid) {
        // Holds the SDK by reference, so the SDK must outlive this controller. Without a bound
        // device the answer is false, and the non-Android identifiers are then asked.
        _options.isAndroid = [&sdk] {
            const engine::DeviceInfo* device = VeyraWalletBindings::Of(sdk).device;
            return device != nullptr && device->Platform() == engine::RuntimePlatform::Android;
        };
    }
    if (!_options.installed) {
        _options.installed = [&sdk](const std::string& identifier) {
            const engine::DeviceInfo* device = VeyraWalletBindings::Of(sdk).device;
            // A missing device answers false rather than throwing, so it counts as "not installed"
            // and not as a failed check.
            return device != nullptr && ListedAsInstalled(device->InstalledApps(), identifier);
        };
    }
}

SdkLogger& VeyraWalletCheckController::Logger() const {
    return _options.logger != nullptr ? *_options.logger : _sdk.Logger();
}

VeyraHub& VeyraWalletCheckController::Hub() const { return _options.hub != nullptr ? *_options.hub : _sdk.Hub(); }

void VeyraWalletCheckController::Init() {
    HandleWalletChecks();
    // Set even when the device could not answer: HandleWalletChecks catches standard exceptions,
    // so such a failure does not keep the controller uninitialised.
    _isInitialized = true;
}

void VeyraWalletCheckController::OnAppPause(bool pauseStatus) {
    // Only the return from the background matters, since the player may have installed or removed
    // a wallet meanwhile.
    if (pauseStatus) return;
    Logger().Log(TAG, "Application resumed, checking the installed wallets again");
    HandleWalletChecks();
}

void VeyraWalletCheckController::HandleWalletChecks() {
    _appCheck = std::make_unique<GetAppInfo>(_options.installed, &Logger());
    // Local to this run: if the first wallet is found and the second query throws, the 1 is
    // discarded with the run and no half answer is announced.
    int count = 0;
    try {
        const bool android = _options.isAndroid();
        if (_appCheck->CheckInstalledApp(android ? MetamaskPackageNameAndroid : MetamaskLinkiOS)) {
            Logger().Log("Metamask Installed");
            ++count;
        }
        if (_appCheck->CheckInstalledApp(android ? TrustPackageNameAndroid : TrustLinkiOS)) {
            Logger().Log("Trust Installed");
            ++count;
        }
    } catch (const std::exception& e) {
        // The device could not answer: this run ends without an announcement; the next resume asks again.
        Logger().LogError(TAG, std::string("The installed wallets could not be checked: ") + e.what());
        return;
    }
    // The callback may run after this function has returned, so it captures plain pointers and the
    // count by value instead of this. The logger and the SDK must still exist when it runs. With
    // both wallets found it logs 2 and announces true; with a count of 0 it announces false.
    SdkLogger* logger = &Logger();
    engine::Event<bool>* announce = &_sdk.Part<WalletEvents>().AnySupportedWalletInstalled;
    Hub().SubscribeToInit([logger, announce, count] {
        logger->Log("Firing AnySupportedWalletInstalled Event With Value:" + std::to_string(count));
        announce->Invoke(count > 0);
    });
}

} // namespace VeyraSDK::Scripts

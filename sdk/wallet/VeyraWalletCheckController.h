#pragma once
// Finds out whether a supported wallet app (MetaMask or Trust Wallet) is installed, at initialisation and on
// every return from the background, and announces the answer through its SDK's AnySupportedWalletInstalled once
// that SDK is initialised (the static is the facade over the current engine's SDK's). On Android the package
// names are asked; on every other platform the other identifiers. A check the device cannot answer (the app-check
// plugin missing, say) logs its reason and announces nothing for that run. Frame loop.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "sdk/core/ControllerInterfaces.h"
#include "sdk/wallet/GetAppInfo.h"

namespace VeyraSDK::Scripts {

class SdkLogger;
class SdkRegistry;
class VeyraHub;
class VeyraSdk;

// Test stand-ins; what is not given is the SDK's.
struct VeyraWalletCheckControllerOptions {
    std::function<bool()> isAndroid;      // default: the SDK's bound device's platform
    GetAppInfo::InstalledQuery installed; // default: the SDK's bound device's installed apps
    VeyraHub* hub = nullptr;              // default: the SDK's (SubscribeToInit)
    SdkLogger* logger = nullptr;          // default: the SDK's
};

class VeyraWalletCheckController : public IController, public IMono {
public:
    static constexpr const char* TAG = "VeyraWalletCheckController";

    const std::string MetamaskPackageNameAndroid = "io.metamask";
    const std::string TrustPackageNameAndroid = "com.wallet.crypto.trustapp";
    const std::string MetamaskLinkiOS = "metamask";
    const std::string TrustLinkiOS = "com.sixdays.trust";

    static engine::Event<bool>& AnySupportedWalletInstalled();
    // Adds the controller and links the orchestrator to AnySupportedWalletInstalled.
    static void JoinSdk(SdkRegistry& registry);
    // Whether the list of installed apps holds the identifier, or the same wallet's identifier on the other
    // platform (a device stand-in may list an app by either).
    static bool ListedAsInstalled(const std::vector<std::string>& installedApps, const std::string& identifier);

    explicit VeyraWalletCheckController(VeyraSdk& sdk, VeyraWalletCheckControllerOptions options = {});

    bool IsInitialized() const override { return _isInitialized; }
    void Init() override;
    void Dispose() override {}
    void OnAppPause(bool pauseStatus) override;
    void OnAppQuit() override {}

private:
    void HandleWalletChecks();
    SdkLogger& Logger() const;
    VeyraHub& Hub() const;

    VeyraSdk& _sdk;
    VeyraWalletCheckControllerOptions _options;
    bool _isInitialized = false;
    std::unique_ptr<GetAppInfo> _appCheck;
};

} // namespace VeyraSDK::Scripts

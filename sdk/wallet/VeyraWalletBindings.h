#pragma once
// Binds the wallet part's services, in one engine's SDK, to that engine's at start-up: the web client
// (metadata, pictures and the contract-call gateway), the deployment settings, the preferences store and the device.
// The controllers that SDK's orchestrator makes take what they need from their SDK's binding.
#include <string>

namespace engine {
class DeploymentSettings;
class DeviceInfo;
class Log;
class PreferencesStore;
class WebClient;
} // namespace engine

namespace VeyraSDK::Scripts {

class VeyraSdk;

struct VeyraWalletServices {
    engine::WebClient* web = nullptr;
    const engine::DeploymentSettings* settings = nullptr;
    engine::PreferencesStore* preferences = nullptr;
    engine::DeviceInfo* device = nullptr;
    engine::Log* log = nullptr; // the engine's own log (download errors are written there directly)
};

struct VeyraWalletBindings {
    // Every pointer must outlive the SDK. Also gives the SDK its contract reader over the settings' gateway
    // (VeyraContractMethods::ReaderOf), an unconfigured one without web client or settings.
    static void Bind(VeyraSdk& sdk, const VeyraWalletServices& services);
    static void Unbind(VeyraSdk& sdk);
    static const VeyraWalletServices& Of(VeyraSdk& sdk);
    // The settings' "ipfsGateway" (empty when unbound).
    static std::string IpfsGateway(VeyraSdk& sdk);

    // facade: the current engine's SDK
    static void Bind(const VeyraWalletServices& services);
    static void Unbind();
};

} // namespace VeyraSDK::Scripts

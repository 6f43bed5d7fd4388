#pragma once
// Binds the wallet part's services, in the current engine's SDK, to that engine's at start-up: the web client
// (metadata, pictures and the contract-call gateway), the deployment settings, the preferences store and the device.
// The controllers made by the orchestrator take what they need from here.
#include <string>

namespace engine {
class DeploymentSettings;
class DeviceInfo;
class Log;
class PreferencesStore;
class WebClient;
} // namespace engine

namespace VeyraSDK::Scripts {

struct VeyraWalletServices {
    engine::WebClient* web = nullptr;
    const engine::DeploymentSettings* settings = nullptr;
    engine::PreferencesStore* preferences = nullptr;
    engine::DeviceInfo* device = nullptr;
    engine::Log* log = nullptr; // the engine's own log (download errors are written there directly)
};

struct VeyraWalletBindings {
    // Every pointer must outlive the SDK. Also configures VeyraContractMethods over the settings' gateway.
    static void Bind(const VeyraWalletServices& services);
    static void Unbind();
    static const VeyraWalletServices& Current();
    // The settings' "ipfsGateway" (empty when unbound).
    static std::string IpfsGateway();
};

} // namespace VeyraSDK::Scripts

/*
 * Keeps one engine's wallet services as a part of its SDK and builds that SDK's contract reader
 * from them. Binding again overwrites the stored services and the reader, and unbinding puts both
 * back to the empty state. The overloads without an SDK argument act on the current engine's.
 */
#include "sdk/wallet/VeyraWalletBindings.h"

#include "engine/services/DeploymentSettings.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/wallet/EvmGateway.h"
#include "sdk/wallet/VeyraContractMethods.h"

namespace VeyraSDK::Scripts {

void VeyraWalletBindings::Bind(VeyraSdk& sdk, const VeyraWalletServices& services) {
    sdk.Part<VeyraWalletServices>() = services;
    if (services.web == nullptr || services.settings == nullptr) {
        // No gateway can be built here, so the reader is reset, while whichever services were
        // given stay stored.
        VeyraContractMethods::Configure(sdk, nullptr);
        return;
    }
    const NftContractSettings contract = NftContractSettings::FromDeployment(*services.settings);
    VeyraContractMethods::Configure(
        sdk, std::make_unique<NftContractReader>(
                 std::make_shared<WebEvmGateway>(*services.web, contract.gatewayAddress), contract, sdk.Logger()));
}

void VeyraWalletBindings::Unbind(VeyraSdk& sdk) {
    // The reader was built over the bound web client, so it is dropped before the services are
    // cleared.
    VeyraContractMethods::Configure(sdk, nullptr);
    sdk.Part<VeyraWalletServices>() = {};
}

const VeyraWalletServices& VeyraWalletBindings::Of(VeyraSdk& sdk) { return sdk.Part<VeyraWalletServices>(); }

std::string VeyraWalletBindings::IpfsGateway(VeyraSdk& sdk) {
    const engine::DeploymentSettings* settings = Of(sdk).settings;
    return settings != nullptr ? settings->IpfsGateway() : std::string();
}

void VeyraWalletBindings::Bind(const VeyraWalletServices& services) { Bind(VeyraSdk::Current(), services); }

void VeyraWalletBindings::Unbind() { Unbind(VeyraSdk::Current()); }

} // namespace VeyraSDK::Scripts

#include "sdk/wallet/VeyraWalletBindings.h"

#include "engine/services/DeploymentSettings.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/wallet/EvmGateway.h"
#include "sdk/wallet/VeyraContractMethods.h"

namespace VeyraSDK::Scripts {

namespace {

// The current SDK's services.
VeyraWalletServices& Slot() { return VeyraSdk::Current().Part<VeyraWalletServices>(); }

} // namespace

void VeyraWalletBindings::Bind(const VeyraWalletServices& services) {
    Slot() = services;
    if (services.web == nullptr || services.settings == nullptr) {
        VeyraContractMethods::Configure(nullptr);
        return;
    }
    const NftContractSettings contract = NftContractSettings::FromDeployment(*services.settings);
    VeyraContractMethods::Configure(std::make_unique<NftContractReader>(
        std::make_shared<WebEvmGateway>(*services.web, contract.gatewayAddress), contract));
}

void VeyraWalletBindings::Unbind() {
    VeyraContractMethods::Configure(nullptr);
    Slot() = {};
}

const VeyraWalletServices& VeyraWalletBindings::Current() { return Slot(); }

std::string VeyraWalletBindings::IpfsGateway() {
    return Slot().settings != nullptr ? Slot().settings->IpfsGateway() : std::string();
}

} // namespace VeyraSDK::Scripts

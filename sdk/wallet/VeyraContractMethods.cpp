#include "sdk/wallet/VeyraContractMethods.h"

#include <mutex>

#include "sdk/core/VeyraSdk.h"

namespace VeyraSDK::Scripts {

namespace {

// Stands in until the app configures the gateway: every call fails with the reason.
class UnconfiguredGateway : public IEvmGateway {
public:
    std::shared_ptr<EvmGatewayCall> Call(const EvmCallForm&) override {
        throw EvmGatewayException("no contract-call gateway is configured (\"gatewayAddress\")");
    }
};

// The current SDK's reader.
struct Reader {
    std::unique_ptr<NftContractReader> reader;
};
std::unique_ptr<NftContractReader>& Slot() { return VeyraSdk::Current().Part<Reader>().reader; }

} // namespace

void VeyraContractMethods::Configure(std::unique_ptr<NftContractReader> reader) { Slot() = std::move(reader); }

NftContractReader& VeyraContractMethods::Instance() {
    std::unique_ptr<NftContractReader>& reader = Slot();
    if (!reader)
        reader = std::make_unique<NftContractReader>(std::make_shared<UnconfiguredGateway>(), NftContractSettings{});
    return *reader;
}

} // namespace VeyraSDK::Scripts

/*
 * Keeps one contract reader in each SDK's own parts, made on first request over a gateway that
 * throws, so callers get a reader before start-up has configured one.
 */
#include "sdk/wallet/VeyraContractMethods.h"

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

// An SDK's reader.
struct Reader {
    std::unique_ptr<NftContractReader> reader;
};

} // namespace

NftContractReader& VeyraContractMethods::ReaderOf(VeyraSdk& sdk) {
    std::unique_ptr<NftContractReader>& reader = sdk.Part<Reader>().reader;
    if (!reader) {
        reader = std::make_unique<NftContractReader>(std::make_shared<UnconfiguredGateway>(), NftContractSettings{},
                                                     sdk.Logger());
    }
    return *reader;
}

// The old reader is destroyed here, so a reference taken earlier from ReaderOf or Instance dangles
// afterwards; fetch it again after configuring. Null just empties the slot, and the next ReaderOf
// fills it with the throwing placeholder.
void VeyraContractMethods::Configure(VeyraSdk& sdk, std::unique_ptr<NftContractReader> reader) {
    sdk.Part<Reader>().reader = std::move(reader);
}

void VeyraContractMethods::Configure(std::unique_ptr<NftContractReader> reader) {
    Configure(VeyraSdk::Current(), std::move(reader));
}

NftContractReader& VeyraContractMethods::Instance() { return ReaderOf(VeyraSdk::Current()); }

} // namespace VeyraSDK::Scripts

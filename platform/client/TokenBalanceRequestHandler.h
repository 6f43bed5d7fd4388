#pragma once
#include <optional>

#include "platform/client/RequestHandler.h"
#include "platform/rpc/TokenBalance.h"

namespace Solvo::Platform::RequestHandlers {

// Each handler sends its own wallet and NFT and reports against its own NFT: a queue of several balance
// requests must not all ask for the last one constructed.
class TokenBalanceRequestHandler final : public RequestHandler {
public:
    TokenBalanceRequestHandler(PlatformClient& client, std::string walletAddress, std::string nftId);
    void OnRequestCompletedCallback(RequestStatus status) override;
    std::string_view ClassName() const override { return "Solvo.Platform.RequestHandlers.TokenBalanceRequestHandler"; }
    const std::string& WalletAddress() const { return _walletAddress; }
    const std::string& NftId() const { return _nftId; }

protected:
    void Call(std::stop_token attempt) override;
    std::string BackendErrorLine(const VQClient::ServiceError& error) const override;
    std::string FailureLine(const std::exception& error) const override;

private:
    const std::string _walletAddress;
    const std::string _nftId;
    std::optional<VQClient::TokenBalance> _tokenBalance; // this attempt's answer
};

} // namespace Solvo::Platform::RequestHandlers

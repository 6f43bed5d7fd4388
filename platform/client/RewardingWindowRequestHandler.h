/*
 * Declares the queued request for one NFT's reward window. The base class drives it: it runs Call
 * once per attempt and then the completion callback, on the same loop. The NFT id is fixed at
 * construction, while the answer belongs to a single attempt.
 */
#pragma once
#include <optional>

#include "platform/client/RequestHandler.h"
#include "platform/rpc/RewardingWindow.h"

namespace Solvo::Platform::RequestHandlers {

// Each handler sends its own NFT and reports against its own NFT.
class RewardingWindowRequestHandler final : public RequestHandler {
public:
    RewardingWindowRequestHandler(PlatformClient& client, std::string nftId);
    void OnRequestCompletedCallback(RequestStatus status) override;
    std::string_view ClassName() const override {
        return "Solvo.Platform.RequestHandlers.RewardingWindowRequestHandler";
    }
    const std::string& NftId() const { return _nftId; }

protected:
    void Call(std::stop_token attempt) override;
    std::string BackendErrorLine(const VQClient::ServiceError& error) const override;
    std::string FailureLine(const std::exception& error) const override;

private:
    const std::string _nftId;
    // Empty until a call returns, which is how the completion callback tells an answer from a
    // failure.
    std::optional<VQClient::RewardingWindow> _rewardingWindow; // this attempt's answer
};

} // namespace Solvo::Platform::RequestHandlers

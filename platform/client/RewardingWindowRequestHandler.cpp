/*
 * Fetches the reward window of one NFT and reports it to the client. The base class runs Call,
 * turns an exception into a failure status and prints one of the two error lines built here, then
 * invokes the completion callback. The stored answer carries the seconds from Call to that
 * callback.
 */
#include "platform/client/RewardingWindowRequestHandler.h"

#include "platform/client/PlatformClient.h"
#include "platform/client/RpcText.h"

namespace Solvo::Platform::RequestHandlers {

RewardingWindowRequestHandler::RewardingWindowRequestHandler(PlatformClient& client, std::string nftId)
    : RequestHandler(client),
      _nftId(std::move(nftId)) {
    // The status field already starts at this value; the call is made for its console line.
    SetRequestStatus(RequestStatus::ReadyToSend);
}

void RewardingWindowRequestHandler::Call(std::stop_token attempt) {
    // The same handler can be sent again, so an earlier attempt's answer must not survive into
    // this one.
    _rewardingWindow.reset();
    VQClient::RewardingWindow answer = _client.CallGetRewardingWindow(_client.SessionID(), _nftId, attempt);
    _rewardingWindow = answer;
    _client.Console("RewardingWindowRequestHandler Succeeded. Remaining time:" + std::to_string(answer.Secs()) +
                    " for nft id:" + answer.NftID());
    SetRequestStatus(RequestStatus::SuccessCompleted);
}

std::string RewardingWindowRequestHandler::BackendErrorLine(const VQClient::ServiceError& error) const {
    return "RewardingWindowRequestHandler Failed with halvane error: " + error.Msg() + " - " + ErrorCodeName(error);
}

std::string RewardingWindowRequestHandler::FailureLine(const std::exception& error) const {
    return "RewardingWindowRequestHandler Failed with unknown error. Exception: " + FailureDescription(error);
}

void RewardingWindowRequestHandler::OnRequestCompletedCallback(RequestStatus status) {
    if (status == RequestStatus::SuccessCompleted && _rewardingWindow) {
        _client.OnRewardingWindowRequestCompleted(_rewardingWindow->NftID(), _rewardingWindow->Secs(), status);
        return;
    }
    // Without an answer the id comes from the request and the seconds are 0, so subscribers must
    // test the status before using the number.
    _client.OnRewardingWindowRequestCompleted(_nftId, 0, status);
}

} // namespace Solvo::Platform::RequestHandlers

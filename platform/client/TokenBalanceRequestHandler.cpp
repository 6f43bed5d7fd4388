/*
 * Asks the backend for the token balance of one wallet and NFT and passes the answer to the
 * client. Call stores the answer, and OnRequestCompletedCallback later reports it together with
 * the final status.
 */
#include "platform/client/TokenBalanceRequestHandler.h"

#include "platform/client/PlatformClient.h"
#include "platform/client/RpcText.h"

namespace Solvo::Platform::RequestHandlers {

TokenBalanceRequestHandler::TokenBalanceRequestHandler(PlatformClient& client, std::string walletAddress,
                                                       std::string nftId)
    : RequestHandler(client),
      _walletAddress(std::move(walletAddress)),
      _nftId(std::move(nftId)) {
    SetRequestStatus(RequestStatus::ReadyToSend);
}

void TokenBalanceRequestHandler::Call(std::stop_token attempt) {
    // Cleared first, so that an attempt that throws can't leave the answer of an earlier one
    // behind.
    _tokenBalance.reset();
    VQClient::TokenBalance answer = _client.CallGetTokenBalance(_client.SessionID(), _walletAddress, _nftId, attempt);
    _tokenBalance = answer;
    _client.Console("Reading Token Balances Succeeded. KRN balance:" + answer.Tokens() + ", nft id:" + answer.NftID());
    // Reached only when the backend call returned; an exception leaves Call before this and the
    // status is not touched here.
    SetRequestStatus(RequestStatus::SuccessCompleted);
}

std::string TokenBalanceRequestHandler::BackendErrorLine(const VQClient::ServiceError& error) const {
    return "TokenBalanceRequestHandler Failed with halvane error: " + error.Msg() + " - " + ErrorCodeName(error);
}

std::string TokenBalanceRequestHandler::FailureLine(const std::exception& error) const {
    return "TokenBalanceRequestHandler Failed with unknown error. Exception: " + FailureDescription(error);
}

void TokenBalanceRequestHandler::OnRequestCompletedCallback(RequestStatus status) {
    // A failed attempt reports this handler's own NFT with no balance.
    if (status == RequestStatus::SuccessCompleted && _tokenBalance) {
        _client.OnTokenBalanceRequestCompleted(_tokenBalance->NftID(), _tokenBalance->Tokens(), status);
        return;
    }
    // A success status without a stored answer also ends up here, so the empty optional is never
    // read.
    _client.OnTokenBalanceRequestCompleted(_nftId, "", status);
}

} // namespace Solvo::Platform::RequestHandlers

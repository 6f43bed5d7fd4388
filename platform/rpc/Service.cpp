/*
 * Turns each service call into one request message and one reply on a pair of Thrift protocols.
 * The public methods only fill an arguments record and name the call; Call does the exchange and
 * either returns the result or throws. The request must be flushed before the reply is read, and
 * the reply is read to its message end before its outcome is handed on.
 */
#include "platform/rpc/Service.h"

#include <optional>

#include "platform/rpc/TApplicationException.h"

namespace Solvo::Platform::VQClient {

using Thrift::TApplicationException;
using Thrift::Protocol::TMessage;
using Thrift::Protocol::TProtocol;
using Thrift::Protocol::Entities::TMessageType;

// One protocol serves both directions, shared by the two pointers.
Service::Client::Client(std::shared_ptr<TProtocol> protocol) : Client(protocol, protocol) {}

Service::Client::Client(std::shared_ptr<TProtocol> inputProtocol, std::shared_ptr<TProtocol> outputProtocol)
    : TBaseClient(std::move(inputProtocol), std::move(outputProtocol)) {}

template <typename SuccessType, typename Args>
SuccessType Service::Client::Call(const char* name, const Args& args, const std::stop_token& token) {
    TProtocol& oprot = OutputProtocol();
    oprot.WriteMessageBeginAsync(TMessage{name, TMessageType::Call, SeqId()}, token);
    args.WriteAsync(oprot, token);
    oprot.WriteMessageEndAsync(token);
    // Sends the finished message; without it the request could sit in a buffer while the read
    // below waits for an answer.
    oprot.Transport().FlushAsync(token);

    TProtocol& iprot = InputProtocol();
    const TMessage reply = iprot.ReadMessageBeginAsync(token);
    if (reply.Type == TMessageType::Exception) {
        TApplicationException failure = TApplicationException::ReadAsync(iprot, token);
        // Finishes the message before throwing, so the input is not left in the middle of a reply.
        iprot.ReadMessageEndAsync(token);
        throw failure;
    }
    Result<SuccessType> result;
    result.ReadAsync(iprot, token);
    iprot.ReadMessageEndAsync(token);
    if (result.isset.success) {
        return result.Success();
    }
    if (result.isset.error) {
        throw result.Error();
    }
    // Reached when the reply carries neither field, for example "login failed: unknown result".
    throw TApplicationException(TApplicationException::ExceptionType::MissingResult,
                                std::string(name) + " failed: unknown result");
}

LoginResponse Service::Client::loginAsync(const LoginRequest& req, const std::stop_token& token) {
    loginArgs args;
    // The record keeps only the address; req outlives it because Call returns before this method
    // does.
    args.SetReq(&req);
    return Call<LoginResponse>("login", args, token);
}

bool Service::Client::trackEventsAsync(const std::string& sessionID, const std::vector<AnalyticsEvent>& events,
                                       const std::stop_token& token) {
    trackEventsArgs args;
    args.SetSessionID(sessionID);
    args.SetEvents(&events);
    return Call<bool>("trackEvents", args, token);
}

TokenBalance Service::Client::getTokenBalanceAsync(const std::string& sessionID, const std::string& walletAddr,
                                                   const std::string& nftID, const std::stop_token& token) {
    getTokenBalanceArgs args;
    args.SetSessionID(sessionID);
    args.SetWalletAddr(walletAddr);
    args.SetNftID(nftID);
    return Call<TokenBalance>("getTokenBalance", args, token);
}

RewardingWindow Service::Client::getRewardingWindowAsync(const std::string& sessionID, const std::string& nftID,
                                                         const std::stop_token& token) {
    getRewardingWindowArgs args;
    args.SetSessionID(sessionID);
    args.SetNftID(nftID);
    return Call<RewardingWindow>("getRewardingWindow", args, token);
}

} // namespace Solvo::Platform::VQClient

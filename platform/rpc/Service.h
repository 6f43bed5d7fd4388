#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/rpc/AnalyticsEvent.h"
#include "platform/rpc/LoginRequest.h"
#include "platform/rpc/LoginResponse.h"
#include "platform/rpc/RewardingWindow.h"
#include "platform/rpc/ServiceError.h"
#include "platform/rpc/TBaseClient.h"
#include "platform/rpc/TokenBalance.h"

namespace Solvo::Platform::VQClient {

// The backend service: four calls, one message each way per call.
class Service {
public:
    // Runs one call at a time on the caller's thread. Every call writes its request, flushes once and
    // reads the reply. Failures: ServiceError (the backend's answer), TApplicationException (an exception
    // reply or a reply without result), TProtocolException, TTransportException, or
    // OperationCanceledException when the token was signalled before the request went out.
    class Client : public Thrift::TBaseClient {
    public:
        explicit Client(std::shared_ptr<Thrift::Protocol::TProtocol> protocol);
        Client(std::shared_ptr<Thrift::Protocol::TProtocol> inputProtocol,
               std::shared_ptr<Thrift::Protocol::TProtocol> outputProtocol);

        LoginResponse loginAsync(const LoginRequest& req, const std::stop_token& token);
        bool trackEventsAsync(const std::string& sessionID, const std::vector<AnalyticsEvent>& events,
                              const std::stop_token& token);
        TokenBalance getTokenBalanceAsync(const std::string& sessionID, const std::string& walletAddr,
                                          const std::string& nftID, const std::stop_token& token);
        RewardingWindow getRewardingWindowAsync(const std::string& sessionID, const std::string& nftID,
                                                const std::stop_token& token);

    private:
        void BeginCall(const char* name, const std::stop_token& token);
        // Ends the request, sends it and reads the reply header; raises an exception reply.
        void SendAndReceive(const std::stop_token& token);
    };
};

} // namespace Solvo::Platform::VQClient

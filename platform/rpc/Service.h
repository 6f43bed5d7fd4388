#pragma once

#include <memory>
#include <optional>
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
    // Arguments records, one per call; the client sets every argument.
    class loginArgs {
    public:
        struct Isset {
            bool req = false;
        };
        Isset isset;
        void SetReq(std::optional<LoginRequest> value);
        void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;

    private:
        std::optional<LoginRequest> _req;
    };

    class trackEventsArgs {
    public:
        struct Isset {
            bool sessionID = false;
            bool events = false;
        };
        Isset isset;
        void SetSessionID(std::optional<std::string> value);
        // Kept by reference: the record lives only while the call writes it.
        void SetEvents(const std::vector<AnalyticsEvent>* value);
        void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;

    private:
        std::optional<std::string> _sessionID;
        const std::vector<AnalyticsEvent>* _events = nullptr;
    };

    class getTokenBalanceArgs {
    public:
        struct Isset {
            bool sessionID = false;
            bool walletAddr = false;
            bool nftID = false;
        };
        Isset isset;
        void SetSessionID(std::optional<std::string> value);
        void SetWalletAddr(std::optional<std::string> value);
        void SetNftID(std::optional<std::string> value);
        void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;

    private:
        std::optional<std::string> _sessionID;
        std::optional<std::string> _walletAddr;
        std::optional<std::string> _nftID;
    };

    class getRewardingWindowArgs {
    public:
        struct Isset {
            bool sessionID = false;
            bool nftID = false;
        };
        Isset isset;
        void SetSessionID(std::optional<std::string> value);
        void SetNftID(std::optional<std::string> value);
        void WriteAsync(Thrift::Protocol::TProtocol& oprot, const std::stop_token& token) const;

    private:
        std::optional<std::string> _sessionID;
        std::optional<std::string> _nftID;
    };

    // Result records: field 0 is the return value, field 1 the service error.
    struct ResultIsset {
        bool success = false;
        bool error = false;
    };

    class loginResult {
    public:
        ResultIsset isset;
        const LoginResponse& Success() const { return _success; }
        const ServiceError& Error() const { return _error; }
        void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);

    private:
        LoginResponse _success;
        ServiceError _error;
    };

    class trackEventsResult {
    public:
        ResultIsset isset;
        bool Success() const { return _success; }
        const ServiceError& Error() const { return _error; }
        void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);

    private:
        bool _success = false;
        ServiceError _error;
    };

    class getTokenBalanceResult {
    public:
        ResultIsset isset;
        const TokenBalance& Success() const { return _success; }
        const ServiceError& Error() const { return _error; }
        void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);

    private:
        TokenBalance _success;
        ServiceError _error;
    };

    class getRewardingWindowResult {
    public:
        ResultIsset isset;
        const RewardingWindow& Success() const { return _success; }
        const ServiceError& Error() const { return _error; }
        void ReadAsync(Thrift::Protocol::TProtocol& iprot, const std::stop_token& token);

    private:
        RewardingWindow _success;
        ServiceError _error;
    };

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

#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/rpc/AnalyticsEvent.h"
#include "platform/rpc/LoginRequest.h"
#include "platform/rpc/LoginResponse.h"
#include "platform/rpc/Record.h"
#include "platform/rpc/RewardingWindow.h"
#include "platform/rpc/ServiceError.h"
#include "platform/rpc/TBaseClient.h"
#include "platform/rpc/TokenBalance.h"

namespace Solvo::Platform::VQClient {

// The backend service: four calls, one message each way per call.
class Service {
public:
    // Arguments records, one per call; the client sets every argument.
    class loginArgs : public Record<loginArgs> {
    public:
        struct Isset {
            bool req = false;
        };
        Isset isset;
        // Kept by reference, as the events below: the record lives only while the call writes it.
        void SetReq(const LoginRequest* value) { Assign(_req, isset.req, value); }

    private:
        friend class Record<loginArgs>;
        static constexpr auto Fields() {
            using enum Thrift::Protocol::TType;
            return Schema{"loginArgs", Field<Struct>(1, "req", &loginArgs::_req, &Isset::req)};
        }

        const LoginRequest* _req = nullptr;
    };

    class trackEventsArgs : public Record<trackEventsArgs> {
    public:
        struct Isset {
            bool sessionID = false;
            bool events = false;
        };
        Isset isset;
        void SetSessionID(std::optional<std::string> value) { Assign(_sessionID, isset.sessionID, std::move(value)); }
        // Kept by reference: the record lives only while the call writes it.
        void SetEvents(const std::vector<AnalyticsEvent>* value) { Assign(_events, isset.events, value); }

    private:
        friend class Record<trackEventsArgs>;
        static constexpr auto Fields() {
            using enum Thrift::Protocol::TType;
            return Schema{"trackEventsArgs",
                          Field<String>(1, "sessionID", &trackEventsArgs::_sessionID, &Isset::sessionID),
                          Field<List>(2, "events", &trackEventsArgs::_events, &Isset::events)};
        }

        std::optional<std::string> _sessionID;
        const std::vector<AnalyticsEvent>* _events = nullptr;
    };

    class getTokenBalanceArgs : public Record<getTokenBalanceArgs> {
    public:
        struct Isset {
            bool sessionID = false;
            bool walletAddr = false;
            bool nftID = false;
        };
        Isset isset;
        void SetSessionID(std::optional<std::string> value) { Assign(_sessionID, isset.sessionID, std::move(value)); }
        void SetWalletAddr(std::optional<std::string> value) {
            Assign(_walletAddr, isset.walletAddr, std::move(value));
        }
        void SetNftID(std::optional<std::string> value) { Assign(_nftID, isset.nftID, std::move(value)); }

    private:
        friend class Record<getTokenBalanceArgs>;
        static constexpr auto Fields() {
            using enum Thrift::Protocol::TType;
            return Schema{"getTokenBalanceArgs",
                          Field<String>(1, "sessionID", &getTokenBalanceArgs::_sessionID, &Isset::sessionID),
                          Field<String>(2, "walletAddr", &getTokenBalanceArgs::_walletAddr, &Isset::walletAddr),
                          Field<String>(3, "nftID", &getTokenBalanceArgs::_nftID, &Isset::nftID)};
        }

        std::optional<std::string> _sessionID;
        std::optional<std::string> _walletAddr;
        std::optional<std::string> _nftID;
    };

    class getRewardingWindowArgs : public Record<getRewardingWindowArgs> {
    public:
        struct Isset {
            bool sessionID = false;
            bool nftID = false;
        };
        Isset isset;
        void SetSessionID(std::optional<std::string> value) { Assign(_sessionID, isset.sessionID, std::move(value)); }
        void SetNftID(std::optional<std::string> value) { Assign(_nftID, isset.nftID, std::move(value)); }

    private:
        friend class Record<getRewardingWindowArgs>;
        static constexpr auto Fields() {
            using enum Thrift::Protocol::TType;
            return Schema{"getRewardingWindowArgs",
                          Field<String>(1, "sessionID", &getRewardingWindowArgs::_sessionID, &Isset::sessionID),
                          Field<String>(2, "nftID", &getRewardingWindowArgs::_nftID, &Isset::nftID)};
        }

        std::optional<std::string> _sessionID;
        std::optional<std::string> _nftID;
    };

    // Result records: field 0 is the return value, field 1 the service error.
    struct ResultIsset {
        bool success = false;
        bool error = false;
    };

    template <typename SuccessType> class Result : public Record<Result<SuccessType>> {
    public:
        ResultIsset isset;
        const SuccessType& Success() const { return _success; }
        const ServiceError& Error() const { return _error; }

    private:
        friend class Record<Result>;
        static constexpr auto Fields() {
            using Thrift::Protocol::TType;
            return Schema{
                "result",
                Field<RecordDetail::WireTypeOf<SuccessType>()>(0, "success", &Result::_success, &ResultIsset::success),
                Field<TType::Struct>(1, "error", &Result::_error, &ResultIsset::error)};
        }

        SuccessType _success{};
        ServiceError _error;
    };

    using loginResult = Result<LoginResponse>;
    using trackEventsResult = Result<bool>;
    using getTokenBalanceResult = Result<TokenBalance>;
    using getRewardingWindowResult = Result<RewardingWindow>;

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
        // Writes the call's message with its arguments, sends it and reads the reply: its result's success, or
        // the service error or the failure the reply carries.
        template <typename SuccessType, typename Args>
        SuccessType Call(const char* name, const Args& args, const std::stop_token& token);
    };
};

} // namespace Solvo::Platform::VQClient

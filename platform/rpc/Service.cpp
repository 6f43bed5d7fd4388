#include "platform/rpc/Service.h"

#include <optional>

#include "platform/rpc/TApplicationException.h"
#include "platform/rpc/TProtocolUtil.h"

namespace Solvo::Platform::VQClient {

using Thrift::TApplicationException;
using Thrift::Protocol::TField;
using Thrift::Protocol::TList;
using Thrift::Protocol::TMessage;
using Thrift::Protocol::TProtocol;
using Thrift::Protocol::TProtocolDepthScope;
using Thrift::Protocol::TStruct;
using Thrift::Protocol::TType;
using Thrift::Protocol::Utilities::TProtocolUtil;
using Thrift::Protocol::Entities::TMessageType;

namespace {

const TStruct LOGIN_ARGS{"login_args"};
const TStruct TRACK_EVENTS_ARGS{"trackEvents_args"};
const TStruct GET_TOKEN_BALANCE_ARGS{"getTokenBalance_args"};
const TStruct GET_REWARDING_WINDOW_ARGS{"getRewardingWindow_args"};

void WriteStringField(TProtocol& oprot, const char* name, int16_t id, const std::string& value,
                      const std::stop_token& token) {
    oprot.WriteFieldBeginAsync(TField{name, TType::String, id}, token);
    oprot.WriteStringAsync(value, token);
    oprot.WriteFieldEndAsync(token);
}

// Reads a result record: field 0 is the return value (read by readSuccess when its type matches),
// field 1 the service error. Returns whether field 0 was set.
template <typename ReadSuccess>
bool ReadResult(TProtocol& iprot, TType successType, ReadSuccess readSuccess, std::optional<ServiceError>& error,
                const std::stop_token& token) {
    TProtocolDepthScope depth(iprot);
    bool success = false;
    iprot.ReadStructBeginAsync(token);
    for (;;) {
        const TField field = iprot.ReadFieldBeginAsync(token);
        if (field.Type == TType::Stop) {
            break;
        }
        if (field.ID == 0 && field.Type == successType) {
            readSuccess();
            success = true;
        } else if (field.ID == 1 && field.Type == TType::Struct) {
            error.emplace();
            error->ReadAsync(iprot, token);
        } else {
            TProtocolUtil::SkipAsync(iprot, field.Type, token);
        }
        iprot.ReadFieldEndAsync(token);
    }
    iprot.ReadStructEndAsync(token);
    return success;
}

[[noreturn]] void ThrowNoResult(std::optional<ServiceError>& error, const char* call) {
    if (error) {
        throw *error;
    }
    throw TApplicationException(TApplicationException::ExceptionType::MissingResult,
                                std::string(call) + " failed: unknown result");
}

} // namespace

Service::Client::Client(std::shared_ptr<TProtocol> protocol) : Client(protocol, protocol) {}

Service::Client::Client(std::shared_ptr<TProtocol> inputProtocol, std::shared_ptr<TProtocol> outputProtocol)
    : TBaseClient(std::move(inputProtocol), std::move(outputProtocol)) {}

void Service::Client::BeginCall(const char* name, const std::stop_token& token) {
    OutputProtocol().WriteMessageBeginAsync(TMessage{name, TMessageType::Call, SeqId()}, token);
}

void Service::Client::SendAndReceive(const std::stop_token& token) {
    TProtocol& oprot = OutputProtocol();
    oprot.WriteMessageEndAsync(token);
    oprot.Transport().FlushAsync(token);

    TProtocol& iprot = InputProtocol();
    const TMessage reply = iprot.ReadMessageBeginAsync(token);
    if (reply.Type == TMessageType::Exception) {
        TApplicationException failure = TApplicationException::ReadAsync(iprot, token);
        iprot.ReadMessageEndAsync(token);
        throw failure;
    }
}

LoginResponse Service::Client::loginAsync(const LoginRequest& req, const std::stop_token& token) {
    TProtocol& oprot = OutputProtocol();
    BeginCall("login", token);
    {
        TProtocolDepthScope depth(oprot);
        oprot.WriteStructBeginAsync(LOGIN_ARGS, token);
        oprot.WriteFieldBeginAsync(TField{"req", TType::Struct, 1}, token);
        req.WriteAsync(oprot, token);
        oprot.WriteFieldEndAsync(token);
        oprot.WriteFieldStopAsync(token);
        oprot.WriteStructEndAsync(token);
    }
    SendAndReceive(token);

    TProtocol& iprot = InputProtocol();
    LoginResponse success;
    std::optional<ServiceError> error;
    const bool hasSuccess = ReadResult(iprot, TType::Struct, [&] { success.ReadAsync(iprot, token); }, error, token);
    iprot.ReadMessageEndAsync(token);
    if (hasSuccess) {
        return success;
    }
    ThrowNoResult(error, "login");
}

bool Service::Client::trackEventsAsync(const std::string& sessionID, const std::vector<AnalyticsEvent>& events,
                                       const std::stop_token& token) {
    TProtocol& oprot = OutputProtocol();
    BeginCall("trackEvents", token);
    {
        TProtocolDepthScope depth(oprot);
        oprot.WriteStructBeginAsync(TRACK_EVENTS_ARGS, token);
        WriteStringField(oprot, "sessionID", 1, sessionID, token);
        oprot.WriteFieldBeginAsync(TField{"events", TType::List, 2}, token);
        oprot.WriteListBeginAsync(TList{TType::Struct, static_cast<int32_t>(events.size())}, token);
        for (const AnalyticsEvent& event : events) {
            event.WriteAsync(oprot, token);
        }
        oprot.WriteListEndAsync(token);
        oprot.WriteFieldEndAsync(token);
        oprot.WriteFieldStopAsync(token);
        oprot.WriteStructEndAsync(token);
    }
    SendAndReceive(token);

    TProtocol& iprot = InputProtocol();
    bool success = false;
    std::optional<ServiceError> error;
    const bool hasSuccess = ReadResult(iprot, TType::Bool, [&] { success = iprot.ReadBoolAsync(token); }, error, token);
    iprot.ReadMessageEndAsync(token);
    if (hasSuccess) {
        return success;
    }
    ThrowNoResult(error, "trackEvents");
}

TokenBalance Service::Client::getTokenBalanceAsync(const std::string& sessionID, const std::string& walletAddr,
                                                   const std::string& nftID, const std::stop_token& token) {
    TProtocol& oprot = OutputProtocol();
    BeginCall("getTokenBalance", token);
    {
        TProtocolDepthScope depth(oprot);
        oprot.WriteStructBeginAsync(GET_TOKEN_BALANCE_ARGS, token);
        WriteStringField(oprot, "sessionID", 1, sessionID, token);
        WriteStringField(oprot, "walletAddr", 2, walletAddr, token);
        WriteStringField(oprot, "nftID", 3, nftID, token);
        oprot.WriteFieldStopAsync(token);
        oprot.WriteStructEndAsync(token);
    }
    SendAndReceive(token);

    TProtocol& iprot = InputProtocol();
    TokenBalance success;
    std::optional<ServiceError> error;
    const bool hasSuccess = ReadResult(iprot, TType::Struct, [&] { success.ReadAsync(iprot, token); }, error, token);
    iprot.ReadMessageEndAsync(token);
    if (hasSuccess) {
        return success;
    }
    ThrowNoResult(error, "getTokenBalance");
}

RewardingWindow Service::Client::getRewardingWindowAsync(const std::string& sessionID, const std::string& nftID,
                                                         const std::stop_token& token) {
    TProtocol& oprot = OutputProtocol();
    BeginCall("getRewardingWindow", token);
    {
        TProtocolDepthScope depth(oprot);
        oprot.WriteStructBeginAsync(GET_REWARDING_WINDOW_ARGS, token);
        WriteStringField(oprot, "sessionID", 1, sessionID, token);
        WriteStringField(oprot, "nftID", 2, nftID, token);
        oprot.WriteFieldStopAsync(token);
        oprot.WriteStructEndAsync(token);
    }
    SendAndReceive(token);

    TProtocol& iprot = InputProtocol();
    RewardingWindow success;
    std::optional<ServiceError> error;
    const bool hasSuccess = ReadResult(iprot, TType::Struct, [&] { success.ReadAsync(iprot, token); }, error, token);
    iprot.ReadMessageEndAsync(token);
    if (hasSuccess) {
        return success;
    }
    ThrowNoResult(error, "getRewardingWindow");
}

} // namespace Solvo::Platform::VQClient

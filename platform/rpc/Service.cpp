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
using Thrift::Protocol::Entities::TMessageType;
using Thrift::Protocol::Utilities::TProtocolUtil;

namespace {

const TStruct LOGIN_ARGS{"loginArgs"};
const TStruct TRACK_EVENTS_ARGS{"trackEventsArgs"};
const TStruct GET_TOKEN_BALANCE_ARGS{"getTokenBalanceArgs"};
const TStruct GET_REWARDING_WINDOW_ARGS{"getRewardingWindowArgs"};

void WriteStringField(TProtocol& oprot, const char* name, int16_t id, const std::optional<std::string>& value,
                      bool isset, const std::stop_token& token) {
    if (!isset || !value) {
        return;
    }
    oprot.WriteFieldBeginAsync(TField{name, TType::String, id}, token);
    oprot.WriteStringAsync(*value, token);
    oprot.WriteFieldEndAsync(token);
}

// The loop every result record shares: field 0 of successType goes to readSuccess, field 1 (a struct)
// into error, anything else is skipped.
template <typename ReadSuccess>
void ReadResult(TProtocol& iprot, TType successType, ReadSuccess readSuccess, ServiceError& error,
                Service::ResultIsset& isset, const std::stop_token& token) {
    TProtocolDepthScope depth(iprot);
    iprot.ReadStructBeginAsync(token);
    for (;;) {
        const TField field = iprot.ReadFieldBeginAsync(token);
        if (field.Type == TType::Stop) {
            break;
        }
        if (field.ID == 0 && field.Type == successType) {
            readSuccess();
            isset.success = true;
        } else if (field.ID == 1 && field.Type == TType::Struct) {
            error = ServiceError();
            error.ReadAsync(iprot, token);
            isset.error = true;
        } else {
            TProtocolUtil::SkipAsync(iprot, field.Type, token);
        }
        iprot.ReadFieldEndAsync(token);
    }
    iprot.ReadStructEndAsync(token);
}

// A reply with neither field set.
[[noreturn]] void ThrowMissingResult(const char* call) {
    throw TApplicationException(TApplicationException::ExceptionType::MissingResult,
                                std::string(call) + " failed: unknown result");
}

} // namespace

void Service::loginArgs::SetReq(std::optional<LoginRequest> value) {
    _req = std::move(value);
    isset.req = true;
}

void Service::loginArgs::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(LOGIN_ARGS, token);
    if (isset.req && _req) {
        oprot.WriteFieldBeginAsync(TField{"req", TType::Struct, 1}, token);
        _req->WriteAsync(oprot, token);
        oprot.WriteFieldEndAsync(token);
    }
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

void Service::trackEventsArgs::SetSessionID(std::optional<std::string> value) {
    _sessionID = std::move(value);
    isset.sessionID = true;
}

void Service::trackEventsArgs::SetEvents(const std::vector<AnalyticsEvent>* value) {
    _events = value;
    isset.events = true;
}

void Service::trackEventsArgs::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(TRACK_EVENTS_ARGS, token);
    WriteStringField(oprot, "sessionID", 1, _sessionID, isset.sessionID, token);
    if (isset.events && _events != nullptr) {
        oprot.WriteFieldBeginAsync(TField{"events", TType::List, 2}, token);
        oprot.WriteListBeginAsync(TList{TType::Struct, static_cast<int32_t>(_events->size())}, token);
        for (const AnalyticsEvent& event : *_events) {
            event.WriteAsync(oprot, token);
        }
        oprot.WriteListEndAsync(token);
        oprot.WriteFieldEndAsync(token);
    }
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

void Service::getTokenBalanceArgs::SetSessionID(std::optional<std::string> value) {
    _sessionID = std::move(value);
    isset.sessionID = true;
}

void Service::getTokenBalanceArgs::SetWalletAddr(std::optional<std::string> value) {
    _walletAddr = std::move(value);
    isset.walletAddr = true;
}

void Service::getTokenBalanceArgs::SetNftID(std::optional<std::string> value) {
    _nftID = std::move(value);
    isset.nftID = true;
}

void Service::getTokenBalanceArgs::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(GET_TOKEN_BALANCE_ARGS, token);
    WriteStringField(oprot, "sessionID", 1, _sessionID, isset.sessionID, token);
    WriteStringField(oprot, "walletAddr", 2, _walletAddr, isset.walletAddr, token);
    WriteStringField(oprot, "nftID", 3, _nftID, isset.nftID, token);
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

void Service::getRewardingWindowArgs::SetSessionID(std::optional<std::string> value) {
    _sessionID = std::move(value);
    isset.sessionID = true;
}

void Service::getRewardingWindowArgs::SetNftID(std::optional<std::string> value) {
    _nftID = std::move(value);
    isset.nftID = true;
}

void Service::getRewardingWindowArgs::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(GET_REWARDING_WINDOW_ARGS, token);
    WriteStringField(oprot, "sessionID", 1, _sessionID, isset.sessionID, token);
    WriteStringField(oprot, "nftID", 2, _nftID, isset.nftID, token);
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

void Service::loginResult::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    ReadResult(
        iprot, TType::Struct,
        [&] {
            _success = LoginResponse();
            _success.ReadAsync(iprot, token);
        },
        _error, isset, token);
}

void Service::trackEventsResult::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    ReadResult(
        iprot, TType::Bool, [&] { _success = iprot.ReadBoolAsync(token); }, _error, isset, token);
}

void Service::getTokenBalanceResult::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    ReadResult(
        iprot, TType::Struct,
        [&] {
            _success = TokenBalance();
            _success.ReadAsync(iprot, token);
        },
        _error, isset, token);
}

void Service::getRewardingWindowResult::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    ReadResult(
        iprot, TType::Struct,
        [&] {
            _success = RewardingWindow();
            _success.ReadAsync(iprot, token);
        },
        _error, isset, token);
}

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
    BeginCall("login", token);
    loginArgs args;
    args.SetReq(req);
    args.WriteAsync(OutputProtocol(), token);
    SendAndReceive(token);

    loginResult result;
    result.ReadAsync(InputProtocol(), token);
    InputProtocol().ReadMessageEndAsync(token);
    if (result.isset.success) {
        return result.Success();
    }
    if (result.isset.error) {
        throw result.Error();
    }
    ThrowMissingResult("login");
}

bool Service::Client::trackEventsAsync(const std::string& sessionID, const std::vector<AnalyticsEvent>& events,
                                       const std::stop_token& token) {
    BeginCall("trackEvents", token);
    trackEventsArgs args;
    args.SetSessionID(sessionID);
    args.SetEvents(&events);
    args.WriteAsync(OutputProtocol(), token);
    SendAndReceive(token);

    trackEventsResult result;
    result.ReadAsync(InputProtocol(), token);
    InputProtocol().ReadMessageEndAsync(token);
    if (result.isset.success) {
        return result.Success();
    }
    if (result.isset.error) {
        throw result.Error();
    }
    ThrowMissingResult("trackEvents");
}

TokenBalance Service::Client::getTokenBalanceAsync(const std::string& sessionID, const std::string& walletAddr,
                                                   const std::string& nftID, const std::stop_token& token) {
    BeginCall("getTokenBalance", token);
    getTokenBalanceArgs args;
    args.SetSessionID(sessionID);
    args.SetWalletAddr(walletAddr);
    args.SetNftID(nftID);
    args.WriteAsync(OutputProtocol(), token);
    SendAndReceive(token);

    getTokenBalanceResult result;
    result.ReadAsync(InputProtocol(), token);
    InputProtocol().ReadMessageEndAsync(token);
    if (result.isset.success) {
        return result.Success();
    }
    if (result.isset.error) {
        throw result.Error();
    }
    ThrowMissingResult("getTokenBalance");
}

RewardingWindow Service::Client::getRewardingWindowAsync(const std::string& sessionID, const std::string& nftID,
                                                         const std::stop_token& token) {
    BeginCall("getRewardingWindow", token);
    getRewardingWindowArgs args;
    args.SetSessionID(sessionID);
    args.SetNftID(nftID);
    args.WriteAsync(OutputProtocol(), token);
    SendAndReceive(token);

    getRewardingWindowResult result;
    result.ReadAsync(InputProtocol(), token);
    InputProtocol().ReadMessageEndAsync(token);
    if (result.isset.success) {
        return result.Success();
    }
    if (result.isset.error) {
        throw result.Error();
    }
    ThrowMissingResult("getRewardingWindow");
}

} // namespace Solvo::Platform::VQClient

#include "platform/rpc/ServiceError.h"

#include "platform/rpc/RecordIO.h"
#include "platform/rpc/TProtocolUtil.h"

namespace Solvo::Platform::VQClient {

using Thrift::Protocol::TField;
using Thrift::Protocol::TProtocol;
using Thrift::Protocol::TProtocolDepthScope;
using Thrift::Protocol::TStruct;
using Thrift::Protocol::TType;
using Thrift::Protocol::Utilities::TProtocolUtil;

namespace {

const TStruct STRUCT{"ServiceError"};

} // namespace

const std::string& ServiceError::Msg() const { return _msg ? *_msg : RecordIO::EmptyText(); }

void ServiceError::SetMsg(std::optional<std::string> value) {
    _msg = std::move(value);
    isset.msg = true;
}

const std::map<std::string, std::string>& ServiceError::Params() const {
    return _params ? *_params : RecordIO::EmptyTextMap();
}

void ServiceError::SetParams(std::optional<std::map<std::string, std::string>> value) {
    _params = std::move(value);
    isset.params = true;
}

void ServiceError::ReadAsync(TProtocol& iprot, const std::stop_token& token) {
    TProtocolDepthScope depth(iprot);
    iprot.ReadStructBeginAsync(token);
    for (;;) {
        const TField field = iprot.ReadFieldBeginAsync(token);
        if (field.Type == TType::Stop) {
            break;
        }
        switch (field.ID) {
        case 1:
            if (field.Type == TType::I32) {
                _code = static_cast<ErrorCode>(iprot.ReadI32Async(token));
                isset.code = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 2:
            if (field.Type == TType::String) {
                _msg = iprot.ReadStringAsync(token);
                isset.msg = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        case 3:
            if (field.Type == TType::Map) {
                _params = RecordIO::ReadTextMap(iprot, token);
                isset.params = true;
            } else {
                TProtocolUtil::SkipAsync(iprot, field.Type, token);
            }
            break;
        default:
            TProtocolUtil::SkipAsync(iprot, field.Type, token);
            break;
        }
        iprot.ReadFieldEndAsync(token);
    }
    iprot.ReadStructEndAsync(token);
}

void ServiceError::WriteAsync(TProtocol& oprot, const std::stop_token& token) const {
    TProtocolDepthScope depth(oprot);
    oprot.WriteStructBeginAsync(STRUCT, token);
    if (isset.code) {
        oprot.WriteFieldBeginAsync(TField{"code", TType::I32, 1}, token);
        oprot.WriteI32Async(static_cast<int32_t>(_code), token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.msg && _msg) {
        oprot.WriteFieldBeginAsync(TField{"msg", TType::String, 2}, token);
        oprot.WriteStringAsync(*_msg, token);
        oprot.WriteFieldEndAsync(token);
    }
    if (isset.params && _params) {
        oprot.WriteFieldBeginAsync(TField{"params", TType::Map, 3}, token);
        RecordIO::WriteTextMap(oprot, *_params, token);
        oprot.WriteFieldEndAsync(token);
    }
    oprot.WriteFieldStopAsync(token);
    oprot.WriteStructEndAsync(token);
}

std::string ServiceError::ToString() const {
    RecordIO::TextForm text("ServiceError");
    if (isset.code) {
        text.Add("Code", VQClient::ToString(_code));
    }
    if (isset.msg && _msg) {
        text.Add("Msg", *_msg);
    }
    if (isset.params && _params) {
        text.Add("Params", RecordIO::MapText(*_params));
    }
    return text.Finish();
}

const char* ServiceError::what() const noexcept {
    try {
        _what = ToString();
    } catch (...) {
        return "ServiceError";
    }
    return _what.c_str();
}

bool ServiceError::operator==(const ServiceError& other) const {
    if (!(isset == other.isset)) {
        return false;
    }
    return (!isset.code || _code == other._code) && (!isset.msg || _msg == other._msg) &&
           (!isset.params || _params == other._params);
}

} // namespace Solvo::Platform::VQClient

/*
 * Converts the error reply of a Thrift call between an exception object and its wire struct, with
 * the message as field 1 and the type as field 2. The reader accepts the fields in any order and
 * returns the exception instead of throwing it, leaving that to the caller.
 */
#include "platform/rpc/TApplicationException.h"

#include "platform/rpc/TProtocolUtil.h"

namespace Solvo::Platform::Thrift {

using Protocol::TField;
using Protocol::TProtocolDepthScope;
using Protocol::TStruct;
using Protocol::TType;
using Protocol::Utilities::TProtocolUtil;

TApplicationException TApplicationException::ReadAsync(Protocol::TProtocol& protocol, const std::stop_token& token) {
    TProtocolDepthScope depth(protocol);
    std::string message;
    ExceptionType type = ExceptionType::Unknown;
    protocol.ReadStructBeginAsync(token);
    for (;;) {
        const TField field = protocol.ReadFieldBeginAsync(token);
        if (field.Type == TType::Stop) {
            break;
        }
        // Id and type must both match. A field 2 sent as a string is skipped like an unknown one,
        // keeping the stream aligned, and type stays Unknown.
        if (field.ID == 1 && field.Type == TType::String) {
            message = protocol.ReadStringAsync(token);
        } else if (field.ID == 2 && field.Type == TType::I32) {
            // No range check: whatever number the peer sent becomes the type.
            type = static_cast<ExceptionType>(protocol.ReadI32Async(token));
        } else {
            TProtocolUtil::SkipAsync(protocol, field.Type, token);
        }
        protocol.ReadFieldEndAsync(token);
    }
    protocol.ReadStructEndAsync(token);
    return TApplicationException(type, std::move(message));
}

void TApplicationException::WriteAsync(Protocol::TProtocol& protocol, const std::stop_token& token) const {
    TProtocolDepthScope depth(protocol);
    protocol.WriteStructBeginAsync(TStruct{"TApplicationException"}, token);
    // An empty message is omitted; ReadAsync starts from an empty string, so the result is the
    // same.
    if (!Message().empty()) {
        protocol.WriteFieldBeginAsync(TField{"message", TType::String, 1}, token);
        protocol.WriteStringAsync(Message(), token);
        protocol.WriteFieldEndAsync(token);
    }
    protocol.WriteFieldBeginAsync(TField{"type", TType::I32, 2}, token);
    protocol.WriteI32Async(static_cast<int32_t>(_type), token);
    protocol.WriteFieldEndAsync(token);
    // The reader loops until it meets this stop marker.
    protocol.WriteFieldStopAsync(token);
    protocol.WriteStructEndAsync(token);
}

} // namespace Solvo::Platform::Thrift

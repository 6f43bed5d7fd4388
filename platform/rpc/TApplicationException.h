#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "platform/rpc/TException.h"
#include "platform/rpc/TProtocol.h"

namespace Solvo::Platform::Thrift {

// The standard application-exception record, raised for an exception reply or a reply without result.
class TApplicationException : public TException {
public:
    enum class ExceptionType {
        Unknown = 0,
        UnknownMethod = 1,
        InvalidMessageType = 2,
        WrongMethodName = 3,
        BadSequenceId = 4,
        MissingResult = 5,
        InternalError = 6,
        ProtocolError = 7,
        InvalidTransform = 8,
        InvalidProtocol = 9,
        UnsupportedClientType = 10,
    };

    TApplicationException() = default;
    TApplicationException(ExceptionType type, std::string message) : TException(std::move(message)), _type(type) {}

    ExceptionType Type() const { return _type; }
    const char* TypeName() const override { return "Solvo.Platform.Thrift.TApplicationException"; }

    // Reads the record and returns it (does not raise it). Unknown or mistyped fields are skipped.
    static TApplicationException ReadAsync(Protocol::TProtocol& protocol, const std::stop_token& token);
    // Writes the record; used by test peers that answer with an exception.
    void WriteAsync(Protocol::TProtocol& protocol, const std::stop_token& token) const;

private:
    ExceptionType _type = ExceptionType::Unknown;
};

} // namespace Solvo::Platform::Thrift

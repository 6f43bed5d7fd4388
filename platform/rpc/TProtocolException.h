/*
 * Protocol failure that carries a numeric kind beside its message, so that a catcher can branch on
 * Type() instead of on the text.
 */
#pragma once

#include "platform/rpc/TException.h"

namespace Solvo::Platform::Thrift::Protocol {

class TProtocolException : public TException {
public:
    static constexpr int UNKNOWN = 0;
    // Thrown by SkipAsync for a type code that cannot stand as a value, such as Stop or Void.
    static constexpr int INVALID_DATA = 1;
    static constexpr int NEGATIVE_SIZE = 2;
    static constexpr int SIZE_LIMIT = 3;
    static constexpr int BAD_VERSION = 4;
    static constexpr int NOT_IMPLEMENTED = 5;
    static constexpr int DEPTH_LIMIT = 6;

    TProtocolException(int type, std::string message) : TException(std::move(message)), _type(type) {}

    int Type() const { return _type; }
    const char* TypeName() const override { return "Solvo.Platform.Thrift.Protocol.TProtocolException"; }

private:
    int _type;
};

} // namespace Solvo::Platform::Thrift::Protocol
